/*
 * Builds the SQL, bound values and columns for a list of bills and for the lines of one bill, and
 * keeps two list models in step with each other. A search loads the bills model and drops the
 * selection; selecting a row reads its OrderNo back from that model and loads the lines model with
 * it. With no bill number to go by, the lines model is emptied but keeps its column layout.
 */
#include "queries/SaleBillList.h"

#include "data/Connection.h"
#include "data/Dialect.h"
#include "queries/ListModel.h"
#include "sales/BillRules.h"

namespace zarel {

ListQuery SaleBillListQuery(const Dialect& d, const QString& shopNo, const SaleBillFilter& f)
{
    // The signs rely on the difference counting from OrderDate to the bound day: a bill of the 5th
    // with BeginDate on the 3rd gives -2 and passes <=0, and with EndDate on the 5th gives 0 and
    // passes >=0.
    QStringList terms{d.dayDiff(QStringLiteral("a.OrderDate"), QStringLiteral(":BeginDate")) + QStringLiteral("<=0"),
                      d.dayDiff(QStringLiteral("a.OrderDate"), QStringLiteral(":EndDate")) + QStringLiteral(">=0")};
    QVariantMap params{{QStringLiteral("ShopNo"), shopNo},
                       {QStringLiteral("BeginDate"), f.begin},
                       {QStringLiteral("EndDate"), f.end}};
    // Column and parameter names come from fixed literals, so the typed text enters the statement
    // only as a bound value.
    const struct {
        const QString& text;
        const char* column;
        const char* param;
    } filters[] = {{f.orderNo, "a.OrderNo", "OrderNo"},
                   {f.cashier, "b.CashierName", "CashierName"},
                   {f.guide, "c.EmployeeName", "EmployeeName"}};
    for (const auto& flt : filters) {
        // An empty text adds neither a term nor a parameter, which keeps placeholders and bound
        // values matched.
        if (flt.text.isEmpty()) continue;
        terms << d.contains(QString::fromLatin1(flt.column), QLatin1Char(':') + QLatin1String(flt.param));
        params.insert(QString::fromLatin1(flt.param), flt.text);
    }

    ListQuery q;
    // Quantities are summed per bill before the join, so lines of 2 and 3 give one row with Qty 5
    // instead of two rows. The left joins keep bills that have no cashier, guide or lines.
    q.sql = QStringLiteral("Select a.*,b.CashierName,c.EmployeeName,d.Qty  From ((QTSaleOrder a    Left Join QTCashier b  "
                           "On a.CashierNo=b.CashierNo)   Left Join JBEmployee c On a.EmployeeNo=c.EmployeeNo)   Left "
                           "Join (Select OrderNo,Sum(Quantity) As Qty               From QTSaleOrderDetail Group By "
                           "OrderNo)d On a.OrderNo=d.OrderNo  Where a.ShopNo=:ShopNo And ") +
            terms.join(QStringLiteral(" And "));
    q.params = params;
    q.keyOrder = {QStringLiteral("OrderNo")};
    q.totalField = QStringLiteral("OrderNo");
    q.columns = {Column("OrderNo", "Bill No."),
                 Column("OrderDate", "Bill Date", ColumnKind::DateTime),
                 Column("CashierName", "Cashier"),
                 Column("EmployeeName", "Guide"),
                 Column("CardCode", "Card Id"),
                 Column("Qty", "Qty", ColumnKind::Number, true),
                 Column("Amount", "Amount", ColumnKind::Number, true),
                 Column("AdjustAmount", "Decimal deduction", ColumnKind::Number, true),
                 Column("RealAmount", "Received Amount", ColumnKind::Number, true),
                 Column("Memo", "Memo")};
    return q;
}

ListQuery SaleBillLinesQuery(const QString& orderNo)
{
    ListQuery q;
    // The alias a in the condition is the one BillLinesSelect gives the lines table.
    q.sql = BillLinesSelect(QStringLiteral("QTSaleOrderDetail")) + QStringLiteral(" Where a.OrderNo=:OrderNo");
    q.params = {{QStringLiteral("OrderNo"), orderNo}};
    q.keyOrder = {QStringLiteral("SerialNo")};
    q.totalField = QStringLiteral("GoodsCode");
    ListColumn standardPrice = Column("OrigPrice", "Standard Price", ColumnKind::Number);
    standardPrice.visible = false;
    q.columns = {Column("GoodsCode", "Goods Code"),
                 Column("BarCode", "Bar Code"),
                 Column("GoodsName", "Goods Name"),
                 Column("Model", "Model"),
                 Column("BaseUnit", "Unit"),
                 Column("Quantity", "Qty", ColumnKind::Number, true),
                 standardPrice,
                 Column("Price", "Price", ColumnKind::Number),
                 Column("Discount", "Discount", ColumnKind::Number),
                 Column("Amount", "Amount", ColumnKind::Number, true),
                 Column("Memo", "Memo")};
    return q;
}

SaleBillList::SaleBillList(ListModel& bills, ListModel& lines, QObject* parent)
    : QObject(parent), bills_(bills), lines_(lines)
{
    selectNone();
}

void SaleBillList::search(Connection& connection, const QString& shopNo, const SaleBillFilter& filter)
{
    // Rows of the earlier result no longer count once this is set, so the selection is dropped
    // afterwards.
    bills_.setQuery(connection, SaleBillListQuery(connection.dialect(), shopNo, filter));
    selectNone();
}

void SaleBillList::select(Connection& connection, int row)
{
    // A negative row never reaches the model; it becomes an empty number and ends in selectNone.
    const QString orderNo = row < 0 ? QString() : bills_.value(row, QStringLiteral("OrderNo")).toString();
    if (orderNo.isEmpty()) {
        selectNone();
        return;
    }
    selected_ = orderNo;
    lines_.setQuery(connection, SaleBillLinesQuery(orderNo));
}

void SaleBillList::selectNone()
{
    selected_.clear();
    lines_.clear();
    // Only the column layout is taken from this query; it is not run for the empty number.
    lines_.setColumns(SaleBillLinesQuery(QString()).columns);
}

} // namespace zarel
