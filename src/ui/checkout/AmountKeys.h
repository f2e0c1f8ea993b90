#pragma once

class QKeyEvent;

namespace zarel {

// True when the key would type a character an amount box does not take:
// anything but the digits, "." and "-". Keys that type nothing (arrows,
// function keys) and control characters (Backspace, Tab, Enter, the
// clipboard shortcuts) are not refused.
bool AmountKeyRefused(const QKeyEvent& event);

} // namespace zarel
