#pragma once

#include "shifts/Shifts.h"
#include "sync/Upload.h"

#include <functional>
#include <optional>

namespace zarel {

class Clock;
class LinkReturn;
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
    // Asks for the opening cash with `offer` in the box as it opens (the
    // last hand-over's drawer amount as stored, empty when none); nullopt
    // when cancelled.
    using OpeningCashQuestion = std::function<std::optional<double>(const QString& offer)>;
    // Shows the closed shift's figures (the hand-over report), which may
    // print them.
    using HandOverReport = std::function<void(const ClosedShift& closed)>;

    // What the hand-over command came to.
    struct HandOverResult {
        bool handedOver = false;              // the checks passed and the shift is closed
        std::optional<UploadCounts> uploaded; // linked-net sale: what the upload after it did
    };

    ShiftDesk(TDMFM& dm, const Clock& clock);

    // The main menu's "Sales (F6)": a shift must be on duty ("You didn't take
    // over the shift ,unable to sell").
    bool mayOpenSales();
    // Right 3 to open the sale screen.
    bool maySell();
    // True while a shift is on duty (SysSet.OverFlag 0).
    bool onDuty() const;

    // Take-over: right 1, no shift on duty (the refusal names the cashier on
    // duty), then the drawer opened (a device error goes to `reportError`
    // and the take-over goes on), the opening cash asked with
    // openingCashOffer(), the record opened and "Taking over the shift has
    // finished,you can begin to sell" shown.
    bool takeOver(const OpeningCashQuestion& openingCash);
    // The opening cash the take-over offers: SysSet.OnverBoxAmount as stored.
    QString openingCashOffer() const;

    // The checks before the hand-over report: right 2, a shift on duty, the
    // cashier's Yes to " Do you want to hand over the shift?", and held bills
    // cleared when the cashier says so. True when the hand-over may go on.
    bool mayHandOver();
    // Opens the drawer (a device error goes to `reportError`), closes the
    // shift on duty and keeps its drawer amount as the next take-over's offer.
    ClosedShift handOver();
    // After a hand-over in linked-net sale: waits for `background`'s upload
    // still running (never two side by side), then uploads the local bills
    // and closed shift records (UploadData, which shows its own messages).
    // Offline nothing is sent and nullopt is given: the rows wait for the
    // next upload.
    std::optional<UploadCounts> uploadAfterHandOver(LinkReturn* background = nullptr);
    // The hand-over command in its order: mayHandOver(), handOver(),
    // `report` with the closed shift, uploadAfterHandOver(background).
    HandOverResult handOverShift(const HandOverReport& report, LinkReturn* background = nullptr);

    // Take cash: right 13, the amount from `amount` (nothing when cancelled),
    // added to GetAmount of the shift on duty without raising its sales; the
    // drawer is then opened. A drawer that fails does not undo the amount:
    // its error goes to `reportError` and the cash counts as taken.
    bool takeCash(const AmountQuestion& amount);

    // Where a device error that does not stop a command is reported; by
    // default an "Error" box through the prompter.
    std::function<void(const QString& text)> reportError;

private:
    // OpenCashDrawer; an error it raises is reported and does not stop the
    // command.
    void openDrawer();

    TDMFM& dm_;
    const Clock& clock_;
};

} // namespace zarel
