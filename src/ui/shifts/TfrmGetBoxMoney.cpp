#include "shifts/TfrmGetBoxMoney.h"

#include "app/PosSession.h"
#include "data/TDMFM.h"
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
    // OpenCashDrawer: the cash drawer opens here once its device code exists.
    suiEdtInput->setText(ReadSetting(dm_.session.SettingsPath, QStringLiteral("SysSet"),
                                     QStringLiteral("OnverBoxAmount")));
    selectInput();
}

} // namespace zarel
