#pragma once

#include "shifts/ShiftDesk.h"

class QWidget;

namespace zarel {

class Clock;
class LinkReturn;
class TDMFM;

// The shift commands of the main menu and the sale screen: ShiftDesk's steps
// with their windows, modal children of `parent`. Each checks the cashier's
// right and the shift state first and shows its refusal as a hint; a drawer
// that fails goes to the program's error display and the command goes on.
// Database errors are not caught here.

// Take-over: refuses without right 1 or while a shift is on duty (naming the
// cashier on duty from the local QTCashier), opens the drawer, asks the
// opening cash with TfrmGetBoxMoney, opens the shift and confirms with a
// hint. True when a shift was taken over.
bool TakeOverShift(TDMFM& dm, const Clock& clock, QWidget* parent);

// Hand-over: refuses without right 2 or without a shift on duty, asks for
// confirmation, offers to cancel held bills, opens the drawer, closes the
// shift, shows its figures in TfrmShowOverMsg and, in linked-net sale,
// uploads (after `background`'s upload, when one runs). The caller goes on
// with the new login when handedOver.
ShiftDesk::HandOverResult HandOverShift(TDMFM& dm, const Clock& clock, QWidget* parent,
                                        LinkReturn* background = nullptr);

// Take cash out of the drawer: refuses without right 13, asks the amount
// ("Take cash fron cash drawer") and adds it to GetAmount of the shift on
// duty without raising its sales. True when an amount was recorded.
bool TakeCash(TDMFM& dm, const Clock& clock, QWidget* parent);

} // namespace zarel
