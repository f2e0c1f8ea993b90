#pragma once

#include <QList>

class QFormLayout;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QWidget;

namespace zarel {

// What the tender windows share in their amount boxes and their look.

// True when the key would type a character an amount box does not take:
// anything but the digits, "." and "-". Keys that type nothing (arrows,
// function keys) and control characters (Backspace, Tab, Enter, the
// clipboard shortcuts) are not refused, except a paste key (Ctrl+V,
// Shift+Insert) while the clipboard holds such a character.
bool AmountKeyRefused(const QKeyEvent& event);

// Makes `box` refuse any text but digits, "." and "-" however it comes
// (typed, pasted by key or by its context menu, dropped), and any longer
// than an amount within the entry limits.
void KeepAmountCharacters(QLineEdit* box);

// Gives `box` the focus with its whole text selected, ready to be retyped.
void SelectBox(QLineEdit* box);

// Lays `window` out as the rows of `form` over a right-aligned row of `ok` and
// `cancel`, and sets the tab order: `controls` in turn, then `ok`, `cancel`.
void LayOutTenderWindow(QWidget* window, QFormLayout* form, QPushButton* ok, QPushButton* cancel,
                        const QList<QWidget*>& controls);

} // namespace zarel
