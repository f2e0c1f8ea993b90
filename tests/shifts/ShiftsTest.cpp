// The shift record on the local file: take-over, amounts, hand-over and its
// figures, restart in the middle of a shift, held bills and the hand-over text.
#include "app/Clock.h"
#include "app/Startup.h"
#include "data/BillNumbers.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/TDMFM.h"
#include "settings/Settings.h"
#include "shifts/Shifts.h"
#include "support/TestEnv.h"
#include "support/TestHelpers.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <memory>

using namespace zarel;
using zarel::test::ProgramDir;

namespace {


// Builds a moment in March 2024: at(5, 17, 5, 30) is 2024-03-05 17:05:30. The date texts and shift
// numbers expected below rest on this fixed month.
QDateTime at(int d, int h, int m, int sec = 0) { return QDateTime(QDate(2024, 3, d), QTime(h, m, sec)); }

// Gives each test its own program folder, local database, session and clock. Nobody is on duty yet
// when a test begins, so a test that needs a shift calls OpenShift first and then takes the
// record's number from the session.
class ShiftsTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so no test works on a database
    // that did not open.
    void SetUp() override
    {
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        dir.session.ShopNo = "01";
        dir.session.ShopCode = "01";
        dir.session.CashierNo = "1111000001";
        dir.session.CashierName = "Tovali";
    }

    // Reads the settings file and not the session, so a test can compare the two after each step.
    QString setting(const char* key) { return ReadSetting(dir.settingsPath(), "SysSet", key); }

    // The shift record `no` as "column=value" texts of the amount columns.
    QString amounts(const QString& no)
    {
        // Binds the number as a parameter. The column order here fixes the order of the texts in
        // every comparison below.
        QSqlQuery q = dm.conClient().exec("select OnBoxAmount,SaleAmount,CashAmount,CardAmount,BankCardAmount,"
                                        "Card1Amount,GetAmount,OverAmount from QTOnOverOrder where OrderNo=:No",
                                        {{"No", no}});
        // A missing record yields its own text, so a comparison fails with a readable reason and
        // is not mistaken for a record of empty amounts.
        if (!q.next()) return "<no record>";
        QStringList out;
        const QSqlRecord r = q.record();
        // FigureText gives an empty text for null, so "CashAmount=" means that nothing was ever
        // booked there, while "GetAmount=0" is a stored zero.
        for (int i = 0; i < r.count(); ++i) out << r.fieldName(i) + "=" + FigureText(q.value(i));
        return out.join(' ');
    }

    // The order of these members matters: dm is built from the session and prompter inside dir, so
    // dir must be constructed before it and destroyed after it.
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
    SettableClock clock{at(5, 9, 0)};
};

// Follows one shift from 500 in the box to its hand-over, and checks the session, the settings
// file and the record after the steps that change them.
TEST_F(ShiftsTest, TakeOverSalesTakeCashAndHandOver)
{
    ASSERT_TRUE(OpenShift(dm, 500, clock));
    const QString no = dir.session.OnOverOrderNo;
    // The number is JB, then 01, the date 20240305 and the five-digit counter 00001.
    EXPECT_EQ(s(no), "JB012024030500001");
    EXPECT_EQ(dir.session.OverFlag, 0);
    EXPECT_EQ(dir.session.OnDate, at(5, 9, 0));
    EXPECT_EQ(s(dir.session.OnOperatorNo), "1111000001");
    EXPECT_EQ(s(setting("OnOverOrderNo")), s(no));
    EXPECT_EQ(s(setting("OverFlag")), "0");
    EXPECT_EQ(s(setting("OnDate")), "2024-03-05 09:00:00");
    EXPECT_EQ(s(setting("OnOperatorNo")), "1111000001");
    // A new record starts with OverAmount equal to the opening amount. The columns for the ways of
    // paying stay null until their first amount arrives.
    EXPECT_EQ(s(amounts(no)), "OnBoxAmount=500 SaleAmount=0 CashAmount= CardAmount= BankCardAmount= Card1Amount= "
                              "GetAmount=0 OverAmount=500");
    {
        // The block ends this query before the amounts below are written.
        QSqlQuery q = dm.conClient().exec("select ShopNo,CashierNo,OnTime,OverFlag from QTOnOverOrder");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(s(q.value(0).toString()), "01");
        EXPECT_EQ(s(q.value(1).toString()), "1111000001");
        EXPECT_EQ(s(q.value(2).toString()), "2024-03-05 09:00:00");
        EXPECT_EQ(q.value(3).toInt(), 0);
    }

    // The last argument says whether the amount counts as a sale: true raises SaleAmount along
    // with the named column. Only cash also raises OverAmount, here from 500 to 620.
    AddShiftAmount(dm, no, "CashAmount", 120, true);     // cash bill 120 (paid 150, change 30)
    // Card money is a sale but never enters the box, so SaleAmount becomes 200 and OverAmount
    // stays at 620.
    AddShiftAmount(dm, no, "BankCardAmount", 80, true);  // bank-card bill
    // Money taken out is no sale and lowers the box: 500 + 120 - 50 = 570.
    AddShiftAmount(dm, no, "GetAmount", 50, false);      // cash taken out
    EXPECT_EQ(s(amounts(no)), "OnBoxAmount=500 SaleAmount=200 CashAmount=120 CardAmount= BankCardAmount=80 "
                              "Card1Amount= GetAmount=50 OverAmount=570");

    clock.set(at(5, 17, 5, 30));
    const ClosedShift closed = CloseShift(dm, clock);
    // From 09:00:00 to 17:05:30 is 8 hours, 5 minutes and 30 seconds, and the seconds are dropped.
    // The four amounts come first, then the duration, then the ways of paying, with an empty text
    // where nothing was booked.
    EXPECT_EQ(s(closed.figures.join('|')), "500|200|50|570|8Hour 5Minute|120||80|");
    EXPECT_EQ(closed.record.value("OverFlag").toInt(), 1);
    EXPECT_EQ(s(closed.record.value("OverTime").toString()), "2024-03-05 17:05:30");
    EXPECT_EQ(s(closed.record.value("OrderNo").toString()), s(no));
    EXPECT_EQ(dir.session.OverFlag, 1);
    EXPECT_EQ(s(setting("OverFlag")), "1");

    // The amount left in the box goes to the settings in a call of its own, fed with the text from
    // the closed shift's figures.
    WriteHandOverAmount(dm, closed.figures.at(FigOverAmount));
    EXPECT_EQ(s(setting("OnverBoxAmount")), "570");
}

// Books a series of amounts on one record, including negative ones, and compares the whole record
// after each.
TEST_F(ShiftsTest, AmountsAddUpAsGiven)
{
    ASSERT_TRUE(OpenShift(dm, 500, clock));
    const QString no = dir.session.OnOverOrderNo;

    // The rows build on each other, so their order matters. Cash of -20 takes SaleAmount from 120
    // to 100 and OverAmount from 620 to 600. Taking out -30 puts money back: 500 + 100 + 30 = 630.
    // The lower-case "cardamount" shows that the column name is matched without regard to case.
    static const struct {
        const char* column;
        double amount;
        bool sales;
        const char* after;
    } steps[] = {
        {"CashAmount", 120, true, "OnBoxAmount=500 SaleAmount=120 CashAmount=120 CardAmount= BankCardAmount= "
                                  "Card1Amount= GetAmount=0 OverAmount=620"},
        {"CashAmount", -20, true, "OnBoxAmount=500 SaleAmount=100 CashAmount=100 CardAmount= BankCardAmount= "
                                  "Card1Amount= GetAmount=0 OverAmount=600"},
        {"cardamount", 12.5, true, "OnBoxAmount=500 SaleAmount=112.5 CashAmount=100 CardAmount=12.5 "
                                   "BankCardAmount= Card1Amount= GetAmount=0 OverAmount=600"},
        {"Card1Amount", 50, true, "OnBoxAmount=500 SaleAmount=162.5 CashAmount=100 CardAmount=12.5 "
                                  "BankCardAmount= Card1Amount=50 GetAmount=0 OverAmount=600"},
        {"GetAmount", -30, false, "OnBoxAmount=500 SaleAmount=162.5 CashAmount=100 CardAmount=12.5 "
                                  "BankCardAmount= Card1Amount=50 GetAmount=-30 OverAmount=630"},
    };
    for (const auto& st : steps) {
        AddShiftAmount(dm, no, st.column, st.amount, st.sales);
        EXPECT_EQ(s(amounts(no)), st.after) << st.column << " " << st.amount;
    }

    // Another shift number changes nothing and says so: an amount never
    // vanishes without a word.
    const QString before = amounts(no);
    EXPECT_THROW(AddShiftAmount(dm, "JB0000", "CashAmount", 99, true), DbError);
    // The number must be treated as a plain value. Were it pasted into the statement, the added
    // condition would be true for every record and the 99 would be booked.
    EXPECT_THROW(AddShiftAmount(dm, no + "' or '1'='1", "CashAmount", 99, true), DbError);
    EXPECT_EQ(s(amounts(no)), s(before));
}

// Bills of 10.1, 20.2, 0.1, 0.2, ... add up to the decimal sum: the totals
// are rounded to the money's decimals at each addition, and every figure
// reads as the decimal it is.
TEST_F(ShiftsTest, SumsOfMoneyStayDecimal)
{
    // Sets the money's decimals to two before the first amount is booked, since the rounding takes
    // place at each addition.
    dir.session.AmountPoint = 2;
    ASSERT_TRUE(OpenShift(dm, 0.3, clock));
    const QString no = dir.session.OnOverOrderNo;
    // Each round adds 10.1 + 20.2 + 0.1 + 0.2 = 30.6, and 25 rounds make 765. A hundred separate
    // additions give binary rounding errors room to pile up.
    for (int i = 0; i < 25; ++i)
        for (double amount : {10.1, 20.2, 0.1, 0.2}) AddShiftAmount(dm, no, "CashAmount", amount, true);
    // The box then holds 0.3 + 765 - 0.7 = 764.6.
    AddShiftAmount(dm, no, "GetAmount", 0.7, false);

    QSqlQuery q = dm.conClient().exec("select SaleAmount,CashAmount,OverAmount from QTOnOverOrder where OrderNo=:No",
                                    {{"No", no}});
    ASSERT_TRUE(q.next());
    // These comparisons are exact on purpose: a tolerance would hide the very drift this test
    // looks for.
    EXPECT_EQ(q.value(0).toDouble(), 765.0) << "stored SaleAmount";
    EXPECT_EQ(q.value(1).toDouble(), 765.0) << "stored CashAmount";
    EXPECT_EQ(q.value(2).toDouble(), 764.6) << "stored OverAmount";

    const ClosedShift closed = CloseShift(dm, clock);
    // The clock has not moved since the take-over, hence a duration of zero.
    EXPECT_EQ(s(closed.figures.join('|')), "0.3|765|0.7|764.6|0Hour 0Minute|765|||");
    WriteHandOverAmount(dm, closed.figures.at(FigOverAmount));
    EXPECT_EQ(s(setting("OnverBoxAmount")), "764.6");
}

// A shift record handed over (and perhaps uploaded and deleted since) takes
// no more amounts: each attempt fails loudly and changes nothing.
TEST_F(ShiftsTest, AClosedOrMissingRecordTakesNoAmount)
{
    ASSERT_TRUE(OpenShift(dm, 100, clock));
    const QString no = dir.session.OnOverOrderNo;
    AddShiftAmount(dm, no, "CashAmount", 20, true);
    CloseShift(dm, clock);
    // Taken after the hand-over, so the comparison below shows that the refused 30 left the closed
    // record as it was.
    const QString closed = amounts(no);
    EXPECT_THROW(AddShiftAmount(dm, no, "CashAmount", 30, true), DbError);
    EXPECT_EQ(s(amounts(no)), s(closed));
    // Removes the record altogether; the session still holds its number, and booking on it must
    // fail in the same way.
    dm.conClient().exec("delete from QTOnOverOrder where OrderNo=:No", {{"No", no}});
    EXPECT_THROW(AddShiftAmount(dm, no, "CardAmount", 30, true), DbError);
}

// A settings file that cannot be written (here the path is a folder) leaves
// the shift record and the settings in agreement: no record opened behind a
// failed take-over, no record closed behind a failed hand-over.
TEST_F(ShiftsTest, AFailedSettingsWriteLeavesNoHalfShift)
{
    const QString path = dir.settingsPath();
    // Counts the records that meet a condition. The condition is pasted into the statement, so
    // pass only fixed texts from this test.
    auto records = [this](const char* where) {
        QSqlQuery q = dm.conClient().exec(QStringLiteral("select count(*) from QTOnOverOrder where %1").arg(where));
        q.next();
        return q.value(0).toInt();
    };

    // Sets the off-duty state explicitly, so the check below can tell that a failed take-over left
    // it alone.
    dir.session.OverFlag = 1;
    // A folder cannot be opened as a file for writing, which makes every settings write fail while
    // the database keeps working.
    dir.session.SettingsPath = dir.path();
    // Several attempts in a row would pile up records if a failed one left its record behind.
    for (int attempt = 0; attempt < 3; ++attempt) EXPECT_THROW(OpenShift(dm, 500, clock), SettingsError);
    EXPECT_EQ(records("1=1"), 0) << "no open record behind a failed take-over";
    EXPECT_EQ(dir.session.OverFlag, 1);
    EXPECT_TRUE(dir.session.OnOverOrderNo.isEmpty());

    dir.session.SettingsPath = path;
    ASSERT_TRUE(OpenShift(dm, 500, clock));
    const QString no = dir.session.OnOverOrderNo;
    EXPECT_EQ(records("OverFlag=0"), 1);

    dir.session.SettingsPath = dir.path();
    // The hand-over touches both the record and the settings, so when the second cannot be written
    // the first must stay open too.
    EXPECT_THROW(CloseShift(dm, clock), SettingsError);
    dir.session.SettingsPath = path;
    EXPECT_EQ(records("OverFlag=0"), 1) << "the record stays on duty, as the settings say";
    EXPECT_EQ(s(setting("OverFlag")), "0");
    EXPECT_EQ(dir.session.OverFlag, 0);
    // Booking succeeds only on an open record, so this also proves that the shift can go on after
    // the failed hand-over.
    AddShiftAmount(dm, no, "CashAmount", 20, true);

    const ClosedShift handedOver = CloseShift(dm, clock);
    EXPECT_EQ(handedOver.record.value("OverFlag").toInt(), 1);
    EXPECT_EQ(s(setting("OverFlag")), "1");
    // Only the 20 booked after the failed attempt is in the total, and the second hand-over
    // completes normally.
    EXPECT_EQ(s(handedOver.figures.at(FigSaleAmount)), "20");
}

// The shift number is drawn in the record's own transaction: a take-over
// that fails leaves neither a record nor a used-up number behind.
TEST_F(ShiftsTest, AFailedTakeOverUsesUpNoShiftNumber)
{
    const QString path = dir.settingsPath();
    dir.session.SettingsPath = dir.path();
    // This attempt fails at the settings write, by which time a number may already have been
    // drawn.
    EXPECT_THROW(OpenShift(dm, 500, clock), SettingsError);
    dir.session.SettingsPath = path;
    ASSERT_TRUE(OpenShift(dm, 500, clock));
    // The first successful take-over still gets counter 00001, so the failed one gave its number
    // back.
    EXPECT_TRUE(dir.session.OnOverOrderNo.endsWith(QStringLiteral("00001"))) << s(dir.session.OnOverOrderNo);
    EXPECT_NE(NextBillNo(dm, QStringLiteral("OnOverOrder"), clock), dir.session.OnOverOrderNo)
        << "the number of the stored record is not handed out again";
}

// The column name becomes part of a statement and cannot be bound as a value, so AddShiftAmount
// must accept nothing but the known amount columns.
TEST_F(ShiftsTest, OnlyAmountColumnsCanBeRaised)
{
    ASSERT_TRUE(OpenShift(dm, 500, clock));
    const QString no = dir.session.OnOverOrderNo;
    const QString before = amounts(no);
    // The list mixes totals that only follow from other bookings, a flag, names with extra
    // statement text, an empty name and the table's own name.
    for (const char* column : {"OverAmount", "SaleAmount", "OnBoxAmount", "OverFlag", "CashAmount=0,OverFlag",
                               "CashAmount;--", "", "QTOnOverOrder"}) {
        EXPECT_THROW(AddShiftAmount(dm, no, column, 10, true), DbError) << '"' << column << '"';
    }
    EXPECT_EQ(s(amounts(no)), s(before));
}

// A take-over without a number is refused with a message and a false result, not with an
// exception, and leaves the record table, session and settings untouched.
TEST_F(ShiftsTest, NoBillNumberNoShift)
{
    // Removes the counter row that shift numbers are drawn from.
    dm.conClient().exec("delete from QTBill where BillName='OnOverOrder'");
    EXPECT_FALSE(OpenShift(dm, 500, clock));
    ASSERT_EQ(dir.prompter.entries.size(), 1);
    EXPECT_EQ(s(dir.prompter.entries[0].caption), "Hint!");
    EXPECT_EQ(s(dir.prompter.entries[0].text), "Getting bill number has failed!");
    QSqlQuery q = dm.conClient().exec("select count(*) from QTOnOverOrder");
    q.next();
    EXPECT_EQ(q.value(0).toInt(), 0);
    EXPECT_TRUE(dir.session.OnOverOrderNo.isEmpty());
    EXPECT_EQ(s(setting("OverFlag")), "1");
}

// Seconds are cut off, never rounded up, and hours run on past a day: 22:00:00 on the 5th to
// 01:59:59 on the 7th is 27 hours and 59 minutes, and three full days read as 72 hours.
TEST(ShiftDurationTest, BothPartsAreTruncated)
{
    static const struct {
        QDateTime on, over;
        const char* text;
    } cases[] = {
        {at(5, 9, 0, 0), at(5, 17, 5, 30), "8Hour 5Minute"},
        {at(5, 9, 0, 0), at(5, 17, 5, 0), "8Hour 5Minute"},
        {at(5, 9, 0, 0), at(5, 9, 0, 59), "0Hour 0Minute"},
        {at(5, 9, 0, 0), at(5, 9, 59, 59), "0Hour 59Minute"},
        {at(5, 22, 0, 0), at(7, 1, 59, 59), "27Hour 59Minute"},
        {at(5, 9, 0, 0), at(8, 9, 0, 0), "72Hour 0Minute"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s(ShiftDuration(c.on, c.over)), c.text) << s(c.on.toString()) << " - " << s(c.over.toString());
}

// In binary, 10.1 + 20.2 comes out slightly below 30.3 and 0.1 + 0.2 slightly above 0.3, yet the
// text must show the plain decimal. A million must not turn into exponent form, and null must stay
// distinct from zero, which reads "0".
TEST(FigureTextTest, ShortestDecimalTextEmptyForNull)
{
    static const struct {
        QVariant value;
        const char* text;
    } cases[] = {
        {QVariant(10.1 + 20.2), "30.3"}, {QVariant(0.1 + 0.2), "0.3"}, {QVariant(-(10.1 + 20.2)), "-30.3"},
        {QVariant(570.0), "570"},      {QVariant(12.5), "12.5"},       {QVariant(0.1), "0.1"},
        {QVariant(-20.0), "-20"},      {QVariant(1000000.0), "1000000"}, {QVariant(0.0), "0"},
        {QVariant(qlonglong(3)), "3"}, {QVariant(QMetaType(QMetaType::Double)), ""}, {QVariant(), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(s(FigureText(c.value)), c.text) << s(c.value.toString());
}

// Plays a program restart in the middle of a shift: the second session shares only the files on
// disk with the first.
TEST(ShiftRestartTest, AFreshSessionRestoresTheShiftOnDuty)
{
    ProgramDir dir;
    SettableClock clock{at(5, 9, 0, 0)};
    QString no;
    {
        // The block destroys the first data module before the second one opens the same database.
        TDMFM dm{dir.session, dir.prompter};
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        dir.session.ShopCode = "01";
        dir.session.CashierNo = "1111000002";
        ASSERT_TRUE(OpenShift(dm, 300, clock));
        no = dir.session.OnOverOrderNo;
    }

    // Nothing but the settings path is handed over, so whatever the checks below find was restored
    // by InitShopInfo.
    PosSession restarted;
    restarted.SettingsPath = dir.settingsPath();
    zarel::RecordingPrompter prompter;
    TDMFM dm{restarted, prompter};
    ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
    // Four hours after the take-over, so an OnDate of 09:00 can only come from what was stored,
    // not from the time of the restart.
    SettableClock later{at(5, 13, 0, 0)};
    InitShopInfo(dm, later);
    EXPECT_EQ(s(restarted.OnOverOrderNo), s(no));
    EXPECT_EQ(restarted.OverFlag, 0);
    EXPECT_EQ(restarted.OnDate, at(5, 9, 0, 0));
    EXPECT_EQ(s(restarted.OnOperatorNo), "1111000002");

    // Hand-over after the restart closes the same record.
    later.set(at(5, 17, 30, 0));
    const ClosedShift closed = CloseShift(dm, later);
    // Counted from the original take-over: 09:00 to 17:30, not 13:00 to 17:30.
    EXPECT_EQ(s(closed.figures.at(FigDuration)), "8Hour 30Minute");
    EXPECT_EQ(s(closed.figures.at(FigOverAmount)), "300");
}

TEST_F(ShiftsTest, HeldBillsAreFoundAndCleared)
{
    EXPECT_FALSE(HeldBillsExist(dm));
    dm.conClient().exec("insert into QTHalSaleOrder (OrderNo) values ('XS1'),('XS2')");
    // Two held bills with three lines between them, so clearing has to empty both tables.
    dm.conClient().exec("insert into QTHalSaleOrderDetail (OrderNo,SerialNo) values ('XS1',1),('XS1',2),('XS2',1)");
    EXPECT_TRUE(HeldBillsExist(dm));

    ASSERT_TRUE(ClearHeldBills(dm));
    EXPECT_FALSE(HeldBillsExist(dm));
    // The lines are counted directly, because lines left without their bill might not show up in
    // HeldBillsExist.
    QSqlQuery q = dm.conClient().exec("select count(*) from QTHalSaleOrderDetail");
    q.next();
    EXPECT_EQ(q.value(0).toInt(), 0);
    EXPECT_TRUE(dir.prompter.entries.isEmpty());
}

// Clearing must be all or nothing: if the bills cannot be deleted, their lines have to remain.
TEST_F(ShiftsTest, AFailedClearingKeepsTheLinesAndSaysWhy)
{
    dm.conClient().exec("insert into QTHalSaleOrderDetail (OrderNo,SerialNo) values ('XS1',1)");
    // Without this table the deletion of the bills fails, after the lines have already been
    // deleted in the same transaction.
    dm.conClient().exec("drop table QTHalSaleOrder");
    EXPECT_FALSE(ClearHeldBills(dm));
    ASSERT_EQ(dir.prompter.entries.size(), 1);
    EXPECT_EQ(s(dir.prompter.entries[0].caption), "");
    EXPECT_EQ(dir.prompter.entries[0].icon, PromptIcon::Error);
    // The message ends with the database's own reason and is compared character for character.
    EXPECT_EQ(s(dir.prompter.entries[0].text),
              "The operation of clearing th halt bill failed!Reason: no such table: QTHalSaleOrder");
    QSqlQuery q = dm.conClient().exec("select count(*) from QTHalSaleOrderDetail");
    q.next();
    EXPECT_EQ(q.value(0).toInt(), 1) << "the deleted lines came back with the rollback";
}

// Pins the printed hand-over text line by line, including the padding that aligns the labels and
// the blank lines between and after the entries.
TEST(HandOverLinesTest, TheTwentyEightLines)
{
    // The same order as the figures of a closed shift. Empty entries still get their line, with
    // nothing after the label.
    const QStringList figures = {"500", "200", "50", "570", "8Hour 5Minute", "120", "", "80", ""};
    const QStringList lines = HandOverLines("Tovali", figures, "2024-03-05 17:05:31");
    // The bank card text is split before 80 because a hex escape takes in all hex digits that
    // follow it, so the amount would otherwise become part of the escape.
    const QStringList expected = {
        "",
        "",
        "                         Cashier: Tovali",
        "",
        "Cashbox amount while taking over: 500",
        "",
        "              Total sales amount: 200",
        "",
        "                            Cash:120",
        "",
        QString::fromUtf8("                       Bank Card\xEF\xBC\x9A" "80"),
        "",
        QString::fromUtf8("                     Saving Card\xEF\xBC\x9A"),
        "",
        QString::fromUtf8("                         Voucher\xEF\xBC\x9A"),
        "",
        "                Amount by taking:50",
        "",
        "cashbox amount while handing over:570",
        "",
        "                 Total sales time: 8Hour 5Minute",
        "",
        "2024-03-05 17:05:31",
        "",
        "",
        "",
        "",
        "",
    };
    // Must stop the test on a mismatch, because the loop below indexes both lists up to 28.
    ASSERT_EQ(lines.size(), 28);
    for (int i = 0; i < 28; ++i) EXPECT_EQ(s(lines[i]), s(expected[i])) << "line " << i + 1;
}

} // namespace
