#include "data/GoodsSearchIndex.h"
#include "data/SqliteBulk.h"

#include "data/Connection.h"
#include "data/DbError.h"

#include <QSqlQuery>
#include <QStringList>

namespace zarel {

namespace {

const QStringList& triggerNames()
{
    static const QStringList names = {QStringLiteral("GoodsSearch_Insert"), QStringLiteral("GoodsSearch_Delete"),
                                      QStringLiteral("GoodsSearch_Update")};
    return names;
}

// The triggers that keep the index in step with every write to JBGoods.
// Updates touch the index only when a searched column changes (sales update
// FinishSaleQty of the goods row).
const QStringList& triggerStatements()
{
    static const QStringList statements = {
        QStringLiteral("CREATE TRIGGER GoodsSearch_Insert AFTER INSERT ON JBGoods BEGIN "
                       "INSERT INTO GoodsSearch(rowid, BarCode, GoodsCode, GoodsName) "
                       "VALUES (new.rowid, new.BarCode, new.GoodsCode, new.GoodsName); END"),
        QStringLiteral("CREATE TRIGGER GoodsSearch_Delete AFTER DELETE ON JBGoods BEGIN "
                       "DELETE FROM GoodsSearch WHERE rowid=old.rowid; END"),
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

bool exists(const Connection& local, const QString& type, const QString& name)
{
    auto q = local.query(QStringLiteral("select count(*) from sqlite_master where type=:Type and name=:Name"),
                         {{QStringLiteral("Type"), type}, {QStringLiteral("Name"), name}});
    return q->next() && q->value(0).toInt() > 0;
}

// Row count and largest rowid of `table`.
std::pair<qint64, qint64> extent(const Connection& local, const QString& table, const QString& rowid)
{
    QSqlQuery q = local.execDirect(QStringLiteral("select count(*), coalesce(max(%2), 0) from %1").arg(table, rowid));
    if (!q.next()) return {0, 0};
    return {q.value(0).toLongLong(), q.value(1).toLongLong()};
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
    if (!exists(local, QStringLiteral("table"), QStringLiteral("JBGoods"))) return;
    if (exists(local, QStringLiteral("table"), QStringLiteral("GoodsSearch")) && GoodsSearchReady(local)
        && exists(local, QStringLiteral("table"), QStringLiteral("GoodsSearch_docsize"))
        && extent(local, QStringLiteral("JBGoods"), QStringLiteral("rowid"))
            == extent(local, QStringLiteral("GoodsSearch_docsize"), QStringLiteral("id")))
        return;
    RebuildGoodsSearch(local);
}

} // namespace zarel
