// Line pricing on both engines: the goods rows each case needs are put into
// JBGoods of the current work mode (online also into the local file, which
// must then stay untouched), found by the real search and priced.
#include "sales/LinePricing.h"

#include "app/PosSession.h"
#include "sales/SaleBillKit.h"

#include <QSqlRecord>

using namespace zarel;
using namespace zarel::test;

namespace {

// A default QVariant is null, which addGoods turns into an SQL NULL for dates and ProduceArea.
// That differs from an empty text, which stays a value of its own.
const QVariant kNone; // a column without a value

// One JBGoods row. Dates are minutes from now, or kNone.
struct Goods {
    // The cases fill this struct by position, so a field moved or inserted shifts every later
    // value in their braces without a compile error when the types still convert.
    const char* no;
    const char* name;
    double sRefPrice = 100;
    double memberPrice = 0;
    int salesType = 0;
    double salesPrice = 0;
    // Offsets in minutes, negative for the past: -1440 is a day ago, 43200 is 30 days ahead.
    QVariant beginMinutes = kNone, endMinutes = kNone;
    // What a promotion still has to give is salesQty minus finishSaleQty, so 10 and 8 leave 2.
    double salesQty = 0, finishSaleQty = 0;
    // At 1 the goods end at the standard price with discount 100, whatever price, card or discount
    // applied before.
    int discountFlag = 0;
    QVariant produceArea = kNone;
    // Prices for a UnitRate other than 1. The su pair serves rates below 1 and the bu pair rates
    // above 1, each divided by the rate; memberPrice and sRefPrice serve rate 1.
    double suSRefPrice = 0, suMemberPrice = 0, buSRefPrice = 0, bMemberPrice = 0;
};

// Shown for a type 2 promotion, with the remaining quantity appended. It differs from the type 3
// text just by the space between the exclamation marks, and the tests compare the whole text, so
// the two cannot be merged.
const char* const kExceeds2 = "The present sales quantity exceeds the potential sales promotion quantity!!\r\n"
                              " Exceeds Quantity:";
// The type 3 text. The number appended to it is again what remains, not the excess: with 5 left
// and 6 wanted it ends in 5.
const char* const kExceeds3 = "The present sales quantity exceeds the potential sales promotion quantity! !\r\n"
                              " Exceeds Quantity:";

// Cases put rows in with addGoods, then either call scan, which adds a bill line, or price, which
// asks for the decision alone. Both go through find, so the goods must be inserted first.
// Afterwards counters shows what pricing wrote back to the goods row. The inherited flag online
// picks the database for all of these helpers.
class LinePricingTest : public SaleBillTestP {
protected:
    // The prefix keeps the bar code apart from GoodsNo and from the "ZT" GoodsCode, so a value
    // that lands in the wrong column of a line shows up in the comparisons.
    QString barCode(const QString& no) { return "77" + no; }

    // Inserts the goods into the current-mode database (and online into the
    // local file as well, as a download would have).
    void addGoods(const Goods& g)
    {
        // Read once, so that begin and end are counted from the same instant.
        const QDateTime base = now();
        // A missing date is bound as a null of text type, which stores NULL; any other offset
        // becomes a date text with seconds, 60 minutes giving 3600 seconds after the base.
        auto date = [&base](const QVariant& minutes) -> QVariant {
            if (minutes.isNull()) return QVariant(QMetaType(QMetaType::QString));
            return base.addSecs(minutes.toLongLong() * 60).toString("yyyy-MM-dd HH:mm:ss");
        };
        // The keys must match the placeholders of the insert below. MinS and Cost are derived from
        // the standard price: 12.5 gives a MinSPrice of 7.5 and a CostPrice of 5.625, the numbers
        // the filled-line test expects.
        const QVariantMap v{{"No", g.no},
                            {"Code", QString("ZT") + g.no},
                            {"Bar", barCode(g.no)},
                            {"Name", g.name},
                            {"Area", g.produceArea.isNull() ? QVariant(QMetaType(QMetaType::QString)) : g.produceArea},
                            {"SRef", g.sRefPrice},
                            {"MinS", g.sRefPrice * 0.6},
                            {"Member", g.memberPrice},
                            {"Cost", g.sRefPrice * 0.45},
                            {"SUSRef", g.suSRefPrice},
                            {"SUMember", g.suMemberPrice},
                            {"BUSRef", g.buSRefPrice},
                            {"BMember", g.bMemberPrice},
                            {"Type", g.salesType},
                            {"SalesPrice", g.salesPrice},
                            {"Begin", date(g.beginMinutes)},
                            {"End", date(g.endMinutes)},
                            {"Qty", g.salesQty},
                            {"Finish", g.finishSaleQty},
                            {"DiscountFlag", g.discountFlag}};
        // The columns without a placeholder are the same for all goods here. Clolor is the
        // column's real spelling and is left empty, as for goods without colours and sizes.
        const QString sql =
            "insert into JBGoods (GoodsNo,GoodsCode,BarCode,GoodsName,Model,BaseUnit,ProduceArea,SRefPrice,"
            "MinSPrice,MemberPrice,CostPrice,SUSRefPrice,SUMemberPrice,BUSRefPrice,BMemberPrice,SalesType,"
            "SalesPrice,SBeginDate,SEndDate,SalesQty,FinishSaleQty,DiscountFlag,StoreFlag,CSOptions,StopFlag,"
            "Clolor) values (:No,:Code,:Bar,:Name,'M1','pcs',:Area,:SRef,:MinS,:Member,:Cost,:SUSRef,:SUMember,"
            ":BUSRef,:BMember,:Type,:SalesPrice,:Begin,:End,:Qty,:Finish,:DiscountFlag,1,0,0,'')";
        (online ? pg->book() : dm.current()).exec(sql, v);
        // The same values go into the local file, so both rows start out equal;
        // expectLocalCopyUntouched relies on that when it compares the local row with the state
        // read after the insert.
        if (online) dm.conClient().exec(sql, v);
    }

    // The found row as the goods lookup hands it on: the search by bar code
    // (the head office's P_QTSelectGoods online, the local "BarCode" step
    // offline), then colour and size "001" for goods without them.
    QSqlRecord find(const QString& no)
    {
        const QVariantMap goods{{"Goods", barCode(no)}, {"SelectType", 0}};
        // Both branches have to yield the field names that pricing and line filling read. The
        // offline select therefore aliases Clolor to the four colour and size fields and supplies
        // a UnitRate of 1: setting a value by a name the record lacks does nothing, so the
        // assignments further down need those fields to exist.
        QSqlQuery q = online
                          ? dm.conServer().exec(dm.conServer().dialect().selectGoodsCall(), goods)
                          : dm.conClient().exec(
                                "select 'BarCode' as ReturnType,GoodsNo,Clolor as ColorNo,Clolor as ColorName,"
                                "Clolor as SizeNo,Clolor as SizeName,BarCode,GoodsCode,GoodsName,ProduceArea,"
                                "ProduceName,Model,BaseUnit,MinSPrice,SRefPrice,CostPrice,MemberPrice,StoreFlag,"
                                "DiscountFlag,1 as UnitRate,CGroupNo,SGroupNo,CSOptions from JBGoods "
                                "where BarCode=:Goods",
                                {{"Goods", barCode(no)}});
        // ASSERT macros cannot be used in a function that returns a value, so a miss is recorded
        // as a failure and the caller goes on with an empty record.
        if (!q.next()) {
            ADD_FAILURE() << "goods " << s(no) << " not found" << mode();
            return QSqlRecord();
        }
        // The record is a copy of the row, so changing it here or in a test leaves the database as
        // it was.
        QSqlRecord r = q.record();
        r.setValue("ColorNo", "001");
        r.setValue("ColorName", "Non-Color");
        r.setValue("SizeNo", "001");
        r.setValue("SizeName", "Non-Size");
        return r;
    }

    // A price of 0 means none was entered and the goods' own price is looked up; any other value
    // is taken as the price entered by hand.
    void scan(const QString& no, double quantity = 1, double price = 0, double discount = 100)
    {
        // The argument order differs from scan's own: discount, price, quantity. All three are
        // doubles, so a swap would compile.
        AddBillLine(dm, bill, find(no), discount, price, quantity, clock);
    }

    // Adds no line to the bill, yet it is not a mere query: pricing may count the quantity as sold
    // or close the promotion in the goods row. Calling it twice can therefore give two different
    // results.
    PriceDecision price(const QString& no, double quantity, double unitRate = 1)
    {
        QSqlRecord found = find(no);
        // The search yields the rate of the base unit; overwriting it stands for a packing unit
        // having been picked.
        found.setValue("UnitRate", unitRate);
        return PriceGoods(dm, no, bill, quantity, found, clock);
    }

    // The promotion columns of a goods row on `c` as one text.
    std::string counters(Connection& c, const QString& no)
    {
        // Looked up by GoodsNo, not by the bar code that find uses.
        QSqlQuery q = c.exec("select SalesType,SBeginDate,SEndDate,SalesQty,FinishSaleQty from JBGoods "
                             "where GoodsNo=:No",
                             {{"No", no}});
        // Matches none of the expected texts, so a missing row fails the comparison instead of
        // passing as zeros.
        if (!q.next()) return "<no goods>";
        // Only the presence of a date is reported, because the dates themselves depend on the time
        // of the run. NULL and empty text both count as "none", so either way of clearing a date
        // passes.
        auto dated = [](const QVariant& v) { return v.isNull() || v.toString().isEmpty() ? "none" : "set"; };
        return s(QString("type %1, dates %2/%3, qty %4, sold %5")
                     .arg(q.value(0).toInt())
                     .arg(dated(q.value(1)), dated(q.value(2)))
                     .arg(ShortestDecimal(q.value(3).toDouble()), ShortestDecimal(q.value(4).toDouble())));
    }
    // Reads the database of the current work mode, the one that pricing is expected to write to.
    std::string counters(const QString& no) { return counters(dm.current(), no); }

    // Online the local copy of the goods keeps what the download brought.
    void expectLocalCopyUntouched(const QString& no, const std::string& asInserted)
    {
        // Offline the local file is itself the current database and may rightly have changed, so
        // there is nothing to compare.
        if (online) {
            EXPECT_EQ(counters(dm.conClient(), no), asInserted) << "local copy of " << s(no);
        }
    }
};

// Covers the three outcomes for a promotion: a running one gives its price, one that has ended or
// lacks its end or quantity is closed, and one not yet begun is skipped but kept. Closing resets
// the type, both dates and both quantities.
TEST_P(LinePricingTest, PromotionPeriodsDecideAndCloseOrLeaveAlone)
{
    // Each case is priced for a quantity of 2. T105 is running with 10 sold, so the row then says
    // 12; T107 has the same quantities but begins in an hour and stays at 10. T109 has running
    // dates and a promotion price of 9, but with type 0 these count for nothing and the row is not
    // even tidied up. Flag 1 marks a promotion price, flag 0 the standard one.
    static const struct {
        Goods goods;
        double price;
        int flag;
        const char* after;
        const char* what;
    } cases[] = {
        {{"T101", "Linen Shirt", 149, 129, 1, 99, -1440, 359}, 99, 1, "type 1, dates set/set, qty 0, sold 0",
         "type 1 running"},
        {{"T102", "Linen Shirt", 149, 129, 1, 99, -2880, -1}, 149, 0, "type 0, dates none/none, qty 0, sold 0",
         "type 1 ended a minute ago: closed"},
        {{"T103", "Beach Shorts", 79, 69, 1, 59, 1440, 43200}, 79, 0, "type 1, dates set/set, qty 0, sold 0",
         "type 1 not begun: left alone"},
        {{"T104", "Linen Shirt", 149, 129, 1, 99, -1440, kNone}, 149, 0, "type 0, dates none/none, qty 0, sold 0",
         "type 1 without an end: closed"},
        {{"T105", "Rain Jacket", 259, 229, 3, 199, -1440, 60, 50, 10}, 199, 1, "type 3, dates set/set, qty 50, sold 12",
         "type 3 running"},
        {{"T106", "Denim Jacket", 289, 259, 3, 229, -2880, -1440, 50, 10}, 289, 0,
         "type 0, dates none/none, qty 0, sold 0", "type 3 ended: closed"},
        {{"T107", "Polo Shirt", 99, 89, 3, 79, 60, 43200, 50, 10}, 99, 0, "type 3, dates set/set, qty 50, sold 10",
         "type 3 not begun: left alone"},
        {{"T108", "Cap", 49, 45, 2, 35, kNone, kNone, 0, 0}, 49, 0, "type 0, dates none/none, qty 0, sold 0",
         "type 2 without a quantity: closed"},
        {{"T109", "Socks", 12.5, 11.8, 0, 9, -1440, 1440, 10, 0}, 12.5, 0, "type 0, dates set/set, qty 10, sold 0",
         "no promotion type: nothing written"},
    };
    for (const auto& c : cases) {
        addGoods(c.goods);
        // Has to be read before pricing, which may rewrite the row. Online this is the server's
        // row, equal to the local copy at this point.
        const std::string inserted = counters(c.goods.no);
        const PriceDecision d = price(c.goods.no, 2);
        EXPECT_EQ(d.price, c.price) << c.what << mode();
        EXPECT_EQ(int(d.flag), c.flag) << c.what << mode();
        EXPECT_EQ(counters(c.goods.no), c.after) << c.what << mode();
        expectLocalCopyUntouched(c.goods.no, inserted);
    }
    // Checked once for all cases: closing a promotion because of its period or missing quantity is
    // silent, unlike running out of quantity.
    EXPECT_TRUE(messages().isEmpty()) << s(messages().join('|'));
}

// Follows a type 2 promotion over its end: the sale that takes the last pieces still gets the
// promotion price, and the next one gets the message and the standard price.
TEST_P(LinePricingTest, PromotionByQuantityUntilUsedUp)
{
    // Of 10 pieces 8 are sold, so 2 remain, exactly what the first scan asks for.
    addGoods({"T201", "Sports Cap", 49, 45, 2, 35, kNone, kNone, 10, 8});
    const std::string inserted = counters("T201");

    scan("T201", 2);
    ASSERT_EQ(lines().size(), 1);
    EXPECT_EQ(line(0, "Price").toDouble(), 35);
    EXPECT_EQ(line(0, "PriceFlag").toInt(), 1);
    EXPECT_EQ(line(0, "Discount").toDouble(), 100);
    EXPECT_EQ(s(line(0, "Memo").toString()), "[Sales promotion]");
    // The memo is also appended to the goods name. The odd capitals are the field's name as used
    // throughout these tests.
    EXPECT_EQ(s(line(0, "GoodsNAme").toString()), "Sports Cap[Sales promotion]");
    EXPECT_EQ(line(0, "Amount").toDouble(), 70);
    // Sold has reached the limit, but the row is still type 2: using up the quantity does not
    // close the promotion, the next attempt does.
    EXPECT_EQ(counters("T201"), "type 2, dates none/none, qty 10, sold 10") << mode();
    EXPECT_TRUE(messages().isEmpty());

    // Nothing remains (10 - 10), so the message ends in 0, the price falls back to 49 and the
    // promotion is closed.
    scan("T201", 1);
    ASSERT_EQ(dir.prompter.entries.size(), 1) << mode();
    EXPECT_EQ(s(dir.prompter.entries[0].caption), "Hint!");
    EXPECT_EQ(s(dir.prompter.entries[0].text), std::string(kExceeds2) + "0");
    ASSERT_EQ(lines().size(), 2) << "a different price makes a new line";
    EXPECT_EQ(line(1, "Price").toDouble(), 49);
    EXPECT_EQ(line(1, "PriceFlag").toInt(), 0);
    EXPECT_TRUE(line(1, "Memo").isNull());
    EXPECT_EQ(s(line(1, "GoodsNAme").toString()), "Sports Cap");
    EXPECT_EQ(counters("T201"), "type 0, dates none/none, qty 0, sold 0") << mode();
    // Online the local row must still say 8 sold and type 2 after both scans.
    expectLocalCopyUntouched("T201", inserted);
}

// For type 3, goods already on the bill are added to the quantity asked for before it is compared
// with what remains.
TEST_P(LinePricingTest, PromotionByTimeAndQuantityCountsTheBill)
{
    // Remaining 5 each; the bill already holds 3 of the goods, sold at an
    // entered price (which neither uses the promotion nor counts as sold).
    static const struct {
        // With 50 to sell and 45 sold, 5 remain. T301 wants 2 on top of the 3 on the bill, which
        // just fits, and sold rises by the new 2 alone to 47. T302 wants 3, making 6, so it pays
        // the standard 259, the message reports the 5 remaining, and the promotion is closed.
        const char* no;
        double quantity;
        double price;
        int flag;
        const char* message;
        const char* after;
    } cases[] = {
        {"T301", 2, 199, 1, nullptr, "type 3, dates set/set, qty 50, sold 47"},
        {"T302", 3, 259, 0, kExceeds3, "type 0, dates none/none, qty 0, sold 0"},
    };
    for (const auto& c : cases) {
        addGoods({c.no, "Rain Jacket", 259, 229, 3, 199, -1440, 1440, 50, 45});
        // Drops the messages of the previous case, since the check below covers everything shown
        // since this point.
        dir.prompter.clear();
        scan(c.no, 3, 120);
        // The bill keeps the lines of earlier cases, so the new line is found through the cursor
        // rather than at a fixed index.
        EXPECT_EQ(line(lines().current(), "PriceFlag").toInt(), 0) << c.no;
        EXPECT_EQ(line(lines().current(), "Price").toDouble(), 120) << c.no;
        EXPECT_EQ(counters(c.no), "type 3, dates set/set, qty 50, sold 45") << "entered price" << mode();

        // Must follow the scan: the 3 pieces that scan put on the bill are what tips the second
        // case over the limit.
        const PriceDecision d = price(c.no, c.quantity);
        EXPECT_EQ(d.price, c.price) << c.no << mode();
        EXPECT_EQ(int(d.flag), c.flag) << c.no << mode();
        if (c.message)
            EXPECT_EQ(s(messages().join('|')), std::string(c.message) + "5") << c.no;
        else
            EXPECT_TRUE(messages().isEmpty()) << c.no;
        EXPECT_EQ(counters(c.no), c.after) << c.no << mode();
    }
}

// The member price needs a card on the bill, the price type "Consume at member price" and a member
// price in the goods row for that rate; if one is lacking the standard price applies. Neither case
// row has a promotion.
TEST_P(LinePricingTest, MemberAndStandardPricesByUnitRate)
{
    // The last four numbers are the prices for other units: 80 and 70 for rates below 1, 300 and
    // 280 for rates above 1.
    addGoods({"T401", "Hoodie", 169, 149, 0, 0, kNone, kNone, 0, 0, 0, kNone, 80, 70, 300, 280});
    addGoods({"T402", "Tote Bag", 45, 0, 0, 0, kNone, kNone, 0, 0, 0, kNone, 25, 0, 100, 0});
    // Prices come out per base unit. For T401 at member price, rate 2 gives 280 / 2 = 140 and rate
    // 0.5 gives 70 / 0.5 = 140; at the standard price they are 300 / 2 = 150 and 80 / 0.5 = 160.
    // T402 has no member prices, so even with the right card it gets 45, 100 / 2 = 50 and 25 / 0.5
    // = 50, with flag 0 instead of 2.
    static const struct {
        const char* no;
        const char* card;
        const char* priceType;
        double unitRate;
        double price;
        int flag;
    } cases[] = {
        {"T401", "8800000003", "Consume at member price", 1, 149, 2},
        {"T401", "8800000003", "Consume at member price", 2, 140, 2},
        {"T401", "8800000003", "Consume at member price", 0.5, 140, 2},
        {"T401", "", "Consume at member price", 1, 169, 0},
        {"T401", "8800000001", "User-define discount", 1, 169, 0},
        {"T401", "8800000002", "Total consumption discount", 2, 150, 0},
        {"T401", "", "", 0.5, 160, 0},
        {"T402", "8800000003", "Consume at member price", 1, 45, 0},
        {"T402", "8800000003", "Consume at member price", 2, 50, 0},
        {"T402", "8800000003", "Consume at member price", 0.5, 50, 0},
    };
    for (const auto& c : cases) {
        // Card and price type are both set anew each time, as the values of the previous case
        // would otherwise still apply.
        bill.dtsMain.setValue(0, "CardCode", QString(c.card));
        session().CardPriceType = c.priceType;
        const PriceDecision d = price(c.no, 1, c.unitRate);
        const std::string ctx = std::string(c.no) + " card '" + c.card + "' " + c.priceType + " UnitRate "
                                + std::to_string(c.unitRate) + mode();
        EXPECT_EQ(d.price, c.price) << ctx;
        EXPECT_EQ(int(d.flag), c.flag) << ctx;
    }
    EXPECT_TRUE(messages().isEmpty()) << s(messages().join('|'));
}

// Quantity and price are converted on entry: the quantity is multiplied by UnitRate and the price
// divided by it, so the amount stays that of the units sold.
TEST_P(LinePricingTest, LinesAreKeptInBaseUnits)
{
    addGoods({"T501", "Socks", 12, 0, 0, 0, kNone, kNone, 0, 0, 0, kNone, 25, 0, 100, 0});
    QSqlRecord pack = find("T501");
    pack.setValue("UnitRate", 2);
    AddBillLine(dm, bill, pack, 100, 0, 3, clock);
    // The entered 80 is the price of one pack of 2, so the line gets 2 pieces at 40.
    AddBillLine(dm, bill, pack, 100, 80, 1, clock);
    QSqlRecord half = find("T501");
    half.setValue("UnitRate", 0.5);
    AddBillLine(dm, bill, half, 100, 0, 4, clock);

    // Three packs of 2 make 6 pieces at 100 / 2 = 50, amount 300. Four halves at rate 0.5 make 2
    // pieces at 25 / 0.5 = 50, amount 100.
    static const struct {
        double quantity, price, amount;
    } expected[] = {{6, 50, 300}, {2, 40, 80}, {2, 50, 100}};
    ASSERT_EQ(lines().size(), 3) << "a packing unit never grows a line" << mode();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(line(i, "Quantity").toDouble(), expected[i].quantity) << "line " << i << mode();
        EXPECT_EQ(line(i, "Price").toDouble(), expected[i].price) << "line " << i << mode();
        EXPECT_EQ(line(i, "Amount").toDouble(), expected[i].amount) << "line " << i << mode();
    }
}

// The bill's number could not be drawn when the sale began: the bill takes no
// goods (it could never be stored) and says why.
TEST_P(LinePricingTest, ABillWithoutItsNumberTakesNoGoods)
{
    addGoods({"T601", "Cotton Socks", 12.5, 11.8});
    // NULL and empty text both count as no number.
    for (const QVariant& none : {QVariant(QMetaType(QMetaType::QString)), QVariant(QStringLiteral(""))}) {
        bill.dtsMain.setValue(0, "OrderNo", none);
        dir.prompter.clear();
        scan("T601");
        EXPECT_TRUE(lines().isEmpty()) << mode();
        EXPECT_EQ(messages(), QStringList{QStringLiteral("Getting the bill No. failed!")}) << mode();
    }
    // Removes the header row itself, not just its number. The goods must be refused here too; the
    // message is left unchecked.
    bill.dtsMain.clear();
    dir.prompter.clear();
    scan("T601");
    EXPECT_TRUE(lines().isEmpty()) << "no header at all" << mode();
}

// Compares the new line field by field, including those worked out from others, and checks that
// goods without a ProduceArea leave it NULL rather than empty.
TEST_P(LinePricingTest, NewLineIsFilledFromTheFoundRow)
{
    addGoods({"T601", "Cotton Socks", 12.5, 11.8});
    bill.dtsMain.setValue(0, "OrderNo", "XS-HEADER");
    scan("T601", 3, 0, 85);

    ASSERT_EQ(lines().size(), 1);
    EXPECT_EQ(bill.intSerialNo, 2);
    EXPECT_EQ(lines().current(), 0);
    // Amount is 3 x 12.5 x 0.85 = 31.875, rounded to 31.88, while CKAmount, 3 x 5.625 = 16.875,
    // keeps its third decimal and takes no discount.
    static const struct {
        const char* field;
        const char* text;
    } texts[] = {
        {"OrderNo", "XS-HEADER"}, {"SerialNo", "1"},        {"GoodsNo", "T601"},           {"GoodsCode", "ZTT601"},
        {"ColorNo", "001"},       {"SizeNo", "001"},        {"ColorName", "Non-Color"},    {"SizeName", "Non-Size"},
        {"BarCode", "77T601"},    {"Model", "M1"},          {"BaseUnit", "pcs"},           {"MinSPrice", "7.5"},
        {"Quantity", "3"},        {"OrigPrice", "12.5"},    {"CKPrice", "5.625"},          {"Price", "12.5"},
        {"Discount", "85"},       {"Amount", "31.88"},      {"CKAmount", "16.875"},        {"PriceFlag", "0"},
        {"GoodsNAme", "Cotton Socks"},
    };
    for (const auto& t : texts) {
        const QVariant v = line(0, t.field);
        // Doubles go through ShortestDecimal so that they compare as plain text such as "5.625";
        // other types use their own text form.
        const QString text = v.typeId() == QMetaType::Double ? ShortestDecimal(v.toDouble()) : v.toString();
        EXPECT_EQ(s(text), t.text) << t.field << mode();
    }
    EXPECT_TRUE(line(0, "Memo").isNull());
    EXPECT_TRUE(line(0, "ProduceArea").isNull());
    EXPECT_TRUE(messages().isEmpty()) << s(messages().join('|'));
}

// The line is filled whole before its amount is worked out once: a return
// line (quantity below zero) by a cashier without the right of return is
// sold as one unit, with one message.
TEST_P(LinePricingTest, AReturnLineNeedsTheRightOfReturn)
{
    addGoods({"T611", "Wool Cap", 20});
    // At discount 85 one cap costs 20 x 0.85 = 17. Without the right, -2 becomes 1 and the amount
    // 17, not -34. The third case shows that the same cashier sells a positive quantity
    // unhindered.
    static const struct {
        const char* cashier;
        double quantity, kept, amount;
        const char* message; // "" none
    } cases[] = {
        {"1111000001", -2, -2, -34, ""},
        {"1111000002", -2, 1, 17, "You do not have the right of return! "},
        {"1111000002", 3, 3, 51, ""},
    };
    for (const auto& c : cases) {
        const std::string ctx = std::string(c.cashier) + " quantity " + std::to_string(c.quantity) + mode();
        dir.prompter.clear();
        // Without this the next scan could grow the previous case's line, and index 0 would not be
        // the line under test.
        lines().clear();
        session().CashierNo = c.cashier;
        scan("T611", c.quantity, 0, 85);
        ASSERT_EQ(lines().size(), 1) << ctx;
        EXPECT_EQ(line(0, "Quantity").toDouble(), c.kept) << ctx;
        EXPECT_EQ(line(0, "Amount").toDouble(), c.amount) << ctx;
        EXPECT_EQ(line(0, "Discount").toDouble(), 85) << ctx;
        EXPECT_EQ(s(messages().join('|')), c.message) << ctx;
    }
}

// The no-discount rule is applied last: it overrides an entered price of 50, a member price of 119
// and a discount of 90 alike, and marks the line with flag 3.
TEST_P(LinePricingTest, NonDiscountGoodsEndAtTheStandardPrice)
{
    addGoods({"T701", "Leather Belt", 129, 119, 0, 0, kNone, kNone, 0, 0, 1});
    scan("T701", 2, 50, 90);
    bill.dtsMain.setValue(0, "CardCode", "8800000003");
    session().CardPriceType = "Consume at member price";
    // The line is matched by the member price 119, before the rule puts it back to 129. That is
    // why a second line appears although both end up at the same price.
    scan("T701", 1, 0, 90);

    ASSERT_EQ(lines().size(), 2) << "member price 119 differs from the line's 129" << mode();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(line(i, "Price").toDouble(), 129) << i;
        EXPECT_EQ(line(i, "Discount").toDouble(), 100) << i;
        EXPECT_EQ(line(i, "PriceFlag").toInt(), 3) << i;
        EXPECT_EQ(s(line(i, "Memo").toString()), "[Non-Discount]") << i;
        EXPECT_EQ(s(line(i, "GoodsNAme").toString()), "Leather Belt[Non-Discount]") << i;
    }
    EXPECT_EQ(line(0, "Amount").toDouble(), 258);
    EXPECT_EQ(line(1, "Amount").toDouble(), 129);
    EXPECT_TRUE(messages().isEmpty()) << s(messages().join('|'));
}

// An entered price keeps the given discount, 150 x 0.95 = 142.5, and uses up nothing of the
// promotion, so sold stays at 20.
TEST_P(LinePricingTest, EnteredPriceBeatsARunningPromotion)
{
    addGoods({"T801", "Hoodie", 169, 149, 2, 129, kNone, kNone, 100, 20});
    scan("T801", 1, 150, 95);
    EXPECT_EQ(line(0, "Price").toDouble(), 150);
    EXPECT_EQ(line(0, "PriceFlag").toInt(), 0);
    EXPECT_EQ(line(0, "Discount").toDouble(), 95);
    EXPECT_EQ(line(0, "Amount").toDouble(), 142.5);
    EXPECT_EQ(counters("T801"), "type 2, dates none/none, qty 100, sold 20") << mode();
}

// A scan is compared with the line under the cursor and not with the rest of the bill; goods and
// colour have to agree for it to grow.
TEST_P(LinePricingTest, SameGoodsGrowsTheCurrentLineOnly)
{
    addGoods({"T901", "T-Shirt", 59, 49});
    addGoods({"T902", "Scarf", 89, 79});
    addGoods({"T903", "Hoodie", 169, 149, 2, 129, kNone, kNone, 100, 20});

    scan("T901");
    scan("T901");
    ASSERT_EQ(lines().size(), 1) << mode();
    EXPECT_EQ(line(0, "Quantity").toDouble(), 2);
    EXPECT_EQ(line(0, "Amount").toDouble(), 118);
    EXPECT_EQ(bill.intSerialNo, 2);

    scan("T902");
    scan("T901"); // the cursor is on the scarf line now
    ASSERT_EQ(lines().size(), 3) << mode();
    EXPECT_EQ(line(2, "Quantity").toDouble(), 1);
    EXPECT_EQ(line(2, "SerialNo").toInt(), 3);

    QSqlRecord black = find("T901");
    black.setValue("ColorNo", "002");
    AddBillLine(dm, bill, black, 100, 0, 1, clock);
    EXPECT_EQ(lines().size(), 4) << "another colour is another line";

    // Puts the cursor on the line with colour 002. The next call gives discount 90, yet the grown
    // line keeps its 100.
    lines().setCurrent(3);
    AddBillLine(dm, bill, black, 90, 0, 2, clock);
    EXPECT_EQ(lines().size(), 4) << "the cursor's line grows, whatever discount is given";
    EXPECT_EQ(line(3, "Quantity").toDouble(), 3);
    EXPECT_EQ(line(3, "Discount").toDouble(), 100);

    // A promotion line scanned twice: grown, and both quantities counted as sold.
    scan("T903", 1);
    // Growing prices the added quantity again: sold goes from 20 to 21 and then to 23, and the
    // line holds 3 x 129 = 387.
    scan("T903", 2);
    ASSERT_EQ(lines().size(), 5) << mode();
    EXPECT_EQ(line(4, "Quantity").toDouble(), 3);
    EXPECT_EQ(line(4, "PriceFlag").toInt(), 1);
    EXPECT_EQ(line(4, "Amount").toDouble(), 387);
    EXPECT_EQ(counters("T903"), "type 2, dates none/none, qty 100, sold 23") << mode();
    EXPECT_EQ(bill.intSerialNo, 6);
    EXPECT_TRUE(messages().isEmpty()) << s(messages().join('|'));
}

// Serial numbers come from the bill's running counter and not from the number of lines, so a
// deleted number is not handed out again.
TEST_P(LinePricingTest, LineNumbersGoOnAfterADeletion)
{
    addGoods({"TA01", "T-Shirt", 59});
    addGoods({"TA02", "Scarf", 89});
    addGoods({"TA03", "Belt", 129});
    scan("TA01");
    scan("TA02");
    scan("TA03");
    lines().removeAt(1);
    scan("TA02");
    ASSERT_EQ(lines().size(), 3);
    static const int serials[] = {1, 3, 4};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(line(i, "SerialNo").toInt(), serials[i]) << i << mode();
    EXPECT_EQ(bill.intSerialNo, 5);
}

// A ProduceArea text that reads as a number in the discount range takes the place of the discount
// given; otherwise the given one stands.
TEST_P(LinePricingTest, ProduceAreaThatReadsAsADiscountReplacesTheGiven)
{
    // Blanks around the number are ignored, as " 85 " shows, while 0 and 150 fall outside the
    // range and leave 95 in force. TB08 has a type 2 promotion, whose line gets discount 100 in
    // spite of both the area's 90 and the given 95.
    static const struct {
        const char* no;
        QVariant area;
        int salesType;
        double given, discount;
    } cases[] = {
        {"TB01", "90", 0, 100, 90},   {"TB02", " 85 ", 0, 100, 85}, {"TB03", "China", 0, 95, 95},
        {"TB04", "150", 0, 95, 95},   {"TB05", "0", 0, 95, 95},     {"TB06", kNone, 0, 95, 95},
        {"TB07", "", 0, 95, 95},      {"TB08", "90", 2, 95, 100},
    };
    for (const auto& c : cases) {
        // Promotion price and quantity are filled in for all cases but matter just for TB08, as
        // the others have type 0.
        Goods g{c.no, "Silk Tie", 160, 0, c.salesType, 150, kNone, kNone, 10, 0};
        g.produceArea = c.area;
        addGoods(g);
        scan(c.no, 1, 0, c.given);
        const std::string ctx = std::string(c.no) + " ProduceArea '" + s(c.area.toString()) + "'" + mode();
        EXPECT_EQ(line(lines().current(), "Discount").toDouble(), c.discount) << ctx;
    }
}

// A price of 0 does not keep goods off the bill: the line is added and the cashier gets one
// message for each.
TEST_P(LinePricingTest, ZeroPriceIsAddedWithAMessage)
{
    addGoods({"TC01", "Gift Bag", 0});
    scan("TC01");
    QSqlRecord gone = find("TC01");
    // The changed number also keeps this from matching the line just added, so it makes a line of
    // its own.
    gone.setValue("GoodsNo", "TC99"); // no such goods row: price 0
    AddBillLine(dm, bill, gone, 100, 0, 1, clock);

    ASSERT_EQ(lines().size(), 2) << mode();
    EXPECT_EQ(line(0, "Price").toDouble(), 0);
    EXPECT_EQ(line(1, "Price").toDouble(), 0);
    EXPECT_EQ(line(1, "Amount").toDouble(), 0);
    ASSERT_EQ(dir.prompter.entries.size(), 2);
    for (const auto& e : dir.prompter.entries) {
        EXPECT_EQ(s(e.caption), "Hint!");
        // The two blanks before "price" belong to the text being compared.
        EXPECT_EQ(s(e.text), "The goods  price is 0 !");
    }
}

// Bool() supplies false and true, so each TEST_P above runs once in either work mode; ModeName
// makes the suffix that tells the two runs apart in the test names.
INSTANTIATE_TEST_SUITE_P(Modes, LinePricingTest, ::testing::Bool(), ModeName);

// A type 1 promotion ending today at 23:59, by the till's clock (offline).
class PromotionDayTest : public SaleBillTest {
protected:
    // Starts in offline mode, where the local file that the test fills and reads directly is also
    // the one pricing works on.
    void SetUp() override { start(false); }
};

// Both ends of the period belong to it: 09:00 on the first day and 23:59 on the last already or
// still give 99.
TEST_F(PromotionDayTest, EndingTodayHoldsUntilItsLastMinute)
{
    dm.conClient().exec("insert into JBGoods (GoodsNo,BarCode,GoodsName,SRefPrice,MemberPrice,SalesType,SalesPrice,"
                      "SBeginDate,SEndDate) values ('S1','S1','Linen Shirt',149,129,1,99,'2024-03-01 09:00:00',"
                      "'2024-03-05 23:59:00')");
    // Left empty on purpose of the call below: PriceGoods is given the goods number separately and
    // gets the promotion and standard price without any fields from the search.
    QSqlRecord found;
    // The order matters. The case on March 6 closes the promotion in the database, so the last
    // one, though set back to a time within the period, gets 149 where the same moment gave 99
    // before.
    static const struct {
        QDateTime now;
        double price;
        int flag;
    } cases[] = {
        {QDateTime(QDate(2024, 3, 1), QTime(9, 0)), 99, 1},    // the first moment
        {QDateTime(QDate(2024, 3, 5), QTime(18, 0)), 99, 1},   // today at 18:00
        {QDateTime(QDate(2024, 3, 5), QTime(23, 59)), 99, 1},  // the last minute
        {QDateTime(QDate(2024, 3, 6), QTime(9, 0)), 149, 0},   // the next day
        {QDateTime(QDate(2024, 3, 5), QTime(18, 0)), 149, 0},  // closed for good
    };
    for (const auto& c : cases) {
        clock.set(c.now);
        const PriceDecision d = PriceGoods(dm, "S1", bill, 1, found, clock);
        EXPECT_EQ(d.price, c.price) << s(c.now.toString(Qt::ISODate));
        EXPECT_EQ(int(d.flag), c.flag) << s(c.now.toString(Qt::ISODate));
    }
    // Stricter than counters: offline a closed promotion must leave real NULLs in both date
    // columns, not empty texts.
    QSqlQuery q = dm.conClient().exec("select SalesType,SBeginDate,SEndDate from JBGoods where GoodsNo='S1'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    EXPECT_TRUE(q.value(1).isNull());
    EXPECT_TRUE(q.value(2).isNull());
}

} // namespace
