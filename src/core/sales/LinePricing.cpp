#include "sales/LinePricing.h"
#include "sales/GoodsLookup.h"

#include "app/Clock.h"
#include "app/PosSession.h"
#include "app/Prompter.h"
#include "app/Startup.h"
#include "data/Connection.h"
#include "data/DbValue.h"
#include "data/TDMFM.h"
#include "sales/BillRules.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>

namespace zarel {

namespace {

// Quantities compared with the promotion's remaining quantity may carry the
// dust of binary arithmetic (0.1 + 0.2); a difference this small is none.
constexpr double kQuantityTolerance = 1e-9;

// Compared as exact text with the session's trimmed CardPriceType, so a different spelling or
// letter case turns member prices off.
const QString kMemberPriceCard = QStringLiteral("Consume at member price");

// Base units one scanned unit stands for; a missing or non-positive rate
// counts as 1 (a rate of 0 would divide every price by zero).
double unitRateOf(const FoundRow& found)
{
    const double r = DbNumber(found.value(FoundColumn::UnitRate));
    return r > 0 ? r : 1.0;
}

// The header row of the bill (its one row).
int headerRow(const SaleBill& bill)
{
    // A negative current index (no current row) falls back to row 0. Callers that need a header to
    // exist must check for an empty buffer themselves.
    return std::max(bill.dtsMain.current(), 0);
}

// The header's columns read for each line, looked up once per buffer's
// columns.
enum HeaderColumn : size_t { kHeaderOrderNo, kHeaderCardCode, kHeaderColumns };
QVariant headerValue(const SaleBill& bill, HeaderColumn column)
{
    static const QString names[kHeaderColumns] = {QStringLiteral("OrderNo"), QStringLiteral("CardCode")};
    thread_local BillColumns<kHeaderColumns> columns(names);
    return columns.value(bill.dtsMain, headerRow(bill), column);
}

// The price settings of one goods item as PriceGoods reads them.
struct GoodsPrices {
    // This pair applies when UnitRate is exactly 1.
    double SRefPrice = 0, MemberPrice = 0;
    // The SU pair applies to a UnitRate below 1 and the BU pair to one above 1. Both are prices
    // per scanned unit, which PriceGoods divides by the rate.
    double SUSRefPrice = 0, SUMemberPrice = 0, BUSRefPrice = 0, BMemberPrice = 0;
    zarel::SalesType SalesType = zarel::SalesType::None;
    double SalesPrice = 0;
    QDateTime SBeginDate, SEndDate;
    // The quantity set aside for the promotion and how much of it has been sold; their difference
    // is what remains.
    double SalesQty = 0, FinishSaleQty = 0;
};

// The price columns in the order GoodsPrices takes them.
constexpr FoundColumn kPriceColumns[] = {
    FoundColumn::SRefPrice,   FoundColumn::MemberPrice, FoundColumn::SUSRefPrice, FoundColumn::SUMemberPrice,
    FoundColumn::BUSRefPrice, FoundColumn::BMemberPrice, FoundColumn::SalesType,  FoundColumn::SalesPrice,
    FoundColumn::SBeginDate,  FoundColumn::SEndDate,    FoundColumn::SalesQty,    FoundColumn::FinishSaleQty};

// The value of the price column `i` of kPriceColumns in a found row, or in a
// row read with those columns in that order.
const QVariant& priceValue(const FoundRow& row, int i)
{
    return row.value(kPriceColumns[i]);
}
QVariant priceValue(const QSqlQuery& row, int i)
{
    return row.value(i);
}

// The prices from a row that holds the columns of kPriceColumns.
template <class Row>
GoodsPrices pricesOf(const Row& row)
{
    GoodsPrices g;
    g.SRefPrice = DbNumber(priceValue(row, 0));
    g.MemberPrice = DbNumber(priceValue(row, 1));
    g.SUSRefPrice = DbNumber(priceValue(row, 2));
    g.SUMemberPrice = DbNumber(priceValue(row, 3));
    g.BUSRefPrice = DbNumber(priceValue(row, 4));
    g.BMemberPrice = DbNumber(priceValue(row, 5));
    const QVariant type = priceValue(row, 6);
    g.SalesType = static_cast<zarel::SalesType>(type.isNull() ? 0 : type.toInt());
    g.SalesPrice = DbNumber(priceValue(row, 7));
    g.SBeginDate = DbDateTime(priceValue(row, 8));
    g.SEndDate = DbDateTime(priceValue(row, 9));
    g.SalesQty = DbNumber(priceValue(row, 10));
    g.FinishSaleQty = DbNumber(priceValue(row, 11));
    return g;
}

// The price settings of `goodsNo`: from the found row of the goods search
// when it carries them all (it was read with the scan, on the same database),
// else read from JBGoods on `c`.
std::optional<GoodsPrices> goodsPrices(const Connection& c, const QString& goodsNo, const FoundRow& found)
{
    bool carried = found.value(FoundColumn::GoodsNo).toString() == goodsNo;
    for (size_t i = 0; i < std::size(kPriceColumns) && carried; ++i) carried = found.has(kPriceColumns[i]);
    if (carried) return pricesOf(found);

    const std::shared_ptr<QSqlQuery> q =
        c.query(QStringLiteral("select SRefPrice,MemberPrice,SUSRefPrice,SUMemberPrice,BUSRefPrice,"
                               "BMemberPrice,SalesType,SalesPrice,SBeginDate,SEndDate,SalesQty,"
                               "FinishSaleQty from JBGoods where GoodsNo=:GoodsNo"),
                {{QStringLiteral("GoodsNo"), goodsNo}});
    if (!q->next()) return std::nullopt;
    return pricesOf(*q);
}

QString exceedsText(const char* head, double remaining)
{
    return QLatin1String(head) + QStringLiteral("\r\n Exceeds Quantity:") + ShortestDecimal(remaining);
}

} // namespace

PriceDecision PriceGoods(TDMFM& dm, const QString& goodsNo, SaleBill& bill, double quantity,
                         const QSqlRecord& found, const Clock& clock)
{
    return PriceGoods(dm, goodsNo, bill, quantity, FoundRow(found), clock);
}

PriceDecision PriceGoods(TDMFM& dm, const QString& goodsNo, SaleBill& bill, double quantity,
                         const FoundRow& found, const Clock& clock)
{
    Connection& c = dm.current();
    const std::optional<GoodsPrices> read = goodsPrices(c, goodsNo, found);
    if (!read) return {};
    const GoodsPrices& g = *read;
    const double unitRate = unitRateOf(found);

    std::optional<QDateTime> nowCache;
    auto now = [&]() -> const QDateTime& {
        if (!nowCache) nowCache = BillNow(dm, clock);
        return *nowCache;
    };
    const bool dated = g.SBeginDate.isValid() && g.SEndDate.isValid();
    auto inPeriod = [&] { return dated && g.SBeginDate <= now() && now() <= g.SEndDate; };
    const double remaining = g.SalesQty - g.FinishSaleQty;

    PriceDecision d;
    bool promotion = false;
    switch (g.SalesType) {
    case SalesType::Dated:
        promotion = inPeriod();
        break;
    case SalesType::Quantity:
        if (g.SalesQty > 0) {
            if (remaining + kQuantityTolerance >= quantity)
                promotion = true;
            else
                dm.prompter.hint(exceedsText(
                    "The present sales quantity exceeds the potential sales promotion quantity!!", remaining));
        }
        break;
    case SalesType::DatedQuantity:
        if (g.SalesQty > 0 && inPeriod()) {
            const double inBill = SumGoodsField(bill.dtsDetail, goodsNo, QStringLiteral("Quantity"));
            if (inBill + quantity > remaining + kQuantityTolerance)
                dm.prompter.hint(exceedsText(
                    "The present sales quantity exceeds the potential sales promotion quantity! !", remaining));
            else
                promotion = true;
        }
        break;
    default:
        break;
    }

    // Bookkeeping, written back at once to the goods row of the current mode.
    // On a head office the write goes out at once without waiting for its
    // answer (read before the next statement there): the counters are
    // shop-wide, other tills see them as soon as the write arrives, and the
    // scan waits for no round trip of its own.
    const auto key = [&goodsNo] { return QVariantMap{{QStringLiteral("GoodsNo"), goodsNo}}; };
    if (promotion) {
        d = {g.SalesPrice, PriceFlag::Promotion};
        if (g.SalesType == SalesType::Quantity || g.SalesType == SalesType::DatedQuantity) {
            QVariantMap values = key();
            values.insert(QStringLiteral("Quantity"), quantity);
            c.send(QStringLiteral("update JBGoods set FinishSaleQty=%1+:Quantity where GoodsNo=:GoodsNo")
                       .arg(c.dialect().nullDefault(QStringLiteral("FinishSaleQty"), QStringLiteral("0"))),
                   values);
        }
    } else if (g.SalesType == SalesType::Dated || g.SalesType == SalesType::Quantity
               || g.SalesType == SalesType::DatedQuantity) {
        // A promotion head office has set up for later is not closed: only one
        // that has ended, is used up or cannot apply.
        const bool ahead = g.SalesType != SalesType::Quantity && g.SBeginDate.isValid() && now() < g.SBeginDate;
        if (!ahead) {
            QString set = QStringLiteral("SalesType=0");
            if (g.SalesType != SalesType::Quantity) set += QStringLiteral(",SBeginDate=NULL,SEndDate=NULL");
            if (g.SalesType != SalesType::Dated) set += QStringLiteral(",SalesQty=0,FinishSaleQty=0");
            c.send(QStringLiteral("update JBGoods set %1 where GoodsNo=:GoodsNo").arg(set), key());
        }
    }
    if (promotion) return d;

    // Member price for a card that sells at member prices.
    const QString cardCode = headerValue(bill, kHeaderCardCode).toString().trimmed();
    if (!cardCode.isEmpty() && dm.session.CardPriceType.trimmed() == kMemberPriceCard) {
        if (unitRate == 1 && g.MemberPrice != 0) return {g.MemberPrice, PriceFlag::MemberPrice};
        if (unitRate < 1 && g.SUMemberPrice != 0) return {g.SUMemberPrice / unitRate, PriceFlag::MemberPrice};
        if (unitRate > 1 && g.BMemberPrice != 0) return {g.BMemberPrice / unitRate, PriceFlag::MemberPrice};
    }

    if (unitRate < 1) return {g.SUSRefPrice / unitRate, PriceFlag::Plain};
    if (unitRate > 1) return {g.BUSRefPrice / unitRate, PriceFlag::Plain};
    return {g.SRefPrice, PriceFlag::Plain};
}

void AddBillLine(TDMFM& dm, SaleBill& bill, const QSqlRecord& found, double discount, double price,
                 double quantity, const Clock& clock)
{
    AddBillLine(dm, bill, FoundRow(found), discount, price, quantity, clock);
}

namespace {

// The line columns AddBillLine sets, in the order of its sets.
enum LineColumn {
    kOrderNo, kSerialNo, kGoodsNo, kGoodsCode, kColorNo, kSizeNo, kColorName, kSizeName, kBarCode, kProduceArea,
    kModel, kBaseUnit, kMinSPrice, kQuantity, kOrigPrice, kCKPrice, kPrice, kDiscount, kPriceFlag, kGoodsNAme, kMemo,
    kLineColumns
};
const QString kLineColumnNames[kLineColumns] = {
    QStringLiteral("OrderNo"),  QStringLiteral("SerialNo"),    QStringLiteral("GoodsNo"),  QStringLiteral("GoodsCode"),
    QStringLiteral("ColorNo"),  QStringLiteral("SizeNo"),      QStringLiteral("ColorName"), QStringLiteral("SizeName"),
    QStringLiteral("BarCode"),  QStringLiteral("ProduceArea"), QStringLiteral("Model"),    QStringLiteral("BaseUnit"),
    QStringLiteral("MinSPrice"), QStringLiteral("Quantity"),   QStringLiteral("OrigPrice"), QStringLiteral("CKPrice"),
    QStringLiteral("Price"),    QStringLiteral("Discount"),    QStringLiteral("PriceFlag"), QStringLiteral("GoodsNAme"),
    QStringLiteral("Memo")};

} // namespace

void AddBillLine(TDMFM& dm, SaleBill& bill, const FoundRow& found, double discount, double price,
                 double quantity, const Clock& clock)
{
    // A bill whose number could not be drawn takes no goods: it could never
    // be stored.
    if (bill.dtsMain.isEmpty()
        || headerValue(bill, kHeaderOrderNo).toString().trimmed().isEmpty()) {
        dm.prompter.hint(QStringLiteral("Getting the bill No. failed!"));
        return;
    }
    const double unitRate = unitRateOf(found);
    const QString goodsNo = found.value(FoundColumn::GoodsNo).toString();
    const QString colorNo = found.value(FoundColumn::ColorNo).toString();
    const QString sizeNo = found.value(FoundColumn::SizeNo).toString();

    PriceDecision d;
    if (price != 0)
        d = {price / unitRate, PriceFlag::Plain};
    else
        d = PriceGoods(dm, goodsNo, bill, quantity, found, clock);
    if (d.price == 0) dm.prompter.hint(QStringLiteral("The goods  price is 0 !"));

    BillBuffer& lines = bill.dtsDetail;
    thread_local BillColumns<kLineColumns> columns(kLineColumnNames);
    const int cur = lines.current();
    if (cur >= 0 && columns.value(lines, cur, kGoodsNo).toString() == goodsNo
        && DbNumber(columns.value(lines, cur, kPrice)) == d.price && unitRate == 1
        && columns.value(lines, cur, kColorNo).toString() == colorNo
        && columns.value(lines, cur, kSizeNo).toString() == sizeNo) {
        lines.setValue(cur, QStringLiteral("Quantity"), DbNumber(columns.value(lines, cur, kQuantity)) + quantity);
        return;
    }

    const int row = lines.append();
    {
        // The line amount rule runs once, below, on the filled line.
        BillBuffer::Detach filling(lines);
        auto set = [&](LineColumn column, const QVariant& v) { columns.setValue(lines, row, column, v); };
        // A found row that lacks a column leaves the line's null.
        auto copy = [&](LineColumn column, FoundColumn from) {
            if (found.has(from)) set(column, found.value(from));
        };

        set(kOrderNo, headerValue(bill, kHeaderOrderNo));
        set(kSerialNo, bill.intSerialNo);
        copy(kGoodsNo, FoundColumn::GoodsNo);
        copy(kGoodsCode, FoundColumn::GoodsCode);
        copy(kColorNo, FoundColumn::ColorNo);
        copy(kSizeNo, FoundColumn::SizeNo);
        copy(kColorName, FoundColumn::ColorName);
        copy(kSizeName, FoundColumn::SizeName);
        copy(kBarCode, FoundColumn::BarCode);
        copy(kProduceArea, FoundColumn::ProduceArea);
        copy(kModel, FoundColumn::Model);
        copy(kBaseUnit, FoundColumn::BaseUnit);
        copy(kMinSPrice, FoundColumn::MinSPrice);
        set(kQuantity, unitRate * quantity);
        set(kOrigPrice, found.value(FoundColumn::SRefPrice));
        set(kCKPrice, found.value(FoundColumn::CostPrice));
        set(kPrice, d.price);

        // A ProduceArea that reads as a discount percentage replaces the given
        // discount; any other text (a place name) leaves it as given.
        double given = discount;
        const QVariant area = columns.value(lines, row, kProduceArea);
        if (!area.isNull()) {
            bool ok = false;
            const double percent = area.toString().trimmed().toDouble(&ok);
            if (ok && percent >= 1 && percent <= 100) given = percent;
        }
        set(kDiscount, d.flag == PriceFlag::Promotion || d.flag == PriceFlag::MemberPrice ? 100.0 : given);

        PriceFlag flag = d.flag;
        if (found.value(FoundColumn::DiscountFlag).toInt() == 1) flag = PriceFlag::NonDiscount;
        set(kPriceFlag, static_cast<int>(flag));

        const QString name = found.value(FoundColumn::GoodsName).toString();
        auto tag = [&](const QString& t) {
            set(kGoodsNAme, name + t);
            set(kMemo, t);
        };
        switch (flag) {
        case PriceFlag::Promotion: tag(QStringLiteral("[Sales promotion]")); break;
        case PriceFlag::MemberPrice: tag(QStringLiteral("[Member price]")); break;
        case PriceFlag::NonDiscount:
            set(kDiscount, 100.0);
            set(kPrice, found.value(FoundColumn::SRefPrice));
            tag(QStringLiteral("[Non-Discount]"));
            break;
        case PriceFlag::Plain: set(kGoodsNAme, name); break;
        }
    }
    lines.runFieldHandler(row, {columns.at(lines, kQuantity), columns.at(lines, kPrice), columns.at(lines, kDiscount)});
    ++bill.intSerialNo;
}

} // namespace zarel
