/*
 * Finds sold lines, turns them into return lines on the current bill and works out how much of a
 * sold bill has already come back. A return line is tied to its sold bill only by its Memo:
 * AppendReturnLines writes that text, QuantityReturned and ReturnsBeyondSold query by it, and
 * ReturnedBillOf reads the bill number back out of it. The quantity is compared at two points.
 * QuantityReturned counts stored returns plus lines still in the buffer, while ReturnsBeyondSold
 * runs after the bill's lines are stored and takes a lock before it sums.
 */
#include "sales/Returns.h"

#include "app/Clock.h"
#include "app/PosSession.h"
#include "app/Startup.h"
#include "data/Connection.h"
#include "data/DataHelpers.h"
#include "data/DbValue.h"
#include "data/TDMFM.h"
#include "sales/BillRules.h"
#include "sales/Guides.h"

#include <QSqlQuery>
#include <QTime>

#include <QHash>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>

namespace zarel {

namespace {

// Stored in the database as part of each return line's Memo and matched there by equality.
// Changing even one character would cut stored returns off from their sold bills, and their goods
// would count as not returned.
const QString kReturnMemo = QStringLiteral("Return:");

QDateTime startOf(const QDate& d)
{
    return QDateTime(d, QTime(0, 0));
}

// Goods, colour and size of a line, as the bills store them (no value: '').
QString goodsKey(const QVariant& goodsNo, const QVariant& colorNo, const QVariant& sizeNo)
{
    // The separator keeps the parts apart: goods "1" with colour "23" and goods "12" with colour
    // "3" would otherwise give the same key. Trimming lets padded and unpadded values of the same
    // goods meet.
    return DbText(goodsNo).trimmed() + QLatin1Char('\x1f') + DbText(colorNo).trimmed() + QLatin1Char('\x1f')
        + DbText(sizeNo).trimmed();
}

QString goodsKey(const QSqlRecord& r)
{
    return goodsKey(r.value(QStringLiteral("GoodsNo")), r.value(QStringLiteral("ColorNo")),
                    r.value(QStringLiteral("SizeNo")));
}

// How a line names its goods to the cashier: goods code, colour and size
// names where the line has them, the numbers otherwise.
QString goodsName(const QSqlRecord& r)
{
    auto either = [&r](const char* name, const char* no) {
        const QString shown = DbText(r.value(QLatin1String(name))).trimmed();
        return shown.isEmpty() ? DbText(r.value(QLatin1String(no))).trimmed() : shown;
    };
    // The goods part goes in even when blank, but colour and size only when they have text, so
    // goods without them get no trailing spaces.
    QStringList parts{either("GoodsCode", "GoodsNo")};
    for (const QString& part : {either("ColorName", "ColorNo"), either("SizeName", "SizeNo")})
        if (!part.isEmpty()) parts << part;
    return parts.join(QLatin1Char(' '));
}

// Whole thousandths: quantities are typed with a few decimals at most.
qint64 thousandths(double quantity)
{
    // Comparing rounded whole numbers hides binary fractions: 0.1 + 0.2 and 0.3 differ as doubles,
    // but both give 300 here.
    return std::llround(quantity * 1000);
}

// The sum of Quantity per goods key over the rows `sql` selects
// (GoodsNo, ColorNo, SizeNo, Quantity), each quantity taken with `sign`.
QHash<QString, double> quantities(Connection& c, const QString& sql, const QVariantMap& params, double sign)
{
    // A key not seen before starts at 0, so several lines of the same goods add up. With sign -1,
    // stored return quantities of -2 and -1 give 3.
    QHash<QString, double> sums;
    QSqlQuery q = c.exec(sql, params);
    while (q.next()) sums[goodsKey(q.value(0), q.value(1), q.value(2))] += sign * DbNumber(q.value(3));
    return sums;
}

// Holds the sold bill until the caller's transaction ends, so that two tills
// returning its goods are judged one after the other. On PostgreSQL a
// transaction-level advisory lock keyed by the bill number serves: a row lock
// would need a right to change the bill, which a till's login does not have.
void holdSoldBill(Connection& c, const QString& soldOrderNo)
{
    const QVariantMap params{{QStringLiteral("OrderNo"), soldOrderNo}};
    switch (c.engine()) {
    case SqlEngine::PostgreSQL:
        // The lock key is a 64-bit hash of the bill number. Two numbers that happened to share a
        // hash would only make their tills wait for each other. The lock ends with the
        // transaction, so there is no unlock call.
        c.exec(QStringLiteral("Select pg_advisory_xact_lock(hashtextextended(:OrderNo, 0))"), params);
        break;
    case SqlEngine::SqlServer:
        // The update lock lasts until the transaction ends, so a second till running this same
        // statement for the bill waits here. The selected value itself is not used.
        c.exec(QStringLiteral("Select OrderNo From QTSaleOrder With (UpdLock, RowLock) Where OrderNo=:OrderNo"),
               params);
        break;
    case SqlEngine::Local:
        break;
    }
}

} // namespace

ReturnSearch DefaultReturnSearch(TDMFM& dm, const Clock& clock)
{
    const QDate today = ServerNow(dm, clock).date();
    // With BackDays 7 on the 20th, the search runs from the 13th to the 20th. It works in whole
    // days, so it can list a bill that ReturnWithinDays, which counts hours too, then refuses.
    return {today.addDays(-dm.session.BackDays), today, QString(), QString()};
}

QList<QSqlRecord> SearchSoldLines(TDMFM& dm, const ReturnSearch& search)
{
    Connection& c = dm.current();
    const Dialect& d = c.dialect();
    // The left joins keep a sold line in the list when its goods, colour, size or employee row is
    // missing. Both day differences may be 0, so the begin and end dates themselves are included.
    QString sql =
        QStringLiteral("Select a.OrderDate,a.BackAmount,b.*,g.GoodsCode,g.GoodsName,cl.ColorName,sz.SizeName,"
                       "e.EmployeeCode,e.EmployeeName"
                       " From ((((QTSaleOrder a Inner Join QTSaleOrderDetail b On a.OrderNo=b.OrderNo)"
                       " Left Join JBGoods g On b.GoodsNo=g.GoodsNo)"
                       " Left Join JBColor cl On b.ColorNo=cl.ColorNo)"
                       " Left Join JBSize sz On b.SizeNo=sz.SizeNo)"
                       " Left Join JBEmployee e On a.EmployeeNo=e.EmployeeNo"
                       " Where %1>0 And a.StoreNo=:StoreNo And %2>=0 And %3>=0")
            .arg(d.nullDefault(QStringLiteral("b.Quantity"), QStringLiteral("0")),
                 d.dayDiff(QStringLiteral(":BeginDate"), QStringLiteral("a.OrderDate")),
                 d.dayDiff(QStringLiteral("a.OrderDate"), QStringLiteral(":EndDate")));
    QVariantMap params{{QStringLiteral("StoreNo"), dm.session.StoreNo},
                       {QStringLiteral("BeginDate"), startOf(search.begin)},
                       {QStringLiteral("EndDate"), startOf(search.end)}};
    // Each optional filter adds its condition and its bound value together, so the parameters
    // match the placeholders in the statement.
    if (!search.orderNo.isEmpty()) {
        sql += QStringLiteral(" And ") + d.contains(QStringLiteral("a.OrderNo"), QStringLiteral(":OrderNo"));
        params.insert(QStringLiteral("OrderNo"), search.orderNo);
    }
    if (!search.goodsCode.isEmpty()) {
        sql += QStringLiteral(" And ") + d.contains(QStringLiteral("g.GoodsCode"), QStringLiteral(":GoodsCode"));
        params.insert(QStringLiteral("GoodsCode"), search.goodsCode);
    }
    QSqlQuery q = c.exec(sql, params);
    return AllRecords(q);
}

bool ReturnWithinDays(TDMFM& dm, const Clock& clock, const QDateTime& orderDate)
{
    // Sold on the 13th at 09:00 and returned on the 20th at 10:00 is about 7.04 days, too late for
    // BackDays 7. The validity test below is needed because msecsTo gives 0 for an invalid date,
    // which would pass as sold just now; SoldBillDate gives such a date for a bill it can't find.
    const double elapsedDays = orderDate.msecsTo(ServerNow(dm, clock)) / 86400000.0;
    if (orderDate.isValid() && elapsedDays <= dm.session.BackDays) return true;
    ShowHint(dm, QStringLiteral("After ") + QString::number(dm.session.BackDays) +
                     QStringLiteral(" day can not to back!"));
    return false;
}

QList<QSqlRecord> LoadReturnLine(TDMFM& dm, const QString& orderNo, const QVariant& serialNo)
{
    QSqlQuery q = dm.current().exec(
        BillLinesSelect(QStringLiteral("QTSaleOrderDetail")) +
            QStringLiteral(" Where a.OrderNo=:OrderNo And a.SerialNo=:SerialNo Order By a.SerialNo"),
        {{QStringLiteral("OrderNo"), orderNo}, {QStringLiteral("SerialNo"), serialNo.toLongLong()}});
    return AllRecords(q);
}

ReturnedSoFar QuantityReturned(TDMFM& dm, const BillBuffer& lines, const QString& orderNo, const QVariant& goodsNo,
                               const QVariant& colorNo, const QVariant& sizeNo)
{
    Connection& c = dm.current();
    const Dialect& d = c.dialect();
    const QString empty = QStringLiteral("''");
    // A colour or size stored as null is compared as '', so goods without them match whether the
    // line holds null or an empty text.
    const QString sameGoods =
        QStringLiteral(" GoodsNo=:GoodsNo And %1=:ColorNo And %2=:SizeNo")
            .arg(d.nullDefault(QStringLiteral("ColorNo"), empty), d.nullDefault(QStringLiteral("SizeNo"), empty));
    const QString memo = kReturnMemo + orderNo;
    QVariantMap params{{QStringLiteral("GoodsNo"), DbText(goodsNo)},
                       {QStringLiteral("ColorNo"), DbText(colorNo)},
                       {QStringLiteral("SizeNo"), DbText(sizeNo)},
                       {QStringLiteral("OrderNo"), orderNo}};
    const QString quantity = d.nullDefault(QStringLiteral("Quantity"), QStringLiteral("0"));

    ReturnedSoFar r;
    // Only lines above 0 count as sold, so a negative line on the sold bill does not lower the
    // figure.
    QSqlQuery sold = c.exec(QStringLiteral("Select Sum(%1) From QTSaleOrderDetail Where OrderNo=:OrderNo And %1>0 And")
                                    .arg(quantity) + sameGoods,
                            params);
    if (sold.next()) r.sold = DbNumber(sold.value(0));

    // The second statement looks returns up by Memo, across all stored bills, and has no :OrderNo
    // placeholder.
    params.remove(QStringLiteral("OrderNo"));
    params.insert(QStringLiteral("Memo"), memo);
    QSqlQuery returned =
        c.exec(QStringLiteral("Select Sum(%1) From QTSaleOrderDetail Where Memo=:Memo And").arg(quantity) + sameGoods,
               params);
    // Return lines hold negative quantities, so a stored sum of -3 becomes 3 returned.
    if (returned.next()) r.returned = -DbNumber(returned.value(0));

    // Lines of the bill being rung up are not in the stored sum yet. Without this loop the same
    // sold line could be picked twice: with 2 sold, the first pick puts -2 in the buffer, and only
    // this loop makes the second pick see 2 already returned.
    for (int i = 0; i < lines.size(); ++i) {
        if (DbText(lines.value(i, QStringLiteral("Memo"))) != memo) continue;
        if (DbText(lines.value(i, QStringLiteral("GoodsNo"))) != DbText(goodsNo)
            || DbText(lines.value(i, QStringLiteral("ColorNo"))) != DbText(colorNo)
            || DbText(lines.value(i, QStringLiteral("SizeNo"))) != DbText(sizeNo))
            continue;
        r.returned -= DbNumber(lines.value(i, QStringLiteral("Quantity")));
    }
    return r;
}

QString ReturnedBillOf(const QSqlRecord& line)
{
    // A Memo can also be typed on an ordinary line, so the text alone does not make a return.
    // Equally, a negative line without the prefix returns goods to no particular bill.
    if (DbNumber(line.value(QStringLiteral("Quantity"))) >= 0) return QString();
    const QString memo = DbText(line.value(QStringLiteral("Memo"))).trimmed();
    if (!memo.startsWith(kReturnMemo)) return QString();
    return memo.mid(kReturnMemo.size()).trimmed();
}

QList<ReturnBeyondSold> ReturnsBeyondSold(Connection& c, const QList<QSqlRecord>& lines)
{
    // This bill's return lines by sold bill (in number order: two bills
    // returning to the same sold bills hold them in the same order) and goods.
    struct Returned {
        double quantity = 0, refund = 0;
        QString name;
    };
    // The sorted map sets the order in which the sold bills are locked below. In differing orders,
    // two transactions could each hold a bill the other is waiting for.
    std::map<QString, QMap<QString, Returned>> bySoldBill;
    for (const QSqlRecord& line : lines) {
        const QString sold = ReturnedBillOf(line);
        if (sold.isEmpty()) continue;
        Returned& r = bySoldBill[sold][goodsKey(line)];
        // Quantity and Amount are negative on a return line, so subtracting makes both positive:
        // -2 pieces for -19.80 become 2 and 19.80.
        r.quantity -= DbNumber(line.value(QStringLiteral("Quantity")));
        r.refund -= DbNumber(line.value(QStringLiteral("Amount")));
        if (r.name.isEmpty()) r.name = goodsName(line);
    }

    QList<ReturnBeyondSold> beyond;
    const QString columns = QStringLiteral("Select GoodsNo,ColorNo,SizeNo,Quantity From QTSaleOrderDetail Where ");
    for (const auto& [soldOrderNo, goods] : bySoldBill) {
        // Must come before the two sums are read. Sums taken first could miss a return that
        // another till commits while this one waits for the lock.
        holdSoldBill(c, soldOrderNo);
        const QHash<QString, double> sold = quantities(
            c, columns + QStringLiteral("OrderNo=:OrderNo And Quantity>0"), {{QStringLiteral("OrderNo"), soldOrderNo}}, 1);
        const QHash<QString, double> returned =
            quantities(c, columns + QStringLiteral("Memo=:Memo And Quantity<0"),
                       {{QStringLiteral("Memo"), kReturnMemo + soldOrderNo}}, -1);
        for (auto it = goods.cbegin(); it != goods.cend(); ++it) {
            // Goods the sold bill never had are missing from the hash and count as 0 sold, so
            // whatever is returned of them is beyond.
            const double soldQuantity = sold.value(it.key());
            const double returnedQuantity = returned.value(it.key());
            if (thousandths(returnedQuantity) <= thousandths(soldQuantity)) continue;
            // An excess left by earlier bills is not charged to this one: with 3 sold, 5 returned
            // and 1 on this bill, the excess is 2 but only 1 belongs here.
            const double over = std::min(returnedQuantity - soldQuantity, it->quantity);
            // The refund is shared out by quantity: if this bill returns 3 for 30.00 and 1 of them
            // is beyond what was sold, 10.00 is reported.
            const double refund = it->quantity > 0 ? it->refund * over / it->quantity : 0;
            beyond.append({soldOrderNo, it->name, soldQuantity, returnedQuantity, it->quantity, refund});
        }
    }
    return beyond;
}

void AppendReturnLines(TDMFM& dm, SaleBill& bill, const QList<QSqlRecord>& rows, const QString& soldOrderNo)
{
    BillBuffer& lines = bill.dtsDetail;
    const QVariant orderNo = bill.dtsMain.isEmpty() ? QVariant() : bill.dtsMain.value(0, QStringLiteral("OrderNo"));
    // Stays in force until the function returns, so the amounts computed below are not worked out
    // again by the line amount rule as each field is set.
    BillBuffer::Detach detached(lines);
    for (const QSqlRecord& r : rows) {
        const int row = lines.append();
        // Copies the sold line first, its old bill number, line number and Memo included; the
        // assignments after the loop must follow it to replace them. Columns the buffer does not
        // have are skipped.
        for (int i = 0; i < r.count(); ++i) {
            const QString field = r.fieldName(i);
            if (lines.hasField(field)) lines.setValueQuiet(row, field, r.value(i));
        }
        const double quantity = -DbNumber(r.value(QStringLiteral("Quantity")));
        const double price = DbNumber(lines.value(row, QStringLiteral("Price")));
        const double discount = DbNumber(lines.value(row, QStringLiteral("Discount")));
        lines.setValue(row, QStringLiteral("Quantity"), quantity);
        // Uses the price and discount copied from the sold line, not today's price: 50 at discount
        // 90 for -2 pieces gives -90 before rounding.
        lines.setValue(row, QStringLiteral("Amount"),
                       RoundAmount(price * quantity * discount / 100, dm.session.AmountPoint));
        lines.setValue(row, QStringLiteral("CKAmount"), DbNumber(lines.value(row, QStringLiteral("CKPrice"))) * quantity);
        lines.setValue(row, QStringLiteral("OrderNo"), orderNo);
        lines.setValue(row, QStringLiteral("Memo"), kReturnMemo + soldOrderNo);
        // intSerialNo is the next free line number: starting at 5, two rows get 5 and 6 and leave
        // 7 for the next goods.
        lines.setValue(row, QStringLiteral("SerialNo"), bill.intSerialNo);
        ++bill.intSerialNo;
    }
}

std::optional<Guide> SoldBillGuide(TDMFM& dm, const QString& soldOrderNo)
{
    QSqlQuery q = dm.current().exec(QStringLiteral("Select EmployeeNo From QTSaleOrder Where OrderNo=:OrderNo"),
                                    {{QStringLiteral("OrderNo"), soldOrderNo}});
    if (!q.next()) return std::nullopt;
    const QString employeeNo = DbText(q.value(0)).trimmed();
    // Leaves before the lookup, so a sold bill without a guide is never searched for under a blank
    // number.
    if (employeeNo.isEmpty()) return std::nullopt;
    return QueryGuide(dm, GuideColumn::EmployeeNo, employeeNo);
}

QDateTime SoldBillDate(TDMFM& dm, const QString& soldOrderNo)
{
    QSqlQuery q = dm.current().exec(QStringLiteral("Select OrderDate From QTSaleOrder Where OrderNo=:OrderNo"),
                                    {{QStringLiteral("OrderNo"), soldOrderNo}});
    // The invalid date for an unknown bill makes ReturnWithinDays refuse the return.
    return q.next() ? DbDateTime(q.value(0)) : QDateTime();
}

} // namespace zarel
