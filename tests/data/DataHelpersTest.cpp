// The shared data functions on both real engines: the local SQLite file (the
// delivered Zarel.db) and a PostgreSQL test database. Each parameterised test
// runs once with the engine under test as the target and the other engine as
// the source of copied rows.
#include "data/Connection.h"
#include "data/DataHelpers.h"
#include "data/DbError.h"
#include "data/DbValue.h"
#include "data/LocalFunctions.h"
#include "data/TDMFM.h"
#include "support/TestEnv.h"
#include "support/TestHelpers.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <stdexcept>

using namespace zarel;
using zarel::test::HeadOffice;
using zarel::test::PgTestDb;
using zarel::test::ProgramDir;

// Readable QString values in failure messages.

namespace {

// Runs the lookups, serial numbers and copying inserts against a local SQLite file and a
// PostgreSQL database. SetUp opens both connections, creates HelperItem and HelperCopy on both and
// sets the session's mode from the test parameter, so target() is the engine under test and
// other() the opposite one. For a copy, rows go into other() through insertItem, are read by a
// joined query, and are stored by InsertRows with the statement from BuildCopyInsert. The
// PostgreSQL database is shared by the whole suite, so it is the recreated tables that keep tests
// apart.
const QString kOddName = QStringLiteral("Odd: Name");
// Neither this name nor kOddName can stand in SQL without quotes, and the colon in kOddName could
// be taken for the start of a parameter.
const QString kChineseName = QStringLiteral("颜色");

// Throws instead of using ASSERT, which would leave just this helper and let SetUp go on with a
// closed connection.
void openLocal(Connection& c, const QString& path)
{
    c.setEngine(SqlEngine::Local);
    QSqlDatabase d = c.db();
    d.setDatabaseName(path);
    if (!d.open()) throw std::runtime_error("cannot open the local file");
    // Comes after open() because SQLite keeps added functions with the open connection.
    registerLocalFunctions(d);
}

void openPg(Connection& c, const PgTestDb& db)
{
    const HeadOffice& ho = HeadOffice::get();
    c.setEngine(SqlEngine::PostgreSQL);
    QSqlDatabase d = c.db();
    d.setHostName(ho.host);
    d.setPort(ho.port);
    d.setUserName(ho.dba);
    d.setPassword(ho.dbaPassword);
    d.setDatabaseName(db.name());
    if (!d.open()) throw std::runtime_error("cannot open the head office test database");
    // Runs for every test on the same shared database, so from the second test on the schema is
    // already there.
    c.execDirect(QStringLiteral("CREATE SCHEMA IF NOT EXISTS \"DemoZarel\""));
    // Selects DemoZarel for this connection; the tables are named without a schema from here on.
    c.execDirect(c.dialect().useDatabase(QStringLiteral("DemoZarel")));
}

// HelperItem is the source side of copies and the table the lookups read;
// HelperCopy is the copy target, with a default, a key and odd column names.
void createTables(Connection& c)
{
    const bool pg = c.engine() == SqlEngine::PostgreSQL;
    const QString text = pg ? QStringLiteral("text") : QStringLiteral("TEXT");
    const QString integer = pg ? QStringLiteral("integer") : QStringLiteral("INTEGER");
    const QString real = pg ? QStringLiteral("double precision") : QStringLiteral("REAL");
    // timestamp(0) keeps whole seconds, which is enough because at() makes no fractions. The local
    // column holds the date as text.
    const QString datetime = pg ? QStringLiteral("timestamp(0)") : QStringLiteral("DATETIME");
    const Dialect& d = c.dialect();
    // On PostgreSQL the tables of the previous test are still there, with its rows and any column
    // it added.
    c.execDirect(QStringLiteral("DROP TABLE IF EXISTS HelperItem"));
    c.execDirect(QStringLiteral("DROP TABLE IF EXISTS HelperCopy"));
    // Has no key, so a test can store the same ItemNo twice.
    c.execDirect(QStringLiteral("CREATE TABLE HelperItem (ItemNo %1, ItemCode %1, ItemName %1, Qty %2, "
                                "Price %3, SaleDate %4, DownLogNo %2)")
                     .arg(text, integer, real, datetime));
    // Memo shows its default just when an insert leaves the column out; an explicit null would be
    // stored as null. The primary key gives the copy tests a way to make an insert fail.
    c.execDirect(QStringLiteral("CREATE TABLE HelperCopy (ItemNo %1 PRIMARY KEY, ItemName %1, Qty %2, Price %3, "
                                "SaleDate %4, Memo %1 DEFAULT 'none', %5 %1, %6 %1)")
                     .arg(text, integer, real, datetime, d.quoteIdentifier(kOddName), d.quoteIdentifier(kChineseName)));
}

// Tests fill this by position, so the order of the members matters. A member given as {} is an
// invalid QVariant and is stored as null.
struct Item {
    QVariant itemNo, itemCode, itemName, qty, price, saleDate, downLogNo;
};

void insertItem(const Connection& c, const Item& i)
{
    c.exec(QStringLiteral("insert into HelperItem(ItemNo,ItemCode,ItemName,Qty,Price,SaleDate,DownLogNo) "
                          "values(:ItemNo,:ItemCode,:ItemName,:Qty,:Price,:SaleDate,:DownLogNo)"),
           {{QStringLiteral("ItemNo"), i.itemNo},
            {QStringLiteral("ItemCode"), i.itemCode},
            {QStringLiteral("ItemName"), i.itemName},
            {QStringLiteral("Qty"), i.qty},
            {QStringLiteral("Price"), i.price},
            {QStringLiteral("SaleDate"), i.saleDate},
            {QStringLiteral("DownLogNo"), i.downLogNo}});
}

// Gives -1 when no row comes back, which no real count can equal. The table name is joined into
// the SQL as it stands, so pass fixed names.
qint64 countRows(const Connection& c, const QString& table)
{
    QSqlQuery q = c.execDirect(QStringLiteral("select count(*) from ") + table);
    return q.next() ? q.value(0).toLongLong() : -1;
}

// Unlike a plain QVariant(), this null still tells the driver which type it stands for.
QVariant nullOf(QMetaType::Type t) { return QVariant(QMetaType(t)); }

QDateTime at(int y, int m, int d, int h, int mi, int s) { return QDateTime(QDate(y, m, d), QTime(h, mi, s)); }

// Also supplies the test name suffix at the instantiation, where GoogleTest does not accept spaces
// or punctuation such as a hyphen.
const char* engineName(SqlEngine e) { return e == SqlEngine::PostgreSQL ? "PostgreSQL" : "Local"; }

// Each test gets its own program directory and connections, but the PostgreSQL database behind
// them is the suite's. Functions that take no connection argument follow session.IsOnline, which
// SetUp keeps in step with onServer().
class DataHelpersTest : public ::testing::TestWithParam<SqlEngine> {
protected:
    // Creates the database once for the suite, before the first SetUp needs it.
    static void SetUpTestSuite() { pg_ = new PgTestDb(QStringLiteral("datahelpers")); }
    static void TearDownTestSuite()
    {
        delete pg_;
        pg_ = nullptr;
    }

    void SetUp() override
    {
        openLocal(dm.conClient(), dir.localDbPath());
        openPg(dm.conServer(), *pg_);
        // Both sides get both tables, since either engine can be the source or the target
        // depending on the parameter.
        createTables(dm.conClient());
        createTables(dm.conServer());
        dir.session.IsOnline = onServer();
    }

    bool onServer() const { return GetParam() == SqlEngine::PostgreSQL; }
    // connection(true) is the head office and connection(false) the local file, so negating the
    // flag in other() gives the opposite engine.
    Connection& target() { return dm.connection(onServer()); }
    Connection& other() { return dm.connection(!onServer()); }

    // Outlives the dm of every test: it is deleted after the last fixture, and with it the last
    // connection, is gone.
    static PgTestDb* pg_;
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
};

PgTestDb* DataHelpersTest::pg_ = nullptr;

TEST_P(DataHelpersTest, LookupValueGivesTheFirstRowsValueAsTextOrEmpty)
{
    // The local file gives the date back as text and PostgreSQL as a timestamp, yet both must read
    // 2024-03-05 10:20:30 in the lookup.
    insertItem(target(), {QStringLiteral("0001"), QStringLiteral("C1"), QStringLiteral("shirt"), 5, 12.5,
                          at(2024, 3, 5, 10, 20, 30), 7});
    insertItem(target(), {QStringLiteral("0002"), QStringLiteral("C2"), nullOf(QMetaType::QString),
                          nullOf(QMetaType::Int), nullOf(QMetaType::Double), nullOf(QMetaType::QDateTime), 8});
    static const struct {
        const char* key;
        const char* column;
        QString expected;
    } cases[] = {
        {"0001", "ItemName", QStringLiteral("shirt")},
        {"0001", "Qty", QStringLiteral("5")},
        {"0001", "Price", QStringLiteral("12.5")},
        {"0001", "SaleDate", QStringLiteral("2024-03-05 10:20:30")},
        {"0002", "ItemName", QString()}, // null value
        {"0002", "Qty", QString()},
        {"0003", "ItemName", QString()}, // no row
    };
    for (const auto& c : cases) {
        // A null value and a missing row both give an empty text, so a caller who must tell them
        // apart needs RowExists.
        const QString got = LookupValue(dm, QStringLiteral("HelperItem"), QStringLiteral("ItemNo"),
                                        QString::fromLatin1(c.key), onServer(), QString::fromLatin1(c.column));
        EXPECT_EQ(got, c.expected) << c.key << " " << c.column;
    }
}

TEST_P(DataHelpersTest, RowExistsAndDeleteRowsMatchTheWholeValue)
{
    // 0001 is there twice to show that a delete takes all matches, and 00011 because a prefix
    // match would wrongly take it too.
    for (const char* no : {"0001", "0001", "00011", "0002"})
        insertItem(target(), {QString::fromLatin1(no), {}, {}, {}, {}, {}, {}});
    EXPECT_TRUE(RowExists(dm, QStringLiteral("HelperItem"), QStringLiteral("ItemNo"), QStringLiteral("0001"), onServer()));
    EXPECT_FALSE(RowExists(dm, QStringLiteral("HelperItem"), QStringLiteral("ItemNo"), QStringLiteral("0003"), onServer()));
    DeleteRows(dm, QStringLiteral("HelperItem"), QStringLiteral("ItemNo"), QStringLiteral("0001"), onServer());
    EXPECT_FALSE(RowExists(dm, QStringLiteral("HelperItem"), QStringLiteral("ItemNo"), QStringLiteral("0001"), onServer()));
    EXPECT_EQ(countRows(target(), QStringLiteral("HelperItem")), 2) << "both 0001 rows go, 00011 and 0002 stay";
}

// Values with quotes, comment marks, separators, wildcards and Chinese text
// travel as parameters: each finds exactly its own row and changes no SQL.
TEST_P(DataHelpersTest, AwkwardValuesPassThroughUnchanged)
{
    static const QString values[] = {
        QStringLiteral("x'y"),         QStringLiteral("a\"b"),
        QStringLiteral("100%"),        QStringLiteral("a_b"),
        QStringLiteral("--x"),         QStringLiteral("a;b"),
        QStringLiteral("x' or '1'='1"), QStringLiteral("'; drop table HelperItem; --"),
        QStringLiteral("大衣-红色"),
    };
    // A source record made by hand with two of HelperItem's seven columns; the other five are left
    // out of the insert and stay null.
    QSqlRecord shape;
    shape.append(QSqlField(QStringLiteral("ItemNo"), QMetaType(QMetaType::QString)));
    shape.append(QSqlField(QStringLiteral("ItemName"), QMetaType(QMetaType::QString)));
    QList<QSqlRecord> rows;
    for (const QString& v : values) {
        QSqlRecord r = shape;
        r.setValue(0, v);
        r.setValue(1, QStringLiteral("name of ") + v);
        rows << r;
    }
    // The row that a delete matching too much would take along; it must be the last one left.
    QSqlRecord keep = shape;
    keep.setValue(0, QStringLiteral("KEEP"));
    keep.setValue(1, QStringLiteral("kept"));
    rows << keep;

    const QString insert = BuildCopyInsert(dm, QStringLiteral("HelperItem"), shape, onServer());
    InsertRows(dm, onServer(), insert, rows);
    // Nine awkward values and KEEP make ten rows.
    ASSERT_EQ(countRows(target(), QStringLiteral("HelperItem")), qint64(std::size(values)) + 1);

    for (const QString& v : values) {
        const std::string ctx = v.toStdString();
        EXPECT_EQ(LookupValue(dm, QStringLiteral("HelperItem"), QStringLiteral("ItemNo"), v, onServer(),
                              QStringLiteral("ItemName")),
                  QStringLiteral("name of ") + v)
            << ctx;
        EXPECT_TRUE(RowExists(dm, QStringLiteral("HelperItem"), QStringLiteral("ItemNo"), v, onServer())) << ctx;
    }
    // Under LIKE, % would match every row and a% the values beginning with a; as whole values
    // neither is stored.
    EXPECT_FALSE(RowExists(dm, QStringLiteral("HelperItem"), QStringLiteral("ItemNo"), QStringLiteral("%"), onServer()));
    EXPECT_FALSE(RowExists(dm, QStringLiteral("HelperItem"), QStringLiteral("ItemNo"), QStringLiteral("a%"), onServer()));

    qint64 left = qint64(std::size(values)) + 1;
    for (const QString& v : values) {
        DeleteRows(dm, QStringLiteral("HelperItem"), QStringLiteral("ItemNo"), v, onServer());
        // Counts down from 10 by one per value, so a delete that takes no row or more than one
        // fails at the value responsible.
        EXPECT_EQ(countRows(target(), QStringLiteral("HelperItem")), --left) << v.toStdString();
    }
    EXPECT_EQ(LookupValue(dm, QStringLiteral("HelperItem"), QStringLiteral("ItemNo"), QStringLiteral("KEEP"),
                          onServer(), QStringLiteral("ItemName")),
              QStringLiteral("kept"));
}

TEST_P(DataHelpersTest, NamesThatAreNotPlainIdentifiersAreRefused)
{
    insertItem(target(), {QStringLiteral("0001"), {}, QStringLiteral("shirt"), {}, {}, {}, 3});
    // Table and column names cannot be bound as parameters, so the functions have to check them
    // before building SQL. Names already in quotes or brackets are refused as well.
    static const char* const bad[] = {
        "HelperItem;drop table HelperItem", "HelperItem --", "Helper Item", "", "HelperItem'",
        "[HelperItem]", "\"HelperItem\"", "HelperItem)",
    };
    const QString table = QStringLiteral("HelperItem");
    const QString col = QStringLiteral("ItemNo");
    const QString one = QStringLiteral("0001");
    for (const char* b : bad) {
        const QString name = QString::fromUtf8(b);
        EXPECT_THROW(LookupValue(dm, name, col, one, onServer(), col), DbError) << b;
        EXPECT_THROW(LookupValue(dm, table, name, one, onServer(), col), DbError) << b;
        EXPECT_THROW(LookupValue(dm, table, col, one, onServer(), name), DbError) << b;
        EXPECT_THROW(RowExists(dm, name, col, one, onServer()), DbError) << b;
        EXPECT_THROW(DeleteRows(dm, table, name, one, onServer()), DbError) << b;
        EXPECT_THROW(MaxValue(dm, name, col), DbError) << b;
        EXPECT_THROW(MaxValue(dm, table, name), DbError) << b;
        // Width 6 is accepted, so the exception comes from the name and not from the width.
        EXPECT_THROW(NextSerialNo(dm, name, col, 6), DbError) << b;
        // The name is refused even though the empty record has no column to insert.
        EXPECT_THROW(BuildCopyInsert(dm, name, QSqlRecord(), onServer()), DbError) << b;
    }
    // The row is still there, so neither a drop nor a delete hidden in a name was run.
    EXPECT_EQ(countRows(target(), table), 1);
    // A bad name is reported by the exception alone, without a message box.
    EXPECT_TRUE(dir.prompter.entries.isEmpty());
}

TEST_P(DataHelpersTest, MaxValueReadsTheCurrentModeConnection)
{
    // An empty table and a column of nulls both count as 0, so that adding one gives 1 as the
    // first number.
    EXPECT_EQ(MaxValue(dm, QStringLiteral("HelperItem"), QStringLiteral("DownLogNo")), 0) << "empty table";
    insertItem(target(), {QStringLiteral("0001"), {}, {}, {}, {}, {}, nullOf(QMetaType::Int)});
    EXPECT_EQ(MaxValue(dm, QStringLiteral("HelperItem"), QStringLiteral("DownLogNo")), 0) << "null maximum";
    for (int n : {3, 41, 7})
        insertItem(target(), {QStringLiteral("x"), {}, {}, {}, {}, {}, n});
    // MaxValue takes no connection flag; if it read the wrong side it would return this 999 and
    // not 41.
    insertItem(other(), {QStringLiteral("x"), {}, {}, {}, {}, {}, 999});
    EXPECT_EQ(MaxValue(dm, QStringLiteral("HelperItem"), QStringLiteral("DownLogNo")), 41);
}

TEST_P(DataHelpersTest, NextSerialNoContinuesTheNumericMaximum)
{
    // Only the first number has leading zeros: no maximum gives 0001, but 0009 is followed by 10
    // and 0001 by 2. The maximum is taken as a number: among 9, 0041 and 10 the text order would
    // pick 9 and give 10, while the numeric order picks 41 and gives 42.
    static const struct {
        const char* name;
        QList<QVariant> numbers;
        const char* expected;
    } cases[] = {
        {"empty table", {}, "0001"},
        {"only nulls", {nullOf(QMetaType::QString)}, "0001"},
        {"after 0001", {QStringLiteral("0001")}, "2"},
        {"after 0009", {QStringLiteral("0009")}, "10"},
        {"numeric not text order", {QStringLiteral("9"), QStringLiteral("0041"), QStringLiteral("10")}, "42"},
        {"0041", {QStringLiteral("0041"), QStringLiteral("0007")}, "42"},
    };
    // A larger number on the other connection shows a wrong connection choice.
    insertItem(other(), {QStringLiteral("5000"), {}, {}, {}, {}, {}, {}});
    for (const auto& c : cases) {
        // Each case must see its own numbers alone, or an earlier maximum would carry over.
        target().execDirect(QStringLiteral("delete from HelperItem"));
        for (const QVariant& n : c.numbers) insertItem(target(), {n, {}, {}, {}, {}, {}, {}});
        EXPECT_EQ(NextSerialNo(dm, QStringLiteral("HelperItem"), QStringLiteral("ItemNo"), 6),
                  QString::fromLatin1(c.expected))
            << c.name;
    }
    EXPECT_TRUE(dir.prompter.entries.isEmpty());
}

TEST_P(DataHelpersTest, NextSerialNoRefusesWidthsAboveSix)
{
    // A width of 7 gives an empty number and a message, not an exception, so the caller has to
    // check for the empty result.
    EXPECT_EQ(NextSerialNo(dm, QStringLiteral("HelperItem"), QStringLiteral("ItemNo"), 7), QString());
    ASSERT_EQ(dir.prompter.entries.size(), 1);
    EXPECT_EQ(dir.prompter.entries[0].caption, QStringLiteral("Error!"));
    EXPECT_EQ(dir.prompter.entries[0].icon, PromptIcon::Information);
    EXPECT_EQ(dir.prompter.entries[0].text, QStringLiteral("表序号超过6位"));
}

// Source query on the other engine with a joined column the target lacks
// (GoodsCode); the target has Memo, which the source lacks.
QString copySourceSql(const Connection& c)
{
    // The aliases are quoted in the dialect of the connection that runs the query, which is the
    // source and not the target.
    const Dialect& d = c.dialect();
    // The left join keeps items whose ItemCode is null and gives them a null GoodsCode; an inner
    // join would drop them. With one row per ItemNo it adds no rows.
    return QStringLiteral("select i.ItemNo, i.ItemName, i.Qty, i.Price, i.SaleDate, g.ItemCode as GoodsCode, "
                          "i.ItemName as %1, i.ItemCode as %2 from HelperItem i "
                          "left join HelperItem g on g.ItemNo = i.ItemNo and g.ItemCode is not null "
                          "order by i.ItemNo")
        .arg(d.quoteIdentifier(kOddName), d.quoteIdentifier(kChineseName));
}

TEST_P(DataHelpersTest, BuildCopyInsertListsTheSharedColumnsInTargetOrder)
{
    // HelperItem is empty here: the record describes the columns even when the query returns no
    // row.
    QSqlQuery source = other().exec(copySourceSql(other()));
    const QString sql = BuildCopyInsert(dm, QStringLiteral("HelperCopy"), source.record(), onServer());
    const Dialect& d = target().dialect();
    // The order of HelperCopy's own definition, not of the source query. Memo is missing because
    // the source lacks it, and GoodsCode because the target does.
    QStringList cols;
    for (const QString& n : {QStringLiteral("ItemNo"), QStringLiteral("ItemName"), QStringLiteral("Qty"),
                             QStringLiteral("Price"), QStringLiteral("SaleDate"), kOddName, kChineseName})
        cols << d.quoteIdentifier(n);
    const QString head = QStringLiteral("insert into %1(%2) values(")
                             .arg(d.quoteIdentifier(QStringLiteral("HelperCopy")), cols.join(QLatin1Char(',')));
    ASSERT_TRUE(sql.startsWith(head)) << sql.toStdString();
    ASSERT_TRUE(sql.endsWith(QLatin1Char(')')));
    // What remains after cutting the head and the closing bracket is the list of parameters, one
    // per column.
    const QStringList params = sql.mid(head.size()).chopped(1).split(QLatin1Char(','));
    ASSERT_EQ(params.size(), cols.size()) << sql.toStdString();
    // Parameter names must be plain ASCII words even for the odd columns; one taken from "Odd:
    // Name" would end at its colon or space and not be found when binding.
    static const QRegularExpression safe(QStringLiteral("^:[A-Za-z][A-Za-z0-9_]*$"));
    for (const QString& p : params) EXPECT_TRUE(safe.match(p).hasMatch()) << p.toStdString();

    QSqlRecord unrelated;
    unrelated.append(QSqlField(QStringLiteral("GoodsCode"), QMetaType(QMetaType::QString)));
    unrelated.append(QSqlField(QStringLiteral("Whatever"), QMetaType(QMetaType::Int)));
    // With no shared column there is nothing to insert, and the empty text says so.
    EXPECT_EQ(BuildCopyInsert(dm, QStringLiteral("HelperCopy"), unrelated, onServer()), QString());
}

// Rows copied from the other engine keep values and types; nulls stay null;
// Memo, absent from the source, takes the target's default.
TEST_P(DataHelpersTest, InsertRowsCopiesAcrossEnginesKeepingValuesAndTypes)
{
    // A2 is null in everything but its key, while A4 has an empty name, so the two must stay
    // distinct. The other values test the limits: the largest 32-bit integer, fractions with no
    // exact binary form, a leap day and the last day of a century's final year-count of 1999.
    static const struct {
        QString no, name;
        QVariant qty, price;
        QDateTime date;
    } rows[] = {
        {QStringLiteral("A1"), QStringLiteral("shirt"), 3, 0.1, at(2024, 3, 5, 10, 20, 30)},
        {QStringLiteral("A2"), QString(), QVariant(), QVariant(), QDateTime()},
        {QStringLiteral("A3"), QStringLiteral("大衣 'x' \"y\" -- ;"), 2147483647, -123456789.125, at(2024, 2, 29, 23, 59, 59)},
        {QStringLiteral("A4"), QStringLiteral(""), -1, 1e-7, at(1999, 12, 31, 0, 0, 0)},
    };
    for (const auto& r : rows)
        insertItem(other(), {r.no, r.no == QStringLiteral("A2") ? QVariant(nullOf(QMetaType::QString)) : QVariant(r.no + QStringLiteral("c")),
                             r.name.isNull() ? nullOf(QMetaType::QString) : QVariant(r.name),
                             r.qty.isValid() ? r.qty : nullOf(QMetaType::Int),
                             r.price.isValid() ? r.price : nullOf(QMetaType::Double),
                             r.date.isValid() ? QVariant(r.date) : nullOf(QMetaType::QDateTime), 1});

    QSqlQuery source = other().exec(copySourceSql(other()));
    const QString sql = BuildCopyInsert(dm, QStringLiteral("HelperCopy"), source.record(), onServer());
    InsertRows(dm, onServer(), sql, source);
    EXPECT_FALSE(source.isValid()) << "the source is left after its last row";
    source.finish();

    const bool local = !onServer();
    const Dialect& d = target().dialect();
    // SQLite stores a type with each value, and typeof shows it, so a number kept as text would be
    // noticed. PostgreSQL gets an empty text in that place to keep nine columns and the same
    // indexes.
    QSqlQuery q = target().execDirect(
        QStringLiteral("select ItemNo, ItemName, Qty, Price, SaleDate, Memo, %1, %2, %3 from HelperCopy order by ItemNo")
            .arg(d.quoteIdentifier(kOddName), d.quoteIdentifier(kChineseName),
                 local ? QStringLiteral("typeof(Qty)||','||typeof(Price)||','||typeof(SaleDate)") : QStringLiteral("''")));
    int n = 0;
    while (q.next()) {
        // Stops before a surplus row would read past the end of the array.
        ASSERT_LT(n, int(std::size(rows)));
        const auto& r = rows[n++];
        const std::string ctx = r.no.toStdString() + std::string(" into ") + engineName(GetParam());
        EXPECT_EQ(q.value(0).toString(), r.no) << ctx;
        // Checked apart from the text, because toString() gives an empty text for a null as well.
        EXPECT_EQ(q.value(1).isNull(), r.name.isNull()) << ctx;
        EXPECT_EQ(q.value(1).toString(), r.name) << ctx;
        EXPECT_EQ(q.value(6).toString(), r.name) << ctx << " (odd column name)";
        EXPECT_EQ(q.value(7).isNull(), r.no == QStringLiteral("A2")) << ctx << " (Chinese column name)";
        EXPECT_EQ(q.value(5).toString(), QStringLiteral("none")) << ctx << " (target default)";
        // An invalid quantity marks the all-null row; the value checks further down do not apply
        // to it.
        if (!r.qty.isValid()) {
            EXPECT_TRUE(q.value(2).isNull() && q.value(3).isNull() && q.value(4).isNull()) << ctx;
            if (local) {
                EXPECT_EQ(q.value(8).toString(), QStringLiteral("null,null,null")) << ctx;
            }
            continue;
        }
        EXPECT_EQ(q.value(2).toLongLong(), r.qty.toLongLong()) << ctx;
        // Compared exactly: both column types hold a 64-bit double, so even 0.1 and 1e-7 must come
        // back bit for bit.
        EXPECT_EQ(q.value(3).toDouble(), r.price.toDouble()) << ctx;
        if (local) {
            // The local file has no date type of its own, so the stored text is compared,
            // including its format.
            EXPECT_EQ(q.value(4).toString(), r.date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) << ctx;
            EXPECT_EQ(q.value(8).toString(), QStringLiteral("integer,real,text")) << ctx;
        } else {
            EXPECT_EQ(q.value(2).typeId(), QMetaType::Int) << ctx;
            EXPECT_EQ(q.value(3).typeId(), QMetaType::Double) << ctx;
            EXPECT_EQ(q.value(4).typeId(), QMetaType::QDateTime) << ctx;
            EXPECT_EQ(q.value(4).toDateTime(), r.date) << ctx;
        }
    }
    // Without this count a copy that stored nothing would pass, as the loop would not run.
    EXPECT_EQ(n, int(std::size(rows)));
}

TEST_P(DataHelpersTest, InsertRowsOnAnEmptySourceExecutesNothing)
{
    insertItem(other(), {QStringLiteral("A1"), {}, {}, {}, {}, {}, {}});
    // The false condition goes in front of the sorting, so the query returns no row but still
    // describes its columns, and a statement can be built.
    QSqlQuery source = other().exec(copySourceSql(other()).replace(QStringLiteral("order by"), QStringLiteral("where 1=2 order by")));
    const QString sql = BuildCopyInsert(dm, QStringLiteral("HelperCopy"), source.record(), onServer());
    ASSERT_FALSE(sql.isEmpty());
    InsertRows(dm, onServer(), sql, source);
    // The overload that takes a list must accept an empty one in the same way.
    InsertRows(dm, onServer(), sql, QList<QSqlRecord>());
    EXPECT_EQ(countRows(target(), QStringLiteral("HelperCopy")), 0);
}

TEST_P(DataHelpersTest, InsertRowsThrowsTheDatabaseError)
{
    insertItem(other(), {QStringLiteral("A1"), {}, {}, {}, {}, {}, {}});
    QSqlQuery source = other().exec(copySourceSql(other()));
    const QString sql = BuildCopyInsert(dm, QStringLiteral("HelperCopy"), source.record(), onServer());
    InsertRows(dm, onServer(), sql, source);
    source.finish();
    // The first query has been read to its end, so the same rows need a new one.
    QSqlQuery again = other().exec(copySourceSql(other()));
    try {
        InsertRows(dm, onServer(), sql, again);
        ADD_FAILURE() << "a duplicate key must fail";
    } catch (const DbError& e) {
        EXPECT_FALSE(e.text().isEmpty());
    }
    // The row of the first copy stays, and the refused one adds nothing.
    EXPECT_EQ(countRows(target(), QStringLiteral("HelperCopy")), 1);
}

// A list of rows larger than one multi-row statement (two full ones and a
// part on a head office): every row arrives with its values, typed nulls and
// odd column names; a duplicate key among them fails with the database's
// error and, inside a transaction, leaves nothing behind.
TEST_P(DataHelpersTest, InsertRowsTakesAListOfManyRowsWhole)
{
    // 130 rows make two statements of 64 and one of 2.
    for (int i = 0; i < 130; ++i) {
        // Three digits with leading zeros make the text order equal the number order, so the
        // reading loop can use its own count as i.
        const QString no = QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0'));
        // Rows 3, 10, 17 and so on up to 129 are null apart from the key. Every statement
        // therefore mixes nulls and values, even the last, which holds 128 and 129.
        const bool empty = i % 7 == 3;
        insertItem(other(), {no, empty ? nullOf(QMetaType::QString) : QVariant(no + QStringLiteral("c")),
                             empty ? nullOf(QMetaType::QString) : QVariant(QStringLiteral("大衣 '%1'").arg(i)),
                             empty ? nullOf(QMetaType::Int) : QVariant(i),
                             empty ? nullOf(QMetaType::Double) : QVariant(i + 0.25),
                             empty ? nullOf(QMetaType::QDateTime) : QVariant(at(2024, 3, 5, 10, 0, i % 60)), 1});
    }
    QSqlQuery source = other().exec(copySourceSql(other()));
    const QList<QSqlRecord> rows = AllRecords(source);
    ASSERT_EQ(rows.size(), 130);
    // One record is enough to build the statement, as all rows come from the same query.
    const QString sql = BuildCopyInsert(dm, QStringLiteral("HelperCopy"), rows.first(), onServer());
    InsertRows(dm, onServer(), sql, rows);

    const Dialect& d = target().dialect();
    QSqlQuery q = target().execDirect(QStringLiteral("select ItemNo, ItemName, Qty, Price, SaleDate, Memo, %1 "
                                                     "from HelperCopy order by ItemNo")
                                          .arg(d.quoteIdentifier(kChineseName)));
    int n = 0;
    while (q.next()) {
        const bool empty = n % 7 == 3;
        const std::string ctx = std::to_string(n) + " into " + engineName(GetParam());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("B%1").arg(n, 3, 10, QLatin1Char('0'))) << ctx;
        EXPECT_EQ(q.value(1).isNull(), empty) << ctx;
        EXPECT_EQ(q.value(2).isNull(), empty) << ctx;
        EXPECT_EQ(q.value(4).isNull(), empty) << ctx;
        EXPECT_EQ(q.value(6).isNull(), empty) << ctx;
        EXPECT_EQ(q.value(5).toString(), QStringLiteral("none")) << ctx;
        if (!empty) {
            EXPECT_EQ(q.value(1).toString(), QStringLiteral("大衣 '%1'").arg(n)) << ctx;
            EXPECT_EQ(q.value(2).toInt(), n) << ctx;
            EXPECT_EQ(q.value(3).toDouble(), n + 0.25) << ctx;
            // DbDateTime evens out the engines here: the local value is text, the PostgreSQL one a
            // timestamp.
            EXPECT_EQ(DbDateTime(q.value(4)), at(2024, 3, 5, 10, 0, n % 60)) << ctx;
        }
        ++n;
    }
    EXPECT_EQ(n, 130);

    // The same rows again, one of them new: the duplicates fail them all.
    target().execDirect(QStringLiteral("delete from HelperCopy where ItemNo='B100'"));
    // Rows B090 to B109: nineteen are still stored, and B100 was just deleted.
    QList<QSqlRecord> again = rows.mid(90, 20);
    {
        // The transaction ends with the block and without a commit, which undoes it. The count has
        // to come after that, since PostgreSQL refuses further statements in a transaction that
        // has failed.
        Transaction t(target());
        EXPECT_THROW(InsertRows(dm, onServer(), sql, again), DbError);
    }
    // 130 rows less the deleted B100: the one new row must not have stayed behind.
    EXPECT_EQ(countRows(target(), QStringLiteral("HelperCopy")), 129);
}

// Several tables' rows in one statement: on a head office all of them or
// none, even outside a transaction; where the rows cannot go in one
// statement (the local file, a part beyond 64 rows) nothing is stored.
TEST_P(DataHelpersTest, InsertRowsAtOnceStoresAllTheRowsOrNone)
{
    // 70 is more than the 64 rows one statement takes, while slices of the same list fit.
    for (int i = 0; i < 70; ++i)
        insertItem(other(), {QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("code"),
                             QStringLiteral("name %1").arg(i), i, 1.5, nullOf(QMetaType::QDateTime), 1});
    QSqlQuery source = other().exec(copySourceSql(other()));
    const QList<QSqlRecord> rows = AllRecords(source);
    ASSERT_EQ(rows.size(), 70);
    const QString copy = BuildCopyInsert(dm, QStringLiteral("HelperCopy"), rows.first(), onServer());
    QSqlQuery items = other().execDirect(QStringLiteral("select * from HelperItem order by ItemNo"));
    const QList<QSqlRecord> itemRows = AllRecords(items);
    const QString item = BuildCopyInsert(dm, QStringLiteral("HelperItem"), itemRows.first(), onServer());
    // Gives the rows in HelperCopy first and those in HelperItem second, the reverse of the order
    // in which the parts are passed below.
    const auto stored = [this] {
        return std::make_pair(countRows(target(), QStringLiteral("HelperCopy")),
                              countRows(target(), QStringLiteral("HelperItem")));
    };

    EXPECT_FALSE(InsertRowsAtOnce(dm, onServer(), {{item, itemRows.mid(0, 2)}, {copy, rows}}))
        << "70 rows of one table go in more than one statement";
    // The first part has two rows and would fit, but it must not be stored when the second does
    // not.
    EXPECT_EQ(stored(), std::make_pair(qint64(0), qint64(0)));

    const bool oneStatement = InsertRowsAtOnce(dm, onServer(), {{item, itemRows.mid(0, 2)}, {copy, rows.mid(0, 3)}});
    EXPECT_EQ(oneStatement, onServer()) << "only a head office takes them in one statement";
    // For the local file the test ends here: the remaining checks need rows that were stored in
    // one statement.
    if (!oneStatement) return;
    EXPECT_EQ(stored(), std::make_pair(qint64(3), qint64(2)));
    // A key stored already in the last part: the first part's rows are not
    // stored either.
    EXPECT_THROW(InsertRowsAtOnce(dm, onServer(), {{item, itemRows.mid(2, 2)}, {copy, rows.mid(2, 2)}}), DbError);
    // Rows 2 and 3 were sent, and C02 is already a key in HelperCopy. HelperItem has no key and
    // would have taken its two rows, so its unchanged count shows that the whole statement was
    // undone.
    EXPECT_EQ(stored(), std::make_pair(qint64(3), qint64(2)));
}

// The column lists BuildCopyInsert asks for are kept per connection, and
// forgotten when a table changes on that connection.
TEST_P(DataHelpersTest, BuildCopyInsertSeesAColumnAddedOnTheConnection)
{
    // Extra is in the source from the start, so it is the target's columns alone that decide
    // whether it appears.
    QSqlRecord source;
    for (const char* name : {"ItemNo", "ItemName", "Extra"})
        source.append(QSqlField(QLatin1String(name), QMetaType(QMetaType::QString)));
    // This first call makes the connection keep HelperCopy's column list; without it the second
    // call would read the list afresh and prove nothing.
    const QString before = BuildCopyInsert(dm, QStringLiteral("HelperCopy"), source, onServer());
    // Case is ignored because PostgreSQL turns unquoted names into lower case.
    EXPECT_FALSE(before.contains(QStringLiteral("Extra"), Qt::CaseInsensitive)) << before.toStdString();
    // Sent through the same Connection, which is how the kept list comes to be forgotten.
    target().execDirect(QStringLiteral("ALTER TABLE HelperCopy ADD COLUMN Extra %1")
                            .arg(onServer() ? QStringLiteral("text") : QStringLiteral("TEXT")));
    const QString after = BuildCopyInsert(dm, QStringLiteral("HelperCopy"), source, onServer());
    EXPECT_TRUE(after.contains(QStringLiteral("Extra"), Qt::CaseInsensitive)) << after.toStdString();
}

// Runs every TEST_P above twice and ends the names in Local or PostgreSQL instead of 0 or 1.
INSTANTIATE_TEST_SUITE_P(Engines, DataHelpersTest, ::testing::Values(SqlEngine::Local, SqlEngine::PostgreSQL),
                         [](const auto& info) { return std::string(engineName(info.param)); });

TEST(MessageBoxes, HintAndErrorUseTheirCaptionsAndTheInformationIcon)
{
    ProgramDir dir;
    TDMFM dm(dir.session, dir.prompter);
    // The calls through dm and those straight to the prompter must end in the same list, in the
    // order they were made.
    ShowHint(dm, QStringLiteral("h1"));
    ShowError(dm, QStringLiteral("e1"));
    ShowHint(dir.prompter, QStringLiteral("h2"));
    ShowError(dir.prompter, QStringLiteral("e2"));
    static const struct {
        const char* caption;
        const char* text;
    } expected[] = {{"Hint!", "h1"}, {"Error!", "e1"}, {"Hint!", "h2"}, {"Error!", "e2"}};
    // Must hold before the loop, which indexes the entries by position.
    ASSERT_EQ(dir.prompter.entries.size(), qsizetype(std::size(expected)));
    for (int i = 0; i < int(std::size(expected)); ++i) {
        const auto& e = dir.prompter.entries[i];
        EXPECT_EQ(e.caption, QString::fromLatin1(expected[i].caption)) << i;
        EXPECT_EQ(e.text, QString::fromLatin1(expected[i].text)) << i;
        EXPECT_EQ(e.icon, PromptIcon::Information) << i;
        // These boxes tell the user something and ask for no answer.
        EXPECT_FALSE(e.question) << i;
    }
}

} // namespace
