#include "shifts/ShiftCommands.h"

#include "app/PosSession.h"
#include "app/Prompter.h"
#include "app/ReportErrors.h"
#include "data/DataHelpers.h"
#include "data/TDMFM.h"
#include "devices/CashDrawer.h"
#include "operators/Operators.h"
#include "sales/TfrmRootInput.h"
#include "shifts/Shifts.h"
#include "shifts/TfrmGetBoxMoney.h"
#include "shifts/TfrmShowOverMsg.h"

#include <QLabel>
#include <QLocale>

namespace zarel {

namespace {

const QString kNotAuthorized = QStringLiteral("You are not authorized to use this operation!");

double amountOf(const QString& text)
{
    return QLocale::c().toDouble(text.trimmed());
}

} // namespace

bool TakeOverShift(TDMFM& dm, const Clock& clock, QWidget* parent)
{
    PosSession& s = dm.session;
    if (!CheckRight(dm, Right::TakeOverShift)) {
        ShowHint(dm, kNotAuthorized);
        return false;
    }
    if (s.OverFlag == 0) {
        const QString name = LookupValue(dm, QStringLiteral("QTCashier"), QStringLiteral("CashierNo"),
                                         s.OnOperatorNo, false, QStringLiteral("CashierName"));
        ShowHint(dm, QStringLiteral("Someone haven't handed over the shift,you can not take over the shift!\r\n "
                                    "The cashier who is on duty,is: ") +
                         name + QStringLiteral(" !"));
        return false;
    }
    TfrmGetBoxMoney box(dm, parent);
    box.exec();
    if (!box.blnSave) return false;
    if (!OpenShift(dm, amountOf(box.strResult), clock)) return false;
    ShowHint(dm, QStringLiteral("Taking over the shift has finished,you can begin to sell"));
    return true;
}

bool HandOverShift(TDMFM& dm, const Clock& clock, QWidget* parent)
{
    if (!CheckRight(dm, Right::HandOverShift)) {
        ShowHint(dm, kNotAuthorized);
        return false;
    }
    if (dm.session.OverFlag == 1) {
        ShowHint(dm, QStringLiteral("You didn't take over the shift,unable to  hand over the shift!"));
        return false;
    }
    if (!dm.prompter.ask(QStringLiteral("Hint"), PromptIcon::Question,
                         QStringLiteral(" Do you want to hand over the shift?")))
        return false;
    if (HeldBillsExist(dm)
        && dm.prompter.ask(QStringLiteral("Hint"), PromptIcon::Question,
                           QStringLiteral("Halt bill exists, do you want to cancel it?")))
        ClearHeldBills(dm);

    TfrmShowOverMsg report(dm, clock, parent);
    report.exec();
    return true;
}

bool TakeCash(TDMFM& dm, QWidget* parent)
{
    if (!CheckRight(dm, Right::TakeCash)) {
        ShowHint(dm, QStringLiteral("Sorry,You are not authorized to open cash drawer !"));
        return false;
    }
    TfrmRootInput input(dm.prompter, parent);
    input.setWindowTitle(QStringLiteral("Take cash fron cash drawer"));
    input.lblMsg->setText(QStringLiteral("Amount"));
    input.intDataType = 3;
    input.exec();
    if (!input.blnSave || input.strResult.trimmed().isEmpty()) return false;
    AddShiftAmount(dm, dm.session.OnOverOrderNo, QStringLiteral("GetAmount"), amountOf(input.strResult), false);
    ReportErrors([&dm] { OpenCashDrawer(dm.session, dm.prompter); });
    return true;
}

} // namespace zarel
