/*
 * Guards and carries out the steps of a cashier's shift: taking it over, selling, taking cash out
 * and handing it over. Each guard shows its own hint and returns false, so a caller only has to
 * stop. The session's OverFlag decides whether a shift is open, and handing over runs as
 * permission and questions, closing, report, then upload. A drawer that fails to open is reported
 * without stopping the step in progress.
 */
#include "shifts/ShiftDesk.h"

#include "app/PosError.h"
#include "app/PosSession.h"
#include "app/Prompter.h"
#include "data/DataHelpers.h"
#include "data/TDMFM.h"
#include "devices/CashDrawer.h"
#include "operators/Operators.h"
#include "settings/Settings.h"
#include "sync/LinkReturn.h"

#include <exception>

namespace zarel {

namespace {

const QString kNotAuthorized = QStringLiteral("You are not authorized to use this operation!");

} // namespace

ShiftDesk::ShiftDesk(TDMFM& dm, const Clock& clock)
    : dm_(dm)
    , clock_(clock)
{
}

// Looks only at the duty state; the cashier's right to sell is a separate check in maySell.
bool ShiftDesk::mayOpenSales()
{
    if (onDuty()) return true;
    ShowHint(dm_, QStringLiteral("You didn't take over the shift ,unable to sell"));
    return false;
}

bool ShiftDesk::maySell()
{
    if (CheckRight(dm_, Right::Sell)) return true;
    ShowHint(dm_, kNotAuthorized);
    return false;
}

bool ShiftDesk::onDuty() const
{
    // Zero means a shift is open; takeOver requires the opposite, mayHandOver requires this.
    return dm_.session.OverFlag == 0;
}

bool ShiftDesk::takeOver(const OpeningCashQuestion& openingCash)
{
    PosSession& s = dm_.session;
    if (!CheckRight(dm_, Right::TakeOverShift)) {
        ShowHint(dm_, kNotAuthorized);
        return false;
    }
    if (onDuty()) {
        const QString name = LookupValue(dm_, QStringLiteral("QTCashier"), QStringLiteral("CashierNo"),
                                         s.OnOperatorNo, false, QStringLiteral("CashierName"));
        ShowHint(dm_, QStringLiteral("Someone haven't handed over the shift,you can not take over the shift!\r\n "
                                     "The cashier who is on duty,is: ") +
                          name + QStringLiteral(" !"));
        return false;
    }
    // The drawer opens as the amount dialog appears, for the cash to be counted.
    openDrawer();
    const std::optional<double> cash = openingCash(openingCashOffer());
    // A cancelled dialog leaves the shift unopened, although the drawer has already been opened.
    if (!cash) return false;
    if (!OpenShift(dm_, *cash, clock_)) return false;
    ShowHint(dm_, QStringLiteral("Taking over the shift has finished,you can begin to sell"));
    return true;
}

QString ShiftDesk::openingCashOffer() const
{
    return ReadSetting(dm_.session.SettingsPath, QStringLiteral("SysSet"), QStringLiteral("OnverBoxAmount"));
}

bool ShiftDesk::mayHandOver()
{
    if (!CheckRight(dm_, Right::HandOverShift)) {
        ShowHint(dm_, kNotAuthorized);
        return false;
    }
    if (!onDuty()) {
        ShowHint(dm_, QStringLiteral("You didn't take over the shift,unable to  hand over the shift!"));
        return false;
    }
    if (!dm_.prompter.ask(QStringLiteral("Hint"), PromptIcon::Question,
                          QStringLiteral(" Do you want to hand over the shift?")))
        return false;
    // Reached only after the hand-over is confirmed. Answering no here keeps the held bills and
    // still lets the hand-over go on.
    if (HeldBillsExist(dm_)
        && dm_.prompter.ask(QStringLiteral("Hint"), PromptIcon::Question,
                            QStringLiteral("Halt bill exists, do you want to cancel it?")))
        ClearHeldBills(dm_);
    return true;
}

// Asks and checks nothing itself, so mayHandOver must have returned true first. The closing amount
// is written from the figures CloseShift returns, which fixes the order of the two.
ClosedShift ShiftDesk::handOver()
{
    openDrawer();
    ClosedShift closed = CloseShift(dm_, clock_);
    WriteHandOverAmount(dm_, closed.figures.value(FigOverAmount));
    return closed;
}

// No value means the session was offline and nothing was tried. A background upload, if one is
// given, is waited for first so that the two do not overlap.
std::optional<UploadCounts> ShiftDesk::uploadAfterHandOver(LinkReturn* background)
{
    if (!dm_.session.IsOnline) return std::nullopt;
    if (background) background->waitForUpload();
    return UploadData(dm_);
}

ShiftDesk::HandOverResult ShiftDesk::handOverShift(const HandOverReport& report, LinkReturn* background)
{
    HandOverResult result;
    if (!mayHandOver()) return result;
    const ClosedShift closed = handOver();
    result.handedOver = true;
    // The report comes before the upload, so it does not wait for the link; an empty callback is
    // skipped.
    if (report) report(closed);
    result.uploaded = uploadAfterHandOver(background);
    return result;
}

bool ShiftDesk::takeCash(const AmountQuestion& amount)
{
    if (!CheckRight(dm_, Right::TakeCash)) {
        ShowHint(dm_, QStringLiteral("Sorry,You are not authorized to open cash drawer !"));
        return false;
    }
    const std::optional<double> taken = amount();
    if (!taken) return false;
    // The amount is booked before the drawer opens, so a drawer failure leaves the booking in
    // place and the method still returns true.
    AddShiftAmount(dm_, dm_.session.OnOverOrderNo, QStringLiteral("GetAmount"), *taken, false);
    openDrawer();
    return true;
}

// Catches standard exceptions so that a drawer fault cannot break off a shift step. The text goes
// to reportError when that is set, otherwise to the prompter.
void ShiftDesk::openDrawer()
{
    try {
        OpenCashDrawer(dm_.session, dm_.prompter);
    } catch (const std::exception& e) {
        if (reportError)
            reportError(ErrorText(e));
        else
            dm_.prompter.message(QStringLiteral("Error"), PromptIcon::Error, ErrorText(e));
    }
}

} // namespace zarel
