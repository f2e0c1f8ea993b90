/*
 * Joins ShiftDesk's take-over, hand-over and cash-taking steps to their modal windows. Each
 * command builds a desk for that one call, gives it a callback that opens the window when the desk
 * asks for it, and returns the desk's result. An empty optional from a callback means that no
 * amount was given.
 */
#include "shifts/ShiftCommands.h"

#include "app/PosApplication.h"
#include "data/TDMFM.h"
#include "sales/TfrmRootInput.h"
#include "shifts/ShiftDesk.h"
#include "shifts/TfrmGetBoxMoney.h"
#include "shifts/TfrmShowOverMsg.h"

#include <QLabel>
#include <QLocale>

namespace zarel {

namespace {

// Reads by the C locale, so "12.50" is 12.5 whatever decimal mark the system uses. Text that is
// not a number gives 0.
double amountOf(const QString& text)
{
    return QLocale::c().toDouble(text.trimmed());
}

// The desk of a window's command: device errors go to the error display.
ShiftDesk windowDesk(TDMFM& dm, const Clock& clock)
{
    ShiftDesk desk(dm, clock);
    desk.reportError = [](const QString& text) { PosApplication::reportError(text); };
    return desk;
}

} // namespace

bool TakeOverShift(TDMFM& dm, const Clock& clock, QWidget* parent)
{
    return windowDesk(dm, clock).takeOver([&](const QString& offer) -> std::optional<double> {
        TfrmGetBoxMoney box(dm.prompter, offer, parent);
        box.exec();
        if (!box.blnSave) return std::nullopt;
        return amountOf(box.strResult);
    });
}

ShiftDesk::HandOverResult HandOverShift(TDMFM& dm, const Clock& clock, QWidget* parent, LinkReturn* background)
{
    return windowDesk(dm, clock).handOverShift(
        [&](const ClosedShift& closed) {
            TfrmShowOverMsg report(dm, clock, closed, parent);
            report.exec();
        },
        background);
}

bool TakeCash(TDMFM& dm, const Clock& clock, QWidget* parent)
{
    return windowDesk(dm, clock).takeCash([&]() -> std::optional<double> {
        TfrmRootInput input(dm.prompter, parent);
        input.setWindowTitle(QStringLiteral("Take cash fron cash drawer"));
        input.lblMsg->setText(QStringLiteral("Amount"));
        input.intDataType = 3;
        input.exec();
        // A blank entry counts as no amount; amountOf() would otherwise turn it into 0.
        if (!input.blnSave || input.strResult.trimmed().isEmpty()) return std::nullopt;
        return amountOf(input.strResult);
    });
}

} // namespace zarel
