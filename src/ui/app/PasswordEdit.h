#pragma once

class QLineEdit;
class QWidget;

namespace zarel {

// Makes `edit` a password box that shows "*" for every character typed.
void MakePasswordEdit(QLineEdit* edit);

// A new password box in `parent` with the object name `name`.
QLineEdit* NewPasswordEdit(QWidget* parent, const char* name);

} // namespace zarel
