// The bill being rung up: its buffers and header, the line amount rule with
// its rounding and refusals, the whole-bill discount and the totals pass.
#include "sales/BillRules.h"

#include "app/PosSession.h"
#include "checkout/PaymentSession.h"
#include "data/BillNumbers.h"
#include "shifts/Shifts.h"
#include "data/DbError.h"
#include "sales/SaleBillKit.h"

#include <QSqlRecord>

#include <cmath>

using namespace zarel;
using namespace zarel::test;

namespace {

// Checks the money rules a bill goes through while it is rung up, first as plain functions and
// then on live buffers. The buffer tests set fields on a line, let the rules attached to the
// buffer recompute or refuse, and read back the line, the header row, the session and the messages
// recorded by the prompter. Order matters in them: session settings such as AmountPoint and
// CashierNo are set before the field change that consults them, and SumBill runs after the lines
// are in. The parameterized suites at the end repeat their tests for both modes, because cashier
// rights and the bill's date-time depend on the mode while the bill counter stays local.
TEST(RoundAmountTest, HalvesGoAwayFromZeroOnTheDecimalValue)
{
    // The first two rows share one input: 9.99 x 3 x 85 / 100 is 25.4745, which gives 25.47 at two
    // places but 25.475 at three, where the dropped 5 is a decimal half. A rule that rounded the
    // stored binary value could miss that half.
    static const struct {
        double value;
        int points;
        double expected;
        const char* what;
    } cases[] = {
        {9.99 * 3 * 85 / 100, 2, 25.47, "25.4745 to cents"},
        {9.99 * 3 * 85 / 100, 3, 25.475, "25.4745 to three places: a decimal half"},
        {0.125, 2, 0.13, "an exact binary half"},
        {2.5, 0, 3, "AmountPoint 0"},
        {3.5, 0, 4, "AmountPoint 0, odd"},
        {-2.5, 0, -3, "negative half"},
        {-0.125, 2, -0.13, "negative exact binary half"},
        {1.005, 2, 1.01, "1.005 is stored just below the half"},
        {2.675, 2, 2.68, "2.675 is stored just below the half"},
        {1.45, 1, 1.5, "one place"},
        {0.1 + 0.2, 2, 0.3, "arithmetic dust"},
        {0.005, 2, 0.01, "half of the last place only"},
        {0.0049, 2, 0, "below half of the last place"},
        {0.0004, 2, 0, "far below the last place"},
        {1234.5678, 3, 1234.568, "three places"},
        {123456789.125, 2, 123456789.13, "large amount"},
        {99.995, 2, 100, "carry into a new digit"},
        {7, 2, 7, "whole number"},
        {0, 3, 0, "zero"},
        {1.5e-120, 2, 0, "a three-digit exponent below"},
        {1.5e20, 2, 1.5e20, "beyond fifteen digits: as it is"},
        {-123456.7851, 3, -123456.785, "negative, below the half"},
    };
    for (const auto& c : cases) {
        const double r = RoundAmount(c.value, c.points);
        // The comparison is exact, so the result must be the very double that the literal stands
        // for, not just one close to it.
        EXPECT_EQ(r, c.expected) << c.what << ": " << c.value << " to " << c.points << " gave " << r;
    }
    // The sign needs its own check because -0.0 == 0.0 holds, so EXPECT_EQ in the table above
    // would accept a negative zero.
    EXPECT_FALSE(std::signbit(RoundAmount(-0.001, 2))) << "a negative amount that rounds to nothing is 0, not -0";
}

// The text carries at most fifteen significant digits: 2.0 / 3 ends in ...667, and the error of
// 0.1 + 0.2, which sits further right, disappears and leaves 0.3. A million is written out without
// an exponent, and negative zero loses its sign.
TEST(ShortestDecimalTest, NoFixedDecimalsNoTrailingZeros)
{
    static const struct {
        double value;
        const char* text;
    } cases[] = {
        {3, "3"},         {12.5, "12.5"},     {0, "0"},          {-0.0, "0"},        {25.47, "25.47"},
        {-12.5, "-12.5"}, {0.1 + 0.2, "0.3"}, {1e6, "1000000"}, {0.001, "0.001"},   {2.0 / 3, "0.666666666666667"},
    };
    for (const auto& c : cases) EXPECT_EQ(s(ShortestDecimal(c.value)), c.text) << c.value;
}

class BillRulesTest : public SaleBillTest {
protected:
    void SetUp() override { start(false); }

    // Appends a line the way line pricing fills one: price, quantity and
    // discount, each running the line amount rule, then flag and tag.
    int addLine(const QVariant& price, const QVariant& quantity, const QVariant& discount, int flag = 0,
                const QString& memo = QString(), const QString& goodsNo = "G1", double ckPrice = 0)
    {
        const int row = lines().append();
        lines().setValue(row, "GoodsNo", goodsNo);
        // The cost price is in place before any of the three fields that run the amount rule, so
        // the CKAmount worked out by that rule already finds it: 4.5 with quantity 3 gives 13.5.
        lines().setValue(row, "CKPrice", ckPrice);
        // A null argument skips the field altogether instead of storing a null, so a test can stop
        // halfway through filling a line and look at the amount at that point.
        if (!price.isNull()) lines().setValue(row, "Price", price);
        if (!quantity.isNull()) lines().setValue(row, "Quantity", quantity);
        if (!discount.isNull()) lines().setValue(row, "Discount", discount);
        // Flag and tag come last so that the discount set just above lands on a line not yet
        // marked as non-discount, and the refusal of discounts on such lines has nothing to act
        // on.
        lines().setValue(row, "PriceFlag", flag);
        if (!memo.isNull()) lines().setValue(row, "Memo", memo);
        return row;
    }
};

TEST_F(BillRulesTest, BuffersStartEmptyWithTheBillColumns)
{
    // Opened once by the fixture; the header row is the started bill.
    EXPECT_EQ(bill.dtsMain.size(), 1);
    EXPECT_EQ(lines().size(), 0);
    for (const char* f : {"OrderNo", "OrderDate", "ShopNo", "StoreNo", "CashierNo", "EmployeeNo", "OnOverOrderNo",
                          "Discount", "Amount", "RealAmount", "CashAmount", "CardAmount", "BankCardAmount",
                          "Card1Amount", "AdjustAmount", "BackAmount", "CardCode", "CardNo1", "TotalFlag"})
        EXPECT_TRUE(bill.dtsMain.hasField(f)) << f;
    for (const char* f : {"OrderNo", "SerialNo", "GoodsNo", "ColorNo", "SizeNo", "Quantity", "OrigPrice", "Price",
                          "Discount", "Amount", "CKPrice", "CKAmount", "PriceFlag", "Memo", "GoodsCode", "BarCode",
                          "ProduceArea", "GoodsNAme", "Model", "BaseUnit", "MinSPrice", "ColorCode", "ColorName",
                          "SizeCode", "SizeName"})
        EXPECT_TRUE(lines().hasField(f)) << f;

    // Opened again for the next bill: both empty, the grid's observer and the
    // line amount rule still attached.
    int resets = 0;
    // Only Reset changes are counted, so the changes made by addLine below do not disturb the
    // expected count of one, which comes from reopening the buffers.
    lines().setObserver([&resets](BillBuffer::Change c, int, int) { resets += c == BillBuffer::Change::Reset; });
    addLine(10, 2, 100);
    OpenBillBuffers(dm, bill);
    EXPECT_EQ(bill.dtsMain.size(), 0);
    EXPECT_EQ(lines().size(), 0);
    EXPECT_EQ(resets, 1);
    // An amount of 15 (10 x 3 at 50%) can only appear if the amount rule is still attached after
    // the reopening; without it Amount would not have been worked out.
    const int row = addLine(10, 3, 50);
    EXPECT_EQ(line(row, "Amount").toDouble(), 15);
}

TEST_F(BillRulesTest, LineAmountFollowsPriceQuantityAndDiscount)
{
    // Amount is rounded to AmountPoint places while CKAmount is kept in full. With price and cost
    // price both 0.3333 and quantity 3, Amount becomes 1 and CKAmount stays 0.9999.
    static const struct {
        int points;
        double price, quantity, discount, ckPrice;
        double amount, ckAmount;
        const char* what;
    } cases[] = {
        {2, 9.99, 3, 85, 4.5, 25.47, 13.5, "9.99 x 3 at 85%"},
        {3, 9.99, 3, 85, 0, 25.475, 0, "the same to three places"},
        {2, 0.125, 1, 100, 0, 0.13, 0, "0.125 to cents"},
        {0, 2.5, 1, 100, 0, 3, 0, "AmountPoint 0"},
        {0, 5, 0.5, 100, 0, 3, 0, "half a unit, AmountPoint 0"},
        {2, 0.3333, 3, 100, 0.3333, 1, 0.9999, "cost amount is not rounded"},
        {2, 1.005, 1, 100, 0, 1.01, 0, "stored just below the half"},
    };
    for (const auto& c : cases) {
        // The places must be set before the line is filled, since the rule reads them when a field
        // changes. Lines of earlier cases stay in the buffer with the amounts they already have.
        session().AmountPoint = c.points;
        const int row = addLine(c.price, c.quantity, c.discount, 0, QString(), "G1", c.ckPrice);
        EXPECT_EQ(line(row, "Amount").toDouble(), c.amount) << c.what;
        // The cost amount is an unrounded product, so it is compared with a tolerance of a few
        // last bits; the rounded Amount above has to match exactly.
        EXPECT_DOUBLE_EQ(line(row, "CKAmount").toDouble(), c.ckAmount) << c.what;
    }
    EXPECT_TRUE(messages().isEmpty()) << s(messages().join('|'));

    // A line being filled: missing fields count as 0, the last one set makes
    // the amount final; every later change of the three fields recomputes it.
    session().AmountPoint = 2;
    const int row = addLine(12.5, QVariant(), QVariant());
    EXPECT_EQ(line(row, "Amount").toDouble(), 0);
    lines().setValue(row, "Quantity", 2.0);
    EXPECT_EQ(line(row, "Amount").toDouble(), 0) << "no discount yet";
    lines().setValue(row, "Discount", 100.0);
    EXPECT_EQ(line(row, "Amount").toDouble(), 25);
    lines().setValue(row, "Price", 10.0);
    EXPECT_EQ(line(row, "Amount").toDouble(), 20);
    lines().setValue(row, "Memo", "not a watched field");
    // Had the rule run for this change, the amount would be 10 x 7 = 70. It stays at 20, so code
    // that uses setValueQuiet has to see to the amount itself.
    lines().setValueQuiet(row, "Quantity", 7.0);
    EXPECT_EQ(line(row, "Amount").toDouble(), 20) << "a quiet change does not run the rule";
}

TEST_F(BillRulesTest, WholeBillDiscountSparesNonDiscountLines)
{
    addLine(100, 1, 100);
    // The tag has blanks on both sides here, unlike the one in the totals test, and the line must
    // still be spared.
    addLine(129, 1, 100, 3, " [Non-Discount] ");
    addLine(50, 2, 100, 1, "[Sales promotion]");
    lines().setCurrent(0);

    ApplyBillDiscount(dm, bill, 90);

    EXPECT_EQ(line(0, "Discount").toDouble(), 90);
    EXPECT_EQ(line(1, "Discount").toDouble(), 100);
    EXPECT_EQ(line(2, "Discount").toDouble(), 90) << "promotion lines take a whole-bill discount too";
    EXPECT_EQ(line(0, "Amount").toDouble(), 90);
    EXPECT_EQ(line(1, "Amount").toDouble(), 129);
    EXPECT_EQ(line(2, "Amount").toDouble(), 90);
    EXPECT_EQ(lines().current(), 0) << "cursor back where it was";
    ASSERT_EQ(dir.prompter.entries.size(), 1);
    EXPECT_EQ(s(dir.prompter.entries[0].caption), "Hint!");
    EXPECT_EQ(s(dir.prompter.entries[0].text), "[Non-Discount]Goods can not be given discount!");

    // The same refusal when the cashier edits that line's discount in the grid.
    dir.prompter.clear();
    // The cursor is put on a line other than the one edited below, so the rule has to work on the
    // row that changed, not on the current one, and has to leave the cursor alone.
    lines().setCurrent(2);
    lines().setValue(1, "Discount", 80.0);
    EXPECT_EQ(line(1, "Discount").toDouble(), 100);
    // Comparing the joined messages also proves that there is just one: putting the discount back
    // to 100 is itself a change of the field and must not set off a second refusal.
    EXPECT_EQ(s(messages().join('|')), "[Non-Discount]Goods can not be given discount!");
    EXPECT_EQ(lines().current(), 2);
}

TEST_F(BillRulesTest, TotalsPassSumsLinesIntoHeaderAndSession)
{
    // Amounts 10 (ordinary), 20 (promotion), 40 (member price), 80 (non-discount).
    addLine(10, 1, 100, 0);
    addLine(10, 2, 100, 1, "[Sales promotion]");
    addLine(8, 5, 100, 2, "[Member price]");
    addLine(80, 1.5, 100, 3, "[Non-Discount]");
    // The line was added with price 80 and amount 120. Changing only the price recomputes it, and
    // the total below counts the rounded 80.00, so the header agrees with the sum of the line
    // amounts shown.
    lines().setValue(3, "Price", 53.333); // 79.9995 rounds to 80.00
    lines().setCurrent(1);

    static const struct {
        bool sp, vip;
        double noPoint;
    } cases[] = {{true, true, 60}, {false, true, 40}, {true, false, 20}, {false, false, 0}};
    for (const auto& c : cases) {
        session().SPNotDiscount = c.sp;
        session().VIPNotDiscount = c.vip;
        // Quantity is 1 + 2 + 5 + 1.5 = 9.5 and amount 10 + 20 + 40 + 80 = 150 in every round. As
        // the same session is summed four times, a pass that added to the earlier totals instead
        // of starting from zero would fail in the second round.
        const BillTotals t = SumBill(dm, bill);
        const std::string ctx = std::string("SPNotDiscount ") + (c.sp ? "on" : "off") + ", VIPNotDiscount "
                                + (c.vip ? "on" : "off");
        EXPECT_EQ(t.quantity, 9.5) << ctx;
        EXPECT_EQ(t.amount, 150) << ctx;
        EXPECT_EQ(session().NoPointAmount, c.noPoint) << ctx;
        EXPECT_EQ(session().TotalQuantity, 9.5) << ctx;
        EXPECT_EQ(session().TotalAmount, 150) << ctx;
        EXPECT_EQ(header("Amount").toDouble(), 150) << ctx;
        EXPECT_EQ(header("RealAmount").toDouble(), 150) << ctx;
        EXPECT_EQ(lines().current(), 1) << ctx;
        EXPECT_EQ(bill.dtsMain.size(), 1) << ctx;
    }
    EXPECT_EQ(s(ShortestDecimal(session().TotalQuantity)), "9.5");
}

TEST_F(BillRulesTest, EmptyBillTotalsAreZero)
{
    // The leftovers of 5 make a skipped write visible: an empty bill must overwrite the earlier
    // totals with zeros, not return early.
    session().TotalAmount = 5;
    session().TotalQuantity = 5;
    session().NoPointAmount = 5;
    bill.dtsMain.setValue(0, "Amount", 5.0);
    const BillTotals t = SumBill(dm, bill);
    EXPECT_EQ(t.quantity, 0);
    EXPECT_EQ(t.amount, 0);
    EXPECT_EQ(session().TotalAmount, 0);
    EXPECT_EQ(session().TotalQuantity, 0);
    EXPECT_EQ(session().NoPointAmount, 0);
    EXPECT_EQ(header("Amount").toDouble(), 0);
    EXPECT_EQ(header("RealAmount").toDouble(), 0);
    EXPECT_FALSE(header("RealAmount").isNull());
    EXPECT_EQ(s(ShortestDecimal(t.amount)), "0");
}

TEST_F(BillRulesTest, SumGoodsFieldAddsOneGoodsItemsLines)
{
    addLine(10, 2, 100, 0, QString(), "A");
    addLine(10, 5, 100, 0, QString(), "B");
    addLine(4, 1.5, 50, 0, QString(), "A");
    // The two lines of A give 2 + 1.5 = 3.5. Their amounts are 20 and 4 x 1.5 at 50% = 3, hence 23
    // further down.
    EXPECT_EQ(SumGoodsField(lines(), "A", "Quantity"), 3.5);
    // The field name is found whatever its case, unlike the goods number, and a goods number that
    // is on no line sums to 0.
    EXPECT_EQ(SumGoodsField(lines(), "B", "quantity"), 5);
    EXPECT_EQ(SumGoodsField(lines(), "A", "Amount"), 23);
    EXPECT_EQ(SumGoodsField(lines(), "C", "Quantity"), 0);
    EXPECT_EQ(SumGoodsField(lines(), "a", "Quantity"), 0) << "goods numbers are compared as they are";
}

// Right 10 (return goods) on both engines: the rights live in the current
// work mode's database.
class RightOfReturnTest : public SaleBillTestP {};

TEST_P(RightOfReturnTest, QuantityNotAboveZeroNeedsRightTen)
{
    // The first cashier has the right and the other two do not. A refused quantity is replaced by
    // 1, not by the value before it, and zero is refused just like a negative number.
    static const struct {
        const char* cashier;
        double quantity;
        double kept;
        bool refused;
    } cases[] = {
        {"1111000001", -1, -1, false}, {"1111000001", 0, 0, false}, {"1111000002", -1, 1, true},
        {"1111000002", 0, 1, true},    {"1111000002", 2, 2, false}, {"1111000003", -3, 1, true},
    };
    for (const auto& c : cases) {
        dir.prompter.clear();
        session().CashierNo = c.cashier;
        const int row = lines().append();
        lines().setValue(row, "Price", 10.0);
        lines().setValue(row, "Discount", 100.0);
        // Quantity is set last, with price and discount already there, so the amount checked below
        // shows that the rule ran on the quantity kept: a refused -3 gives 10, not -30.
        lines().setValue(row, "Quantity", c.quantity);
        const std::string ctx = std::string(c.cashier) + " quantity " + std::to_string(c.quantity) + mode();
        EXPECT_EQ(line(row, "Quantity").toDouble(), c.kept) << ctx;
        EXPECT_EQ(line(row, "Amount").toDouble(), 10 * c.kept) << ctx;
        if (c.refused) {
            ASSERT_EQ(dir.prompter.entries.size(), 1) << ctx;
            EXPECT_EQ(s(dir.prompter.entries[0].caption), "Hint!") << ctx;
            EXPECT_EQ(s(dir.prompter.entries[0].text), "You do not have the right of return! ") << ctx;
        } else {
            EXPECT_TRUE(messages().isEmpty()) << ctx;
        }
        // The row is taken out again so that the totals further down see only the two lines added
        // for them.
        lines().removeAt(row);
    }

    // With the right, a return line lowers the totals.
    session().CashierNo = "1111000001";
    for (double q : {2.0, -1.0}) {
        const int row = lines().append();
        lines().setValue(row, "Price", 10.0);
        lines().setValue(row, "Discount", 100.0);
        lines().setValue(row, "Quantity", q);
    }
    // Quantities 2 and -1 sum to 1, and amounts 20 and -10 sum to 10.
    const BillTotals t = SumBill(dm, bill);
    EXPECT_EQ(t.quantity, 1) << mode();
    EXPECT_EQ(t.amount, 10) << mode();

    // Only a change of Quantity is checked.
    session().CashierNo = "1111000002";
    dir.prompter.clear();
    // The price change makes the amount rule run on a line whose quantity is -1 while a cashier
    // without the right is signed in. The quantity stays, so a return entered by one cashier
    // survives later edits by another.
    lines().setValue(1, "Price", 12.0);
    EXPECT_EQ(line(1, "Quantity").toDouble(), -1) << mode();
    EXPECT_TRUE(messages().isEmpty()) << mode();
}

// Bool() runs each test of the suite once with false and once with true, and ModeName supplies the
// name of each run.
INSTANTIATE_TEST_SUITE_P(Modes, RightOfReturnTest, ::testing::Bool(), ModeName);

// Starting a bill header, on both engines (online the bill date-time is the
// server's clock; the number always comes from the local file).
class BillHeaderTest : public SaleBillTestP {
protected:
    int billLine()
    {
        // The counter holds the number to be given out next, not the last one used: it reads 2
        // once bill 00001 has started. A missing row gives -1, which no real counter is expected
        // to hold.
        QSqlQuery q = dm.conClient().exec("select BillLine from QTBill where BillName='SaleOrder'");
        return q.next() ? q.value(0).toInt() : -1;
    }
    void dirtySession()
    {
        // Each field gets a value different from its starting one, so a field that is not reset
        // shows up in billSession(). A new per-bill field belongs here, in billSession() and in
        // the expected text of the fresh header test.
        PosSession& ss = session();
        ss.EmployeeNo = "0001";
        ss.EmployeeCode = "101";
        ss.EmployeeName = "Anna Berg";
        ss.CardCode = "8800000003";
        ss.CardKind = CardKind::Saving;
        ss.CardPriceType = "Consume at member price";
        ss.CardDiscount = 90;
        ss.CardHolderName = "Ida Moen";
        ss.CardTotalSaleAmount = 10;
        ss.CardPointTotal = 11;
        ss.BillDiscountMode = BillDiscountMode::WholeBill;
        ss.NoPointAmount = 12;
        ss.TotalQuantity = 13;
        ss.TotalAmount = 14;
        ss.ReceivedAmount = 15;
        ss.ChangeAmount = 16;
    }
    // The per-bill session fields as one text.
    std::string billSession()
    {
        const PosSession& ss = session();
        return s(QStringList{ss.EmployeeNo, ss.EmployeeCode, ss.EmployeeName, ss.CardCode,
                             QString::number(int(ss.CardKind)), ss.CardPriceType, QString::number(ss.CardDiscount),
                             ss.CardHolderName, QString::number(ss.CardTotalSaleAmount),
                             QString::number(ss.CardPointTotal), QString::number(int(ss.BillDiscountMode)),
                             QString::number(ss.NoPointAmount), QString::number(ss.TotalQuantity),
                             QString::number(ss.TotalAmount), QString::number(ss.ReceivedAmount),
                             QString::number(ss.ChangeAmount)}
                     .join('|'));
    }
};

TEST_P(BillHeaderTest, SetdtsMainValueStartsAFreshHeader)
{
    // The fixture started the first bill of the day.
    EXPECT_EQ(s(header("OrderNo").toString()), "XS012024030500001") << mode();
    EXPECT_EQ(billLine(), 2) << mode();

    // Memo, EmployeeNo and BankCardNo must come back as null, whereas CardCode must come back as
    // an empty text and Amount as 0. The new header is therefore a fresh row, not the old one with
    // some fields overwritten.
    bill.dtsMain.setValue(0, "Memo", "previous bill");
    bill.dtsMain.setValue(0, "EmployeeNo", "0001");
    bill.dtsMain.setValue(0, "CardCode", "8800000003");
    bill.dtsMain.setValue(0, "Amount", 99.0);
    bill.dtsMain.setValue(0, "BankCardNo", "6222");
    dirtySession();

    // The call is bracketed by two clock readings because online the date comes from the server,
    // so its exact value cannot be known beforehand. Offline it must equal the test clock to the
    // last digit, which is checked separately.
    const QDateTime before = now();
    ASSERT_TRUE(SetdtsMainValue(dm, bill, clock)) << mode();
    const QDateTime after = now();

    EXPECT_EQ(bill.dtsMain.size(), 1) << mode();
    EXPECT_EQ(bill.dtsMain.current(), 0) << mode();
    EXPECT_EQ(s(header("OrderNo").toString()), "XS012024030500002") << mode();
    EXPECT_EQ(billLine(), 3) << "counter in the local file" << mode();
    const QDateTime orderDate = header("OrderDate").toDateTime();
    EXPECT_TRUE(before <= orderDate && orderDate <= after)
        << s(orderDate.toString(Qt::ISODate)) << " not between " << s(before.toString(Qt::ISODate)) << " and "
        << s(after.toString(Qt::ISODate)) << mode();
    if (!online) {
        EXPECT_EQ(orderDate, clock.now());
    }

    static const struct {
        const char* field;
        const char* value;
    } texts[] = {{"ShopNo", "01"},   {"StoreNo", "01"},  {"CashierNo", "1111000001"},
                 {"OnOverOrderNo", "JB012024030500001"}, {"CardCode", ""}, {"CardNo1", ""}};
    for (const auto& t : texts) {
        // A null would read as an empty text as well, so presence is checked before the value.
        // This matters for CardCode and CardNo1, which are expected to be empty but not null.
        EXPECT_FALSE(header(t.field).isNull()) << t.field;
        EXPECT_EQ(s(header(t.field).toString()), t.value) << t.field << mode();
    }
    static const struct {
        const char* field;
        double value;
    } numbers[] = {{"Discount", 100},    {"Amount", 0},       {"RealAmount", 0},  {"CashAmount", 0},
                   {"CardAmount", 0},    {"BankCardAmount", 0}, {"Card1Amount", 0}, {"AdjustAmount", 0},
                   {"BackAmount", 0},    {"TotalFlag", 0}};
    for (const auto& n : numbers) {
        // The same holds for the amounts: a null would pass as 0.
        EXPECT_FALSE(header(n.field).isNull()) << n.field;
        EXPECT_EQ(header(n.field).toDouble(), n.value) << n.field << mode();
    }
    EXPECT_TRUE(header("EmployeeNo").isNull()) << mode();
    EXPECT_TRUE(header("Memo").isNull()) << "nothing of the previous bill stays" << mode();
    EXPECT_TRUE(header("BankCardNo").isNull()) << mode();
    // In a fresh session every text is empty and every number 0, apart from CardDiscount, which
    // goes back to 100 because a discount is the percentage paid.
    EXPECT_EQ(billSession(), "||||0||100||0|0|0|0|0|0|0|0") << mode();
    EXPECT_TRUE(messages().isEmpty()) << s(messages().join('|'));
}

// Without a number the bill stays as it was, but for the number of the bill
// before, which is given up: no goods are taken under a number in use.
TEST_P(BillHeaderTest, NoBillNumberLeavesTheBillAsItWasWithoutItsNumber)
{
    // Without its counter row the drawing fails quietly, with a message and a false result.
    // Dropping the whole table further down makes it fail with an exception instead.
    dm.conClient().exec("delete from QTBill where BillName='SaleOrder'");
    dirtySession();
    const std::string sessionBefore = billSession();
    QSqlRecord headerBefore = bill.dtsMain.record(0);
    // The header must hold a number at this point, or clearing it would prove nothing.
    ASSERT_FALSE(headerBefore.value("OrderNo").toString().isEmpty());
    headerBefore.setNull("OrderNo");

    EXPECT_FALSE(SetdtsMainValue(dm, bill, clock)) << mode();

    ASSERT_EQ(dir.prompter.entries.size(), 1) << mode();
    EXPECT_EQ(s(dir.prompter.entries[0].caption), "Hint!");
    EXPECT_EQ(s(dir.prompter.entries[0].text), "Getting the bill No. failed!");
    EXPECT_EQ(bill.dtsMain.size(), 1);
    // Comparing whole records shows that OrderNo is the only field changed by the failed start.
    EXPECT_EQ(bill.dtsMain.record(0), headerBefore) << mode();
    EXPECT_EQ(billSession(), sessionBefore) << mode();

    // A drawing that fails with an error leaves no number either.
    dm.conClient().execDirect("drop table QTBill");
    // The first failure has already cleared the number, so a new one is put in; otherwise the null
    // check after the exception would pass whatever the call did.
    bill.dtsMain.setValue(0, "OrderNo", QStringLiteral("XS-BEFORE"));
    EXPECT_THROW(SetdtsMainValue(dm, bill, clock), DbError) << mode();
    EXPECT_TRUE(bill.dtsMain.value(0, "OrderNo").isNull()) << mode();
}

// The payment's commit draws the next bill's number in the bill's own local
// transaction: the next bill takes it without a commit of its own. A number
// kept for a bill that never starts (the till closed) is skipped, never
// handed out again.
TEST_P(BillHeaderTest, APaidBillDrawsTheNextNumberWithIt)
{
    ASSERT_TRUE(OpenShift(dm, 0, clock)) << mode();
    const auto payOneLine = [this] {
        const int row = lines().append();
        lines().setValue(row, "OrderNo", header("OrderNo"));
        lines().setValue(row, "SerialNo", 1);
        lines().setValue(row, "GoodsNo", "00000001");
        lines().setValue(row, "ColorNo", "001");
        lines().setValue(row, "SizeNo", "001");
        lines().setValue(row, "Quantity", 1.0);
        lines().setValue(row, "Price", 10.0);
        lines().setValue(row, "Discount", 100.0);
        // The totals go into the header before the payment session is opened on the same buffers,
        // so there is an amount of 10 to pay.
        SumBill(dm, bill);
        PaymentSession pay(dm, clock, bill.dtsMain, bill.dtsDetail);
        pay.open();
        // Paying takes two calls: the first only proposes the exact amount, and the second commits
        // the bill.
        EXPECT_EQ(pay.ok(), PaymentSession::OkResult::ProposedExact) << mode();
        EXPECT_EQ(pay.ok(), PaymentSession::OkResult::Committed) << s(messages().join('|')) << mode();
    };
    payOneLine();
    // Starting the first bill moved the counter to 2. Its payment drew number 2 for the next bill
    // and so moved it to 3, where it stays when that bill starts.
    EXPECT_EQ(billLine(), 3) << "the next number is drawn with the bill" << mode();
    lines().clear();
    ASSERT_TRUE(SetdtsMainValue(dm, bill, clock)) << mode();
    EXPECT_EQ(s(header("OrderNo").toString()), "XS012024030500002") << mode();
    EXPECT_EQ(billLine(), 3) << "the next bill takes it without a write" << mode();

    payOneLine();
    // The second payment drew number 3 and left the counter at 4. With that reservation dropped,
    // the next start has to draw for itself: it gets 4, the counter goes to 5, and 3 remains a
    // gap.
    DropReservedBillNo(session()); // the till closed before its next bill
    lines().clear();
    ASSERT_TRUE(SetdtsMainValue(dm, bill, clock)) << mode();
    EXPECT_EQ(s(header("OrderNo").toString()), "XS012024030500004") << mode();
    EXPECT_EQ(billLine(), 5) << mode();
}

// Both modes use the same local counter, so the expected bill numbers are the same in each run.
INSTANTIATE_TEST_SUITE_P(Modes, BillHeaderTest, ::testing::Bool(), ModeName);

} // namespace
