#pragma once

#include "sales/SaleCodes.h"

#include "sales/BillBuffer.h"

#include <QSqlRecord>
#include <QString>

namespace zarel {

class Clock;
class FoundRow;
class TDMFM;

// Line pricing: turns a found goods row into a priced bill line and keeps the
// goods' promotion counters. Database errors are thrown as DbError.

// Adds the found goods row (the columns of the goods search, UnitRate among
// them) to the bill with the sale screen's discount, price (0 when none was
// entered) and quantity: grows the current line when it is the same goods,
// colour and size at the same price and UnitRate is 1, else appends a new line
// and raises bill.intSerialNo. A price of 0 shows "The goods  price is 0 !"
// and the line is added all the same. A bill without its number takes no
// line: it shows "Getting the bill No. failed!".
void AddBillLine(TDMFM& dm, SaleBill& bill, const QSqlRecord& found, double discount, double price,
                 double quantity, const Clock& clock);
void AddBillLine(TDMFM& dm, SaleBill& bill, const FoundRow& found, double discount, double price,
                 double quantity, const Clock& clock);

struct PriceDecision {
    double price = 0; // per base unit
    PriceFlag flag = PriceFlag::Plain; // Plain, Promotion or MemberPrice
};

// Decides the price of `quantity` scanned units of `goodsNo` from its JBGoods
// row on the current-mode connection: promotion, member price (bill card
// "Consume at member price"), standard price, each by the found row's
// UnitRate. Writes the promotion bookkeeping back at once (FinishSaleQty
// raised, or a promotion that did not apply closed; one that has not begun is
// left alone). No goods row: price 0, flag 0.
PriceDecision PriceGoods(TDMFM& dm, const QString& goodsNo, SaleBill& bill, double quantity,
                         const QSqlRecord& found, const Clock& clock);
PriceDecision PriceGoods(TDMFM& dm, const QString& goodsNo, SaleBill& bill, double quantity,
                         const FoundRow& found, const Clock& clock);

} // namespace zarel
