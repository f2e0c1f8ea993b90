#pragma once

#include "sales/BillBuffer.h"

#include <QDateTime>
#include <QString>

namespace zarel {

class Clock;
class TDMFM;
struct PosSession;

// The bill being rung up: opening its buffers, starting a header, the line
// amount rule, the totals pass and the whole-bill discount. Database errors
// are thrown as DbError; messages go through dm.prompter.

// The select of the line buffer over the lines table `linesTable` (aliased
// a): every line column with the goods, colour and size columns joined for
// display; the caller adds its Where.
QString BillLinesSelect(const QString& linesTable);

// Opens the header buffer ("Select * From QTSaleOrder Where 1=2") and the line
// buffer (lines joined with goods, colour and size) on conClient, both empty,
// and attaches LineAmountRule to Quantity, Price and Discount of the lines.
// Called again it only empties both buffers, keeping their observers. `bill`
// must stay at its address while the rule is attached.
void OpenBillBuffers(TDMFM& dm, SaleBill& bill);

// Starts a bill header: takes the "SaleOrder" number the last bill's commit
// drew for it, or draws one (NextSaleBillNo), fills the one header row
// (appended when the buffer is empty, otherwise written over), resets the
// per-bill session fields. Without a number shows "Getting the bill No.
// failed!" and returns false, leaving the session and the header as they were
// but for the header's OrderNo, which is emptied (so is it when drawing the
// number throws): the bill takes no goods until a number is drawn.
bool SetdtsMainValue(TDMFM& dm, SaleBill& bill, const Clock& clock);

// The time of the bill being rung up: offline the till's clock; online the
// head office's time as asked when the bill started, carried forward by the
// till's steady clock, so a bill asks the head office for its time once. Asks
// anew (ServerNow) when no time was asked yet or the last was asked more than
// ten minutes ago. Throws DbError as ServerNow does.
QDateTime BillNow(TDMFM& dm, const Clock& clock);

// Resets every per-bill field of the session (guide, card, discount mode,
// totals, received and change) to its value at the start of a bill.
void ResetBillSession(PosSession& session);

// The line amount rule, run when `field` (Quantity, Price or Discount) of line
// `row` changed: a quantity not above 0 without right 10 becomes 1, a discount
// on a "[Non-Discount]" line becomes 100 (each with its message); then
// Amount = Price x Quantity x Discount / 100 rounded to AmountPoint decimals and
// CKAmount = CKPrice x Quantity. Missing values count as 0.
void LineAmountRule(TDMFM& dm, SaleBill& bill, int row, const QString& field);

// `value` rounded to `points` decimals (0..15), halves away from zero, taking
// the value as the decimal it stands for (its first 15 significant digits),
// so 1.005 gives 1.01 and 0.125 gives 0.13.
double RoundAmount(double value, int points);

// The decimals money is kept to where amounts are added up (shift records,
// member cards): the line amounts' AmountPoint, never fewer than 2, so a sum
// of bills stays the decimal sum of their amounts.
int MoneyDecimals(const PosSession& session);

// The shortest decimal text of a number (15 significant digits at most): 3 ->
// "3", 12.5 -> "12.5", no exponent, "0" for zero.
QString ShortestDecimal(double value);

// True when a line with this PriceFlag earns no member points under the shop
// options: a promotion line (1) with SPNotDiscount, a member-price line (2)
// with VIPNotDiscount.
bool EarnsNoPoints(const PosSession& session, int priceFlag);

struct BillTotals {
    double quantity = 0, amount = 0;
};

// The totals pass: sums Quantity and Amount over the lines into the session
// (TotalQuantity, TotalAmount, NoPointAmount by PriceFlag and the options
// SPNotDiscount/VIPNotDiscount) and the header's Amount and RealAmount, shows
// the total on the pole display and gives the totals. The cursor stays put.
BillTotals SumBill(TDMFM& dm, SaleBill& bill);

// Sets Discount of every line to `percent`, one line at a time, so the line
// amount rule runs for each ("[Non-Discount]" lines refuse); the cursor ends
// on the line it was on.
void ApplyBillDiscount(TDMFM& dm, SaleBill& bill, double percent);

// Sum of the numeric `field` over the lines whose GoodsNo is `goodsNo`.
double SumGoodsField(const BillBuffer& lines, const QString& goodsNo, const QString& field);

} // namespace zarel
