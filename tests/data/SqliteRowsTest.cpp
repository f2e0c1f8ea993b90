// Rows read through SQLite's own API are the rows a read through Qt gives:
// the same column names and types, the same values with the same types
// (integers, reals, texts with quotes and Chinese, blobs, NULLs, expression
// columns without a declared type); and the kept statement survives a
// failure, a change of the table and a handle closed behind its back.
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/SqliteBulk.h"

#include "support/TestEnv.h"
#include "support/TestHelpers.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

namespace zarel::test {
namespace {

class SqliteRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        c.setEngine(SqlEngine::Local);
        QSqlDatabase d = c.db();
        d.setDatabaseName(dir.localDbPath());
        ASSERT_TRUE(d.open());
        c.execDirect(QStringLiteral(
            "create table T (Id integer, Code varchar(20), Price double, Qty numeric(12,2), Pic blob, "
            "Flag boolean, Loose, At datetime)"));
        c.execDirect(QString::fromUtf8(
            "insert into T values (1, 'A''1 \"x\"', 59.5, 3, x'00ff10', 1, 'text in a loose column', "
            "'2026-03-05 10:00:00'),"
            "(2, '棉质 T 恤', -0.25, 2.75, NULL, 0, 17, NULL),"
            "(3, NULL, NULL, NULL, x'', NULL, 1.5, ''),"
            "(4, '', 1e300, -9223372036854775808, NULL, 1, NULL, '2026-02-28')"));
    }

    // Every field of `rows`, spelt with its name, the field's type, and the
    // value's type and text: what a caller can tell apart.
    static QStringList described(const QList<QSqlRecord>& rows)
    {
        QStringList out;
        for (const QSqlRecord& r : rows)
            for (int i = 0; i < r.count(); ++i)
                out << QStringLiteral("%1:%2:%3:%4:%5")
                           .arg(r.fieldName(i), QString::fromLatin1(r.field(i).metaType().name()),
                                QString::fromLatin1(r.value(i).metaType().name()),
                                r.value(i).isNull() ? QStringLiteral("<null>") : r.value(i).toString())
                           .arg(r.value(i).typeId() == QMetaType::QByteArray ? QString::fromLatin1(
                                                                                    r.value(i).toByteArray().toHex())
                                                                              : QString());
        return out;
    }

    // The rows of a read of values as records of its shape.
    static QList<QSqlRecord> recordsOf(const SqliteValueRows& read)
    {
        QList<QSqlRecord> rows;
        for (const QList<QVariant>& v : read.rows) {
            QSqlRecord r = read.shape;
            for (int i = 0; i < v.size(); ++i) r.setValue(i, v.at(i));
            rows << r;
        }
        return rows;
    }

    QList<QSqlRecord> throughQt(const QString& sql, const QVariantMap& params)
    {
        auto q = c.query(sql, params);
        QList<QSqlRecord> rows;
        while (q->next()) rows << q->record();
        return rows;
    }

    ProgramDir dir;
    Connection c{QStringLiteral("sqlite-rows-test")};
};

TEST_F(SqliteRowsTest, GivesTheRowsQtGives)
{
    const struct {
        const char* sql;
        QVariantMap params;
    } cases[] = {
        {"select * from T where Id>=:From order by Id", {{QStringLiteral("From"), 1}}},
        {"select Id, :Kind AS Kind, :Rate AS Rate, Price*2 AS Twice, Code||'!' AS Shout from T where Code=:Code",
         {{QStringLiteral("Kind"), QStringLiteral("MBarCode")},
          {QStringLiteral("Rate"), 1},
          {QStringLiteral("Code"), QString::fromUtf8("棉质 T 恤")}}},
        {"select Id, :Empty AS Empty, :Half AS Half from T where Code=:Code",
         {{QStringLiteral("Empty"), QVariant()},
          {QStringLiteral("Half"), 0.5},
          {QStringLiteral("Code"), QStringLiteral("A'1 \"x\"")}}},
        {"select count(*) from T where Id>:Id", {{QStringLiteral("Id"), 100}}},
        {"select * from T where Id=:Id", {{QStringLiteral("Id"), 100}}},
    };
    for (const auto& tc : cases) {
        const QString sql = QString::fromUtf8(tc.sql);
        const QList<QSqlRecord> qt = throughQt(sql, tc.params);
        // Twice: the second run takes the kept statement.
        for (int run = 0; run < 2; ++run)
            EXPECT_EQ(described(SqliteRows(c, sql, tc.params)), described(qt)) << tc.sql << " run " << run;
    }
}

TEST_F(SqliteRowsTest, KeptStatementOutlivesFailuresChangesAndAClosedHandle)
{
    const QString sql = QStringLiteral("select Code from T where Id=:Id");
    const QVariantMap one{{QStringLiteral("Id"), 1}};
    ASSERT_EQ(SqliteRows(c, sql, one).size(), 1);

    EXPECT_THROW(SqliteRows(c, sql, {}), DbError) << "a missing value";
    EXPECT_THROW(SqliteRows(c, QStringLiteral("select Nope from T"), {}), DbError);
    EXPECT_EQ(c.errors().value(0), QStringLiteral("no such column: Nope"));

    // A write after the read: the kept read holds no lock.
    c.execDirect(QStringLiteral("update T set Code='changed' where Id=1"));
    EXPECT_EQ(SqliteRows(c, sql, one).value(0).value(0).toString(), QStringLiteral("changed"));
    c.execDirect(QStringLiteral("alter table T add column Extra text"));
    EXPECT_EQ(SqliteRows(c, QStringLiteral("select * from T where Id=:Id"), one).value(0).count(), 9);

    // The handle closed and opened again without the connection knowing.
    {
        QSqlDatabase d = c.db();
        d.close();
        ASSERT_TRUE(d.open());
    }
    EXPECT_EQ(SqliteRows(c, sql, one).value(0).value(0).toString(), QStringLiteral("changed"));

    c.close();
    EXPECT_THROW(SqliteRows(c, sql, one), DbError) << "a closed connection";
}

// The values of a read are those SqliteRows gives, beside the same shape;
// texts find their rows whether or not they are valid UTF-16; a held
// statement is prepared again once the connection's statements were dropped.
TEST_F(SqliteRowsTest, ValuesAreTheRowsValuesAndTheirStatementIsHeld)
{
    const QString sql = QStringLiteral("select *, :Code AS Asked, Code AS Again from T where Code=:Code or Id=4");
    Connection::StatementHold hold;
    const auto values = [&](const QString& code) { return SqliteValues(c, sql, hold, SqliteText(code)); };
    const QString chinese = QString::fromUtf8("棉质 T 恤");
    const QList<QSqlRecord> rows = SqliteRows(c, sql, {{QStringLiteral("Code"), chinese}});
    ASSERT_EQ(rows.size(), 2);
    const SqliteValueRows read = values(chinese);
    ASSERT_EQ(read.rows.size(), 2);
    EXPECT_EQ(described(recordsOf(read)), described(rows));
    sqlite3_stmt* held = hold.statement;
    ASSERT_NE(held, nullptr);

    // A lone surrogate is bound as SQLite always turned it, without failing.
    const QString lone(QChar(0xD800));
    EXPECT_EQ(values(lone).rows.size(), 1);
    EXPECT_EQ(values(QStringLiteral("A'1 \"x\"")).rows.size(), 2);
    EXPECT_EQ(hold.statement, held) << "the held statement is used again";

    // The handle closed and opened again without the connection knowing, and
    // the connection closed and opened: the statement is prepared again.
    {
        QSqlDatabase d = c.db();
        d.close();
        ASSERT_TRUE(d.open());
    }
    EXPECT_EQ(values(QString()).rows.size(), 1);
    c.close();
    EXPECT_THROW(values(QString()), DbError) << "a closed connection";
    QSqlDatabase d = c.db();
    d.setDatabaseName(dir.localDbPath());
    ASSERT_TRUE(d.open());
    EXPECT_EQ(values(QString()).rows.size(), 1);
}

// A file that keeps its texts as UTF-16 gives the texts a read through Qt
// gives, also where one column is read twice.
TEST_F(SqliteRowsTest, AFileKeepingUtf16GivesTheTextsQtGives)
{
    Connection wide{QStringLiteral("sqlite-rows-test-utf16")};
    wide.setEngine(SqlEngine::Local);
    QSqlDatabase d = wide.db();
    d.setDatabaseName(dir.path() + QStringLiteral("/wide.db"));
    ASSERT_TRUE(d.open());
    wide.execDirect(QStringLiteral("pragma encoding='UTF-16le'"));
    wide.execDirect(QStringLiteral("create table T (Id integer, Code varchar(20))"));
    wide.execDirect(QString::fromUtf8("insert into T values (1, '棉质 T 恤'), (2, 'A''1'), (3, NULL), (4, '')"));
    ASSERT_EQ(SqliteRows(wide, QStringLiteral("pragma encoding"), {}).value(0).value(0).toString(),
              QStringLiteral("UTF-16le"));
    const QString sql =
        QStringLiteral("select Id, Code, Code AS Again, :Code AS Asked, Id AS Same from T where Code=:Code or Id>=3");
    const QString chinese = QString::fromUtf8("棉质 T 恤");
    const QVariantMap params{{QStringLiteral("Code"), chinese}};
    auto q = wide.query(sql, params);
    QList<QSqlRecord> qt;
    while (q->next()) qt << q->record();
    q.reset();
    ASSERT_EQ(qt.size(), 3);
    EXPECT_EQ(described(SqliteRows(wide, sql, params)), described(qt));

    Connection::StatementHold hold;
    const SqliteValueRows read = SqliteValues(wide, sql, hold, SqliteText(chinese));
    EXPECT_EQ(described(recordsOf(read)), described(qt));
}

} // namespace
} // namespace zarel::test
