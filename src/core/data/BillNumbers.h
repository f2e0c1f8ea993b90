#pragma once

#include <QString>

namespace zarel {

class Clock;
class TDMFM;

// The next number of the kind `billName` ("SaleOrder", "OnOverOrder"):
// PreNo + ShopCode + BillDate "yyyyMMdd" + the day's counter padded to five
// digits. Always on conClient, whatever the work mode. The counter starts
// again at 1 on the first call of a later day; each call uses up one number.
// Empty when QTBill has no row of that name; database errors throw DbError.
QString NextBillNo(TDMFM& dm, const QString& billName, const Clock& clock);

} // namespace zarel
