/*
 * Adapts the inherited number entry to the opening cash: the constructor changes captions and
 * input type, initInput() prepares the proposal, and confirming is left to the base class.
 */
#include "shifts/TfrmGetBoxMoney.h"

#include "app/PosSession.h"
#include "app/ReportErrors.h"
#include "data/TDMFM.h"
#include "devices/CashDrawer.h"
#include "settings/Settings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zarel {

TfrmGetBoxMoney::TfrmGetBoxMoney(TDMFM& dm, QWidget* parent)
    : TfrmRootInput(dm.prompter, parent)
    , dm_(dm)
{
    setObjectName(QStringLiteral("frmGetBoxMoney"));
    setWindowTitle(QStringLiteral("Input amount in cash drawer"));
    lblMsg->setText(QStringLiteral("Amount in cash drawer"));
    suiBtCancel->setText(QStringLiteral("Cacel"));
    intDataType = 3;
}

void TfrmGetBoxMoney::initInput()
{
    TfrmRootInput::initInput();
    // An error from the drawer is reported here and does not keep the amount from being proposed.
    ReportErrors([this] { OpenCashDrawer(dm_.session, dm_.prompter); });
    suiEdtInput->setText(ReadSetting(dm_.session.SettingsPath, QStringLiteral("SysSet"),
                                     QStringLiteral("OnverBoxAmount")));
    // Follows setText(), so that typing replaces the proposal.
    selectInput();
}

} // namespace zarel
