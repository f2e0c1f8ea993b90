/*
 * Connects ShiftDesk with the windows that ask the cashier for input. For take-over and taking
 * cash the desk receives a callback that opens the entry and returns an amount, or nothing when it
 * was cancelled, so the desk decides whether and when to ask.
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

double amountOf(const QString& text)
{
    return QLocale::c().toDouble(text.trimmed());
}

} // namespace

bool TakeOverShift(TDMFM& dm, const Clock& clock, QWidget* parent)
{
    return ShiftDesk(dm, clock).takeOver([&]() -> std::optional<double> {
        TfrmGetBoxMoney box(dm, parent);
        box.exec();
        if (!box.blnSave) return std::nullopt;
        return amountOf(box.strResult);
    });
}

bool HandOverShift(TDMFM& dm, const Clock& clock, QWidget* parent)
{
    if (!ShiftDesk(dm, clock).mayHandOver()) return false;
    TfrmShowOverMsg report(dm, clock, parent);
    report.exec();
    return true;
}

bool TakeCash(TDMFM& dm, const Clock& clock, QWidget* parent)
{
    ShiftDesk desk(dm, clock);
    desk.reportError = [](const QString& text) { PosApplication::reportError(text); };
    return desk.takeCash([&]() -> std::optional<double> {
        TfrmRootInput input(dm.prompter, parent);
        input.setWindowTitle(QStringLiteral("Take cash fron cash drawer"));
        input.lblMsg->setText(QStringLiteral("Amount"));
        input.intDataType = 3;
        input.exec();
        // An empty entry counts as cancelled; amountOf() would turn it into 0.
        if (!input.blnSave || input.strResult.trimmed().isEmpty()) return std::nullopt;
        return amountOf(input.strResult);
    });
}

} // namespace zarel
