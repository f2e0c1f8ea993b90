#pragma once

#include "sales/BillBuffer.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <optional>

namespace zarel {

class Clock;
class TDMFM;
struct Guide;

// Returns against earlier bills: finding the sold line, the return period,
// and turning the sold line into a return line of the current bill. Every
// query runs on the current work mode's connection (the head office online,
// the local file offline, which keeps only bills not uploaded yet) with the
// values bound. Database errors are thrown as DbError.

// The return choice's search: bill dates from `begin` to `end` (whole days),
// the bill number and goods code containing the texts when not empty.
struct ReturnSearch {
    QDate begin, end;
    QString orderNo;
    QString goodsCode;
};

// The sold line the cashier chose: its bill and line number.
struct ReturnChoice {
    QString orderNo;
    QVariant serialNo;
};

// The search a return choice opens with: ServerNow's date less BackDays to
// ServerNow's date, no texts.
ReturnSearch DefaultReturnSearch(TDMFM& dm, const Clock& clock);

// Sold lines (quantity above 0) of the till's warehouse within the search,
// each with its bill's OrderDate, BackAmount and guide, the goods code and
// name, colour and size names.
QList<QSqlRecord> SearchSoldLines(TDMFM& dm, const ReturnSearch& search);

// True when a bill dated `orderDate` is still within BackDays of ServerNow
// (elapsed days with their fraction); otherwise shows "After <BackDays> day
// can not to back!" and gives false.
bool ReturnWithinDays(TDMFM& dm, const Clock& clock, const QDateTime& orderDate);

// The sold line `serialNo` of bill `orderNo`, joined for the line buffer's
// display columns; empty when there is none.
QList<QSqlRecord> LoadReturnLine(TDMFM& dm, const QString& orderNo, const QVariant& serialNo);

// The quantity of goods `goodsNo` in `colorNo`/`sizeNo` that bill `orderNo`
// sold, and the quantity already returned against it: return lines
// ("Return:" + the bill's number) of stored bills plus those on `lines`.
struct ReturnedSoFar {
    double sold = 0;
    double returned = 0;
};
ReturnedSoFar QuantityReturned(TDMFM& dm, const BillBuffer& lines, const QString& orderNo,
                               const QVariant& goodsNo, const QVariant& colorNo, const QVariant& sizeNo);

// Appends each sold row to the bill as a return line: the sold line's fields,
// the quantity negated, Amount and CKAmount computed (the line amount rule
// detached meanwhile), the current bill's OrderNo, Memo "Return:" + the sold
// bill's number, the next line numbers.
void AppendReturnLines(TDMFM& dm, SaleBill& bill, const QList<QSqlRecord>& rows, const QString& soldOrderNo);

// The sold bill's guide, when it had one that can still be found.
std::optional<Guide> SoldBillGuide(TDMFM& dm, const QString& soldOrderNo);

} // namespace zarel
