#pragma once

#include "shifts/Shifts.h"

#include <functional>
#include <optional>

namespace zarel {

class Clock;
class TDMFM;

// The shift's guards and commands as the main menu and the sale screen run
// them, without their windows: selling, take-over, taking cash and the checks
// before a hand-over. Each refusal is shown as a hint through the data
// module's prompter and gives false. The main menu and the till simulator
// drive the same object. Database errors are thrown (DbError).
class ShiftDesk {
public:
    // Asks the cashier for an amount (opening cash, cash taken); nullopt when
    // the question was cancelled.
    using AmountQuestion = std::function<std::optional<double>()>;

    ShiftDesk(TDMFM& dm, const Clock& clock);

    // The main menu's "Sales (F6)": a shift must be on duty ("You didn't take
    // over the shift ,unable to sell").
    bool mayOpenSales();
    // Right 3 to open the sale screen.
    bool maySell();
    // True while a shift is on duty (SysSet.OverFlag 0).
    bool onDuty() const;

    // Take-over: right 1, no shift on duty (the refusal names the cashier on
    // duty), the opening cash from `openingCash`, the record opened and
    // "Taking over the shift has finished,you can begin to sell" shown.
    bool takeOver(const AmountQuestion& openingCash);

    // The checks before the hand-over report: right 2, a shift on duty, the
    // cashier's Yes to " Do you want to hand over the shift?", and held bills
    // cleared when the cashier says so. True when the hand-over may go on.
    bool mayHandOver();
    // Closes the shift on duty and keeps its drawer amount as the next
    // take-over's offer.
    ClosedShift handOver();

    // Take cash: right 13, the amount from `amount` (nothing when cancelled),
    // added to GetAmount of the shift on duty without raising its sales; the
    // drawer is then opened. A drawer that fails does not undo the amount:
    // its error goes to `reportError` and the cash counts as taken.
    bool takeCash(const AmountQuestion& amount);

    // Where a device error that does not stop a command is reported; by
    // default an "Error" box through the prompter.
    std::function<void(const QString& text)> reportError;

private:
    TDMFM& dm_;
    const Clock& clock_;
};

} // namespace zarel
