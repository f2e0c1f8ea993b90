/*
 * Adapts the one-value entry dialog to the drawer's cash by replacing its texts and its opening
 * value.
 */
#include "shifts/TfrmGetBoxMoney.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zarel {

TfrmGetBoxMoney::TfrmGetBoxMoney(Prompter& prompter, const QString& offer, QWidget* parent)
    : TfrmRootInput(prompter, parent)
    , offer_(offer)
{
    setObjectName(QStringLiteral("frmGetBoxMoney"));
    setWindowTitle(QStringLiteral("Input amount in cash drawer"));
    lblMsg->setText(QStringLiteral("Amount in cash drawer"));
    suiBtCancel->setText(QStringLiteral("Cacel"));
    intDataType = 3;
}

void TfrmGetBoxMoney::initInput()
{
    // The base step runs first because it puts its own "0" in the entry, which would overwrite the
    // offer.
    TfrmRootInput::initInput();
    suiEdtInput->setText(offer_);
    selectInput();
}

} // namespace zarel
