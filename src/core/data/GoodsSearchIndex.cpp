#include "data/GoodsSearchIndex.h"
#include "data/SqliteBulk.h"

#include "data/Connection.h"
#include "data/DbError.h"

#include <QStringList>

namespace zarel {

namespace {

const QStringList& triggerNames()
{
    static const QStringList names = {QStringLiteral("GoodsSearch_Insert"), QStringLiteral("GoodsSearch_Delete"),
                                      QStringLiteral("GoodsSearch_Update")};
    return names;
}

// The triggers that keep the index in step with every write to JBGoods, and
// the goods' number in GoodsSearchStep with it. Updates touch the index only
// when a searched column changes (sales update FinishSaleQty of the goods
// row).
const QStringList& triggerStatements()
{
    static const QStringList statements = {
        QStringLiteral("CREATE TRIGGER GoodsSearch_Insert AFTER INSERT ON JBGoods BEGIN "
                       "INSERT INTO GoodsSearch(rowid, BarCode, GoodsCode, GoodsName) "
                       "VALUES (new.rowid, new.BarCode, new.GoodsCode, new.GoodsName); "
                       "UPDATE GoodsSearchStep SET Goods=Goods+1; END"),
        QStringLiteral("CREATE TRIGGER GoodsSearch_Delete AFTER DELETE ON JBGoods BEGIN "
                       "DELETE FROM GoodsSearch WHERE rowid=old.rowid; "
                       "UPDATE GoodsSearchStep SET Goods=Goods-1; END"),
        QStringLiteral("CREATE TRIGGER GoodsSearch_Update AFTER UPDATE OF BarCode, GoodsCode, GoodsName ON JBGoods "
                       "BEGIN DELETE FROM GoodsSearch WHERE rowid=old.rowid; "
                       "INSERT INTO GoodsSearch(rowid, BarCode, GoodsCode, GoodsName) "
                       "VALUES (new.rowid, new.BarCode, new.GoodsCode, new.GoodsName); END"),
    };
    return statements;
}

void dropTriggers(const Connection& local)
{
    for (const QString& name : triggerNames())
        local.execDirect(QStringLiteral("DROP TRIGGER IF EXISTS ") + name);
}

// The number of rows the index holds, as FTS5 keeps it in its own totals
// record (rowid 1 of its data table: a varint row count first, no record
// before the first row); -1 when the record cannot be read.
qint64 indexedRows(const Connection& local)
{
    const QList<QSqlRecord> r = SqliteRows(local, QStringLiteral("select block from GoodsSearch_data where id=1"), {});
    if (r.isEmpty()) return 0;
    const QByteArray b = r.first().value(0).toByteArray();
    // SQLite's varint: seven bits a byte, high bit set on all but the last,
    // the ninth byte giving eight.
    quint64 v = 0;
    for (qsizetype i = 0; i < b.size() && i < 9; ++i) {
        const auto byte = quint8(b.at(i));
        if (i == 8) return qint64((v << 8) | byte);
        v = (v << 7) | (byte & 0x7F);
        if (!(byte & 0x80)) return qint64(v);
    }
    return -1;
}

// One value of a read of the local file; `fallback` when it gives no row.
QVariant oneValue(const Connection& local, const QString& sql, const QVariant& fallback = {})
{
    const QList<QSqlRecord> r = SqliteRows(local, sql, {});
    return r.isEmpty() ? fallback : r.first().value(0);
}

// The index is in step with the goods when its tables and its marker exist,
// its triggers are ours as they stand, it holds as many rows as the marker
// says the goods have, and the goods' largest rowid is its own. Every test
// reads a few pages: none counts the goods.
bool inStep(const Connection& local)
{
    const int tables = oneValue(local,
                                QStringLiteral("select count(*) from sqlite_master where type='table' and name in "
                                               "('GoodsSearch', 'GoodsSearch_data', 'GoodsSearch_docsize', "
                                               "'GoodsSearchStep')"))
                           .toInt();
    if (tables != 4) return false;
    const QList<QSqlRecord> triggers = SqliteRows(
        local, QStringLiteral("select sql from sqlite_master where type='trigger' and tbl_name='JBGoods' and name in "
                              "('GoodsSearch_Insert', 'GoodsSearch_Delete', 'GoodsSearch_Update') order by name"),
        {});
    // In name order: Delete, Insert, Update.
    const QStringList& ours = triggerStatements();
    if (triggers.size() != 3 || triggers.at(0).value(0).toString() != ours.at(1)
        || triggers.at(1).value(0).toString() != ours.at(0) || triggers.at(2).value(0).toString() != ours.at(2))
        return false;
    const QVariant marked = oneValue(local, QStringLiteral("select Goods from GoodsSearchStep"));
    if (marked.isNull() || marked.toLongLong() != indexedRows(local)) return false;
    return oneValue(local, QStringLiteral("select coalesce(max(rowid), 0) from JBGoods"), 0).toLongLong()
        == oneValue(local, QStringLiteral("select coalesce(max(id), 0) from GoodsSearch_docsize"), 0).toLongLong();
}

} // namespace

bool GoodsSearchReady(const Connection& local)
{
    const QList<QSqlRecord> n =
        SqliteRows(local, QStringLiteral("select count(*) from sqlite_master where type='trigger' and name in "
                                         "('GoodsSearch_Insert', 'GoodsSearch_Delete', 'GoodsSearch_Update')"),
                   {});
    return !n.isEmpty() && n.first().value(0).toInt() == int(triggerNames().size());
}

void SuspendGoodsSearch(const Connection& local)
{
    dropTriggers(local);
}

void RebuildGoodsSearch(const Connection& local)
{
    local.execDirect(QStringLiteral("SAVEPOINT GoodsSearchRebuild"));
    try {
        dropTriggers(local);
        // A new table is quicker to fill than an old one to empty row by row.
        local.execDirect(QStringLiteral("DROP TABLE IF EXISTS GoodsSearch"));
        local.execDirect(QStringLiteral("CREATE VIRTUAL TABLE GoodsSearch USING fts5(BarCode, GoodsCode, GoodsName, "
                                        "tokenize='trigram')"));
        local.execDirect(QStringLiteral("INSERT INTO GoodsSearch(rowid, BarCode, GoodsCode, GoodsName) "
                                        "SELECT rowid, BarCode, GoodsCode, GoodsName FROM JBGoods"));
        local.execDirect(QStringLiteral("DROP TABLE IF EXISTS GoodsSearchStep"));
        local.execDirect(QStringLiteral("CREATE TABLE GoodsSearchStep (Goods INTEGER NOT NULL)"));
        local.execDirect(QStringLiteral("INSERT INTO GoodsSearchStep (Goods) SELECT count(*) FROM JBGoods"));
        for (const QString& sql : triggerStatements()) local.execDirect(sql);
        local.execDirect(QStringLiteral("RELEASE GoodsSearchRebuild"));
    } catch (const DbError&) {
        try {
            local.execDirect(QStringLiteral("ROLLBACK TO GoodsSearchRebuild"));
            local.execDirect(QStringLiteral("RELEASE GoodsSearchRebuild"));
        } catch (const DbError&) {
        }
        throw;
    }
}

void EnsureGoodsSearch(const Connection& local)
{
    if (oneValue(local, QStringLiteral("select count(*) from sqlite_master where type='table' and name='JBGoods'"))
            .toInt()
        == 0)
        return;
    // One snapshot for the tests; the rebuild, when needed, writes after it.
    {
        LocalReadSnapshot snapshot(local);
        if (inStep(local)) return;
    }
    RebuildGoodsSearch(local);
}

} // namespace zarel
