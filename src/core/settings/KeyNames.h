#pragma once

#include <QString>
#include <Qt>

namespace zarel {

// Key texts of the function key table: the names the key recorder writes and
// the sale screen's key map compares. Keys are numbered by their PC virtual
// key codes (8 Backspace, 13 Enter, 48..57 digits, 65..90 letters, 112..135
// F1..F24, ...), whatever the keyboard layout.

// The name of key code `keyCode`, in its shifted form when `shifted` ("2" and
// "@", "a" and "A", ";" and ":"); empty for a code without a name.
QString KeyName(int keyCode, bool shifted);

// The text of `keyCode` pressed with exactly `modifiers` (Shift, Ctrl, Alt;
// others are ignored): "Ctrl+Alt+Z", "Shift+@", "Ctrl" for Ctrl alone, a lone
// key's unshifted name ("a", "F5"). Any modifier takes the key's shifted name.
QString ShortcutText(Qt::KeyboardModifiers modifiers, int keyCode);

// The virtual key code of a Qt key as a key event reports it (a shifted
// symbol such as Qt::Key_At gives the code of its key, 50; keypad keys with
// Qt::KeypadModifier give the keypad codes); 0 for a key without a code.
int VirtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);

// ShortcutText of a Qt key event's key and modifiers, trimmed.
QString KeyEventText(int qtKey, Qt::KeyboardModifiers modifiers);

// True when `text` is a key text ShortcutText gives for some key and
// modifiers ("F12", "Ctrl+Alt+Y", "Up Arrow"); false for anything else.
bool IsKeyText(const QString& text);

} // namespace zarel
