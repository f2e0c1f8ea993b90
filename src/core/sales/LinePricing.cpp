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
#include <iterator>
#include <optional>

namespace zarel {

namespace {

// Quantities compared with the promotion's remaining quantity may carry the
// dust of binary arithmetic (0.1 + 0.2); a difference this small is none.
constexpr double kQuantityTolerance = 1e-9;

const QString kMemberPriceCard = QStringLiteral("Consume at member price");

// Base units one scanned unit stands for; a missing or non-positive rate
// counts as 1 (a rate of 0 would divide every price by zero).
double unitRateOf(const QSqlRecord& found)
{
    const double r = DbNumber(FoundValue(found, QStringLiteral("UnitRate")));
    return r > 0 ? r : 1.0;
}

// The header row of the bill (its one row).
int headerRow(const SaleBill& bill)
{
    return std::max(bill.dtsMain.current(), 0);
}

// The price settings of one goods item as PriceGoods reads them.
struct GoodsPrices {
    double SRefPrice = 0, MemberPrice = 0;
    double SUSRefPrice = 0, SUMemberPrice = 0, BUSRefPrice = 0, BMemberPrice = 0;
    zarel::SalesType SalesType = zarel::SalesType::None;
    double SalesPrice = 0;
    QDateTime SBeginDate, SEndDate;
    double SalesQty = 0, FinishSaleQty = 0;
};

// The price columns in the order GoodsPrices takes them.
const QString kPriceColumns[] = {
    QStringLiteral("SRefPrice"),   QStringLiteral("MemberPrice"),  QStringLiteral("SUSRefPrice"),
    QStringLiteral("SUMemberPrice"), QStringLiteral("BUSRefPrice"), QStringLiteral("BMemberPrice"),
    QStringLiteral("SalesType"),   QStringLiteral("SalesPrice"),   QStringLiteral("SBeginDate"),
    QStringLiteral("SEndDate"),    QStringLiteral("SalesQty"),     QStringLiteral("FinishSaleQty")};

// The prices from a row that holds the columns of kPriceColumns at `at`.
template <class Row>
GoodsPrices pricesOf(const Row& row, const int (&at)[std::size(kPriceColumns)])
{
    GoodsPrices g;
    g.SRefPrice = DbNumber(row.value(at[0]));
    g.MemberPrice = DbNumber(row.value(at[1]));
    g.SUSRefPrice = DbNumber(row.value(at[2]));
    g.SUMemberPrice = DbNumber(row.value(at[3]));
    g.BUSRefPrice = DbNumber(row.value(at[4]));
    g.BMemberPrice = DbNumber(row.value(at[5]));
    const QVariant type = row.value(at[6]);
    g.SalesType = static_cast<zarel::SalesType>(type.isNull() ? 0 : type.toInt());
    g.SalesPrice = DbNumber(row.value(at[7]));
    g.SBeginDate = DbDateTime(row.value(at[8]));
    g.SEndDate = DbDateTime(row.value(at[9]));
    g.SalesQty = DbNumber(row.value(at[10]));
    g.FinishSaleQty = DbNumber(row.value(at[11]));
    return g;
}

// The price settings of `goodsNo`: from the found row of the goods search
// when it carries them all (it was read with the scan, on the same database),
// else read from JBGoods on `c`.
std::optional<GoodsPrices> goodsPrices(const Connection& c, const QString& goodsNo, const QSqlRecord& found)
{
    int at[std::size(kPriceColumns)];
    bool carried = FoundValue(found, QStringLiteral("GoodsNo")).toString() == goodsNo;
    for (size_t i = 0; i < std::size(kPriceColumns) && carried; ++i) {
        at[i] = FoundIndex(found, kPriceColumns[i]);
        carried = at[i] >= 0;
    }
    if (carried) return pricesOf(found, at);

    const std::shared_ptr<QSqlQuery> q =
        c.query(QStringLiteral("select SRefPrice,MemberPrice,SUSRefPrice,SUMemberPrice,BUSRefPrice,"
                               "BMemberPrice,SalesType,SalesPrice,SBeginDate,SEndDate,SalesQty,"
                               "FinishSaleQty from JBGoods where GoodsNo=:GoodsNo"),
                {{QStringLiteral("GoodsNo"), goodsNo}});
    if (!q->next()) return std::nullopt;
    for (size_t i = 0; i < std::size(kPriceColumns); ++i) at[i] = int(i);
    return pricesOf(*q, at);
}

QString exceedsText(const char* head, double remaining)
{
    return QLatin1String(head) + QStringLiteral("\r\n Exceeds Quantity:") + ShortestDecimal(remaining);
}

} // namespace

PriceDecision PriceGoods(TDMFM& dm, const QString& goodsNo, SaleBill& bill, double quantity,
                         const QSqlRecord& found, const Clock& clock)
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
    const QVariantMap key{{QStringLiteral("GoodsNo"), goodsNo}};
    if (promotion) {
        d = {g.SalesPrice, PriceFlag::Promotion};
        if (g.SalesType == SalesType::Quantity || g.SalesType == SalesType::DatedQuantity) {
            QVariantMap values = key;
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
            c.send(QStringLiteral("update JBGoods set %1 where GoodsNo=:GoodsNo").arg(set), key);
        }
    }
    if (promotion) return d;

    // Member price for a card that sells at member prices.
    const QString cardCode = bill.dtsMain.value(headerRow(bill), QStringLiteral("CardCode")).toString().trimmed();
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
    // A bill whose number could not be drawn takes no goods: it could never
    // be stored.
    if (bill.dtsMain.isEmpty()
        || bill.dtsMain.value(headerRow(bill), QStringLiteral("OrderNo")).toString().trimmed().isEmpty()) {
        dm.prompter.hint(QStringLiteral("Getting the bill No. failed!"));
        return;
    }
    const double unitRate = unitRateOf(found);
    // The goods, colour and size numbers: read once, copied to the line below.
    struct Read {
        int at;
        QVariant value;
    };
    const auto read = [&found](const QString& name) {
        const int at = FoundIndex(found, name);
        return Read{at, at < 0 ? QVariant() : found.value(at)};
    };
    const Read goodsRead = read(QStringLiteral("GoodsNo"));
    const Read colorRead = read(QStringLiteral("ColorNo"));
    const Read sizeRead = read(QStringLiteral("SizeNo"));
    const QString goodsNo = goodsRead.value.toString();
    const QString colorNo = colorRead.value.toString();
    const QString sizeNo = sizeRead.value.toString();

    PriceDecision d;
    if (price != 0)
        d = {price / unitRate, PriceFlag::Plain};
    else
        d = PriceGoods(dm, goodsNo, bill, quantity, found, clock);
    if (d.price == 0) dm.prompter.hint(QStringLiteral("The goods  price is 0 !"));

    BillBuffer& lines = bill.dtsDetail;
    const int cur = lines.current();
    if (cur >= 0 && lines.value(cur, QStringLiteral("GoodsNo")).toString() == goodsNo
        && DbNumber(lines.value(cur, QStringLiteral("Price"))) == d.price && unitRate == 1
        && lines.value(cur, QStringLiteral("ColorNo")).toString() == colorNo
        && lines.value(cur, QStringLiteral("SizeNo")).toString() == sizeNo) {
        lines.setValue(cur, QStringLiteral("Quantity"), DbNumber(lines.value(cur, QStringLiteral("Quantity"))) + quantity);
        return;
    }

    const int row = lines.append();
    auto set = [&lines, row](const QString& field, const QVariant& v) { lines.setValue(row, field, v); };
    auto copy = [&](const QString& name) {
        if (const int i = FoundIndex(found, name); i >= 0) set(name, found.value(i));
    };

    set(QStringLiteral("OrderNo"), bill.dtsMain.value(headerRow(bill), QStringLiteral("OrderNo")));
    set(QStringLiteral("SerialNo"), bill.intSerialNo);
    // A found row that lacks a column leaves the line's null.
    const auto copyRead = [&](const QString& name, const Read& r) {
        if (r.at >= 0) set(name, r.value);
    };
    copyRead(QStringLiteral("GoodsNo"), goodsRead);
    copy(QStringLiteral("GoodsCode"));
    copyRead(QStringLiteral("ColorNo"), colorRead);
    copyRead(QStringLiteral("SizeNo"), sizeRead);
    static const QString copied[] = {QStringLiteral("ColorName"), QStringLiteral("SizeName"),
                                     QStringLiteral("BarCode"),   QStringLiteral("ProduceArea"),
                                     QStringLiteral("Model"),     QStringLiteral("BaseUnit"),
                                     QStringLiteral("MinSPrice")};
    for (const QString& field : copied) copy(field);
    set(QStringLiteral("Quantity"), unitRate * quantity);
    set(QStringLiteral("OrigPrice"), FoundValue(found, QStringLiteral("SRefPrice")));
    set(QStringLiteral("CKPrice"), FoundValue(found, QStringLiteral("CostPrice")));
    set(QStringLiteral("Price"), d.price);

    // A ProduceArea that reads as a discount percentage replaces the given
    // discount; any other text (a place name) leaves it as given.
    double given = discount;
    const QVariant area = lines.value(row, QStringLiteral("ProduceArea"));
    if (!area.isNull()) {
        bool ok = false;
        const double percent = area.toString().trimmed().toDouble(&ok);
        if (ok && percent >= 1 && percent <= 100) given = percent;
    }
    set(QStringLiteral("Discount"),
        d.flag == PriceFlag::Promotion || d.flag == PriceFlag::MemberPrice ? 100.0 : given);

    PriceFlag flag = d.flag;
    if (FoundValue(found, QStringLiteral("DiscountFlag")).toInt() == 1) flag = PriceFlag::NonDiscount;
    set(QStringLiteral("PriceFlag"), static_cast<int>(flag));

    const QString name = FoundValue(found, QStringLiteral("GoodsName")).toString();
    auto tag = [&](const QString& t) {
        set(QStringLiteral("GoodsNAme"), name + t);
        set(QStringLiteral("Memo"), t);
    };
    switch (flag) {
    case PriceFlag::Promotion: tag(QStringLiteral("[Sales promotion]")); break;
    case PriceFlag::MemberPrice: tag(QStringLiteral("[Member price]")); break;
    case PriceFlag::NonDiscount:
        set(QStringLiteral("Discount"), 100.0);
        set(QStringLiteral("Price"), FoundValue(found, QStringLiteral("SRefPrice")));
        tag(QStringLiteral("[Non-Discount]"));
        break;
    case PriceFlag::Plain: set(QStringLiteral("GoodsNAme"), name); break;
    }
    ++bill.intSerialNo;
}

} // namespace zarel
