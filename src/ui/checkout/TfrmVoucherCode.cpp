/*
 * Turns the typed code into a voucher result: initInput() empties the result fields, and confirm()
 * asks the payment, then either leaves the window open for another try or stores code and amount
 * and accepts.
 */
#include "checkout/TfrmVoucherCode.h"

#include "app/ReportErrors.h"
#include "checkout/PaymentSession.h"
#include "data/TDMFM.h"

#include <QLabel>
#include <QLineEdit>

namespace zarel {

TfrmVoucherCode::TfrmVoucherCode(TDMFM& dm, PaymentSession& payment, QWidget* parent)
    : TfrmRootInput(dm.prompter, parent)
    , payment_(payment)
{
    setObjectName(QStringLiteral("frmVoucherCode"));
    setWindowTitle(QStringLiteral("Code Input"));
    lblMsg->setText(QStringLiteral("Voucher Code"));
    intDataType = 2; // starts empty
}

void TfrmVoucherCode::initInput()
{
    TfrmRootInput::initInput();
    strVoucherCode.clear();
    fltVoucherAmount = 0;
}

void TfrmVoucherCode::confirm()
{
    ReportErrors([this] {
        const std::optional<FoundVoucher> voucher = payment_.findVoucher(suiEdtInput->text());
        if (!voucher) {
            selectInput();
            return;
        }
        // All results are stored before accept(), because that call ends the dialog and its caller
        // then reads them.
        strVoucherCode = voucher->code;
        fltVoucherAmount = voucher->amount;
        strResult = voucher->code;
        blnSave = true;
        accept();
    });
}

} // namespace zarel
