// The two databases' tables: the delivered local file against an account book
// of the head office, the rows the delivered file carries, and the head
// office's change counters.
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

namespace zarel::test {
namespace {

// The account book is a schema inside the server's database. This spelling is compared as plain
// text with table_schema and put in double quotes for search_path, where PostgreSQL would
// otherwise fold it to demozarel.
const QString kBook = QStringLiteral("DemoZarel");

using Columns = QMap<QString, QSet<QString>>; // lower-case table -> lower-case columns

// Sorted because a QSet has no fixed order: equal sets always give equal text, and a failed
// comparison prints both column lists in full.
QString setText(const QSet<QString>& s)
{
    QStringList l(s.begin(), s.end());
    l.sort();
    return l.join(QLatin1Char(','));
}

// Owns a named Qt connection and removes it when it goes.
class Db {
public:
    // Only keeps the name. The owning class adds and opens the connection in its constructor body,
    // after this member is built, so run() must not be called before that.
    explicit Db(const QString& name) : name_(name) {}
    ~Db()
    {
        // An owner whose constructor throws before addDatabase still destroys this member, and
        // then there is no connection to close.
        if (QSqlDatabase::contains(name_)) {
            // The handle is a temporary that dies with this statement, because Qt warns when
            // removeDatabase finds a connection still in use. Queries count as users too, so
            // callers declare them after the object that owns the Db and they go first.
            QSqlDatabase::database(name_, false).close();
            QSqlDatabase::removeDatabase(name_);
        }
    }
    // The false keeps the lookup from opening a closed connection, so a lost one shows up as an
    // error of the query.
    QSqlDatabase handle() const { return QSqlDatabase::database(name_, false); }

    // Throws on any SQL error with the statement in the message. GoogleTest reports the exception
    // as a failure of the running test, so callers use the query without checking it.
    QSqlQuery run(const QString& sql, const QVariantList& values = {}) const
    {
        QSqlQuery q(handle());
        if (values.isEmpty()) {
            if (!q.exec(sql)) throw std::runtime_error((q.lastError().text() + " in " + sql).toStdString());
            return q;
        }
        if (!q.prepare(sql)) throw std::runtime_error((q.lastError().text() + " in " + sql).toStdString());
        // Values go to the ? marks by position, counted from 0, so their order in the list must be
        // the order in the SQL text.
        for (int i = 0; i < values.size(); ++i) q.bindValue(i, values.at(i));
        if (!q.exec()) throw std::runtime_error((q.lastError().text() + " in " + sql).toStdString());
        return q;
    }
    // First column of the first row. No row gives an invalid QVariant, which reads as an empty
    // string or 0 just as NULL does; a test that must tell the cases apart has to check for that
    // itself.
    QVariant value(const QString& sql, const QVariantList& values = {}) const
    {
        QSqlQuery q = run(sql, values);
        return q.next() ? q.value(0) : QVariant();
    }

private:
    QString name_;
};

// The delivered empty local file, copied so that opening it leaves the
// build's file untouched.
class DeliveredFile {
public:
    // The connection name is fixed, and adding a connection under a name in use replaces the old
    // one, so only one DeliveredFile may live at a time.
    DeliveredFile() : db_(QStringLiteral("schematest-local"))
    {
        if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
        path_ = dir_.filePath(QStringLiteral("Zarel.db"));
        // Only the main database file is copied. Rows still waiting in a -wal file beside it would
        // be absent from the copy.
        if (!QFile::copy(QStringLiteral(ZAREL_DELIVERED_DB), path_))
            throw std::runtime_error("cannot copy the delivered Zarel.db");
        // QFile::copy takes over the source's permissions, so a write-protected build file would
        // give a copy that SQLite cannot write to.
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("schematest-local"));
        d.setDatabaseName(path_);
        if (!d.open()) throw std::runtime_error(d.lastError().text().toStdString());
    }
    const Db& db() const { return db_; }

    // Reads the tables first and then the columns of each. Names are lower-cased so that they can
    // be matched with the server's, whatever the spelling on either side. The list is not
    // filtered, so SQLite's own tables would appear in it as well.
    Columns columns() const
    {
        Columns out;
        QSqlQuery t = db_.run(QStringLiteral("select name from sqlite_master where type='table'"));
        QStringList tables;
        while (t.next()) tables << t.value(0).toString();
        for (const QString& table : tables) {
            QSqlQuery c = db_.run(QStringLiteral("select name from pragma_table_info(?)"), {table});
            QSet<QString>& cols = out[table.toLower()];
            while (c.next()) cols.insert(c.value(0).toString().toLower());
        }
        return out;
    }

private:
    // Members are destroyed in reverse order: db_ closes the file before dir_ deletes the folder.
    // Declared the other way round, the folder would go while the file is still open.
    QTemporaryDir dir_;
    QString path_;
    Db db_;
};

// An administrator connection to a fresh copy of the head office.
class ServerCopy {
public:
    // The label goes into both the test database and the connection name, which keeps copies with
    // different labels apart.
    explicit ServerCopy(const QString& label) : pg_(label), db_(QStringLiteral("schematest-pg-") + label)
    {
        const HeadOffice& ho = HeadOffice::get();
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("schematest-pg-") + label);
        d.setHostName(ho.host);
        d.setPort(ho.port);
        d.setUserName(ho.dba);
        d.setPassword(ho.dbaPassword);
        // No search_path is set here. A test that names account book tables without their schema
        // must set it first, as the counter test does.
        d.setDatabaseName(pg_.name());
        if (!d.open()) throw std::runtime_error(d.lastError().text().toStdString());
    }
    const Db& db() const { return db_; }

    // An unknown schema gives an empty map, not an error. Views are listed by
    // information_schema.columns along with tables, so a view sharing a local table's name counts
    // as its counterpart.
    Columns columns(const QString& schema) const
    {
        Columns out;
        QSqlQuery q = db_.run(QStringLiteral("select table_name, column_name from information_schema.columns "
                                             "where table_schema = ?"),
                              {schema});
        while (q.next()) out[q.value(0).toString().toLower()].insert(q.value(1).toString().toLower());
        return out;
    }

private:
    // Declared before db_, so the connection is closed before the test database object ends.
    PgTestDb pg_;
    Db db_;
};

// Checks the list of shared tables from both directions: each listed table must exist on both
// sides, and no unlisted table may exist on both. Only column names are compared, not their types
// or order.
TEST(SchemaTest, SharedTablesHaveTheSameColumnsOnBothSides)
{
    DeliveredFile local;
    ServerCopy server(QStringLiteral("schemacols"));
    const Columns loc = local.columns();
    const Columns srv = server.columns(kBook);

    // Tables kept in both databases and moved between them by column name.
    static const char* const shared[] = {
        "JBGoods", "JBGoodsType", "JBClothBarCode", "JBColor", "JBCGroup", "JBCGroupDetail",
        "JBSize", "JBSGroup", "JBSGroupDetail", "JBStore", "JBEmployee", "JBOrgan", "QTShop",
        "QTShopTem", "QTCashier", "QTCashierRight", "QTSysSet", "QTCards", "QTCardDiscount",
        "QTAddCardAmount", "QTVoucher", "QTSaleOrder", "QTSaleOrderDetail", "QTOnOverOrder"};
    for (const char* t : shared) {
        const QString name = QString::fromLatin1(t).toLower();
        ASSERT_TRUE(loc.contains(name)) << "local file lacks " << t;
        ASSERT_TRUE(srv.contains(name)) << "account book lacks " << t;
    }
    // Counts the tables present on both sides. With all 24 listed names found above, a 25th match
    // means an unlisted table has turned up in both databases. A table moved between the two has
    // to be added to the list.
    int compared = 0;
    for (auto it = loc.cbegin(); it != loc.cend(); ++it) {
        if (!srv.contains(it.key())) continue;
        ++compared;
        EXPECT_EQ(setText(it.value()).toStdString(), setText(srv.value(it.key())).toStdString())
            << "columns of " << it.key().toStdString() << " (local vs. server)";
    }
    EXPECT_EQ(compared, int(std::size(shared))) << "a local-only table exists on the server, or the reverse";

    // These checks also carry the held bill comparison below: value() gives an empty set for a
    // missing table, and two empty sets would compare equal.
    for (const char* t : {"QTHalSaleOrder", "QTHalSaleOrderDetail", "QTBill", "DownLog", "GoodsTemp", "FuncKeySet",
                          "QTShiftPending"})
        EXPECT_TRUE(loc.contains(QString::fromLatin1(t).toLower())) << "local file lacks " << t;
    for (const char* t : {"CKCurrStoreCS", "FZAffiche", "JBUser"})
        EXPECT_TRUE(srv.contains(QString::fromLatin1(t).toLower())) << "account book lacks " << t;
    EXPECT_TRUE(srv.value(QStringLiteral("jbuser")).contains(QStringLiteral("userno")));

    // Held bills are stored with the columns of the bills they come from.
    EXPECT_EQ(setText(loc.value(QStringLiteral("qthalsaleorder"))).toStdString(),
              setText(loc.value(QStringLiteral("qtsaleorder"))).toStdString());
    EXPECT_EQ(setText(loc.value(QStringLiteral("qthalsaleorderdetail"))).toStdString(),
              setText(loc.value(QStringLiteral("qtsaleorderdetail"))).toStdString());

    // A second schema of the same database. The expected text is in setText's form, lower case and
    // sorted; a missing table would give an empty text and fail.
    const Columns msdb = server.columns(QStringLiteral("msdb"));
    EXPECT_EQ(setText(msdb.value(QStringLiteral("accountinfo"))).toStdString(),
              std::string("accountname,accountno,dbname,posflag"));
}

// Works one way only: a missing or differently spelled column fails, an additional one does not.
TEST(SchemaTest, LocalFileHasEveryColumnTheTillWrites)
{
    static const struct {
        const char* table;
        std::vector<const char*> columns;
    } cases[] = {
        {"QTSaleOrder",
         {"OrderNo", "OrderDate", "ShopNo", "StoreNo", "CashierNo", "EmployeeNo", "OnOverOrderNo", "Discount",
          "Amount", "RealAmount", "AdjustAmount", "CashAmount", "CardAmount", "BankCardAmount", "Card1Amount",
          "BackAmount", "CardCode", "CardNo1", "BankCardNo", "TotalFlag", "Memo"}},
        {"QTSaleOrderDetail",
         {"OrderNo", "SerialNo", "GoodsNo", "ColorNo", "SizeNo", "Quantity", "OrigPrice", "Price", "Discount",
          "Amount", "CKPrice", "CKAmount", "PriceFlag", "Memo"}},
        {"QTOnOverOrder",
         {"OrderNo", "ShopNo", "CashierNo", "OnTime", "OnBoxAmount", "SaleAmount", "CashAmount", "CardAmount",
          "BankCardAmount", "Card1Amount", "GetAmount", "OverAmount", "OverFlag", "OverTime"}},
        {"QTCards",
         {"CardNo", "CardsCode", "HolderNAme", "CardType", "SalesType", "Discount", "Password", "Sex", "SendDate",
          "BeginDate", "BirhtDate", "Telephone", "Address", "PostNo", "IDCardType", "IDCardNo", "SendOperator",
          "Amount", "TotalSaleAmount", "TotalSaleCount", "PointTotal", "StopFlag", "DownLogNo"}},
        {"QTVoucher", {"VoucherNo", "VoucherCode", "Amount", "BeginDate", "EndDate", "IsBack", "DownLogNo"}},
        {"QTBill", {"BillName", "BillDate", "BillLine", "PreNo"}},
        {"DownLog", {"DownTable", "DownLogNo"}},
    };
    DeliveredFile local;
    for (const auto& c : cases) {
        // Exact spelling, odd ones included: SQLite keeps the declared names.
        QSqlQuery q = local.db().run(QStringLiteral("select name from pragma_table_info(?)"),
                                     {QString::fromLatin1(c.table)});
        // Not lower-cased, unlike columns(): HolderNAme must be found in just that spelling.
        QSet<QString> have;
        while (q.next()) have.insert(q.value(0).toString());
        ASSERT_FALSE(have.isEmpty()) << "no table " << c.table;
        for (const char* col : c.columns)
            EXPECT_TRUE(have.contains(QString::fromLatin1(col))) << c.table << " lacks " << col;
    }
}

TEST(SchemaTest, DeliveredFileCarriesTheSystemRows)
{
    DeliveredFile local;
    const Db& db = local.db();

    // WAL mode is stored in the database file itself, so a newly opened copy reports it without
    // anyone setting it.
    EXPECT_EQ(db.value(QStringLiteral("pragma journal_mode")).toString().toStdString(), "wal");

    QSqlQuery bills = db.run(QStringLiteral("select BillName, BillDate, BillLine, PreNo from QTBill order by BillName"));
    QStringList billRows;
    // A NULL date is written out as NULL, because toString() would make it look like an empty
    // text.
    while (bills.next())
        billRows << QStringLiteral("%1|%2|%3|%4")
                        .arg(bills.value(0).toString(),
                             bills.value(1).isNull() ? QStringLiteral("NULL") : bills.value(1).toString(),
                             bills.value(2).toString(), bills.value(3).toString());
    // Rows are joined by a blank: "JB" ends the OnOverOrder row as its PreNo, and "SaleOrder"
    // begins the next row.
    EXPECT_EQ(billRows.join(QLatin1Char(' ')).toStdString(), "OnOverOrder|NULL|1|JB SaleOrder|NULL|1|XS");

    QSqlQuery logs = db.run(QStringLiteral("select DownTable, DownLogNo from DownLog order by DownTable"));
    QStringList logRows;
    while (logs.next()) logRows << logs.value(0).toString() + QLatin1Char('=') + logs.value(1).toString();
    // The same eight tables whose DownlogNo the counter test below follows on the server.
    EXPECT_EQ(logRows.join(QLatin1Char(' ')).toStdString(),
              "JBEmployee=0 JBGoods=0 JBStore=0 QTCards=0 QTCashier=0 QTShop=0 QTShopTem=0 QTVoucher=0");

    QSqlQuery organ = db.run(QStringLiteral("select FirstLen, LastLen from JBOrgan"));
    ASSERT_TRUE(organ.next());
    EXPECT_EQ(organ.value(0).toInt(), 0);
    EXPECT_EQ(organ.value(1).toInt(), 0);
    EXPECT_FALSE(organ.next()) << "JBOrgan has one row";

    // One row per command of the sale screen, each with its default key.
    QSqlQuery keys = db.run(QStringLiteral("select FunName, FuncMemo, KeyString, NewKeyString from FuncKeySet"));
    QSet<QString> names, keyTexts;
    int rows = 0;
    while (keys.next()) {
        ++rows;
        const QString fun = keys.value(0).toString();
        EXPECT_FALSE(fun.isEmpty());
        EXPECT_FALSE(names.contains(fun)) << "FunName twice: " << fun.toStdString();
        names.insert(fun);
        EXPECT_FALSE(keys.value(1).toString().isEmpty()) << fun.toStdString();
        EXPECT_FALSE(keys.value(2).toString().isEmpty()) << fun.toStdString();
        // Passes for NULL and for an empty text alike.
        EXPECT_TRUE(keys.value(3).toString().isEmpty()) << fun.toStdString();
        keyTexts.insert(keys.value(2).toString());
    }
    static const char* const defaults[] = {
        "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "Ctrl+D", "Ctrl+Q", "Ctrl+T",
        "Ctrl+B", "Ctrl+Delete", "Ctrl+J", "Ctrl+K", "Ctrl+S", "Ctrl+X", "Ctrl+Alt+Y", "Ctrl+Alt+Z", "Up Arrow",
        "Right Arrow", "Down Arrow", "Ctrl+N", "Esc", "Delete"};
    for (const char* k : defaults) EXPECT_TRUE(keyTexts.contains(QString::fromLatin1(k))) << "no command on " << k;
    // Together with the loop above this proves one command per key: 29 different keys are all
    // present in 29 rows, so none can occur twice.
    EXPECT_EQ(rows, int(std::size(defaults))) << "one row per key";
}

// Takes one row per table through plain updates, a raise, a raise that is too small and a
// lowering. The steps build on each other's numbers, so their order matters. Nothing is restored,
// since the database is the test's own copy.
TEST(SchemaTest, ServerRaisesDownlogNoOnEveryChange)
{
    static const struct {
        const char* table;
        const char* key;
    } cases[] = {
        {"JBStore", "StoreNo"},   {"JBEmployee", "EmployeeNo"}, {"JBGoods", "GoodsNo"},  {"QTVoucher", "VoucherNo"},
        {"QTShop", "ShopNo"},     {"QTShopTem", "ShopTemNo"},   {"QTCards", "CardNo"},   {"QTCashier", "CashierNo"},
    };
    ServerCopy server(QStringLiteral("schemadownlog"));
    const Db& db = server.db();
    // Lasts for the session, and all statements here run on this one connection.
    db.run(QStringLiteral("SET search_path TO \"%1\"").arg(kBook));

    for (const auto& c : cases) {
        const QString t = QString::fromLatin1(c.table);
        const QString k = QString::fromLatin1(c.key);
        // On an empty table min() returns one row holding NULL, which becomes an empty key and
        // stops the test at the next line.
        const QString key = db.value(QStringLiteral("select min(%1) from %2").arg(k, t)).toString();
        ASSERT_FALSE(key.isEmpty()) << "no demo rows in " << c.table;
        // Both lambdas query the database anew at each call, so a value needed for a later
        // comparison must be saved before the next update.
        auto counter = [&] {
            return db.value(QStringLiteral("select DownlogNo from %1 where %2 = ?").arg(t, k), {key}).toLongLong();
        };
        auto highest = [&] { return db.value(QStringLiteral("select max(DownlogNo) from %1").arg(t)).toLongLong(); };

        // An update that leaves DownlogNo alone still moves it past every row.
        const qlonglong before = highest();
        // Setting the key to itself changes no value, but PostgreSQL still treats it as an update
        // of the row.
        db.run(QStringLiteral("update %1 set %2 = %2 where %2 = ?").arg(t, k), {key});
        const qlonglong raised = counter();
        EXPECT_GT(raised, before) << c.table << ": plain update";

        // A statement setting a higher number keeps it, and later changes go beyond it.
        const qlonglong wanted = raised + 100000;
        db.run(QStringLiteral("update %1 set DownlogNo = ? where %2 = ?").arg(t, k), {wanted, key});
        EXPECT_EQ(counter(), wanted) << c.table << ": raised by the statement";
        // Shows that the raise also moved the numbering on. If raised was 51, wanted is 100051,
        // and a numbering left behind would now hand out 52.
        db.run(QStringLiteral("update %1 set %2 = %2 where %2 = ?").arg(t, k), {key});
        EXPECT_GT(counter(), wanted) << c.table << ": plain update after a raise";

        // A raise that stays below the sequence (another row changed since)
        // takes the sequence's number.
        const qlonglong mine = counter();
        // Changes the row with the greatest key, normally a different one, so that the numbering
        // runs ahead of the first row.
        db.run(QStringLiteral("update %1 set %2 = %2 where %2 = (select max(%2) from %1)").arg(t, k));
        const qlonglong other = highest();
        ASSERT_GT(other, mine) << c.table;
        // With mine at 100052 and other at 100053 the statement asks for 100053, which is above
        // the row's own number but already taken. Keeping it would leave two changes with the same
        // number.
        db.run(QStringLiteral("update %1 set DownlogNo = ? where %2 = ?").arg(t, k), {mine + 1, key});
        EXPECT_GT(counter(), other) << c.table << ": raise below the sequence";
        const qlonglong now = counter();

        // A statement lowering the counter does not win.
        db.run(QStringLiteral("update %1 set DownlogNo = 0 where %2 = ?").arg(t, k), {key});
        EXPECT_GT(counter(), now) << c.table << ": lowered by the statement";
    }

    // Inserts take a new number too, above everything present in any table.
    qlonglong top = 0;
    // JBStore comes first in the loop above, so tables handled later hold higher numbers. Taking
    // the maximum over all of them tests that the numbering is shared, not kept per table.
    for (const auto& c : cases)
        top = std::max(top, db.value(QStringLiteral("select max(DownlogNo) from %1").arg(QString::fromLatin1(c.table)))
                                .toLongLong());
    // The explicit 0 must be replaced on insert, just as it is on update.
    db.run(QStringLiteral("insert into JBStore (StoreNo, StoreCode, StoreName, DownlogNo) values (?, ?, ?, 0)"),
           {QStringLiteral("T1"), QStringLiteral("T1"), QStringLiteral("Test store")});
    EXPECT_GT(db.value(QStringLiteral("select DownlogNo from JBStore where StoreNo = ?"), {QStringLiteral("T1")})
                  .toLongLong(),
              top);
}

} // namespace
} // namespace zarel::test
