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
class Connection;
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

// The sold bill a line returns goods to: the number after "Return:" in the
// Memo of a line of negative quantity; empty for any other line.
QString ReturnedBillOf(const QSqlRecord& line);

// Goods (colour, size) returned against one sold bill beyond what it sold.
struct ReturnBeyondSold {
    QString soldOrderNo;
    QString goods;        // goods code (goods No. without it), colour and size as the lines name them
    double sold = 0;      // what the sold bill sold
    double returned = 0;  // what the stored bills have returned, this bill's lines included
    double thisBill = 0;  // what this bill's lines return
    double refund = 0;    // the money this bill's lines pay out for the part beyond what was sold
};

// Inside the caller's transaction on `c`, once the bill's `lines` are stored
// there: for each sold bill the lines return goods to, in the order of the
// sold bills' numbers, holds the sold bill's header row on a head office
// until the transaction ends (the local file's write transaction already
// keeps other writers out), then gives the goods the stored bills have
// returned against it beyond what it sold, for the goods this bill returns.
// Throws DbError.
QList<ReturnBeyondSold> ReturnsBeyondSold(Connection& c, const QList<QSqlRecord>& lines);

// Appends each sold row to the bill as a return line: the sold line's fields,
// the quantity negated, Amount and CKAmount computed (the line amount rule
// detached meanwhile), the current bill's OrderNo, Memo "Return:" + the sold
// bill's number, the next line numbers.
void AppendReturnLines(TDMFM& dm, SaleBill& bill, const QList<QSqlRecord>& rows, const QString& soldOrderNo);

// The sold bill's guide, when it had one that can still be found.
std::optional<Guide> SoldBillGuide(TDMFM& dm, const QString& soldOrderNo);

// The OrderDate of sold bill `soldOrderNo` on the work mode's database; an
// invalid QDateTime when the bill is not there.
QDateTime SoldBillDate(TDMFM& dm, const QString& soldOrderNo);

} // namespace zarel
