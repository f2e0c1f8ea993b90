// The sale entry's rules and command guards without the sale screen, on the
// local file: what each refuses, with the cashier's message, and what it
// leaves on the bill.
#include "sales/SaleEntry.h"

#include "app/PosError.h"
#include "app/PosSession.h"
#include "cards/Cards.h"
#include "sales/BillRules.h"
#include "sales/Returns.h"
#include "sales/SaleBillKit.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace zarel::test {
namespace {

// Drives the sale entry offline through its guards and entry checks, and compares what it returns,
// what it tells the cashier and what it leaves in the session and on its bill. The session, local
// file and till clock come from the base, but the lines and header are those of entry.bill, not of
// the base's own bill. Most tests walk a table of cases over one entry, so state carries from case
// to case unless the loop resets it. Messages are collected by the prompter and taken out with
// said(), which empties it for the next check.
class SaleEntryTest : public SaleBillTest {
protected:
    // The order matters: start() opens the local file and fills the session before the entry opens
    // on them. The prompter is emptied last, so that nothing said while opening turns up in a
    // test's first said().
    void SetUp() override
    {
        // False keeps the test on the local file, so no head office is needed. A failed ASSERT
        // inside start() ends only start(), and SetUp goes on to the next line.
        start(false);
        ASSERT_TRUE(entry.open());
        entry.resetEntry();
        dir.prompter.clear();
    }
    // Joins with '|', so two messages where one is expected come out as "a|b" and fail the
    // comparison. Reading also empties the prompter: a second call with nothing said in between
    // gives "", and a bare call simply drops what was said.
    std::string said()
    {
        const std::string text = s(dir.prompter.texts().join('|'));
        dir.prompter.clear();
        return text;
    }

    // Built after the base's dm and clock and destroyed before them, because the members of a base
    // class outlive those of the derived one.
    SaleEntry entry{dm, clock};
};

TEST_F(SaleEntryTest, EntriesRefuseWhatTheScreenRefuses)
{
    // An empty optional stands for an entry that holds no number, which is a different case from
    // 0: the two are refused with different messages.
    const std::optional<double> none;
    static const struct {
        const char* cashier;
        std::optional<double> quantity;
        bool accepted;
        const char* message;
    } quantities[] = {
        {"1111000001", none, false, "The quantity you input is not figure!"},
        {"1111000001", 0.0, false, "The quantity can not be 0!"},
        {"1111000002", -1.0, false, "You do not have the right of return! "},
        {"1111000001", -1.0, true, ""},
        {"1111000002", 2.5, true, ""},
    };
    // The cashier is set before each call because the right to return goods decides on negative
    // quantities. 1111000002 lacks right 10 and is refused -1, yet may enter 2.5; 1111000001 has
    // it and may enter -1.
    for (const auto& c : quantities) {
        session().CashierNo = QString::fromLatin1(c.cashier);
        EXPECT_EQ(entry.acceptQuantity(c.quantity), c.accepted) << c.message;
        EXPECT_EQ(said(), c.message);
    }

    // The first argument decides how a missing number is taken: with false it is accepted, with
    // true it is refused as not a figure.
    EXPECT_TRUE(entry.acceptPrice(false, none)) << "an empty price entry";
    EXPECT_TRUE(entry.acceptPrice(true, 12.5));
    EXPECT_FALSE(entry.acceptPrice(true, none));
    EXPECT_EQ(said(), "The unit price you input is not figure!");

    // The two numbers lie just outside the range at either end, 0.5 below 1 and 100.5 above 100.
    // The result is an enum and not a bool, because an accepted discount may also have gone to the
    // whole bill.
    static const struct {
        std::optional<double> discount;
        const char* message;
    } discounts[] = {
        {none, "The discount you input is not integer!"},
        {0.5, "Discount rate must between 1-100!"},
        {100.5, "Discount rate must between 1-100!"},
    };
    for (const auto& c : discounts) {
        EXPECT_EQ(entry.acceptDiscount(c.discount), SaleEntry::DiscountResult::Refused) << c.message;
        EXPECT_EQ(said(), c.message);
    }
    EXPECT_EQ(session().BillDiscountMode, BillDiscountMode::None) << "a refused discount sets no mode";
}

// Cells typed in the grid: checked as the entry boxes check, with their
// messages; what the line takes is totalled at once.
TEST_F(SaleEntryTest, GridEditsAreCheckedAsTheEntriesAndTotalledAtOnce)
{
    using Field = SaleEntry::LineField;
    const std::optional<double> none;
    // A reference, so the checks below read the line as the entry's edits leave it.
    BillBuffer& lines = entry.bill.dtsDetail;
    const int row = lines.append();
    // The line starts at 99 x 1 at 100 percent. It is filled by hand, past the entry's checks, so
    // totals() has to be called before the first edit.
    lines.setValue(row, "Price", 99.0);
    lines.setValue(row, "Quantity", 1.0);
    lines.setValue(row, "Discount", 100.0);
    entry.totals();
    // The cases run on one line and build on each other, so their order counts: a refused edit
    // must show the values the case before it left. Quantity goes 2, 1, -1, 3, then the price goes
    // to 50 and the discount to 80.
    static const struct {
        const char* cashier;
        Field field;
        std::optional<double> value;
        // Taken does not mean taken as typed. A cashier without the right of return who types -1
        // gets the message, and the line still changes, from 2 to 1; only a false result leaves
        // the line as it was.
        bool taken;
        const char* message;
        double quantity, price, discount; // the line afterwards
    } cases[] = {
        {"1111000001", Field::Quantity, 2.0, true, "", 2, 99, 100},
        {"1111000001", Field::Quantity, none, false, "The quantity you input is not figure!", 2, 99, 100},
        {"1111000001", Field::Quantity, 0.0, false, "The quantity can not be 0!", 2, 99, 100},
        {"1111000001", Field::Quantity, 10000.0, false, "", 2, 99, 100}, // beyond the limit (its own text)
        {"1111000002", Field::Quantity, -1.0, true, "You do not have the right of return! ", 1, 99, 100},
        {"1111000001", Field::Quantity, -1.0, true, "", -1, 99, 100},
        {"1111000001", Field::Quantity, 3.0, true, "", 3, 99, 100},
        {"1111000001", Field::Price, 50.0, true, "", 3, 50, 100},
        {"1111000001", Field::Price, none, false, "The unit price you input is not figure!", 3, 50, 100},
        {"1111000001", Field::Discount, 80.0, true, "", 3, 50, 80},
        {"1111000001", Field::Discount, none, false, "The discount you input is not integer!", 3, 50, 80},
        {"1111000001", Field::Discount, 150.0, false, "Discount rate must between 1-100!", 3, 50, 80},
        {"1111000001", Field::Discount, 0.5, false, "Discount rate must between 1-100!", 3, 50, 80},
    };
    for (const auto& c : cases) {
        // Names the failing case, since all of them run through the same checks.
        const std::string ctx = std::string(c.cashier) + " field " + std::to_string(int(c.field)) + " value "
                                + (c.value ? std::to_string(*c.value) : "none");
        session().CashierNo = QString::fromLatin1(c.cashier);
        EXPECT_EQ(entry.editLine(row, c.field, c.value), c.taken) << ctx;
        const std::string message = said();
        // The text for a quantity beyond the limit is not fixed here, only that there is one. An
        // empty optional never equals a number, so the cases without a value take the other branch
        // and compare their text.
        if (c.value == 10000.0) EXPECT_FALSE(message.empty()) << ctx;
        else EXPECT_EQ(message, c.message) << ctx;
        EXPECT_DOUBLE_EQ(lines.value(row, "Quantity").toDouble(), c.quantity) << ctx;
        EXPECT_DOUBLE_EQ(lines.value(row, "Price").toDouble(), c.price) << ctx;
        EXPECT_DOUBLE_EQ(lines.value(row, "Discount").toDouble(), c.discount) << ctx;
        // The totals follow the line at once.
        const double amount = lines.value(row, "Amount").toDouble();
        // The discount is a percentage, so the product is the amount in hundredths: rounding it
        // and dividing by 100 gives two decimals. For 50 x 3 at 80 that is 12000, hence 120; for a
        // return of one at 99 it is -9900, hence -99.
        EXPECT_DOUBLE_EQ(amount, std::round(c.price * c.quantity * c.discount) / 100) << ctx;
        // The bill has this one line, so the session's totals and the header's amount must equal
        // the line's, after refused edits too.
        EXPECT_DOUBLE_EQ(session().TotalAmount, amount) << ctx;
        EXPECT_DOUBLE_EQ(session().TotalQuantity, c.quantity) << ctx;
        EXPECT_DOUBLE_EQ(entry.bill.dtsMain.value(0, "RealAmount").toDouble(), amount) << ctx;
    }

    // The second memo has 500 characters. It is refused as a whole and not cut to fit, so "gift"
    // stays.
    EXPECT_TRUE(entry.editLineMemo(row, QStringLiteral("gift")));
    EXPECT_EQ(s(lines.value(row, "Memo").toString()), "gift");
    EXPECT_FALSE(entry.editLineMemo(row, QString(500, QLatin1Char('m'))));
    EXPECT_FALSE(said().empty()) << "a memo beyond the limit is refused with its text";
    EXPECT_EQ(s(lines.value(row, "Memo").toString()), "gift");
}

TEST_F(SaleEntryTest, ADiscountGoesToTheWholeBillOrTheNextLineAsChosen)
{
    session().CashierNo = QStringLiteral("1111000001"); // right 8
    // F8: the next line only.
    ASSERT_TRUE(entry.mayGiveLineDiscount());
    // Accepted, not BillDiscounted: after the line guard the 90 is kept for the next line only,
    // and the session's mode records that.
    EXPECT_EQ(entry.acceptDiscount(90), SaleEntry::DiscountResult::Accepted);
    EXPECT_EQ(session().BillDiscountMode, BillDiscountMode::NextLine);
    // F3 is refused while a line discount is in force.
    EXPECT_FALSE(entry.mayGiveBillDiscount());
    EXPECT_EQ(said(), "Tt is abating all goods of the bill, single goods can not be abated !");

    // A new bill: F3 then a discount below 100 takes every line.
    ASSERT_TRUE(entry.newBill());
    entry.resetEntry();
    for (double price : {10.0, 20.0}) {
        const int row = entry.bill.dtsDetail.append();
        entry.bill.dtsDetail.setValue(row, "Price", price);
        entry.bill.dtsDetail.setValue(row, "Quantity", 1);
        entry.bill.dtsDetail.setValue(row, "Discount", 100);
    }
    // The guard does more than answer: once it has agreed, the entry mode is WholeBill. It
    // therefore comes before acceptDiscount, which then puts the 80 on the lines already there.
    ASSERT_TRUE(entry.mayGiveBillDiscount());
    EXPECT_EQ(entry.discountEntryMode, DiscountEntryMode::WholeBill);
    EXPECT_EQ(entry.acceptDiscount(80), SaleEntry::DiscountResult::BillDiscounted);
    EXPECT_EQ(session().BillDiscountMode, BillDiscountMode::WholeBill);
    // 10 x 80% + 20 x 80% = 8 + 16 = 24, so both lines took the discount and not just the last
    // one.
    EXPECT_DOUBLE_EQ(entry.totals().amount, 24);
    // The refusal works in both directions: a whole-bill discount blocks the line discount, as the
    // line discount blocked the other before.
    EXPECT_FALSE(entry.mayGiveLineDiscount());
    EXPECT_EQ(said(), "It is abating all goods of the bill, single goods can not be abated !");
}

TEST_F(SaleEntryTest, CommandGuardsFollowTheBillAndTheRights)
{
    session().CashierNo = QStringLiteral("1111000001"); // rights 8, 9, 10; not 11
    EXPECT_FALSE(entry.mayPay());
    EXPECT_EQ(said(), "The empty list can't accept the payment! ");
    EXPECT_TRUE(entry.mayTakeCard());
    EXPECT_TRUE(entry.mayRecallHeldBill());
    // This cashier also lacks right 11, but with no line there is no message about it: the empty
    // bill is noticed before the right is asked.
    EXPECT_FALSE(entry.present()) << "nothing to give away";
    EXPECT_EQ(said(), "");

    // One line is enough to turn the guards round: paying becomes possible, while taking a card
    // and recalling a held bill are refused.
    const int row = entry.bill.dtsDetail.append();
    entry.bill.dtsDetail.setValue(row, "GoodsNAme", QStringLiteral("Coat"));
    entry.bill.dtsDetail.setValue(row, "Price", 50);
    entry.bill.dtsDetail.setValue(row, "Quantity", 1);
    EXPECT_TRUE(entry.mayPay());
    EXPECT_FALSE(entry.mayTakeCard());
    EXPECT_EQ(said(), "Input the member card code before billing!");
    EXPECT_FALSE(entry.mayRecallHeldBill());
    EXPECT_EQ(said(), "It is selling, you can not get the halt bill!");
    EXPECT_FALSE(entry.present());
    EXPECT_EQ(said(), "Sorry,You are not authorized to present!");

    // The rights are read from the session's cashier at each call, so changing the number is
    // enough. This cashier lacks rights 9 and 10 but has 11, so the answers are the reverse of
    // those before.
    session().CashierNo = QStringLiteral("1111000002"); // rights 8, 11
    EXPECT_FALSE(entry.mayChangePrice());
    EXPECT_EQ(said(), "Sorry,You are not authorized to modify selling price!");
    EXPECT_FALSE(entry.mayReturnGoods());
    EXPECT_EQ(said(), "对不起，您没有退货的权限！");
    // Giving a line away keeps it on the bill: its name and memo are marked and its price becomes
    // 0.
    ASSERT_TRUE(entry.present());
    EXPECT_EQ(s(entry.bill.dtsDetail.value(row, "GoodsNAme").toString()), "Coat[Present]");
    EXPECT_EQ(s(entry.bill.dtsDetail.value(row, "Memo").toString()), "[Present]");
    EXPECT_DOUBLE_EQ(entry.bill.dtsDetail.value(row, "Price").toDouble(), 0);

    // deleteLine() takes no row, so the line to delete is made the current one first.
    entry.bill.dtsDetail.setCurrent(row);
    entry.deleteLine();
    EXPECT_FALSE(entry.hasLines());
}

TEST_F(SaleEntryTest, ADiscountCardPutsItsDiscountIntoTheDiscountEntry)
{
    // The session's card discount is 85 in each case, so the price type alone decides whether it
    // is used: a member price card gives no discount although the figure is there.
    static const struct {
        const char* priceType;
        std::optional<double> discount;
    } cases[] = {
        {"User-define discount", 85.0},
        {"Total consumption discount", 85.0},
        {"Consume at member price", std::nullopt},
    };
    for (const auto& c : cases) {
        // Set back on each pass, because the first two cases leave WholeBill and the last one
        // expects None.
        entry.discountEntryMode = DiscountEntryMode::None;
        session().CardCode = QStringLiteral("8800000009");
        session().CardPriceType = QString::fromUtf8(c.priceType);
        session().CardDiscount = 85;
        EXPECT_EQ(entry.putCardOnBill(), c.discount) << c.priceType;
        // The card goes into the header whether or not it brings a discount.
        EXPECT_EQ(s(entry.bill.dtsMain.value(0, "CardCode").toString()), "8800000009") << c.priceType;
        EXPECT_EQ(entry.discountEntryMode,
                  c.discount ? DiscountEntryMode::WholeBill : DiscountEntryMode::None)
            << c.priceType;
    }
}


// F4: the card window's lookup puts the card into the session at once; only
// OK takes it onto the bill. Left any other way, the session's card fields
// are those of before the window opened (no card, or the card taken at an
// earlier F4 of this bill), and neither the header nor the discount entry
// has changed.
TEST_F(SaleEntryTest, TheMemberCardWindowPutsTheCardOnTheBillOnlyWhenTaken)
{
    // OK alone does not take a card; there must be one in the session, just found or from an
    // earlier F4. "nothing found, OK" therefore takes nothing, while "earlier card, OK again"
    // takes the old card once more, without a discount.
    static const struct {
        const char* name;
        bool earlierCard; // a card taken at an earlier F4 of this bill
        bool lookedUp;    // the window found 8800000001 (User-define 90)
        bool ok;          // left with OK
        bool throws;      // an error leaves the window
        const char* code;
        std::optional<double> discount;
    } cases[] = {
        {"found, OK", false, true, true, false, "8800000001", 90.0},
        {"found, Esc", false, true, false, false, "", std::nullopt},
        {"nothing found, OK", false, false, true, false, "", std::nullopt},
        {"found, error", false, true, false, true, "", std::nullopt},
        {"earlier card, found, Esc", true, true, false, false, "8800000003", std::nullopt},
        {"earlier card, found, OK", true, true, true, false, "8800000001", 90.0},
        {"earlier card, OK again", true, false, true, false, "8800000003", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one entry, so the session's card, the header's card and the entry mode
        // are each cleared, or a card taken in one case would count as the earlier card of the
        // next.
        ResetBillSession(session());
        entry.bill.dtsMain.setValue(0, QStringLiteral("CardCode"), QVariant());
        entry.discountEntryMode = DiscountEntryMode::None;
        // The earlier card differs from the one the window finds in code, holder, price type,
        // discount, points and discount mode, so that a field not put back shows. Its price type
        // gives no discount, which leaves the entry mode at None.
        if (c.earlierCard) {
            session().CardCode = QStringLiteral("8800000003");
            session().CardHolderName = QStringLiteral("Ida Moen");
            session().CardKind = CardKind::Common;
            session().CardPriceType = QStringLiteral("Consume at member price");
            session().CardDiscount = 100;
            session().CardPointTotal = 240;
            session().BillDiscountMode = BillDiscountMode::NextLine;
            ASSERT_TRUE(entry.putCardOnBill() == std::nullopt);
        }
        // Copied after the earlier card is in place and before the window runs: this is the state
        // that Esc or an error must bring back.
        const SessionCard before = SessionCardOf(session());
        // Plays the card window. It writes the card into the session first and only then throws or
        // returns, so the session is already changed when the window is left without OK.
        const auto window = [&] {
            if (c.lookedUp) {
                session().CardCode = QStringLiteral("8800000001");
                session().CardHolderName = QStringLiteral("Nora Lind");
                session().CardKind = CardKind::Common;
                session().CardPriceType = QStringLiteral("User-define discount");
                session().CardDiscount = 90;
                session().CardPointTotal = 620;
                session().CardTotalSaleAmount = 6200;
                session().BillDiscountMode = BillDiscountMode::WholeBill;
            }
            if (c.throws) throw PosError(QStringLiteral("the window failed"));
            return c.ok;
        };
        // Stays empty when the window throws, so the check on has_value() below serves that case
        // as well.
        std::optional<SaleEntry::CardTaken> taken;
        if (c.throws) {
            EXPECT_THROW(entry.chooseMemberCard(window), PosError);
        } else {
            taken = entry.chooseMemberCard(window);
        }
        EXPECT_EQ(taken.has_value(), c.ok && (c.lookedUp || c.earlierCard));
        if (taken) {
            EXPECT_EQ(taken->billDiscount, c.discount);
        }
        // Session and header must agree in each case: after "found, Esc" both are empty although
        // the lookup wrote 8800000001, and after "earlier card, found, Esc" both hold 8800000003.
        EXPECT_EQ(s(session().CardCode), c.code);
        EXPECT_EQ(s(entry.bill.dtsMain.value(0, "CardCode").toString()), c.code);
        EXPECT_EQ(entry.discountEntryMode, c.discount ? DiscountEntryMode::WholeBill : DiscountEntryMode::None);
        // The code alone would not show a half restored card. With the earlier card, for example,
        // the points must go back from 620 to 240 and the mode from WholeBill to NextLine.
        if (!c.ok) {
            const SessionCard after = SessionCardOf(session());
            EXPECT_EQ(after.holderName, before.holderName);
            EXPECT_EQ(after.priceType, before.priceType);
            EXPECT_EQ(after.kind, before.kind);
            EXPECT_EQ(after.discount, before.discount);
            EXPECT_EQ(after.pointTotal, before.pointTotal);
            EXPECT_EQ(after.totalSaleAmount, before.totalSaleAmount);
            EXPECT_EQ(after.billDiscountMode, before.billDiscountMode);
        }
        EXPECT_EQ(said(), "");
    }
}

// No card on a bill that has lines: the window does not open.
TEST_F(SaleEntryTest, TheMemberCardWindowDoesNotOpenOnABillWithLines)
{
    const int row = entry.bill.dtsDetail.append();
    entry.bill.dtsDetail.setValue(row, "Price", 50);
    entry.bill.dtsDetail.setValue(row, "Quantity", 1);
    // The callback would answer OK, so a refusal can only come from the entry itself, and the flag
    // shows whether it was called at all.
    bool opened = false;
    EXPECT_FALSE(entry.chooseMemberCard([&] {
        opened = true;
        return true;
    }));
    EXPECT_FALSE(opened);
    EXPECT_EQ(said(), "Input the member card code before billing!");
}

// Ctrl+T: the return limit is the sale entry's, on the sold bill's date as
// stored, whoever picked the line (the return choice, the simulator): a bill
// sold 7 days ago at a later time of day comes back, one sold 7 days and an
// hour ago does not, with BackDays 7; with BackDays 0 nothing sold before now.
TEST_F(SaleEntryTest, AReturnFromABillPastTheReturnLimitIsRefused)
{
    // The clock stands still at 5 March 2024, 18:00, so the ages below are exact to the second.
    const QDateTime now = clock.now();
    // The first two bills were sold on the same day, 27 February, at 19:00 and at 17:00. Only the
    // first is taken back, so the limit counts the time of day and not whole calendar days.
    static const struct {
        const char* orderNo;
        qint64 secondsAgo;
        int backDays;
        bool taken;
    } cases[] = {
        {"S-7D-LATER", 7 * 86400 - 3600, 7, true},
        {"S-7D-1H", 7 * 86400 + 3600, 7, false},
        {"S-TODAY", 60, 0, false},
        {"S-TODAY-7", 60, 7, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orderNo);
        // Each case stores a sold bill under its own number, with one line of serial number 1,
        // which is the line the return choice below names.
        dm.conClient().exec(QStringLiteral("insert into QTSaleOrder(OrderNo,OrderDate,ShopNo,StoreNo,Amount,"
                                           "RealAmount,BackAmount) values(:No,:Date,'01','01',50,50,0)"),
                            {{"No", QString::fromLatin1(c.orderNo)}, {"Date", now.addSecs(-c.secondsAgo)}});
        dm.conClient().exec(QStringLiteral("insert into QTSaleOrderDetail(OrderNo,SerialNo,GoodsNo,ColorNo,SizeNo,"
                                           "Quantity,OrigPrice,Price,Discount,Amount,Memo) values(:No,1,'00000001',"
                                           "'001','001',1,50,50,100,50,'')"),
                            {{"No", QString::fromLatin1(c.orderNo)}});
        session().BackDays = c.backDays;
        // Returned lines stay on the bill from case to case, so the size is compared with the one
        // just before: it runs 0, 1, 1, 1, 2.
        const int before = entry.bill.dtsDetail.size();
        EXPECT_EQ(entry.returnFromBill([&] { return ReturnChoice{QString::fromLatin1(c.orderNo), 1}; }), c.taken);
        EXPECT_EQ(entry.bill.dtsDetail.size(), before + (c.taken ? 1 : 0));
        EXPECT_EQ(said(), c.taken ? "" : "After " + std::to_string(c.backDays) + " day can not to back!");
        // Asked directly with the same date, the limit must give the same answer as the return
        // did. What it says is dropped afterwards, so that the next case starts with no messages.
        EXPECT_EQ(entry.mayReturnSoldOn(now.addSecs(-c.secondsAgo)), c.taken);
        said();
    }
}

} // namespace
} // namespace zarel::test
