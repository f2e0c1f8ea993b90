// The SQL constructs of the three dialects: run on their engines where we
// have them (the local SQLite file with its registered functions, and
// PostgreSQL), and the Transact-SQL texts as they stand.
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Dialect.h"
#include "data/LocalFunctions.h"
#include "support/TestEnv.h"
#include "support/TestHelpers.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <memory>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace zarel;
using zarel::test::HeadOffice;
using zarel::test::PgTestDb;
using zarel::test::ProgramDir;

// Readable QString values in failure messages.

namespace {

// The result becomes the last part of each test's name, which gtest wants unique within the suite.
// Every value but PostgreSQL gives "Local", so a third engine in the instantiation would clash
// here.
const char* engineName(SqlEngine e) { return e == SqlEngine::PostgreSQL ? "PostgreSQL" : "Local"; }

// Each TEST_P body runs once per engine against a table DialectT that SetUp creates anew, so the
// bodies can use plain ids from 1. They write each construct through dialect() and state one
// expected result for both engines; branches on GetParam() mark the places where the engines
// really differ.
class DialectsTest : public ::testing::TestWithParam<SqlEngine> {
protected:
    // Both engines belong to one suite, so this database is made once before the first test, even
    // when only Local cases are selected. The PostgreSQL tests share it and must cope with what
    // earlier ones left behind.
    static void SetUpTestSuite() { pg_ = new PgTestDb(QStringLiteral("dialects")); }
    static void TearDownTestSuite()
    {
        delete pg_;
        pg_ = nullptr;
    }

    void SetUp() override
    {
        // QSqlDatabase is a handle to a named connection: what is set and opened through d is what
        // c then works with.
        QSqlDatabase d;
        if (GetParam() == SqlEngine::PostgreSQL) {
            const HeadOffice& ho = HeadOffice::get();
            c.setEngine(SqlEngine::PostgreSQL);
            d = c.db();
            d.setHostName(ho.host);
            d.setPort(ho.port);
            d.setUserName(ho.dba);
            d.setPassword(ho.dbaPassword);
            d.setDatabaseName(pg_->name());
            // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a closed
            // connection.
            ASSERT_TRUE(d.open());
            // The quotes keep the capitals, which PostgreSQL would otherwise fold to lower case.
            // IF NOT EXISTS is needed because the schema outlives the single test.
            c.execDirect(QStringLiteral("CREATE SCHEMA IF NOT EXISTS \"DemoZarel\""));
            c.execDirect(c.dialect().useDatabase(QStringLiteral("DemoZarel")));
            // The table of the previous test is still in the shared database. The local branch
            // needs no such drop, since each fixture object has its own ProgramDir and file.
            c.execDirect(QStringLiteral("DROP TABLE IF EXISTS DialectT"));
            c.execDirect(QStringLiteral(
                "CREATE TABLE DialectT (Id integer, Num integer, Code text, Txt text, SBeginDate timestamp(0))"));
        } else {
            c.setEngine(SqlEngine::Local);
            d = c.db();
            d.setDatabaseName(dir.localDbPath());
            ASSERT_TRUE(d.open());
            // This has to follow open(), as registration throws on a closed connection, and come
            // before any statement that uses DateDiff or CInt.
            registerLocalFunctions(d);
            c.execDirect(QStringLiteral(
                "CREATE TABLE DialectT (Id INTEGER, Num INTEGER, Code TEXT, Txt TEXT, SBeginDate DATETIME)"));
        }
    }

    const Dialect& dialect() const { return c.dialect(); }

    // An argument given as {} is an invalid QVariant and leaves that column NULL. Tests in which
    // the null itself matters pass a null that carries the column's type instead.
    void addRow(int id, const QVariant& num, const QVariant& code, const QVariant& txt, const QVariant& date)
    {
        c.exec(QStringLiteral("insert into DialectT(Id,Num,Code,Txt,SBeginDate) values(:Id,:Num,:Code,:Txt,:D)"),
               {{QStringLiteral("Id"), id},
                {QStringLiteral("Num"), num},
                {QStringLiteral("Code"), code},
                {QStringLiteral("Txt"), txt},
                {QStringLiteral("D"), date}});
    }

    // The values of the first column, in Id order.
    QVariantList column(const QString& sql, const QVariantMap& params = {})
    {
        // Nothing is sorted here: the order is the statement's own, so callers that compare by
        // position put "order by Id" in their text.
        QSqlQuery q = c.exec(sql, params);
        QVariantList out;
        while (q.next()) out << q.value(0);
        return out;
    }

    static PgTestDb* pg_;
    // The order of these two members matters: c is destroyed first, while the directory object
    // that gave it its file path still exists.
    ProgramDir dir;
    Connection c{QStringLiteral("dialect-test")};
};

PgTestDb* DialectsTest::pg_ = nullptr;

TEST_P(DialectsTest, NullDefaultReplacesOnlyNull)
{
    addRow(1, QVariant(QMetaType(QMetaType::Int)), {}, {}, {});
    addRow(2, 5, {}, {}, {});
    // Zero is the value a careless null test would replace. The three rows NULL, 5 and 0 must come
    // back as -7, 5 and 0.
    addRow(3, 0, {}, {}, {});
    const QVariantList got = column(
        QStringLiteral("select %1 from DialectT order by Id").arg(dialect().nullDefault(QStringLiteral("Num"), QStringLiteral("-7"))));
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0].toInt(), -7);
    EXPECT_EQ(got[1].toInt(), 5);
    EXPECT_EQ(got[2].toInt(), 0);
}

TEST_P(DialectsTest, DayDiffCountsCalendarDays)
{
    // The count is of calendar days, not of 24-hour spans: 31 January 18:00 to 1 February is six
    // hours but gives 1. 28 February to 1 March gives 2 in the leap year 2024 and 1 in 2023, and
    // an end before the start gives a negative number.
    static const struct {
        QDateTime from;
        QDate to;
        int days;
    } cases[] = {
        {QDateTime(QDate(2024, 1, 31), QTime(18, 0)), QDate(2024, 2, 1), 1},
        {QDateTime(QDate(2024, 2, 28), QTime(23, 59, 59)), QDate(2024, 3, 1), 2},
        {QDateTime(QDate(2023, 2, 28), QTime(0, 0)), QDate(2023, 3, 1), 1},
        {QDateTime(QDate(2023, 12, 31), QTime(12, 0)), QDate(2024, 1, 1), 1},
        {QDateTime(QDate(2024, 3, 5), QTime(9, 0)), QDate(2024, 3, 5), 0},
        {QDateTime(QDate(2024, 3, 1), QTime(0, 0)), QDate(2024, 2, 29), -1},
    };
    int id = 0;
    for (const auto& k : cases) addRow(++id, {}, {}, {}, k.from);
    // The end date is handed to the dialect as a placeholder, so the text it builds must leave :To
    // where a QDate can be bound to it.
    const QString sql = QStringLiteral("select %1 from DialectT where Id=:Id")
                            .arg(dialect().dayDiff(QStringLiteral("SBeginDate"), QStringLiteral(":To")));
    // The counter starts over so that the second loop meets the rows under the ids 1 to 6 that the
    // first loop gave them.
    id = 0;
    for (const auto& k : cases) {
        const QVariantList got = column(sql, {{QStringLiteral("Id"), ++id}, {QStringLiteral("To"), k.to}});
        ASSERT_EQ(got.size(), 1);
        EXPECT_EQ(got[0].toInt(), k.days) << k.from.toString(Qt::ISODate).toStdString() << " to "
                                           << k.to.toString(Qt::ISODate).toStdString();
    }
    // Id 99 lies clear of the case rows. The check is on isNull() because toInt() of a null is 0,
    // which is also the proper answer for two equal days.
    addRow(99, {}, {}, {}, QVariant(QMetaType(QMetaType::QDateTime)));
    const QVariantList nullDiff = column(sql, {{QStringLiteral("Id"), 99}, {QStringLiteral("To"), QDate(2024, 1, 1)}});
    ASSERT_EQ(nullDiff.size(), 1);
    EXPECT_TRUE(nullDiff[0].isNull());
}

TEST_P(DialectsTest, TodayIsTheCurrentDate)
{
    // The date is read on both sides of the query, so a run that passes midnight still matches one
    // of the two.
    const QDate before = QDate::currentDate();
    const QVariantList got = column(QStringLiteral("select %1").arg(dialect().today()));
    const QDate after = QDate::currentDate();
    ASSERT_EQ(got.size(), 1);
    // The engines may return a date or a date with a time; in ISO form the first ten characters
    // are the date in either case.
    const QDate day = QDate::fromString(got[0].toString().left(10), QStringLiteral("yyyy-MM-dd"));
    EXPECT_TRUE(day == before || day == after) << got[0].toString().toStdString();
}

TEST_P(DialectsTest, ToIntConvertsDigitTexts)
{
    // Leading zeros must neither fail nor change the value: "0041" is 41 and "000000" is 0.
    static const struct {
        const char* text;
        qint64 value;
    } cases[] = {{"0041", 41}, {"7", 7}, {"000000", 0}, {"999999", 999999}};
    int id = 0;
    for (const auto& k : cases) addRow(++id, {}, QString::fromLatin1(k.text), {}, {});
    const QVariantList got =
        column(QStringLiteral("select %1 from DialectT order by Id").arg(dialect().toInt(QStringLiteral("Code"))));
    // This must be fatal: the loop below runs to got.size() and uses the same index in cases, so
    // extra rows would read past the array.
    ASSERT_EQ(got.size(), int(std::size(cases)));
    for (int i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].toLongLong(), cases[i].value) << cases[i].text;
    // The conversion must also work inside an aggregate. Of 41, 7, 0 and 999999 the greatest is
    // 999999.
    const QVariantList max = column(
        QStringLiteral("select Max(%1) from DialectT").arg(dialect().toInt(QStringLiteral("Code"))));
    EXPECT_EQ(max.value(0).toLongLong(), 999999);
}

TEST_P(DialectsTest, DateNotEmptyKeepsRowsWithADate)
{
    addRow(1, {}, {}, {}, QVariant(QMetaType(QMetaType::QDateTime)));
    addRow(2, {}, {}, {}, QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    addRow(3, {}, {}, {}, QDateTime(QDate(1999, 12, 31), QTime(23, 0)));
    // SQLite keeps '' as text in a DATETIME column, while PostgreSQL refuses it for a timestamp.
    // So only the local table can hold an empty date that is not NULL, and row 4 must be left out
    // just like row 1.
    if (GetParam() == SqlEngine::Local) c.execDirect(QStringLiteral("insert into DialectT(Id,SBeginDate) values(4,'')"));
    const QVariantList got = column(QStringLiteral("select Id from DialectT where %1 order by Id")
                                        .arg(dialect().dateNotEmpty(QStringLiteral("SBeginDate"))));
    // QVariant compares numbers by value, so it does not matter which integer type the driver
    // returns for Id.
    EXPECT_EQ(got, (QVariantList{2, 3}));
}

TEST_P(DialectsTest, FirstRowGivesOneRowWithTheColumns)
{
    for (int i = 1; i <= 3; ++i) addRow(i, i, {}, {}, {});
    QSqlQuery q = c.execDirect(dialect().firstRow(QStringLiteral("DialectT")));
    const QSqlRecord r = q.record();
    // The five columns of DialectT as SetUp creates it; a column added there changes this number
    // and the one for the empty table below.
    EXPECT_EQ(r.count(), 5);
    EXPECT_GE(r.indexOf(QStringLiteral("SBeginDate")), 0);
    int rows = 0;
    while (q.next()) ++rows;
    EXPECT_EQ(rows, 1);
    // The read is ended before the same connection deletes the rows it was reading.
    q.finish();
    c.execDirect(QStringLiteral("delete from DialectT"));
    QSqlQuery empty = c.execDirect(dialect().firstRow(QStringLiteral("DialectT")));
    EXPECT_EQ(empty.record().count(), 5) << "an empty table still shows its columns";
    EXPECT_FALSE(empty.next());
}

// Kept statements: a read run again with other values gives that run's rows,
// the same text read inside an unfinished read of it gives a statement of its
// own (local file only: the server driver fetches a forward-only result row
// by row, so nothing is ever read inside another read there), and on the
// server a kept statement is prepared once.
TEST_P(DialectsTest, KeptStatementsServeNestedAndRepeatedReads)
{
    // Num is ten times Id, so a value in the results tells which row it came from.
    for (int i = 1; i <= 4; ++i) addRow(i, i * 10, QStringLiteral("c%1").arg(i), {}, {});
    const QString sql = QStringLiteral("select Id, Num from DialectT where Id>=:From order by Id");
    if (GetParam() == SqlEngine::Local) {
        std::vector<std::pair<int, int>> pairs;
        // The outer read gives Ids 3 and 4. For 3 the inner read gives Num 30 and 40, for 4 only
        // 40, hence the three pairs. Were both reads to share one statement, binding the inner
        // value would upset the outer read and the pairs would differ.
        auto outer = c.query(sql, {{QStringLiteral("From"), 3}});
        while (outer->next()) {
            auto inner = c.query(sql, {{QStringLiteral("From"), outer->value(0).toInt()}});
            while (inner->next()) pairs.emplace_back(outer->value(0).toInt(), inner->value(1).toInt());
        }
        const std::vector<std::pair<int, int>> expected = {{3, 30}, {3, 40}, {4, 40}};
        EXPECT_EQ(pairs, expected);
    }

    // The view pg_prepared_statements lists only the statements of the session that asks, so the
    // count has to be taken on c itself. -1 means that the query gave no row.
    auto countPrepared = [&] {
        QSqlQuery q = c.execDirect(QStringLiteral("select count(*) from pg_prepared_statements"));
        return q.next() ? q.value(0).toInt() : -1;
    };
    // Statements prepared before this point are part of the base number; the test looks only at
    // the growth.
    const int before = GetParam() == SqlEngine::PostgreSQL ? countPrepared() : 0;
    for (int from = 1; from <= 4; ++from) {
        auto q = c.query(sql, {{QStringLiteral("From"), from}});
        int rows = 0;
        while (q->next()) ++rows;
        // Ids run from 1 to 4, so Id>=from leaves 5 - from rows: four for 1, one for 4. A kept
        // statement that held on to an earlier value would give the wrong count.
        EXPECT_EQ(rows, 5 - from);
        // Each Id occurs once, so each run changes one row. The update comes between the reads to
        // make the two kept statements take turns.
        EXPECT_EQ(c.run(QStringLiteral("update DialectT set Txt=:T where Id=:Id"),
                        {{QStringLiteral("T"), QStringLiteral("t")}, {QStringLiteral("Id"), from}}),
                  1);
    }
    if (GetParam() == SqlEngine::PostgreSQL) {
        // Four passes over two texts make eight executions but add only two prepared statements.
        EXPECT_EQ(countPrepared(), before + 2) << "the read and the update are each prepared once";
    }
}

TEST_P(DialectsTest, ContainsMatchesWildcardsLiterally)
{
    // A text's place in this list, counted from 1, is its Id, and the cases below refer to it. New
    // texts therefore belong at the end.
    static const char* const texts[] = {"100%", "a_b", "abc", "axb", "a%b", "x", "大衣红"};
    int id = 0;
    for (const char* t : texts) addRow(++id, {}, {}, QString::fromUtf8(t), {});
    // As a LIKE wildcard, "%" would find all seven rows; literally it is in rows 1 and 5 only.
    // Likewise "a_b" must find row 2 but not "axb" in row 4. The single quote finds nothing, and
    // must not break the statement either.
    static const struct {
        const char* needle;
        QVariantList ids;
    } cases[] = {
        {"%", {1, 5}}, {"_", {2}}, {"a_b", {2}}, {"a%b", {5}}, {"b", {2, 3, 4, 5}}, {"衣", {7}}, {"'", {}},
    };
    const QString sql = QStringLiteral("select Id from DialectT where %1 order by Id")
                            .arg(dialect().contains(QStringLiteral("Txt"), QStringLiteral(":Needle")));
    for (const auto& k : cases)
        EXPECT_EQ(column(sql, {{QStringLiteral("Needle"), QString::fromUtf8(k.needle)}}), k.ids) << k.needle;
}

TEST_P(DialectsTest, QuoteIdentifierCarriesAnOddName)
{
    // The name holds what could end or split an identifier: a double quote, both brackets and
    // spaces. It also has a non-ASCII letter and ":a", which looks like a named placeholder.
    const QString odd = QStringLiteral("Odd \"Col] [x] 名:a");
    const QString q = dialect().quoteIdentifier(odd);
    c.execDirect(QStringLiteral("CREATE TABLE OddT (%1 integer)").arg(q));
    c.execDirect(QStringLiteral("insert into OddT(%1) values(3)").arg(q));
    QSqlQuery r = c.execDirect(QStringLiteral("select %1 from OddT").arg(q));
    // PostgreSQL folds the name to lower case; Qt's SQLite driver reports
    // column names with their double quotes removed.
    const QString stored =
        GetParam() == SqlEngine::PostgreSQL ? odd.toLower() : QString(odd).remove(QLatin1Char('"'));
    EXPECT_EQ(r.record().fieldName(0), stored);
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toInt(), 3);
    // Only one next() was called, so the read is still active, and SQLite refuses to drop a table
    // while a statement is reading on the connection.
    r.finish();
    // SetUp drops only DialectT. On the shared PostgreSQL database a leftover OddT would make the
    // next CREATE TABLE OddT fail.
    c.execDirect(QStringLiteral("DROP TABLE OddT"));
}

// The generator replaces gtest's running numbers, so a test is listed with the ending /Local or
// /PostgreSQL and can be selected by it.
INSTANTIATE_TEST_SUITE_P(Engines, DialectsTest, ::testing::Values(SqlEngine::Local, SqlEngine::PostgreSQL),
                         [](const auto& info) { return std::string(engineName(info.param)); });

TEST(SqlServerDialect, GivesTheTransactSqlTexts)
{
    const auto d = makeDialect(SqlEngine::SqlServer);
    EXPECT_EQ(d->driverName(), QStringLiteral("QODBC"));
    // Arguments go into the SQL as they are given, so a quoted literal and a placeholder both come
    // through unchanged. quoteIdentifier is the exception: it doubles a closing bracket, turning
    // a]b into [a]]b].
    static const struct {
        QString got;
        const char* expected;
    } cases[] = {
        {d->nullDefault(QStringLiteral("PointTotal"), QStringLiteral("0")), "IsNull(PointTotal,0)"},
        {d->dayDiff(QStringLiteral("OrderDate"), QStringLiteral("'2024-03-05'")), "DateDiff(day,OrderDate,'2024-03-05')"},
        {d->dayDiff(QStringLiteral("OrderDate"), QStringLiteral(":Today")), "DateDiff(day,OrderDate,:Today)"},
        {d->today(), "Getdate()"},
        {d->toInt(QStringLiteral("x")), "Cast(x As Int)"},
        {d->dateNotEmpty(QStringLiteral("SBeginDate")), "ISNull(SBeginDate,'')<>''"},
        {d->firstRow(QStringLiteral("T")), "select top 1 * from T"},
        {d->selectGoodsCall(), "Exec P_QTSelectGoods :Goods,:SelectType"},
        {d->quoteIdentifier(QStringLiteral("a]b")), "[a]]b]"},
    };
    for (const auto& k : cases) EXPECT_EQ(k.got.toStdString(), k.expected);
}

TEST(LocalDialect, UsesTheLocalFormsOfTheConstructs)
{
    const auto d = makeDialect(SqlEngine::Local);
    // The field appears twice in the IIF form, once in the test and once as the result. DateDiff
    // with 'd' and CInt are the functions that registerLocalFunctions supplies, so these texts and
    // that registration must change together.
    static const struct {
        QString got;
        const char* expected;
    } cases[] = {
        {d->nullDefault(QStringLiteral("IsBack"), QStringLiteral("0")), "IIF(IsBack Is Null,0,IsBack)"},
        {d->dayDiff(QStringLiteral("OrderDate"), QStringLiteral(":Today")), "DateDiff('d',OrderDate,:Today)"},
        {d->toInt(QStringLiteral("x")), "CInt(x)"},
    };
    for (const auto& k : cases) EXPECT_EQ(k.got.toStdString(), k.expected);
}

// DateDiff and CInt as registered on a local connection.
class LocalFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        c.setEngine(SqlEngine::Local);
        QSqlDatabase d = c.db();
        d.setDatabaseName(dir.localDbPath());
        ASSERT_TRUE(d.open());
        registerLocalFunctions(d);
    }
    QVariant one(const QString& expr, const QVariantMap& params = {})
    {
        QSqlQuery q = c.exec(QStringLiteral("select ") + expr, params);
        // A missing row gives a marker text and not a null, so an isNull() check cannot pass
        // merely because the statement returned nothing.
        return q.next() ? q.value(0) : QVariant(QStringLiteral("<no row>"));
    }
    ProgramDir dir;
    Connection c{QStringLiteral("local-functions-test")};
};

TEST_F(LocalFunctionsTest, CIntRoundsHalvesToEvenAndConvertsTexts)
{
    // A half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4, 0.5 gives 0 and -1.5 gives
    // -2. Only exact halves do so, as 2.51 gives 3. Texts follow the same rule as numbers and may
    // have blanks around them or an exponent.
    static const struct {
        QVariant in;
        // 64 bits are needed for the last case: 9007199254740993 is 2^53 + 1, which a double
        // cannot hold, so a conversion by way of double would return a number one lower.
        qint64 out;
    } cases[] = {
        {QStringLiteral("0041"), 41}, {QStringLiteral(" 12 "), 12},  {QStringLiteral("-3"), -3},
        {QStringLiteral("2.5"), 2},   {QStringLiteral("3.5"), 4},    {QStringLiteral("-2.5"), -2},
        {QStringLiteral("2.51"), 3},  {QStringLiteral("1e3"), 1000}, {2.5, 2},
        {0.5, 0},                     {1.5, 2},                      {-1.5, -2},
        {7, 7},                       {qint64(9007199254740993), 9007199254740993},
    };
    for (const auto& k : cases) {
        const QVariant got = one(QStringLiteral("CInt(:X)"), {{QStringLiteral("X"), k.in}});
        EXPECT_EQ(got.toLongLong(), k.out) << k.in.toString().toStdString();
    }
    // NULL passes through as NULL; it is not a type mismatch as the empty text is in the next
    // test.
    EXPECT_TRUE(one(QStringLiteral("CInt(NULL)")).isNull());
}

TEST_F(LocalFunctionsTest, CIntOfANonNumberIsATypeMismatch)
{
    // The whole text has to be a decimal number: digits followed by letters and a hexadecimal form
    // are refused, and "" is an error, not 0 or NULL.
    for (const char* bad : {"abc", "", "12abc", "0x10"}) {
        // EXPECT_THROW could not look at the message, hence the explicit try. Reaching ADD_FAILURE
        // means that the call returned a value.
        try {
            one(QStringLiteral("CInt(:X)"), {{QStringLiteral("X"), QString::fromLatin1(bad)}});
            ADD_FAILURE() << "no error for '" << bad << "'";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("Type mismatch"))) << bad << ": " << e.what();
        }
    }
}

TEST_F(LocalFunctionsTest, DateDiffTakesDatesAndDateTimesAndPassesNull)
{
    // The times play no part: one second across midnight gives 1, twelve hours within a day give
    // 0. From 1 March 2024 back to noon on 28 February is -2 because of the leap day.
    static const struct {
        const char* a;
        const char* b;
        int days;
    } cases[] = {
        {"2024-01-31 23:59:59", "2024-02-01 00:00:00", 1},
        {"2024-01-31", "2024-02-01", 1},
        {"2024-03-01", "2024-02-28 12:00:00", -2},
        {"2023-01-01", "2024-01-01", 365},
        {"2024-03-05 08:00:00", "2024-03-05 20:00:00", 0},
    };
    for (const auto& k : cases) {
        const QVariant got = one(QStringLiteral("DateDiff('d',:A,:B)"),
                                 {{QStringLiteral("A"), QString::fromLatin1(k.a)}, {QStringLiteral("B"), QString::fromLatin1(k.b)}});
        EXPECT_EQ(got.toInt(), k.days) << k.a << " to " << k.b;
    }
    EXPECT_TRUE(one(QStringLiteral("DateDiff('d',NULL,'2024-01-01')")).isNull());
    EXPECT_TRUE(one(QStringLiteral("DateDiff('d','2024-01-01',NULL)")).isNull());
    // A text that is no date raises an error, while NULL on either side gives NULL; the two must
    // stay distinct.
    EXPECT_THROW(one(QStringLiteral("DateDiff('d','yesterday','2024-01-01')")), DbError);
}

TEST(LocalFunctions, RegistrationNeedsAnOpenSqliteConnection)
{
    // addDatabase only registers the connection and opens nothing, which is the state to be
    // refused here.
    QSqlDatabase closed = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("closed-sqlite"));
    EXPECT_THROW(registerLocalFunctions(closed), DbError);
    // Qt wants no handle left on a connection when it is removed, so this one is let go first.
    closed = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("closed-sqlite"));
}

} // namespace
