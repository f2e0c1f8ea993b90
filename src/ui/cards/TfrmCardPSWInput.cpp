/*
 * Turns the general input dialog into a masked card password entry. confirm() accepts only a
 * password that CheckCardPassword() approves for this card, otherwise the user can try again.
 */
#include "cards/TfrmCardPSWInput.h"

#include "app/PasswordEdit.h"
#include "app/ReportErrors.h"
#include "cards/Cards.h"
#include "data/DataHelpers.h"
#include "data/TDMFM.h"

#include <QLabel>
#include <QLineEdit>

namespace zarel {

TfrmCardPSWInput::TfrmCardPSWInput(TDMFM& dm, const QString& cardsCode, QWidget* parent)
    : TfrmRootInput(dm.prompter, parent)
    , dm_(dm)
    , cardsCode_(cardsCode)
{
    setObjectName(QStringLiteral("frmCardPSWInput"));
    setWindowTitle(QStringLiteral("Input member card password"));
    intDataType = 2; // starts empty
    lblMsg->setText(QStringLiteral("Password:"));
    MakePasswordEdit(suiEdtInput);
}

void TfrmCardPSWInput::confirm()
{
    ReportErrors([this] {
        if (!CheckCardPassword(dm_, cardsCode_, suiEdtInput->text())) {
            ShowHint(dm_, QStringLiteral("The  password you input is wrong! "));
            selectInput();
            return;
        }
        // Result and flag are set together, after the check and before accept() closes the dialog,
        // so a refused password never reaches strResult.
        strResult = suiEdtInput->text();
        blnSave = true;
        accept();
    });
}

} // namespace zarel
