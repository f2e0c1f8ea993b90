/*
 * Turns a settled receivable into the tender columns of the bill header, with cash as the
 * remainder. PaymentSession::ok calls it just before SavePosBill and then reads CashAmount back
 * from the header. Saving card bills leave early.
 */
#include "checkout/PaymentFields.h"

#include "sales/BillBuffer.h"

namespace zarel {

void WritePaymentFields(BillBuffer& header, double receivable, double change, const PaymentTenders& t,
                        const QDateTime& now)
{
    const int row = 0;
    header.setValue(row, QStringLiteral("RealAmount"), receivable);
    header.setValue(row, QStringLiteral("OrderDate"), now);
    if (t.cardKind == CardKind::Saving) {
        header.setValue(row, QStringLiteral("CardAmount"), t.cardPayAmount);
        header.setValue(row, QStringLiteral("CashAmount"), receivable - t.cardPayAmount);
        // The bank card, voucher, adjustment and change columns keep whatever the header already
        // held.
        return;
    }
    header.setValue(row, QStringLiteral("BankCardNo"), t.bankCardNo);
    header.setValue(row, QStringLiteral("CardNo1"), t.voucherCode);
    header.setValue(row, QStringLiteral("BankCardAmount"), t.bankCardAmount);
    header.setValue(row, QStringLiteral("Card1Amount"), t.voucherAmount);
    // Read back as stored, as the cash part is what the other tenders leave.
    const double bank = header.value(row, QStringLiteral("BankCardAmount")).toDouble();
    const double voucher = header.value(row, QStringLiteral("Card1Amount")).toDouble();
    // With 95 due, 50 by bank card and 20 by voucher, cash is 25 even when the client handed over
    // 30; the 5 returned goes to BackAmount.
    header.setValue(row, QStringLiteral("CashAmount"), receivable - bank - voucher);
    header.setValue(row, QStringLiteral("AdjustAmount"),
                    header.value(row, QStringLiteral("Amount")).toDouble() - receivable);
    header.setValue(row, QStringLiteral("BackAmount"), change);
}

} // namespace zarel
