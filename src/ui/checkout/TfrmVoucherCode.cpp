/*
 * Turns the general input window into a voucher lookup: the constructor sets the texts,
 * initInput() empties the results, and confirm() closes the window only after FindVoucher() has
 * returned a voucher.
 */
#include "checkout/TfrmVoucherCode.h"

#include "app/Prompter.h"
#include "app/ReportErrors.h"
#include "app/Startup.h"
#include "checkout/Vouchers.h"
#include "data/DataHelpers.h"
#include "data/TDMFM.h"
#include "sales/BillRules.h"

#include <QLabel>
#include <QLineEdit>

namespace zarel {

TfrmVoucherCode::TfrmVoucherCode(TDMFM& dm, const Clock& clock, QWidget* parent)
    : TfrmRootInput(dm.prompter, parent)
    , dm_(dm)
    , clock_(clock)
{
    setObjectName(QStringLiteral("frmVoucherCode"));
    setWindowTitle(QStringLiteral("Code Input"));
    lblMsg->setText(QStringLiteral("Voucher Code"));
    intDataType = 2; // starts empty
}

// Clears the results of an earlier use, so that after a cancel no old voucher is left for the
// caller.
void TfrmVoucherCode::initInput()
{
    TfrmRootInput::initInput();
    strVoucherCode.clear();
    fltVoucherAmount = 0;
}

void TfrmVoucherCode::confirm()
{
    ReportErrors([this] {
        const QString code = suiEdtInput->text().trimmed();
        if (code.isEmpty()) {
            prompter().message(QStringLiteral("hint"), PromptIcon::Information,
                               QStringLiteral("The code can not be empty!"));
            selectInput();
            return;
        }
        // Validity is by calendar day: the head office's day online, the
        // till's own offline.
        const std::optional<FoundVoucher> voucher = FindVoucher(dm_, code, BillNow(dm_, clock_).date());
        if (!voucher) {
            ShowHint(dm_, QStringLiteral("The voucher can not  be found !"));
            selectInput();
            return;
        }
        // The results are set before accept(), so they are ready when exec() returns. If the
        // lookup throws, none of them is set and the window stays open.
        strVoucherCode = voucher->code;
        fltVoucherAmount = voucher->amount;
        strResult = voucher->code;
        blnSave = true;
        accept();
    });
}

} // namespace zarel
