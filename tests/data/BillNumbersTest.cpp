// Bill numbers drawn from QTBill of the delivered local file, with the till's
// clock set by the test.
#include "app/Clock.h"
#include "app/Startup.h"
#include "data/BillNumbers.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/LocalFunctions.h"
#include "data/TDMFM.h"
#include "support/TestEnv.h"
#include "support/TestHelpers.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

using namespace zarel;
using zarel::test::ProgramDir;

// Readable QString values in failure messages.

namespace {

// Draws bill numbers from a kind's QTBill row and checks both the returned text and the row left
// behind. A number is PreNo, the shop code, the day as yyyyMMdd and the counter padded to five
// digits; the row then holds that day and the next counter. The fixture opens the local file
// first, a test then sets the row and the clock, and NextBillNo runs against them. Later tests
// place used numbers in the order tables, locally and on a PostgreSQL head office, and expect the
// counter to move past them.
QDateTime on(int y, int m, int d, int h = 9) { return QDateTime(QDate(y, m, d), QTime(h, 30)); }

class BillNumbersTest : public ::testing::Test {
protected:
    // A failed ASSERT in here keeps the test body from running, so no test works on a file that
    // did not open.
    void SetUp() override
    {
        dm.conClient().setEngine(SqlEngine::Local);
        QSqlDatabase d = dm.conClient().db();
        d.setDatabaseName(dir.localDbPath());
        ASSERT_TRUE(d.open());
        registerLocalFunctions(d);
        // These three digits follow the prefix in the expected numbers: XS, 001, 20240305, 00001.
        dir.session.ShopCode = QStringLiteral("001");
    }

    // Puts the delivered row `name` into the given state.
    void setRow(const QString& name, const QVariant& preNo, const QVariant& billDate, const QVariant& billLine)
    {
        // An update adds no row, so a name the delivered file lacks changes nothing; the row count
        // below turns that into a failure.
        QSqlQuery q = dm.conClient().exec(
            QStringLiteral("update QTBill set PreNo=:PreNo,BillDate=:BillDate,BillLine=:BillLine where BillName=:Name"),
            {{QStringLiteral("PreNo"), preNo},
             {QStringLiteral("BillDate"), billDate},
             {QStringLiteral("BillLine"), billLine},
             {QStringLiteral("Name"), name}});
        ASSERT_EQ(q.numRowsAffected(), 1) << "the delivered file has a QTBill row " << name.toStdString();
    }

    // BillDate (as its day) and BillLine of row `name`.
    std::pair<QString, qint64> row(const QString& name)
    {
        QSqlQuery q = dm.conClient().exec(QStringLiteral("select BillDate,BillLine from QTBill where BillName=:Name"),
                                        {{QStringLiteral("Name"), name}});
        // The -1 cannot be mistaken for a counter that a test expects.
        if (!q.next()) return {QStringLiteral("<no row>"), -1};
        // Ten characters keep yyyy-MM-dd and drop the time, which the tests do not pin.
        return {q.value(0).toString().left(10), q.value(1).toLongLong()};
    }

    ProgramDir dir;
    // Takes the session and prompter of dir, so dir must stay declared above it: members are built
    // in this order and destroyed in reverse.
    TDMFM dm{dir.session, dir.prompter};
    SettableClock clock{on(2024, 3, 5)};
};

TEST_F(BillNumbersTest, NumbersFollowTheDayAndTheCounter)
{
    // A null that still has the date type, for the rows whose BillDate is to be empty.
    const QVariant noDate = QVariant(QMetaType(QMetaType::QDateTime));
    static const struct {
        const char* name;
        QVariant preNo;
        QVariant billDate;
        // BillLine is the counter to hand out next, not the last one used: starting at 1 on the
        // same day, three draws give 00001 to 00003 and leave 4.
        qint64 billLine;
        QDateTime now;
        // Number of draws made in a row; the text of the last one is compared.
        int draws;
        const char* last;
        const char* dateAfter;
        qint64 lineAfter;
    } cases[] = {
        {"first of a new day", QStringLiteral("XS"), on(2024, 3, 4), 57, on(2024, 3, 5, 0), 1, "XS0012024030500001",
         "2024-03-05", 2},
        {"third of the day", QStringLiteral("XS"), on(2024, 3, 5, 0), 1, on(2024, 3, 5, 23), 3, "XS0012024030500003",
         "2024-03-05", 4},
        {"clock set back", QStringLiteral("XS"), on(2024, 3, 6), 8, on(2024, 3, 5), 2, "XS0012024030600009",
         "2024-03-06", 10},
        {"never used", QStringLiteral("XS"), QVariant(), 1, on(2024, 3, 5), 1, "XS0012024030500001", "2024-03-05", 2},
        {"empty date text", QStringLiteral("XS"), QStringLiteral(""), 40, on(2024, 3, 5), 1, "XS0012024030500001",
         "2024-03-05", 2},
        {"five digits", QStringLiteral("XS"), on(2024, 3, 5), 99999, on(2024, 3, 5), 1, "XS0012024030599999",
         "2024-03-05", 100000},
        {"six digits", QStringLiteral("XS"), on(2024, 3, 5), 100000, on(2024, 3, 5), 1, "XS00120240305100000",
         "2024-03-05", 100001},
        {"empty prefix", QStringLiteral(""), on(2024, 3, 5), 12, on(2024, 3, 5), 1, "0012024030500012", "2024-03-05",
         13},
        {"a year later", QStringLiteral("JB"), on(2023, 12, 31), 3, on(2024, 12, 31), 1, "JB0012024123100001",
         "2024-12-31", 2},
    };
    // A stored day before the clock's restarts the counter at 1, as does a null or empty date. A
    // stored day after the clock's is kept: with 6 March and 8 stored and the clock on 5 March,
    // two draws give 8 and 9 for 6 March and leave 10. Five digits are a least width, so 99999 is
    // followed by the six-digit 100000.
    for (const auto& k : cases) {
        // The invalid QVariant of the "never used" case is exchanged for the typed null before it
        // is bound.
        setRow(QStringLiteral("SaleOrder"), k.preNo, k.billDate.isValid() ? k.billDate : noDate, k.billLine);
        clock.set(k.now);
        QString last;
        for (int i = 0; i < k.draws; ++i) last = NextBillNo(dm, QStringLiteral("SaleOrder"), clock);
        EXPECT_EQ(last.toStdString(), k.last) << k.name;
        const auto [date, line] = row(QStringLiteral("SaleOrder"));
        EXPECT_EQ(date.toStdString(), k.dateAfter) << k.name;
        EXPECT_EQ(line, k.lineAfter) << k.name;
    }
}

TEST_F(BillNumbersTest, KindsCountIndependently)
{
    setRow(QStringLiteral("SaleOrder"), QStringLiteral("XS"), on(2024, 3, 5), 7);
    setRow(QStringLiteral("OnOverOrder"), QStringLiteral("JB"), on(2024, 3, 1), 20);
    // SaleOrder was last used on the clock's day and goes on from 7; OnOverOrder was last used on
    // 1 March and starts again at 1. The draws alternate so that a counter shared between the
    // kinds would show.
    EXPECT_EQ(NextBillNo(dm, QStringLiteral("SaleOrder"), clock), QStringLiteral("XS0012024030500007"));
    EXPECT_EQ(NextBillNo(dm, QStringLiteral("OnOverOrder"), clock), QStringLiteral("JB0012024030500001"));
    EXPECT_EQ(NextBillNo(dm, QStringLiteral("SaleOrder"), clock), QStringLiteral("XS0012024030500008"));
    EXPECT_EQ(row(QStringLiteral("SaleOrder")).second, 9);
    EXPECT_EQ(row(QStringLiteral("OnOverOrder")).second, 2);
}

TEST_F(BillNumbersTest, AMissingKindGivesNoNumberAndAddsNoRow)
{
    QSqlQuery before = dm.conClient().execDirect(QStringLiteral("select count(*) from QTBill"));
    ASSERT_TRUE(before.next());
    const qint64 rows = before.value(0).toLongLong();
    before.finish();
    EXPECT_EQ(NextBillNo(dm, QStringLiteral("NoSuchBill"), clock), QString());
    // Spliced into the SQL text, this name would make the condition true for every row; bound as a
    // parameter it matches none.
    EXPECT_EQ(NextBillNo(dm, QStringLiteral("saleorder' or '1'='1"), clock), QString());
    QSqlQuery after = dm.conClient().execDirect(QStringLiteral("select count(*) from QTBill"));
    ASSERT_TRUE(after.next());
    EXPECT_EQ(after.value(0).toLongLong(), rows);
}

TEST_F(BillNumbersTest, OnlineTheNumbersStillComeFromTheLocalFile)
{
    // conServer is not open: touching it would throw.
    dir.session.IsOnline = true;
    setRow(QStringLiteral("SaleOrder"), QStringLiteral("XS"), on(2024, 3, 5), 3);
    // The session says online although no ConnectServer call was made, so the number and the
    // updated counter must both come from conClient.
    EXPECT_EQ(NextBillNo(dm, QStringLiteral("SaleOrder"), clock), QStringLiteral("XS0012024030500003"));
    EXPECT_EQ(row(QStringLiteral("SaleOrder")).second, 4);
}

// A counter behind the numbers already used (a local file put back from a
// copy, or two tills sharing a prefix) moves past them: a number is never
// handed out twice. Other days and prefixes do not move it.
TEST_F(BillNumbersTest, NumbersTheLocalFileHoldsAreNotHandedOutAgain)
{
    static const struct {
        const char* what;
        const char* table;
        // Several numbers are separated by a space and become one row each.
        const char* held; // numbers already in the table
        const char* name;
        const char* preNo;
        const char* expected;
    } cases[] = {
        {"bills", "QTSaleOrder", "XS0012024030500001 XS0012024030500003", "SaleOrder", "XS", "XS0012024030500004"},
        {"held bills", "QTHalSaleOrder", "XS0012024030500007", "SaleOrder", "XS", "XS0012024030500008"},
        {"six digits", "QTSaleOrder", "XS00120240305100000", "SaleOrder", "XS", "XS00120240305100001"},
        {"shift records", "QTOnOverOrder", "JB0012024030500002", "OnOverOrder", "JB", "JB0012024030500003"},
        {"another day", "QTSaleOrder", "XS0012024030400009", "SaleOrder", "XS", "XS0012024030500001"},
        {"another prefix", "QTSaleOrder", "YS0012024030500009 XS00120240305000A9", "SaleOrder", "XS",
         "XS0012024030500001"},
        {"another kind's table", "QTOnOverOrder", "XS0012024030500009", "SaleOrder", "XS", "XS0012024030500001"},
    };
    // The counter goes past the highest number held and does not fill gaps: with 00001 and 00003
    // held the next is 00004. XS00120240305000A9 has the right prefix and day, but its tail is not
    // a number, so it does not count.
    for (const auto& c : cases) {
        // All three tables are emptied, because a number left by the previous case would move this
        // one's counter.
        for (const char* table : {"QTSaleOrder", "QTHalSaleOrder", "QTOnOverOrder"})
            dm.conClient().exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        for (const QString& no : QString::fromLatin1(c.held).split(' '))
            dm.conClient().exec(QStringLiteral("insert into %1 (OrderNo) values (:No)").arg(QLatin1String(c.table)),
                              {{QStringLiteral("No"), no}});
        // With no date and a counter of 1 the draw would give 00001, so a higher result can come
        // from the held numbers alone.
        setRow(QLatin1String(c.name), QLatin1String(c.preNo), QVariant(QMetaType(QMetaType::QDateTime)), 1);
        EXPECT_EQ(NextBillNo(dm, QLatin1String(c.name), clock), QLatin1String(c.expected)) << c.what;
        // Comparing the last five digits works for the six-digit case too: 100001 ends in 00001,
        // and the second draw, 100002, ends in 00002.
        EXPECT_EQ(NextBillNo(dm, QLatin1String(c.name), clock).right(5),
                  QString::number(QString::fromLatin1(c.expected).right(5).toInt() + 1).rightJustified(5, '0'))
            << c.what << ": the counter goes on from there";
    }
}

// Online, a number the head office holds for a bill of another till (or of
// this till before its file was replaced) is passed over as well.
TEST_F(BillNumbersTest, OnlineNumbersTheHeadOfficeHoldsAreNotHandedOutAgain)
{
    zarel::test::PgTestDb pg(QStringLiteral("billno"));
    dir.pointAt(pg);
    const zarel::test::HeadOffice& ho = zarel::test::HeadOffice::get();
    ASSERT_TRUE(dm.ConnectServer(ho.serverName(), ho.admin, ho.password)) << dm.lastError().toStdString();
    // Three numbers of 5 March and one of 6 March: the first draw must give 6, past the 5, and the
    // 9 of the other day must not matter.
    pg.exec(QStringLiteral("insert into \"DemoZarel\".qtsaleorder (OrderNo) values ('XS0012024030500001'),"
                           "('XS0012024030500002'),('XS0012024030500005'),('XS0012024030600009')"));
    setRow(QStringLiteral("SaleOrder"), QStringLiteral("XS"), QVariant(QMetaType(QMetaType::QDateTime)), 1);
    EXPECT_EQ(NextBillNo(dm, QStringLiteral("SaleOrder"), clock), QStringLiteral("XS0012024030500006"));
    EXPECT_EQ(NextBillNo(dm, QStringLiteral("SaleOrder"), clock), QStringLiteral("XS0012024030500007"));

    // Offline the head office is not asked.
    dir.session.IsOnline = false;
    // The counter points at 00002, which the head office holds; getting that very number shows
    // that it was not asked.
    setRow(QStringLiteral("SaleOrder"), QStringLiteral("XS"), on(2024, 3, 5), 2);
    EXPECT_EQ(NextBillNo(dm, QStringLiteral("SaleOrder"), clock), QStringLiteral("XS0012024030500002"));
}

// Online the head office's time comes with the check of the number (the
// bill's time, without a round trip of its own); offline it is not asked.
TEST_F(BillNumbersTest, OnlineTheHeadOfficeTimeComesWithTheNumber)
{
    zarel::test::PgTestDb pg(QStringLiteral("billtime"));
    dir.pointAt(pg);
    const zarel::test::HeadOffice& ho = zarel::test::HeadOffice::get();
    ASSERT_TRUE(dm.ConnectServer(ho.serverName(), ho.admin, ho.password)) << dm.lastError().toStdString();
    setRow(QStringLiteral("SaleOrder"), QStringLiteral("XS"), on(2024, 3, 5), 4);
    QDateTime serverTime;
    EXPECT_EQ(NextBillNo(dm, QStringLiteral("SaleOrder"), clock, &serverTime), QStringLiteral("XS0012024030500004"));
    ASSERT_TRUE(serverTime.isValid());
    // The two times are read one after the other, so a few seconds between them are allowed.
    EXPECT_LE(std::abs(serverTime.secsTo(ServerNow(dm, clock))), 5) << serverTime.toString().toStdString();

    dir.session.IsOnline = false;
    // Starts invalid, so it shows whether an offline draw writes to the caller's variable.
    QDateTime untouched;
    // The online draw above had already moved the local counter from 4 to 5.
    EXPECT_EQ(NextBillNo(dm, QStringLiteral("SaleOrder"), clock, &untouched), QStringLiteral("XS0012024030500005"));
    EXPECT_FALSE(untouched.isValid());
}

TEST_F(BillNumbersTest, ADatabaseErrorReachesTheCaller)
{
    dm.conClient().execDirect(QStringLiteral("DROP TABLE QTBill"));
    // The error must come through as an exception, since an empty number already means that the
    // kind has no row.
    EXPECT_THROW(NextBillNo(dm, QStringLiteral("SaleOrder"), clock), DbError);
}

} // namespace
