#pragma once

#include "sales/SaleCodes.h"

#include <QDateTime>
#include <QString>

namespace zarel {

class BillBuffer;

// The tenders of one payment as the payment screen gathered them.
struct PaymentTenders {
    CardKind cardKind = CardKind::None; // the bill's card kind
    double cardPayAmount = 0;   // part paid from the saving card
    QString bankCardNo;         // stored on the bill; the windows leave it empty
    QString voucherCode;        // the voucher tendered, empty when none
    double bankCardAmount = 0;  // part paid by bank card
    double voucherAmount = 0;   // part paid by voucher
};

// Writes the payment columns of the header's first row for a bill whose
// receivable is `receivable` and whose change is `change`: RealAmount,
// OrderDate = `now`, and for a saving card CardAmount and CashAmount only;
// otherwise BankCardNo, CardNo1, BankCardAmount, Card1Amount, CashAmount (the
// cash kept, net of change), AdjustAmount (Amount - receivable) and
// BackAmount. The tenders written add up to the receivable.
void WritePaymentFields(BillBuffer& header, double receivable, double change, const PaymentTenders& tenders,
                        const QDateTime& now);

} // namespace zarel
