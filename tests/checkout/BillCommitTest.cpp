// The bill commit on both work modes: offline on the local file, online on a
// copy of the demo head office with the shift record in the local file.
#include "checkout/BillCommit.h"
#include "checkout/PaymentSession.h"
#include "checkout/TenderRules.h"

#include "app/Clock.h"
#include "data/Connection.h"
#include "data/DataHelpers.h"
#include "data/TDMFM.h"
#include "sales/BillRules.h"
#include "shifts/Shifts.h"

#include "cards/CardTestRows.h"
#include "sales/SaleBillKit.h"
#include "support/TestEnv.h"
#include "support/TestHelpers.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <cmath>

#include <optional>

namespace zarel::test {
namespace {

// The two prefixes are not interchangeable: the server text begins with a space and has one after
// the colon, the local text has neither. The tests match them with startsWith and pick by work
// mode, so those spaces are part of what is checked.
const char* const kServerFailure = " Saving pos bill has failed! Reason: ";
const char* const kLocalFailure = "Saving pos bill has failed! Reason:";

// One card row as read before or after a commit. The fields stay QVariant so that a null can be
// told from a 0 and an untouched row can be compared value for value, without a trip through
// double.
struct CardState {
    QVariant amount, totalSaleAmount, totalSaleCount, pointTotal, downLogNo;
};

// The running totals of one shift record. The members start at 0, so a default one can serve as
// the expected state of a shift that has sold nothing yet. over is the opening cash plus the cash
// takings; the other tenders do not enter it.
struct ShiftState {
    double cash = 0, card = 0, bankCard = 0, card1 = 0, sale = 0, over = 0;
};

// The parameter picks the work mode, true for online and false for offline, so each body runs
// against both databases unless it branches on online(). Every test gets a new fixture, with its
// own program directory, shift and bill.
class BillCommitTest : public ::testing::TestWithParam<bool> {
protected:
    // The order matters: the databases are opened first, then the session fields are filled, then
    // the shift is opened, and last the buffers and the bill header, which need the earlier steps.
    // A failed ASSERT in here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        if (online()) {
            // The head office copy has to exist, and the program directory has to be pointed at
            // it, before ConnectServer is called.
            pg.emplace(QStringLiteral("commit"));
            dir.pointAt(*pg);
            const HeadOffice& ho = HeadOffice::get();
            ASSERT_TRUE(dm.ConnectServer(ho.serverName(), ho.admin, ho.password)) << s(dm.lastError());
        } else {
            // The local copies a download would bring, with a card download
            // position of 41 on one card.
            const QDate today = clock.now().date();
            for (const auto& r : kDemoCards) insertCard(dm.conClient(), r, today);
            dm.conClient().exec("update QTCards set DownLogNo=41 where CardsCode='8800000003'");
            // Both vouchers carry download numbers far below the 41 set on a card. A number
            // derived from the cards therefore comes out at 42 or more and cannot be mistaken for
            // the voucher's own next number, 4.
            dm.conClient().exec("insert into QTVoucher (VoucherNo,VoucherCode,Amount,IsBack,DownLogNo) values "
                              "('V1','VC000001',50,0,3),('V2','VC000002',100,0,4)");
        }
        // Guards the rest of the suite: if the session were in the other mode, billDb() and the
        // expected message prefixes would no longer belong together.
        ASSERT_EQ(dir.session.IsOnline, online());
        PosSession& ss = dir.session;
        ss.ShopNo = "01";
        ss.ShopCode = "01";
        ss.StoreNo = "01";
        ss.CashierNo = "1111000001";
        ss.AmountPoint = 2;
        ss.SPNotDiscount = true;
        // One point for every 10 of the point-bearing amount, so a bill of 250 earns 25 points.
        // Tests that need another rate overwrite this before the commit.
        ss.PerJFAmount = 10;
        // The shift opens with 500 in cash, which is why the tests expect OverAmount to be 500
        // plus the cash taken. shift() finds its record by the number this call leaves in the
        // session, so an empty number would make it useless.
        ASSERT_TRUE(OpenShift(dm, 500, clock));
        ASSERT_FALSE(ss.OnOverOrderNo.isEmpty());
        OpenBillBuffers(dm, bill);
        // Fills header row 0 with its order number. addLine() copies that number into every line,
        // so a line added before this call would not belong to the bill.
        ASSERT_TRUE(SetdtsMainValue(dm, bill, clock));
        // Drops whatever the set-up itself reported, so that a test can count the entries of its
        // own commit from zero.
        dir.prompter.clear();
    }

    bool online() const { return GetParam(); }
    // The database that holds the bill in the current mode, reached through the till's own
    // connection. Card and voucher rows are read from here too, since the commit changes them in
    // the same place.
    Connection& billDb() { return dm.current(); }
    // Where a test writes rows a till may not write: the head office as its
    // administrator, or the local file.
    Connection& setupDb() { return online() ? pg->book() : dm.conClient(); }
    Connection& otherDb() { return online() ? dm.conClient() : dm.conServer(); }
    // Reads the number the header holds now. After another SetdtsMainValue it names the next bill,
    // so a test that still needs the earlier number has to keep a copy of it.
    QString orderNo() const { return bill.dtsMain.value(0, "OrderNo").toString(); }

    // A priced line as the sale screen leaves it, display columns filled too.
    void addLine(const char* goodsNo, double price, double quantity, int flag = 0)
    {
        BillBuffer& l = bill.dtsDetail;
        const int row = l.append();
        l.setValue(row, "OrderNo", orderNo());
        l.setValue(row, "SerialNo", bill.intSerialNo++);
        l.setValue(row, "GoodsNo", QString::fromLatin1(goodsNo));
        // Prefix plus the last six digits: 00000005 becomes ZR000005. The refusal of a return line
        // names the goods by this code, so the expected texts depend on it.
        l.setValue(row, "GoodsCode", QStringLiteral("ZR") + QString::fromLatin1(goodsNo).right(6));
        l.setValue(row, "GoodsNAme", QStringLiteral("Shown only"));
        l.setValue(row, "ColorNo", QStringLiteral("001"));
        l.setValue(row, "SizeNo", QStringLiteral("001"));
        l.setValue(row, "OrigPrice", price);
        l.setValue(row, "CKPrice", price);
        l.setValue(row, "Price", price);
        // The line's Amount is not set here, yet the stored line has to carry it: 59 at quantity 2
        // is stored with 118.
        l.setValue(row, "Quantity", quantity);
        l.setValue(row, "Discount", 100.0);
        // 0 is an ordinary line. The tests use 1 for a promotion line, whose amount counts in the
        // bill but earns no points.
        l.setValue(row, "PriceFlag", flag);
    }

    // Totals the bill and writes the tenders into the header.
    void pay(double cash, double card = 0, double bankCard = 0, double card1 = 0)
    {
        // Totals come first because the commit works from them. The same step leaves the amount
        // that earns no points in the session, 20 for a promotion line of 20, and the points are
        // later worked out from it.
        SumBill(dm, bill);
        BillBuffer& h = bill.dtsMain;
        // All four tender columns are written, zeros included, so a header used again for the next
        // bill keeps no tender of the one before.
        h.setValue(0, "CashAmount", cash);
        h.setValue(0, "CardAmount", card);
        h.setValue(0, "BankCardAmount", bankCard);
        h.setValue(0, "Card1Amount", card1);
    }

    // Puts the card on the screen's bill: the code goes to both the session and the header, the
    // kind to the session alone. Kind 1 is a common card and 2 a saving card. The header row must
    // exist, so this follows SetdtsMainValue.
    void putCard(const char* code, int kind)
    {
        dir.session.CardCode = QString::fromLatin1(code);
        dir.session.CardKind = static_cast<CardKind>(kind);
        bill.dtsMain.setValue(0, "CardCode", dir.session.CardCode);
    }


    int count(Connection& c, const char* table)
    {
        // A table name cannot be bound as a parameter, so it is put into the text; the callers
        // pass literals. The order number is bound as usual.
        return scalar(c, QStringLiteral("select count(*) from %1 where OrderNo=:No").arg(table), {{"No", orderNo()}})
            .toInt();
    }

    CardState card(const char* code)
    {
        QSqlQuery q = billDb().exec("select Amount,TotalSaleAmount,TotalSaleCount,PointTotal,DownLogNo from QTCards "
                                    "where CardsCode=:Code",
                                    {{"Code", QString::fromLatin1(code)}});
        if (!q.next()) {
            // ASSERT cannot be used in a function that returns a value, so the missing row is
            // recorded as a failure and an all-null state goes back to the test, which runs on.
            ADD_FAILURE() << "no card " << code;
            return {};
        }
        return {q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)};
    }

    // Gives IsBack and DownLogNo in that order, or an empty list when no row has the code. Check
    // the size before using at(), which requires a valid index.
    QVariantList voucher(const char* code)
    {
        QSqlQuery q = billDb().exec("select IsBack,DownLogNo from QTVoucher where VoucherCode=:Code",
                                    {{"Code", QString::fromLatin1(code)}});
        if (!q.next()) return {};
        return {q.value(0), q.value(1)};
    }

    ShiftState shift()
    {
        // Read from the local file in both modes, because the shift record stays there even when
        // the bill goes to the head office. The column order has to match the member order of
        // ShiftState: the result is built by position, and all six are doubles, so a swap would
        // compile unnoticed.
        QSqlQuery q = dm.conClient().exec("select CashAmount,CardAmount,BankCardAmount,Card1Amount,SaleAmount,OverAmount "
                                        "from QTOnOverOrder where OrderNo=:No",
                                        {{"No", dir.session.OnOverOrderNo}});
        if (!q.next()) {
            ADD_FAILURE() << "no shift record";
            return {};
        }
        return {q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(),
                q.value(3).toDouble(), q.value(4).toDouble(), q.value(5).toDouble()};
    }

    std::string mode() const { return online() ? " (online)" : " (offline)"; }

    // Members are built from top to bottom and destroyed in reverse. dm takes references from dir,
    // so it has to stand below it; this way the connections in dm also go before the directory and
    // the head office copy they use. pg stays empty offline.
    std::optional<PgTestDb> pg;
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
    // A fixed time keeps dates out of the results. The card rows put in by SetUp take their date
    // from this clock as well.
    SettableClock clock{QDateTime(QDate(2024, 3, 5), QTime(18, 0))};
    SaleBill bill;
};

// 59 x 2 is 118 and 12.5 x 3 is 37.5, together 155.5. Halves are exact in binary, so these amounts
// can be compared with EXPECT_EQ without a tolerance.
TEST_P(BillCommitTest, CashBillIsStoredWithItsLinesAndReachesTheShift)
{
    addLine("00000001", 59, 2);
    addLine("00000015", 12.5, 3);
    pay(155.5);
    ASSERT_TRUE(SavePosBill(dm, bill.dtsMain, bill.dtsDetail, true)) << s(dir.prompter.texts().join('|'));
    EXPECT_TRUE(dir.prompter.entries.isEmpty());

    EXPECT_EQ(count(billDb(), "QTSaleOrder"), 1) << mode();
    EXPECT_EQ(scalar(billDb(), "select RealAmount from QTSaleOrder where OrderNo=:No", {{"No", orderNo()}}).toDouble(),
              155.5);
    EXPECT_EQ(scalar(billDb(), "select CashAmount from QTSaleOrder where OrderNo=:No", {{"No", orderNo()}}).toDouble(),
              155.5);
    // The shift number on the bill ties it to its shift; the hand-over test at the end sums the
    // head office's bills by this column.
    EXPECT_EQ(scalar(billDb(), "select OnOverOrderNo from QTSaleOrder where OrderNo=:No", {{"No", orderNo()}})
                  .toString(),
              dir.session.OnOverOrderNo);
    QSqlQuery q = billDb().exec("select SerialNo,GoodsNo,Quantity,Amount from QTSaleOrderDetail where OrderNo=:No "
                                "order by SerialNo",
                                {{"No", orderNo()}});
    static const struct {
        int serial;
        const char* goods;
        double quantity, amount;
    } lines[] = {{1, "00000001", 2, 118}, {2, "00000015", 3, 37.5}};
    for (const auto& l : lines) {
        ASSERT_TRUE(q.next()) << l.serial << mode();
        EXPECT_EQ(q.value(0).toInt(), l.serial);
        EXPECT_EQ(s(q.value(1).toString()), l.goods);
        EXPECT_EQ(q.value(2).toDouble(), l.quantity);
        EXPECT_EQ(q.value(3).toDouble(), l.amount);
    }
    // No third row: the commit adds nothing to the two lines of the buffer.
    EXPECT_FALSE(q.next());
    if (online()) {
        EXPECT_EQ(count(otherDb(), "QTSaleOrder"), 0) << "the local file gets no online bill";
    }

    const ShiftState sh = shift();
    EXPECT_EQ(sh.cash, 155.5);
    EXPECT_EQ(sh.sale, 155.5);
    // 500 of opening cash and 155.5 taken give 655.5.
    EXPECT_EQ(sh.over, 500 + 155.5);
    EXPECT_EQ(sh.card + sh.bankCard + sh.card1, 0);
}

// Each non-zero tender goes to its shift column and to the sales total;
// without the shift flag (the upload) the shift stays as it is.
TEST_P(BillCommitTest, TendersReachTheShiftColumnByColumn)
{
    // The first three bills bring the shift to cash 70, card 70, bank card 90 and Card1Amount 20,
    // which is 250 in sales, and OverAmount to 570. The fourth is stored as well but leaves all of
    // these where they are.
    static const struct {
        double cash, card, bankCard, card1;
        bool shiftFlag;
    } bills[] = {
        {0, 0, 50, 0, true},
        {40, 0, 40, 20, true},
        {30, 70, 0, 0, true},
        {100, 0, 0, 0, false},
    };
    // The expected totals grow along with the bills and are compared after each one, so a tender
    // that lands in the wrong column shows at the bill that caused it.
    ShiftState want;
    int n = 0;
    for (const auto& b : bills) {
        SCOPED_TRACE(::testing::Message() << "bill " << n++ << mode());
        // The trace line above has already raised n, so this is true from the second bill on. The
        // first bill uses the header that SetUp made; the later ones need a new number and an
        // empty line buffer.
        if (n > 1) {
            ASSERT_TRUE(SetdtsMainValue(dm, bill, clock));
            bill.dtsDetail.clear();
        }
        addLine("00000005", b.cash + b.card + b.bankCard + b.card1, 1);
        pay(b.cash, b.card, b.bankCard, b.card1);
        ASSERT_TRUE(SavePosBill(dm, bill.dtsMain, bill.dtsDetail, b.shiftFlag));
        if (b.shiftFlag) {
            want.cash += b.cash;
            want.card += b.card;
            want.bankCard += b.bankCard;
            want.card1 += b.card1;
            want.sale += b.cash + b.card + b.bankCard + b.card1;
        }
        const ShiftState got = shift();
        EXPECT_EQ(got.cash, want.cash);
        EXPECT_EQ(got.card, want.card);
        EXPECT_EQ(got.bankCard, want.bankCard);
        EXPECT_EQ(got.card1, want.card1);
        EXPECT_EQ(got.sale, want.sale);
        EXPECT_EQ(got.over, 500 + want.cash);
        EXPECT_EQ(count(billDb(), "QTSaleOrder"), 1);
    }
}

// The bill is 199 + 51 = 250, paid with 170 in cash and 80 from the card. The balance falls by the
// 80, the sales total rises by the whole 250, the count by 1 and the points by 250 / 10 = 25.
TEST_P(BillCommitTest, SavingCardBillLowersTheBalanceAndClearsNullTotals)
{
    // Another card with nulls: the clearing statements reach every card.
    billDb().exec("update QTCards set Amount=null,TotalSaleCount=null where CardsCode='8800000001'");
    const CardState before = card("8800000004");
    // The session keeps its own point total beside the card row. A value set by hand shows that
    // the commit raises this figure as well, to 335, and does not read it back from the row.
    dir.session.CardPointTotal = 310;
    putCard("8800000004", 2);
    addLine("00000002", 199, 1);
    addLine("00000005", 51, 1);
    pay(170, 80);
    ASSERT_TRUE(SavePosBill(dm, bill.dtsMain, bill.dtsDetail, true)) << s(dir.prompter.texts().join('|'));

    const CardState after = card("8800000004");
    EXPECT_EQ(after.amount.toDouble(), before.amount.toDouble() - 80) << mode();
    EXPECT_EQ(after.totalSaleAmount.toDouble(), before.totalSaleAmount.toDouble() + 250);
    EXPECT_EQ(after.totalSaleCount.toInt(), before.totalSaleCount.toInt() + 1);
    EXPECT_EQ(after.pointTotal.toDouble(), before.pointTotal.toDouble() + 25);
    EXPECT_EQ(dir.session.CardPointTotal, 310 + 25);
    if (online()) {
        EXPECT_GT(after.downLogNo.toLongLong(), before.downLogNo.toLongLong()) << "next download fetches the card";
    } else {
        EXPECT_EQ(after.downLogNo, before.downLogNo) << "offline the card's DownLogNo stays";
    }

    const CardState other = card("8800000001");
    // Null is asked for separately, because a null QVariant also converts to 0 and the value check
    // below would pass for it.
    EXPECT_FALSE(other.amount.isNull());
    EXPECT_EQ(other.amount.toDouble(), 0);
    EXPECT_FALSE(other.totalSaleCount.isNull());
    EXPECT_EQ(other.totalSaleCount.toInt(), 0);

    const ShiftState sh = shift();
    EXPECT_EQ(sh.cash, 170);
    EXPECT_EQ(sh.card, 80);
    EXPECT_EQ(sh.sale, 250);
}

TEST_P(BillCommitTest, CommonCardEarnsPointsOnThePointBearingPart)
{
    // A balance other than 0 makes a wrong deduction visible: taking the 20 of CardAmount from it
    // would leave 13. The balance belongs to saving cards, so here it has to stay 33.
    billDb().exec("update QTCards set Amount=33 where CardsCode='8800000001'");
    const CardState before = card("8800000001");
    // A rate of 0 cannot be divided by. The commit puts 1 in its place, in the session too, and so
    // one point is earned for each 1 of the point-bearing amount: 120 - 20 = 100, which lifts the
    // session's 620 to 720.
    dir.session.PerJFAmount = 0;
    dir.session.CardPointTotal = 620;
    putCard("8800000001", 1);
    addLine("00000005", 100, 1, 0);
    addLine("00000006", 20, 1, 1); // a promotion line earns no points
    pay(100, 20);
    // Makes sure the promotion line was taken out of the points before the commit; without this
    // the 100 points below could be right by accident.
    ASSERT_EQ(dir.session.NoPointAmount, 20);
    ASSERT_TRUE(SavePosBill(dm, bill.dtsMain, bill.dtsDetail, true)) << s(dir.prompter.texts().join('|'));

    const CardState after = card("8800000001");
    EXPECT_EQ(after.pointTotal.toDouble(), before.pointTotal.toDouble() + 100) << mode();
    EXPECT_EQ(after.totalSaleAmount.toDouble(), before.totalSaleAmount.toDouble() + 120);
    EXPECT_EQ(after.totalSaleCount.toInt(), before.totalSaleCount.toInt() + 1);
    EXPECT_EQ(after.amount.toDouble(), 33) << "a common card keeps its balance";
    EXPECT_EQ(dir.session.PerJFAmount, 1);
    EXPECT_EQ(dir.session.CardPointTotal, 720);
}

// A bill other than the one on the screen comes with its own card terms: they
// decide balance and points, and the session's bill fields stay as they are.
TEST_P(BillCommitTest, BillWithItsOwnTermsLeavesTheSessionAlone)
{
    const CardState before = card("8800000004");
    putCard("8800000004", 1); // the session thinks common card
    dir.session.CardPointTotal = 310;
    addLine("00000002", 199, 1);
    addLine("00000006", 21, 1, 1);
    pay(140, 80);
    // pay() has just left 21 here. Setting it to 0 makes the session disagree with the bill's own
    // terms: the session would give 220 / 10 = 22 points, the terms give (220 - 21) / 10 = 19.9.
    dir.session.NoPointAmount = 0;
    // This form takes the rows and the card terms as arguments instead of reading the session. The
    // terms say saving card while the session says common card, so a balance lowered by 80 proves
    // which of the two was used.
    ASSERT_TRUE(SavePosBill(dm, bill.dtsMain.records(), bill.dtsDetail.records(), false, BillCardTerms{CardKind::Saving, 21}))
        << s(dir.prompter.texts().join('|'));

    const CardState after = card("8800000004");
    EXPECT_EQ(after.amount.toDouble(), before.amount.toDouble() - 80) << mode();
    EXPECT_EQ(after.pointTotal.toDouble(), before.pointTotal.toDouble() + (220 - 21) / 10.0);
    EXPECT_EQ(after.totalSaleAmount.toDouble(), before.totalSaleAmount.toDouble() + 220);
    EXPECT_EQ(dir.session.CardPointTotal, 310);
    EXPECT_EQ(dir.session.CardKind, CardKind::Common);
    EXPECT_EQ(dir.session.NoPointAmount, 0);
    EXPECT_EQ(shift().sale, 0) << "no shift flag";
}

TEST_P(BillCommitTest, VoucherIsMarkedUsedOnce)
{
    // Taken before the commit because the used voucher gets a number one above the highest card
    // number. Offline, where nothing else raises it, the match has to be exact.
    const qint64 maxCardLog = scalar(billDb(), "select max(DownLogNo) from QTCards").toLongLong();
    const QVariantList before = voucher("VC000001");
    const QVariantList untouched = voucher("VC000002");
    // The row has to be there and still unused, or the check for IsBack 1 after the commit would
    // prove nothing.
    ASSERT_EQ(before.size(), 2);
    ASSERT_NE(before.at(0).toInt(), 1);
    addLine("00000005", 90, 1);
    pay(40, 0, 0, 50);
    bill.dtsMain.setValue(0, "CardNo1", QStringLiteral("VC000001"));
    ASSERT_TRUE(SavePosBill(dm, bill.dtsMain, bill.dtsDetail, true)) << s(dir.prompter.texts().join('|'));

    const QVariantList after = voucher("VC000001");
    EXPECT_EQ(after.at(0).toInt(), 1) << mode();
    if (online()) { // the head office's change counter may lift it further
        EXPECT_GE(after.at(1).toLongLong(), maxCardLog + 1);
    } else {
        EXPECT_EQ(after.at(1).toLongLong(), maxCardLog + 1);
    }
    EXPECT_GT(after.at(1).toLongLong(), before.at(1).toLongLong());
    EXPECT_EQ(voucher("VC000002"), untouched);
    // Asks the database with a condition of its own, where the checks above compare values already
    // fetched.
    EXPECT_EQ(scalar(billDb(), "select count(*) from QTVoucher where VoucherCode=:Code and IsBack<>1",
                     {{"Code", QStringLiteral("VC000001")}})
                  .toInt(),
              0)
        << "no longer among the usable vouchers";
    EXPECT_EQ(shift().card1, 50);

    // A code without a voucher row pays nothing: the bill is refused.
    ASSERT_TRUE(SetdtsMainValue(dm, bill, clock));
    bill.dtsDetail.clear();
    addLine("00000005", 20, 1);
    pay(0, 0, 0, 20);
    bill.dtsMain.setValue(0, "CardNo1", QStringLiteral("VC999999"));
    EXPECT_FALSE(SavePosBill(dm, bill.dtsMain, bill.dtsDetail, true));
    EXPECT_TRUE(dir.prompter.texts().join('|').contains("The voucher [VC999999] has just been used"))
        << s(dir.prompter.texts().join('|'));
    // orderNo() already names the second bill, so 0 is right although the first one is stored.
    EXPECT_EQ(count(billDb(), "QTSaleOrder"), 0);
    EXPECT_EQ(voucher("VC000002"), untouched);
}

// A voucher or card balance another till spent between the tender and the
// commit pays nothing: the whole bill is refused, nothing of it is stored and
// the shift takes nothing. A balance short by a binary hair is no cent short.
TEST_P(BillCommitTest, AVoucherAndACardBalanceSpendOnlyOnce)
{
    // Each row leaves the card or voucher as another till might, and then a bill of 45 is tried.
    // 0.000000000000085 cannot pay 0.01 and is refused, while 44.999999999 counts as 45 because
    // the gap is far below a cent. The last row has to stay last: the balance check after the loop
    // looks at what it leaves.
    static const struct {
        const char* what;
        const char* setUp;     // what the other till left on the bill's database
        bool savingCard;       // the bill is paid from card 8800000004, else with voucher VC000001
        double cardPart;
        bool stored;
        const char* message;   // part of the refusal
    } cases[] = {
        {"voucher used meanwhile", "update QTVoucher set IsBack=1 where VoucherCode='VC000001'", false, 0, false,
         "The voucher [VC000001] has just been used"},
        {"balance spent meanwhile", "update QTCards set Amount=30 where CardsCode='8800000004'", true, 45, false,
         "The balance in the card is not enough!"},
        {"balance a hair above nothing", "update QTCards set Amount=0.000000000000085 where CardsCode='8800000004'",
         true, 0.01, false, "The balance in the card is not enough!"},
        {"balance a hair below the part", "update QTCards set Amount=44.999999999 where CardsCode='8800000004'", true,
         45, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + mode());
        dir.prompter.clear();
        ASSERT_TRUE(SetdtsMainValue(dm, bill, clock));
        bill.dtsDetail.clear();
        // Both rows are put back first, so no case inherits the spending of the one before. The
        // case's own statement has to come after these two, or they would undo it.
        billDb().exec("update QTVoucher set IsBack=0 where VoucherCode='VC000001'");
        billDb().exec("update QTCards set Amount=500 where CardsCode='8800000004'");
        billDb().exec(QString::fromLatin1(c.setUp));
        const ShiftState before = shift();
        addLine("00000005", 45, 1);
        if (c.savingCard) {
            putCard("8800000004", 2);
            // The rest of the 45 is cash. For the balance of next to nothing that means 44.99 in
            // cash and 0.01 from the card, so one cent is enough to have the whole bill refused.
            pay(45 - c.cardPart, c.cardPart);
        } else {
            pay(0, 0, 0, 45);
            bill.dtsMain.setValue(0, "CardNo1", QStringLiteral("VC000001"));
        }
        EXPECT_EQ(SavePosBill(dm, bill.dtsMain, bill.dtsDetail, true), c.stored);
        EXPECT_EQ(count(billDb(), "QTSaleOrder"), c.stored ? 1 : 0);
        EXPECT_EQ(count(billDb(), "QTSaleOrderDetail"), c.stored ? 1 : 0);
        // Every text contains an empty string, so this says nothing about the stored case; the
        // checks on the rows cover that one.
        EXPECT_TRUE(dir.prompter.texts().join('|').contains(QLatin1String(c.message)))
            << s(dir.prompter.texts().join('|'));
        EXPECT_EQ(shift().sale, before.sale + (c.stored ? 45 : 0));
        if (c.savingCard && !c.stored) {
            EXPECT_GE(card("8800000004").amount.toDouble(), 0) << "no card ends below 0";
        }
    }
    // 45 taken from 44.999999999 may leave a trace of the difference, hence a tolerance of half a
    // cent.
    EXPECT_NEAR(card("8800000004").amount.toDouble(), 0, 0.005);
}

// An online bill's spending reaches the local copies, so that the same till,
// switched to off-net sale, neither takes the voucher again nor the old
// balance. A replayed offline bill is stored whatever the voucher holds.
TEST_P(BillCommitTest, OnlineSpendingReachesTheLocalCopiesAndReplaysAreStored)
{
    if (online()) {
        const QDate today = clock.now().date();
        // Online, SetUp does not fill the local file, so the copies the commit should update are
        // put there first. Without them the checks on the local voucher and balance would find no
        // row.
        for (const auto& r : kDemoCards) insertCard(dm.conClient(), r, today);
        dm.conClient().exec("insert into QTVoucher (VoucherNo,VoucherCode,Amount,IsBack,DownLogNo) values "
                            "('V1','VC000001',50,0,3)");
        addLine("00000005", 90, 1);
        putCard("8800000004", 2);
        // SavePosBill itself takes a saving card and a voucher on one bill; it is PaymentSession
        // that refuses the mix at the screen. Here it lets one commit reach both local copies: 500
        // - 40 leaves 460 on the card.
        pay(0, 40, 0, 50);
        bill.dtsMain.setValue(0, "CardNo1", QStringLiteral("VC000001"));
        ASSERT_TRUE(SavePosBill(dm, bill.dtsMain, bill.dtsDetail, true)) << s(dir.prompter.texts().join('|'));
        EXPECT_EQ(scalar(dm.conClient(), "select IsBack from QTVoucher where VoucherCode='VC000001'").toInt(), 1);
        EXPECT_NEAR(scalar(dm.conClient(), "select Amount from QTCards where CardsCode='8800000004'").toDouble(),
                    card("8800000004").amount.toDouble(), 1e-9);
        EXPECT_NEAR(card("8800000004").amount.toDouble(), 460, 1e-9);
        return;
    }
    // Offline: an upload replays the bill with its own terms.
    dm.conClient().exec("update QTVoucher set IsBack=1 where VoucherCode='VC000001'");
    addLine("00000005", 50, 1);
    pay(0, 0, 0, 50);
    bill.dtsMain.setValue(0, "CardNo1", QStringLiteral("VC000001"));
    EXPECT_TRUE(SavePosBill(dm, bill.dtsMain.records(), bill.dtsDetail.records(), false, BillCardTerms{}));
    EXPECT_EQ(count(billDb(), "QTSaleOrder"), 1);
}

// The bill's database refuses the bill: before the card update (an order
// number already stored), after it (a trigger on the voucher table) or, on
// the head office, only at the commit (a deferred trigger on the bills).
TEST_P(BillCommitTest, RefusedBillLeavesNothingBehind)
{
    enum Refusal { Duplicate, Voucher, AtCommit };
    // The order of the cases counts. The trigger made for the voucher case stays in place until
    // the commit case drops it, and the duplicate case has to run while no trigger exists yet. Its
    // reason is empty because the database words that text itself.
    static const struct {
        const char* name;
        Refusal refusal;
        const char* reason;
    } cases[] = {
        {"order number already stored", Duplicate, ""},
        {"voucher update refused", Voucher, "voucher refused"},
        {"commit refused", AtCommit, "bill refused at commit"},
    };
    for (const auto& c : cases) {
        if (c.refusal == AtCommit && !online()) continue; // the local file has no deferred triggers
        SCOPED_TRACE(::testing::Message() << c.name << mode());
        ASSERT_TRUE(SetdtsMainValue(dm, bill, clock));
        bill.dtsDetail.clear();
        dir.prompter.clear();
        if (c.refusal == Duplicate) {
            // The row already under this number is why the duplicate case expects a count of 1
            // afterwards: it is this one, not the refused bill.
            billDb().exec("insert into QTSaleOrder (OrderNo,RealAmount) values (:No,1)", {{"No", orderNo()}});
        } else if (c.refusal == AtCommit) {
            // The voucher trigger has to go first, or the bill would fail at the voucher update
            // and never get as far as the commit. A deferred constraint trigger fires at the
            // commit, when every statement of the bill has already succeeded.
            pg->exec("drop trigger refuse_voucher on \"DemoZarel\".qtvoucher;"
                     "create function public.refuse_bill() returns trigger language plpgsql as "
                     "$$begin raise exception 'bill refused at commit'; end$$;"
                     "create constraint trigger refuse_bill after insert on \"DemoZarel\".qtsaleorder "
                     "deferrable initially deferred for each row execute function public.refuse_bill()");
        } else if (online()) {
            pg->exec("create function public.refuse_voucher() returns trigger language plpgsql as "
                     "$$begin raise exception 'voucher refused'; end$$;"
                     "create trigger refuse_voucher before update on \"DemoZarel\".qtvoucher "
                     "for each row execute function public.refuse_voucher()");
        } else {
            // SQLite's raise(abort) fails the statement and undoes that statement alone. Taking
            // back the earlier ones, the card update among them, is left to the commit's own
            // rollback.
            dm.conClient().execDirect("create trigger refuse_voucher before update on QTVoucher "
                                    "begin select raise(abort,'voucher refused'); end");
        }
        const CardState cardBefore = card("8800000004");
        const QVariantList voucherBefore = voucher("VC000001");
        const ShiftState shiftBefore = shift();
        dir.session.CardPointTotal = 310;
        putCard("8800000004", 2);
        addLine("00000002", 199, 1);
        // 69 in cash, 80 from the card and 50 by voucher make up the 199, so the header, the card,
        // the voucher and the shift would all have something to undo.
        pay(69, 80, 0, 50);
        bill.dtsMain.setValue(0, "CardNo1", QStringLiteral("VC000001"));

        EXPECT_FALSE(SavePosBill(dm, bill.dtsMain, bill.dtsDetail, true));
        ASSERT_EQ(dir.prompter.entries.size(), 1);
        const auto& box = dir.prompter.entries.first();
        EXPECT_EQ(s(box.caption), "");
        EXPECT_EQ(box.icon, PromptIcon::Error);
        const QString prefix = QString::fromLatin1(online() ? kServerFailure : kLocalFailure);
        EXPECT_TRUE(box.text.startsWith(prefix)) << s(box.text);
        // Covers the duplicate case as well, where the check on the reason matches any text.
        EXPECT_GT(box.text.size(), prefix.size()) << "the database's text follows";
        EXPECT_TRUE(box.text.contains(QLatin1String(c.reason))) << s(box.text);

        EXPECT_EQ(count(billDb(), "QTSaleOrder"), c.refusal == Duplicate ? 1 : 0);
        EXPECT_EQ(count(billDb(), "QTSaleOrderDetail"), 0);
        const CardState cardAfter = card("8800000004");
        // Compared as QVariant, so even a null turned into 0 by a half undone commit would show.
        EXPECT_EQ(cardAfter.amount, cardBefore.amount);
        EXPECT_EQ(cardAfter.totalSaleAmount, cardBefore.totalSaleAmount);
        EXPECT_EQ(cardAfter.totalSaleCount, cardBefore.totalSaleCount);
        EXPECT_EQ(cardAfter.pointTotal, cardBefore.pointTotal);
        EXPECT_EQ(voucher("VC000001"), voucherBefore);
        const ShiftState shiftAfter = shift();
        EXPECT_EQ(shiftAfter.cash, shiftBefore.cash);
        EXPECT_EQ(shiftAfter.card, shiftBefore.card);
        EXPECT_EQ(shiftAfter.card1, shiftBefore.card1);
        EXPECT_EQ(shiftAfter.sale, shiftBefore.sale);
        EXPECT_EQ(dir.session.CardPointTotal, 310) << "points are raised only for a stored bill";
    }
}

// Return lines are judged at the commit, in the bill's transaction, against
// what their sold bill sold and what has come back already (another till's
// return among it): beyond it the whole bill is refused with its card and
// shift amounts, naming the bill and the goods; within it the bill is stored.
TEST_P(BillCommitTest, AReturnBeyondWhatItsBillSoldRefusesTheWholeBill)
{
    // Sold bill S-1: 3 of 00000005 and 1 of 00000006 (colour and size 001);
    // another till has taken 2 of 00000005 back.
    setupDb().exec("insert into QTSaleOrder (OrderNo,StoreNo,RealAmount) values ('S-1','01',180)");
    // Goods 00000005 is sold on two lines, 2 and 1, so the limit of 3 comes out right only when
    // the lines of the sold bill are added up. The row of R-0 stands for the other till's return.
    setupDb().exec("insert into QTSaleOrderDetail (OrderNo,SerialNo,GoodsNo,ColorNo,SizeNo,Quantity,Price,Amount) "
                  "values ('S-1',1,'00000005','001','001',2,45,90),('S-1',2,'00000005','001','001',1,45,45),"
                  "('S-1',3,'00000006','001','001',1,45,45),"
                  "('R-0',1,'00000005','001','001',-2,45,-90)");
    // The memo is what links a return line to the bill it was sold on; without it the 2 taken back
    // would not count against S-1.
    setupDb().exec("update QTSaleOrderDetail set Memo='Return:S-1' where OrderNo='R-0'");
    if (!online()) dm.conClient().exec("insert into QTCashierRight (CashierNo,RightID) values ('1111000001',10)");
    // Each stored case changes the ground for the next, so keep the order. Returning 2 more would
    // make 4 of 3 and is refused; colour 002 was not on the bill at all; 1 more makes exactly 3
    // and is stored. After that even 0.5 is too much, and the message counts 3 as returned.
    static const struct {
        const char* goodsNo;
        const char* colorNo;
        double returned; // this bill's return line
        bool stored;
        const char* message;
    } cases[] = {
        {"00000005", "001", 2, false,
         "The goods [ZR000005 001 001] of bill [S-1] can not be returned again: that bill sold 3 of them and 2 have "
         "already been returned. This bill has not been saved; please delete its return line."},
        {"00000005", "002", 1, false, "The goods [ZR000005 002 001] of bill [S-1]"},
        {"00000005", "001", 1, true, ""},
        {"00000006", "001", 1, true, ""},
        {"00000005", "001", 0.5, false, "that bill sold 3 of them and 3 have already been returned"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.goodsNo << "/" << c.colorNo << " x" << c.returned << mode());
        ASSERT_TRUE(SetdtsMainValue(dm, bill, clock));
        bill.dtsDetail.clear();
        dir.prompter.clear();
        const CardState cardBefore = card("8800000004");
        const ShiftState shiftBefore = shift();
        putCard("8800000004", 2);
        // The sale line keeps the bill above zero, 199 - 90 = 109 in the first case, and shows
        // that an ordinary line is refused together with the bad return. It is row 0, which makes
        // the return line row 1 below.
        addLine("00000002", 199, 1);
        addLine(c.goodsNo, 45, -c.returned);
        bill.dtsDetail.setValue(1, "ColorNo", QString::fromLatin1(c.colorNo));
        bill.dtsDetail.setValue(1, "Memo", QStringLiteral("Return:S-1"));
        const double real = 199 - 45 * c.returned;
        // 20 always comes from the saving card, so a refused bill would also show if it had
        // touched the balance.
        pay(real - 20, 20);

        EXPECT_EQ(SavePosBill(dm, bill.dtsMain, bill.dtsDetail, true), c.stored);
        EXPECT_EQ(count(billDb(), "QTSaleOrder"), c.stored ? 1 : 0);
        EXPECT_EQ(count(billDb(), "QTSaleOrderDetail"), c.stored ? 2 : 0);
        EXPECT_EQ(shift().sale, shiftBefore.sale + (c.stored ? real : 0));
        const CardState cardAfter = card("8800000004");
        EXPECT_NEAR(cardAfter.amount.toDouble(), cardBefore.amount.toDouble() - (c.stored ? 20 : 0), 1e-9);
        EXPECT_EQ(cardAfter.totalSaleCount.toInt(), cardBefore.totalSaleCount.toInt() + (c.stored ? 1 : 0));
        if (c.stored) {
            EXPECT_TRUE(dir.prompter.entries.isEmpty()) << s(dir.prompter.texts().join('|'));
        } else {
            ASSERT_EQ(dir.prompter.entries.size(), 1);
            const QString text = dir.prompter.entries.first().text;
            EXPECT_TRUE(text.startsWith(QLatin1String(online() ? kServerFailure : kLocalFailure))) << s(text);
            EXPECT_TRUE(text.contains(QLatin1String(c.message))) << s(text);
        }
    }
    // The 2 of R-0 and the two stored returns of 1 each. A line left by one of the three refused
    // bills would raise this.
    EXPECT_EQ(scalar(billDb(), "select -sum(Quantity) from QTSaleOrderDetail where Memo='Return:S-1'").toDouble(), 4);
}

// The local file refuses the last tender of the shift record. Offline the
// bill shares that transaction and is not stored; online it is on the server
// already and stays, and the shift gets none of its tenders.
TEST_P(BillCommitTest, RefusedShiftTotalIsAllOrNothing)
{
    // The cash column is written before this one, so a shift that still shows 0 in cash proves the
    // step was taken back and not merely cut short.
    dm.conClient().execDirect("create trigger refuse_card1 before update of Card1Amount on QTOnOverOrder "
                            "begin select raise(abort,'shift refused'); end");
    dir.session.CardPointTotal = 620;
    putCard("8800000001", 1);
    addLine("00000005", 90, 1);
    pay(40, 0, 0, 50);
    const bool stored = SavePosBill(dm, bill.dtsMain, bill.dtsDetail, true);

    // Online the call returns true even though an error box appears: the bill stands at the head
    // office, and a second attempt would be wrong. Offline the same refusal means that nothing was
    // stored.
    EXPECT_EQ(stored, online()) << mode();
    EXPECT_EQ(count(billDb(), "QTSaleOrder"), online() ? 1 : 0);
    EXPECT_EQ(count(billDb(), "QTSaleOrderDetail"), online() ? 1 : 0);
    // The 90 earns 9 points. The session's total follows the bill and not the shift, so online it
    // rises although the shift update failed.
    EXPECT_EQ(dir.session.CardPointTotal, online() ? 620 + 9 : 620);
    const ShiftState sh = shift();
    EXPECT_EQ(sh.cash, 0);
    EXPECT_EQ(sh.card1, 0);
    EXPECT_EQ(sh.sale, 0);
    ASSERT_EQ(dir.prompter.entries.size(), 1);
    const auto& box = dir.prompter.entries.first();
    EXPECT_EQ(box.icon, PromptIcon::Error);
    EXPECT_TRUE(box.text.contains(QLatin1String("shift refused"))) << s(box.text);
    if (!online()) {
        // Checked offline alone, where the refusal is a failure of the bill. Online the bill was
        // saved, so this text need not appear.
        EXPECT_TRUE(box.text.startsWith(QLatin1String(kLocalFailure))) << s(box.text);
    }
}

TEST_P(BillCommitTest, HeaderWithTwoRowsIsRefused)
{
    addLine("00000005", 45, 1);
    pay(45);
    // The second row gets a number of its own, so neither header could be refused as a duplicate
    // by the database. The row count alone has to stop the bill, with a caption that database
    // refusals do not have.
    const int second = bill.dtsMain.append();
    bill.dtsMain.setValue(second, "OrderNo", QStringLiteral("XS-second"));
    EXPECT_FALSE(SavePosBill(dm, bill.dtsMain, bill.dtsDetail, true));
    ASSERT_EQ(dir.prompter.entries.size(), 1);
    EXPECT_EQ(s(dir.prompter.entries.first().caption), "Error!");
    EXPECT_EQ(s(dir.prompter.entries.first().text), "There can be only one main-table note!");
    EXPECT_EQ(scalar(billDb(), "select count(*) from QTSaleOrder where OrderNo in (:No,'XS-second')",
                     {{"No", orderNo()}})
                  .toInt(),
              0)
        << mode();
    EXPECT_EQ(scalar(billDb(), "select count(*) from QTSaleOrderDetail where OrderNo=:No", {{"No", orderNo()}})
                  .toInt(),
              0);
    EXPECT_EQ(shift().sale, 0);
}

// ------------------------------------------------- the payment session

// The payment screen's steps without the screen: the amount due to the cent as
// shown, the two-step OK, the change rule, one commit, the shift totals.
TEST_P(BillCommitTest, PaymentSessionProposesTheExactAmountThenSavesOnce)
{
    // The half cent is there to show the rounding: the amount due has to be the 100.01 the cashier
    // sees, not the raw 100.005.
    addLine("1111000001", 33.335, 3); // 100.005, rounded to 100.01
    SumBill(dm, bill);
    PaymentSession pay(dm, clock, bill.dtsMain, bill.dtsDetail);
    pay.open();
    EXPECT_DOUBLE_EQ(pay.amountDue(), 100.01);
    EXPECT_FALSE(pay.payment().has_value());

    // With no payment typed in, the first OK fills in the amount due and stores nothing; the next
    // one would commit. A typed amount skips the proposal.
    EXPECT_EQ(pay.ok(), PaymentSession::OkResult::ProposedExact);
    EXPECT_DOUBLE_EQ(pay.payment().value_or(-1), 100.01);
    EXPECT_EQ(count(billDb(), "QTSaleOrder"), 0) << "the first OK only proposes";

    pay.setPayment(50);
    EXPECT_EQ(pay.ok(), PaymentSession::OkResult::Refused);
    // The joined text equals this one message, so the proposal before it was silent.
    EXPECT_EQ(s(dir.prompter.texts().join('|')),
              "The amount of client payment input can not be less than the account receivable!");
    EXPECT_EQ(count(billDb(), "QTSaleOrder"), 0);

    pay.setPayment(120);
    EXPECT_DOUBLE_EQ(pay.change(), 19.99);
    EXPECT_EQ(pay.ok(), PaymentSession::OkResult::Committed);
    EXPECT_TRUE(pay.finished());
    EXPECT_EQ(pay.ok(), PaymentSession::OkResult::Committed) << "a finished payment commits nothing more";
    EXPECT_EQ(count(billDb(), "QTSaleOrder"), 1);
    QSqlQuery q = billDb().exec("select RealAmount,BackAmount,CashAmount from QTSaleOrder where OrderNo=:No",
                                {{"No", orderNo()}});
    ASSERT_TRUE(q.next());
    EXPECT_NEAR(q.value(0).toDouble(), 100.01, 1e-9);
    EXPECT_NEAR(q.value(1).toDouble(), 19.99, 1e-9);
    // The till keeps 100.01 of the 120. CashAmount and the shift take that figure and not the
    // money handed over, which lives on in the session's ReceivedAmount.
    EXPECT_NEAR(q.value(2).toDouble(), 100.01, 1e-9);
    EXPECT_NEAR(shift().cash, 100.01, 1e-9);
    EXPECT_DOUBLE_EQ(dir.session.ReceivedAmount, 120);
    EXPECT_DOUBLE_EQ(dir.session.ChangeAmount, 19.99);
}

TEST_P(BillCommitTest, PaymentSessionDeductionStartsFromTheBillAmountEachTime)
{
    // 10.37 x 2 is 20.74. Less 0.74 that leaves 20, with 10 change from 30; less 0.5 it is 20.24.
    // A deduction replaces the earlier one, so the stored AdjustAmount is 0.5 and not 1.24.
    addLine("1111000001", 10.37, 2);
    SumBill(dm, bill);
    PaymentSession pay(dm, clock, bill.dtsMain, bill.dtsDetail);
    pay.open();
    pay.setPayment(30);
    pay.deduct(0.74);
    EXPECT_DOUBLE_EQ(pay.amountDue(), 20);
    EXPECT_DOUBLE_EQ(pay.change(), 10);
    pay.deduct(0.5);
    EXPECT_DOUBLE_EQ(pay.amountDue(), 20.24) << "not 19.50: each deduction starts from Amount";
    pay.deduct(0);
    EXPECT_DOUBLE_EQ(pay.amountDue(), 20.24) << "0 changes nothing";
    ASSERT_EQ(pay.ok(), PaymentSession::OkResult::Committed);
    QSqlQuery q = billDb().exec("select RealAmount,AdjustAmount from QTSaleOrder where OrderNo=:No",
                                {{"No", orderNo()}});
    ASSERT_TRUE(q.next());
    EXPECT_NEAR(q.value(0).toDouble(), 20.24, 1e-9);
    EXPECT_NEAR(q.value(1).toDouble(), 0.5, 1e-9);
}

// The bank card/voucher window's checks, as the session applies them.
TEST_P(BillCommitTest, PaymentSessionRefusesSplitsTheBankCardWindowRefuses)
{
    addLine("1111000001", 100, 1);
    SumBill(dm, bill);
    // Each row breaks one check on a bill of 100. The first two put a single tender one cent over
    // the bill. The last two are exactly 100 away from it, with nothing received and with 200
    // received, and that is already refused.
    static const struct {
        double bank;
        double voucher;
        double cash;
        const char* hint;
    } refused[] = {
        {100.01, 0, 0, "The banck card  amount can not be greater than Account receivable!"},
        {0, 100.01, 0, "The Voucher  amount can not be greater than Account receivable!"},
        {0, 0, 0, "Payment is not enough! The account receivable minus total received can not be greater than 100!"},
        {50, 0, 150, "Payment is too big!  The total received  minus account receivable can not be greater than 100!"},
    };
    PaymentSession pay(dm, clock, bill.dtsMain, bill.dtsDetail);
    pay.open();
    for (const auto& c : refused) {
        dir.prompter.clear();
        EXPECT_FALSE(pay.takeBankCardAndVoucher(c.bank, c.voucher != 0 ? "VC000001" : "", c.voucher, c.cash))
            << c.hint;
        EXPECT_EQ(s(dir.prompter.texts().join('|')), c.hint);
        // A refused split has to leave no payment behind, or the next OK would commit it.
        EXPECT_FALSE(pay.payment().has_value()) << c.hint;
    }
    ASSERT_TRUE(pay.takeBankCardAndVoucher(30, "VC000001", 50, 20));
    // The payment is the sum of the three parts, 30 + 50 + 20. As it is set, the first OK commits
    // without proposing.
    EXPECT_DOUBLE_EQ(pay.payment().value_or(-1), 100);
    ASSERT_EQ(pay.ok(), PaymentSession::OkResult::Committed);
    QSqlQuery q = billDb().exec("select BankCardAmount,Card1Amount,CardNo1,CashAmount from QTSaleOrder where "
                                "OrderNo=:No",
                                {{"No", orderNo()}});
    ASSERT_TRUE(q.next());
    EXPECT_NEAR(q.value(0).toDouble(), 30, 1e-9);
    EXPECT_NEAR(q.value(1).toDouble(), 50, 1e-9);
    EXPECT_EQ(s(q.value(2).toString()), "VC000001");
    EXPECT_NEAR(q.value(3).toDouble(), 20, 1e-9);
    EXPECT_EQ(voucher("VC000001").value(0).toInt(), 1);
}

// The saving card window's checks and its first split, as the session
// applies them: the balance is read afresh on the bill's database.
TEST_P(BillCommitTest, PaymentSessionTakesNoMoreFromASavingCardThanItHolds)
{
    putCard("8800000004", 2); // balance 500
    addLine("1111000001", 600, 1);
    SumBill(dm, bill);
    PaymentSession pay(dm, clock, bill.dtsMain, bill.dtsDetail);
    pay.open();
    ASSERT_TRUE(pay.savingCard());
    EXPECT_DOUBLE_EQ(pay.savingCardBalance(), 500);
    // The split takes as much as the card holds and leaves the rest to cash: 600 against a balance
    // of 500 gives 500 and 100.
    const SavingCardSplit split = ProposeSavingCardSplit(pay.billAmount(), pay.savingCardBalance());
    EXPECT_DOUBLE_EQ(split.card, 500);
    EXPECT_DOUBLE_EQ(split.cash, 100);

    // Both this pair and the next add up to 600, so the total is right and the refusal can come
    // from the card part alone. The third pair stays within the balance but reaches just 500.
    EXPECT_FALSE(pay.takeSavingCard(500.01, 99.99));
    EXPECT_EQ(s(dir.prompter.texts().join('|')), "The balance in the card is not enough!");
    dir.prompter.clear();
    EXPECT_FALSE(pay.takeSavingCard(-1, 601));
    EXPECT_EQ(s(dir.prompter.texts().join('|')), "The card payment can not be negative!");
    dir.prompter.clear();
    EXPECT_FALSE(pay.takeSavingCard(400, 100));
    EXPECT_EQ(s(dir.prompter.texts().join('|')), "You input too little amount!");

    ASSERT_TRUE(pay.takeSavingCard(split.card, split.cash));
    // No bank card or voucher joins a saving-card payment: it would not be
    // stored with the bill and could be tendered again.
    dir.prompter.clear();
    EXPECT_FALSE(pay.mayTakeBankCardOrVoucher());
    // Asking and taking each give the message, which is why it is expected twice in the joined
    // text.
    EXPECT_FALSE(pay.takeBankCardAndVoucher(0, "VC000001", 50, 50));
    EXPECT_EQ(s(dir.prompter.texts().join('|')),
              "A bill paid from a saving card takes no bank card or voucher: pay the rest of it in cash [F2].|"
              "A bill paid from a saving card takes no bank card or voucher: pay the rest of it in cash [F2].");
    // The refused voucher has not disturbed the split agreed before it: still 500 and 100.
    EXPECT_DOUBLE_EQ(pay.payment().value_or(-1), 600);
    ASSERT_EQ(pay.ok(), PaymentSession::OkResult::Committed);
    EXPECT_NEAR(card("8800000004").amount.toDouble(), 0, 1e-9);
    EXPECT_NEAR(shift().card, 500, 1e-9);
    EXPECT_NEAR(shift().cash, 100, 1e-9);
    EXPECT_NE(voucher("VC000001").value(0).toInt(), 1) << "the voucher stays unused";
}

// A saving-card bill with make-up cash: the client hands over cash for the
// cash part, and the change is what that cash leaves over the cash part due
// (the card part is not handed over). Short cash is refused.
TEST_P(BillCommitTest, PaymentSessionGivesTheChangeOnASavingCardBillsCashPart)
{
    putCard("8800000004", 2); // balance 500
    addLine("1111000001", 101.5, 1);
    SumBill(dm, bill);
    PaymentSession pay(dm, clock, bill.dtsMain, bill.dtsDetail);
    pay.open();
    // 60 from the card leaves a cash part of 41.50. Change is reckoned against that part, not
    // against the whole 101.50.
    ASSERT_TRUE(pay.takeSavingCard(60, 41.5));
    EXPECT_DOUBLE_EQ(pay.cashDue(), 41.5);
    EXPECT_DOUBLE_EQ(pay.cashHanded().value_or(-1), 41.5) << "the make-up cash agreed";
    EXPECT_DOUBLE_EQ(pay.change(), 0);

    // 50 handed over for 41.50 gives 8.50 back. Short cash shows as negative change, -1.50 for 40,
    // and is not refused until OK. That row is last on purpose: the OK after the loop has to meet
    // it.
    static const struct {
        double handed;
        double change;
    } cases[] = {{50, 8.5}, {41.5, 0}, {100, 58.5}, {40, -1.5}};
    for (const auto& c : cases) {
        pay.setCashHanded(c.handed);
        EXPECT_DOUBLE_EQ(pay.cashHanded().value_or(-1), c.handed);
        EXPECT_DOUBLE_EQ(pay.change(), c.change) << c.handed;
        EXPECT_DOUBLE_EQ(dir.session.ChangeAmount, c.change) << c.handed;
    }
    dir.prompter.clear();
    EXPECT_EQ(pay.ok(), PaymentSession::OkResult::Refused) << "40 in cash for 41.50";
    EXPECT_EQ(s(dir.prompter.texts().join('|')),
              "The amount of client payment input can not be less than the account receivable!");

    pay.setCashHanded(50);
    ASSERT_EQ(pay.ok(), PaymentSession::OkResult::Committed);
    EXPECT_DOUBLE_EQ(dir.session.ChangeAmount, 8.5);
    EXPECT_DOUBLE_EQ(dir.session.ReceivedAmount, 110) << "card 60 and cash 50";
    QSqlQuery q = billDb().exec("select CardAmount,CashAmount,BackAmount from QTSaleOrder where OrderNo=:No",
                                {{"No", orderNo()}});
    ASSERT_TRUE(q.next());
    EXPECT_NEAR(q.value(0).toDouble(), 60, 1e-9);
    EXPECT_NEAR(q.value(1).toDouble(), 41.5, 1e-9) << "the cash kept, net of change";
    // Unlike a plain cash bill, this one is stored without its change: BackAmount stays 0 and the
    // 8.50 is kept in the session.
    EXPECT_NEAR(q.value(2).toDouble(), 0, 1e-9);
    EXPECT_NEAR(card("8800000004").amount.toDouble(), 440, 1e-9);
    EXPECT_NEAR(shift().cash, 41.5, 1e-9);
}

// A bill that could never be told apart (no number) or whose points would be
// no number (a nan rate) is refused before anything is written.
TEST_P(BillCommitTest, UnusableBillsAreRefusedBeforeAnyWrite)
{
    // An empty text matches any message, so for the two rates the check is that exactly one box
    // appears and nothing is written. A blank number counts as no number, just like a null one.
    static const struct {
        const char* what;
        QVariant orderNo; // the header's and the lines' number
        double perJFAmount;
        const char* text; // start of the one message
    } cases[] = {
        {"no number", QVariant(QMetaType(QMetaType::QString)), 10, "The bill has no bill No., it can not be saved!"},
        {"empty number", QStringLiteral(" "), 10, "The bill has no bill No., it can not be saved!"},
        {"nan rate", QStringLiteral("XS-NAN"), std::nan(""), ""},
        {"infinite rate", QStringLiteral("XS-INF"), HUGE_VAL, ""},
    };
    // Read once for all cases: none of them may change the card, so the same state holds to the
    // end.
    const CardState before = card("8800000001");
    for (const auto& c : cases) {
        dir.prompter.clear();
        bill.dtsDetail.clear();
        // Set before addLine(), which copies the header's number into the line; header and line
        // then agree, and the number itself is the one thing wrong.
        bill.dtsMain.setValue(0, "OrderNo", c.orderNo);
        dir.session.PerJFAmount = c.perJFAmount;
        putCard("8800000001", 1);
        addLine("00000005", 45, 1);
        pay(45);
        EXPECT_FALSE(SavePosBill(dm, bill.dtsMain, bill.dtsDetail, true)) << c.what << mode();
        ASSERT_EQ(dir.prompter.entries.size(), 1) << c.what;
        EXPECT_TRUE(dir.prompter.entries.first().text.startsWith(QLatin1String(c.text)))
            << c.what << ": " << s(dir.prompter.entries.first().text);
        // Counts the whole table, because a bill without a usable number could not be looked up by
        // it.
        EXPECT_EQ(scalar(billDb(), "select count(*) from QTSaleOrder").toInt(), 0) << c.what << mode();
        EXPECT_EQ(scalar(billDb(), "select count(*) from QTSaleOrderDetail").toInt(), 0) << c.what << mode();
        const CardState after = card("8800000001");
        EXPECT_EQ(after.pointTotal, before.pointTotal) << c.what << mode();
        EXPECT_EQ(after.totalSaleAmount, before.totalSaleAmount) << c.what << mode();
        EXPECT_EQ(shift().sale, 0) << c.what;
    }
}

// Bills of 10.1, 20.2, 0.1 and 0.2 paid from a saving card: the card's money
// and the shift totals are the decimal sums, whatever the binary doubles do.
TEST_P(BillCommitTest, CardAndShiftMoneyStayDecimal)
{
    const CardState before = card("8800000004");
    // One round is 10.1 + 20.2 + 0.1 + 0.2 = 30.6, and ten rounds make 306. Added up as plain
    // doubles, forty such amounts can drift in the last digits, and the exact comparisons at the
    // end would catch that.
    for (int i = 0; i < 10; ++i) {
        for (double amount : {10.1, 20.2, 0.1, 0.2}) {
            bill.dtsDetail.clear();
            ASSERT_TRUE(SetdtsMainValue(dm, bill, clock));
            putCard("8800000004", 2);
            addLine("00000005", amount, 1);
            pay(0, amount);
            ASSERT_TRUE(SavePosBill(dm, bill.dtsMain, bill.dtsDetail, true)) << s(dir.prompter.texts().join('|'));
        }
    }
    const CardState after = card("8800000004");
    // The expected value is rounded to the cent as well, so that the test's own subtraction brings
    // in no binary remainder.
    EXPECT_EQ(after.amount.toDouble(), RoundAmount(before.amount.toDouble() - 306, 2)) << mode();
    EXPECT_EQ(after.totalSaleAmount.toDouble(), RoundAmount(before.totalSaleAmount.toDouble() + 306, 2)) << mode();
    EXPECT_EQ(shift().card, 306.0);
    EXPECT_EQ(shift().sale, 306.0);
}

// Online the shift amounts follow the head office's commit in a local
// transaction. A till killed in between (here: the local file refuses them)
// keeps a note that is settled before the hand-over takes its figures; a note
// whose bill never reached the head office is dropped.
TEST_P(BillCommitTest, ShiftAmountsACrashLeftBehindAreSettledBeforeTheHandOver)
{
    if (!online()) {
        // Offline the head office cannot be asked: a note is kept, untouched,
        // for a later start or hand-over online.
        dm.conClient().exec("insert into QTShiftPending (OrderNo,OnOverOrderNo,CashAmount) values ('XS-LATER',:Shift,9)",
                          {{"Shift", dir.session.OnOverOrderNo}});
        // Nothing is settled, and the note has to survive: dropping it would lose the 9 for good
        // if the bill did reach the head office.
        EXPECT_EQ(ResolvePendingShiftAmounts(dm), 0);
        EXPECT_EQ(scalar(dm.conClient(), "select count(*) from QTShiftPending").toInt(), 1);
        EXPECT_EQ(shift().cash, 0);
        return;
    }
    dm.conClient().execDirect("create trigger refuse_cash before update of CashAmount on QTOnOverOrder "
                            "begin select raise(abort,'killed'); end");
    addLine("00000005", 45.1, 1);
    pay(30.1, 0, 15);
    // The call succeeds although the shift update is refused, because the bill is already at the
    // head office. The note with its 30.1 in cash and 15 by bank card is what remains of the shift
    // amounts.
    ASSERT_TRUE(SavePosBill(dm, bill.dtsMain, bill.dtsDetail, true));
    const QString stored = orderNo();
    EXPECT_EQ(shift().sale, 0);
    // A bill whose commit never reached the head office.
    dm.conClient().exec("insert into QTShiftPending (OrderNo,OnOverOrderNo,CashAmount) values ('XS-LOST',:Shift,99)",
                      {{"Shift", dir.session.OnOverOrderNo}});
    // From here on the local file accepts cash again, as after a restart; the two notes still
    // wait.
    dm.conClient().execDirect("drop trigger refuse_cash");
    EXPECT_EQ(scalar(dm.conClient(), "select count(*) from QTShiftPending").toInt(), 2);

    // The next bill goes through as usual; its own note goes with it.
    ASSERT_TRUE(SetdtsMainValue(dm, bill, clock));
    bill.dtsDetail.clear();
    addLine("00000005", 10.2, 1);
    pay(10.2);
    ASSERT_TRUE(SavePosBill(dm, bill.dtsMain, bill.dtsDetail, true));
    // Still the two old notes: a new sale neither settles nor removes what other bills left
    // behind.
    EXPECT_EQ(scalar(dm.conClient(), "select count(*) from QTShiftPending").toInt(), 2);

    dir.prompter.clear();
    // The hand-over settles the notes before it reads the totals. Sales are 45.1 + 10.2 = 55.3,
    // cash is 30.1 + 10.2 = 40.3 and bank card 15. The 99 of XS-LOST is in none of them, since the
    // head office has no such bill.
    const ClosedShift closed = CloseShift(dm, clock);
    EXPECT_TRUE(dir.prompter.entries.isEmpty()) << s(dir.prompter.texts().join('|'));
    EXPECT_EQ(scalar(dm.conClient(), "select count(*) from QTShiftPending").toInt(), 0);
    EXPECT_EQ(s(closed.figures.at(FigSaleAmount)), "55.3");
    EXPECT_EQ(s(closed.figures.at(FigCashAmount)), "40.3");
    EXPECT_EQ(s(closed.figures.at(FigBankCardAmount)), "15");
    // Compared in whole cents, 55.30 as 5530, so that a binary remainder in the sum does not
    // matter.
    EXPECT_EQ(std::llround(scalar(dm.conServer(), "select sum(RealAmount) from QTSaleOrder where OnOverOrderNo=:Shift",
                                  {{"Shift", dir.session.OnOverOrderNo}})
                               .toDouble() *
                           100),
              5530)
        << "the head office holds the bills the figures count";
    EXPECT_EQ(scalar(dm.conServer(), "select count(*) from QTSaleOrder where OrderNo=:No", {{"No", stored}}).toInt(), 1);
}

// Bool() supplies false and true, so every test above runs once offline and once online, with
// ModeName giving the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Modes, BillCommitTest, ::testing::Bool(), ModeName);

} // namespace
} // namespace zarel::test
