#pragma once

class QWidget;

namespace zarel {

class Clock;
class TDMFM;

// The shift commands of the main menu and the sale screen. Each checks the
// cashier's right and the shift state first and shows its refusal as a hint;
// windows it opens are modal children of `parent`. Database errors are not
// caught here.

// Take-over: refuses without right 1 or while a shift is on duty (naming the
// cashier on duty from the local QTCashier), asks the opening cash with
// TfrmGetBoxMoney, opens the shift and confirms with a hint. True when a
// shift was taken over.
bool TakeOverShift(TDMFM& dm, const Clock& clock, QWidget* parent);

// Hand-over up to the hand-over window: refuses without right 2 or without a
// shift on duty, asks for confirmation, offers to cancel held bills, then
// shows TfrmShowOverMsg, which closes the shift. True when the shift was
// handed over; the caller goes on with the upload and the new login.
bool HandOverShift(TDMFM& dm, const Clock& clock, QWidget* parent);

// Take cash out of the drawer: refuses without right 13, asks the amount
// ("Take cash fron cash drawer") and adds it to GetAmount of the shift on
// duty without raising its sales. True when an amount was recorded.
bool TakeCash(TDMFM& dm, const Clock& clock, QWidget* parent);

} // namespace zarel
