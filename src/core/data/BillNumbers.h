#pragma once

#include <QDateTime>
#include <QString>

namespace zarel {

class Clock;
class TDMFM;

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

} // namespace zarel
