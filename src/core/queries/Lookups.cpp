/*
 * Builds the ListQuery objects behind the goods, promotion, member card and stock lists; no SQL
 * runs here. Each builder collects its filter terms and their bound values in a Conditions,
 * appends the joined terms to a fixed Select, and then sets the key order and the grid columns. A
 * column's field has to name an output column of that Select, and each placeholder in the text
 * needs its entry in params.
 */
#include "queries/Lookups.h"

#include "data/DataHelpers.h"
#include "data/Dialect.h"

namespace zarel {

namespace {

// Adds "column contains :param" for each non-empty text, binding the text.
struct Conditions {
    explicit Conditions(const Dialect& d) : dialect(d) {}
    // `param` serves as both placeholder and key: contains("b.GoodsCode", "GoodsCode", "A1") adds
    // a term on b.GoodsCode with :GoodsCode and binds "A1" under GoodsCode. An empty text adds
    // neither, so terms and params stay in step. A repeated name would replace the earlier value,
    // so use each name once per query.
    void contains(const QString& column, const char* param, const QString& text)
    {
        if (text.isEmpty()) return;
        terms << dialect.contains(column, QLatin1Char(':') + QLatin1String(param));
        params.insert(QString::fromLatin1(param), text);
    }
    // The prefix qualifies the columns only; the parameter names stay the same with or without a
    // table alias.
    void goods(const GoodsFilter& f, const char* prefix)
    {
        const QString p = QString::fromLatin1(prefix);
        contains(p + QStringLiteral("GoodsCode"), "GoodsCode", f.goodsCode);
        contains(p + QStringLiteral("BarCode"), "BarCode", f.barCode);
        contains(p + QStringLiteral("GoodsName"), "GoodsName", f.goodsName);
    }
    // A reference, so a Conditions must not outlive the dialect it was built with; the builders
    // keep theirs as a local.
    const Dialect& dialect;
    QStringList terms;
    QVariantMap params;
};

// Code, bar code, name, model and unit: the first columns of both goods lists.
QList<ListColumn> goodsColumns()
{
    return {Column("GoodsCode", "Goods Code"), Column("BarCode", "Bar Code"), Column("GoodsName", "Goods Name"),
            Column("Model", "Model"), Column("BaseUnit", "Unit")};
}

ListColumn hidden(ListColumn c)
{
    c.visible = false;
    return c;
}

} // namespace

ListQuery GoodsListQuery(const Dialect& d, const GoodsFilter& f)
{
    Conditions c(d);
    c.goods(f, "");
    ListQuery q;
    // The trailing "Where " is complete even with no filter typed, because JoinConditions starts
    // from an always-true term.
    q.sql = QStringLiteral("Select GoodsNo,GoodsCode,BarCode,GoodsName,Model,BaseUnit,      "
                           "ProduceArea,ProduceName,MinSPrice,SRefPrice,MemberPrice From JBGoods Where ") +
            JoinConditions(c.terms);
    q.params = c.params;
    // GoodsNo has no grid column but is selected all the same, as the key that gives pages a fixed
    // order.
    q.keyOrder = {QStringLiteral("GoodsNo")};
    q.columns = goodsColumns();
    q.columns << QList<ListColumn>{Column("ProduceArea", "Producing area"),
                 Column("ProduceName", "Manufacturer "),
                 Column("MinSPrice", "Minmum selling price", ColumnKind::Number),
                 Column("SRefPrice", "Standard selling price ", ColumnKind::Number),
                 Column("MemberPrice", "Member Price", ColumnKind::Number)};
    return q;
}

ListQuery PromotionGoodsQuery(const Dialect& d, const GoodsFilter& f, PromotionType type)
{
    Conditions c(d);
    c.terms << QStringLiteral("SalesType=:SalesType");
    // The enum's number is what gets compared with the SalesType column, so renumbering
    // PromotionType would change which goods are found.
    c.params.insert(QStringLiteral("SalesType"), int(type));
    // The two tests exclude one type each instead of naming the types they serve: ByTime gets only
    // the date terms, ByQty only the quantity term, and ByTimeAndQty passes both tests and gets
    // all three.
    if (type != PromotionType::ByTime)
        c.terms << d.nullDefault(QStringLiteral("SalesQty"), QStringLiteral("0")) + QStringLiteral("<>0");
    if (type != PromotionType::ByQty)
        c.terms << d.dateNotEmpty(QStringLiteral("SBeginDate")) << d.dateNotEmpty(QStringLiteral("SEndDate"));
    c.goods(f, "");
    ListQuery q;
    q.sql = QStringLiteral("Select GoodsNo,GoodsCode,BarCode,GoodsName,Model,BaseUnit,SRefPrice,SalesPrice,       "
                           "SBeginDate,SEndDate,SalesQty,FinishSaleQty From JBGoods Where ") +
            JoinConditions(c.terms);
    q.params = c.params;
    q.keyOrder = {QStringLiteral("GoodsNo")};
    q.columns = goodsColumns();
    q.columns << QList<ListColumn>{Column("SRefPrice", "Price", ColumnKind::Number),
                 Column("SalesPrice", "Promote price", ColumnKind::Number),
                 Column("SBeginDate", "Beginning time", ColumnKind::DateTime),
                 Column("SEndDate", "Ending time", ColumnKind::DateTime),
                 Column("SalesQty", "promotion quantity", ColumnKind::Number),
                 Column("FinishSaleQty", "Already sales promotion quantity", ColumnKind::Number)};
    // Has to follow the appending of the columns, since it only changes entries already in the
    // list.
    ShowPromotionColumns(q.columns, type);
    return q;
}

// Sets visibility both ways on the four promotion fields and leaves other columns alone, so it can
// be applied again to the same list when the type changes. ByTime shows the dates and hides the
// quantities, ByQty does the reverse, and ByTimeAndQty shows both pairs.
void ShowPromotionColumns(QList<ListColumn>& columns, PromotionType type)
{
    const bool dates = type != PromotionType::ByQty;
    const bool quantities = type != PromotionType::ByTime;
    for (ListColumn& col : columns) {
        if (col.field == QLatin1String("SBeginDate") || col.field == QLatin1String("SEndDate")) col.visible = dates;
        if (col.field == QLatin1String("SalesQty") || col.field == QLatin1String("FinishSaleQty"))
            col.visible = quantities;
    }
}

ListQuery CardListQuery(const Dialect& d, const QString& cardsCode, const QString& holderName, CardTypeChoice type,
                        bool exactType)
{
    Conditions c(d);
    c.contains(QStringLiteral("CardsCode"), "CardsCode", cardsCode);
    c.contains(QStringLiteral("HolderNAme"), "HolderNAme", holderName);
    // The exact form always adds its term, even for an empty type text, whereas contains() drops
    // an empty text and so leaves the type unrestricted.
    if (exactType) {
        c.terms << QStringLiteral("CardType=:CardType");
        c.params.insert(QStringLiteral("CardType"), CardTypeText(type));
    } else {
        c.contains(QStringLiteral("CardType"), "CardType", CardTypeText(type));
    }
    ListQuery q;
    q.sql = QStringLiteral("Select * From QTCards Where ") + JoinConditions(c.terms);
    q.params = c.params;
    q.keyOrder = {QStringLiteral("CardNo")};
    // With Select * the fields are the table's own column names, so spellings such as HolderNAme
    // and BirhtDate have to stay as the query returns them.
    q.columns = {Column("CardsCode", "Card Id"),
                 Column("HolderNAme", "Cardholder "),
                 Column("CardType", "Card Type"),
                 Column("SalesType", "Concession method"),
                 Column("Sex", "Sex"),
                 Column("BirhtDate", "Birth of date", ColumnKind::Date),
                 Column("Telephone", "Tel"),
                 Column("Address", "Address"),
                 Column("SendDate", "The date of delivering card", ColumnKind::Date),
                 Column("SendOperator", "Delivering person"),
                 Column("Amount", "Surplus money inside the card", ColumnKind::Number),
                 Column("TotalSaleAmount", "Accumulative total of consumption ", ColumnKind::Number),
                 Column("PointTotal", "Total mark", ColumnKind::Number)};
    return q;
}

ListQuery StockListQuery(const Dialect& d, const QString& storeNo, const QString& goodsCode,
                         const QString& goodsName)
{
    Conditions c(d);
    // The empty middle value is the bar code, which therefore adds no condition. The "b." prefix
    // ties the filters to JBGoods in the join.
    c.goods({goodsCode, QString(), goodsName}, "b.");
    ListQuery q;
    // The left joins keep a stock row that has no matching goods, colour or size row, with those
    // names null. Quantity<>0 lets negative stock through as well.
    q.sql = QStringLiteral("select a.*,b.GoodsCode,b.GoodsName,baseUnit,Model,e.ColorName,f.SizeName from "
                           "CKCurrStoreCS        a  left join JBGoods         b on a.GoodsNo=b.GoodsNo   left join "
                           "JBStore         c on c.StoreNo=a.StoreNo  left join JBColor         e On "
                           "a.ColorNo=e.ColorNo  left join JBSize          f On a.SizeNo=f.SizeNo   where "
                           "a.StoreNo=:StoreNo and  Quantity<>0  and  ") +
            JoinConditions(c.terms);
    q.params = c.params;
    // :StoreNo stands in the fixed text, so it is bound even when `storeNo` is empty. The insert
    // has to come after the assignment of c.params, which would otherwise wipe it out.
    q.params.insert(QStringLiteral("StoreNo"), storeNo);
    // One goods number can have several stock rows in a warehouse, one per colour and size, so all
    // three numbers are needed to order the rows uniquely.
    q.keyOrder = {QStringLiteral("GoodsNo"), QStringLiteral("ColorNo"), QStringLiteral("SizeNo")};
    q.totalField = QStringLiteral("GoodsCode");
    q.columns = {Column("GoodsCode", "Code"),
                 Column("GoodsName", "Name"),
                 Column("baseUnit", "Unit"),
                 hidden(Column("Model", "规格")),
                 Column("ColorName", "Color Name"),
                 Column("SizeName", "Size Name"),
                 Column("Quantity", "Quantity", ColumnKind::Number, true)};
    return q;
}

// Tests the sale mode only; a true result says nothing about the cashier's rights.
bool MayOpenStockList(TDMFM& dm)
{
    return RequireLinkedNet(dm);
}

} // namespace zarel
