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

#include <algorithm>

namespace zarel {

namespace {

const QString kReturnMemo = QStringLiteral("Return:");

QDateTime startOf(const QDate& d)
{
    return QDateTime(d, QTime(0, 0));
}

} // namespace

ReturnSearch DefaultReturnSearch(TDMFM& dm, const Clock& clock)
{
    const QDate today = ServerNow(dm, clock).date();
    return {today.addDays(-dm.session.BackDays), today, QString(), QString()};
}

QList<QSqlRecord> SearchSoldLines(TDMFM& dm, const ReturnSearch& search)
{
    Connection& c = dm.current();
    const Dialect& d = c.dialect();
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
    QSqlQuery sold = c.exec(QStringLiteral("Select Sum(%1) From QTSaleOrderDetail Where OrderNo=:OrderNo And %1>0 And")
                                    .arg(quantity) + sameGoods,
                            params);
    if (sold.next()) r.sold = DbNumber(sold.value(0));

    params.remove(QStringLiteral("OrderNo"));
    params.insert(QStringLiteral("Memo"), memo);
    QSqlQuery returned =
        c.exec(QStringLiteral("Select Sum(%1) From QTSaleOrderDetail Where Memo=:Memo And").arg(quantity) + sameGoods,
               params);
    if (returned.next()) r.returned = -DbNumber(returned.value(0));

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

void AppendReturnLines(TDMFM& dm, SaleBill& bill, const QList<QSqlRecord>& rows, const QString& soldOrderNo)
{
    BillBuffer& lines = bill.dtsDetail;
    const QVariant orderNo = bill.dtsMain.isEmpty() ? QVariant() : bill.dtsMain.value(0, QStringLiteral("OrderNo"));
    BillBuffer::Detach detached(lines);
    for (const QSqlRecord& r : rows) {
        const int row = lines.append();
        for (int i = 0; i < r.count(); ++i) {
            const QString field = r.fieldName(i);
            if (lines.hasField(field)) lines.setValueQuiet(row, field, r.value(i));
        }
        const double quantity = -DbNumber(r.value(QStringLiteral("Quantity")));
        const double price = DbNumber(lines.value(row, QStringLiteral("Price")));
        const double discount = DbNumber(lines.value(row, QStringLiteral("Discount")));
        lines.setValue(row, QStringLiteral("Quantity"), quantity);
        lines.setValue(row, QStringLiteral("Amount"),
                       RoundAmount(price * quantity * discount / 100, dm.session.AmountPoint));
        lines.setValue(row, QStringLiteral("CKAmount"), DbNumber(lines.value(row, QStringLiteral("CKPrice"))) * quantity);
        lines.setValue(row, QStringLiteral("OrderNo"), orderNo);
        lines.setValue(row, QStringLiteral("Memo"), kReturnMemo + soldOrderNo);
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
    if (employeeNo.isEmpty()) return std::nullopt;
    return QueryGuide(dm, GuideColumn::EmployeeNo, employeeNo);
}

} // namespace zarel
