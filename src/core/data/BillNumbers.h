#pragma once

#include <QDateTime>
#include <QString>

namespace zarel {

class Clock;
class TDMFM;
struct PosSession;

// The next number of the kind `billName` ("SaleOrder", "OnOverOrder"):
// PreNo + ShopCode + BillDate "yyyyMMdd" + the day's counter padded to five
// digits. Always on conClient, whatever the work mode. The counter starts
// again at 1 on the first call of a later day; each call uses up one number.
// A number the local file already holds (bills, held bills, shift records)
// is never handed out again: a counter behind them moves past the largest.
// Online, a number the head office already holds moves the counter past the
// head office's largest of the day as well (when the head office cannot be
// asked, the local check alone decides). Empty when QTBill has no row of that
// name; local database errors throw DbError. When the head office was asked
// and `serverTime` is given, it is set to the head office's time, which came
// with the same round trip (else it is left as it was).
QString NextBillNo(TDMFM& dm, const QString& billName, const Clock& clock, QDateTime* serverTime = nullptr);

// Draws the next "SaleOrder" number (locally, as NextBillNo does without
// asking the head office) inside the caller's local transaction, that of a
// committed bill, and keeps it in the session for the next bill: starting it
// then costs no commit of its own. Called only where that transaction
// commits; should it not, DropReservedBillNo forgets the number. Throws
// DbError.
void ReserveNextBillNo(TDMFM& dm, const Clock& clock);
void DropReservedBillNo(PosSession& session);

// The number of a new sale bill: the reserved one when it is of today (not
// asked about on the head office: a number it already holds is refused by its
// key when the bill is stored, and the commit then takes a new one), else
// NextBillNo's. The reservation is used up either way.
QString NextSaleBillNo(TDMFM& dm, const Clock& clock, QDateTime* serverTime = nullptr);

} // namespace zarel
