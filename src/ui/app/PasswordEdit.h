#pragma once

class QLineEdit;

namespace zarel {

// Makes `edit` a password box that shows "*" for every character typed.
void MakePasswordEdit(QLineEdit* edit);

} // namespace zarel
