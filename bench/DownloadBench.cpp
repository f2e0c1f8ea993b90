// The master data download on the large demo head office (100,000 goods,
// about 1,070,000 bar codes, 200,000 cards): the entire download beside the
// sqlite3 shell's .import of the same rows into the same empty local file, and
// the incremental download without changes and with 1 % of the goods changed.
//
// The large head office database zarel_large is built when missing
// (headoffice/make-head-office zarel_large large, about a minute). The
// benchmark works on a copy of it, dropped at the end, so the change counters
// of zarel_large itself never move.
#include "RunBenchmarks.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/TDMFM.h"
#include "settings/Settings.h"
#include "sync/Download.h"

#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace zarel;

const QString kLarge = QStringLiteral("zarel_large");
const QString kCopy = QStringLiteral("zarel_large_dlbench");

const char* const kTables[] = {
    "JBStore",  "JBEmployee", "JBGoodsType", "JBClothBarCode", "JBCGroup",  "JBCGroupDetail", "JBColor",
    "JBSGroup", "JBSGroupDetail", "JBSize",  "JBGoods",        "QTVoucher", "QTShop",         "QTShopTem",
    "QTCards",  "QTCashier",  "QTCashierRight", "QTCardDiscount", "QTSysSet",
};

// Runs SQL as the administrator in `database`; throws with the server's text.
void admin(const QString& database, const QString& sql)
{
    const QString name = QStringLiteral("bench-admin");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        const test::HeadOffice& ho = test::HeadOffice::get();
        db.setHostName(ho.host);
        db.setPort(ho.port);
        db.setUserName(ho.dba);
        db.setPassword(ho.dbaPassword);
        db.setDatabaseName(database);
        if (!db.open()) throw std::runtime_error("head office not reachable: " + db.lastError().text().toStdString());
        QSqlQuery q(db);
        const bool ok = q.exec(sql);
        const QString err = q.lastError().text();
        q.finish();
        db.close();
        if (!ok) throw std::runtime_error((err + "\n" + sql).toStdString());
    }
    QSqlDatabase::removeDatabase(name);
}

bool databaseExists(const QString& database)
{
    try {
        admin(database, QStringLiteral("select 1"));
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

// A till folder with the delivered empty local file, its settings pointing at
// the copy of the large head office, connected.
struct Till {
    Till()
    {
        const QString section = QStringLiteral("ConnectSet");
        WriteSetting(dir.settingsPath(), section, QStringLiteral("Engine"), QStringLiteral("PostgreSQL"));
        WriteSetting(dir.settingsPath(), section, QStringLiteral("Database"), kCopy);
        freshLocalFile();
        const test::HeadOffice& ho = test::HeadOffice::get();
        if (!dm.ConnectServer(ho.serverName(), ho.admin, ho.password))
            throw std::runtime_error("cannot connect: " + dm.lastError().toStdString());
    }

    // Replaces the local file by the delivered empty one and opens it.
    void freshLocalFile()
    {
        dm.conClient().close();
        const QString path = dir.localDbPath();
        for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(path + QLatin1String(suffix));
        QFile::copy(QStringLiteral(ZAREL_DELIVERED_DB), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        if (!dm.OpenLocalDatabase(path)) throw std::runtime_error("cannot open the local file");
    }

    qint64 localRows()
    {
        qint64 rows = 0;
        for (const char* t : kTables) {
            QSqlQuery q = dm.conClient().execDirect(QStringLiteral("select count(*) from ") + QLatin1String(t));
            if (q.next()) rows += q.value(0).toLongLong();
        }
        return rows;
    }

    void requireNoMessages()
    {
        if (!dir.prompter.entries.isEmpty())
            throw std::runtime_error("download reported: " + dir.prompter.texts().join(" | ").toStdString());
    }

    test::ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
};

Till& till()
{
    static Till* t = [] {
        if (!databaseExists(kLarge)) {
            std::fprintf(stderr, "building %s (about a minute)...\n", qPrintable(kLarge));
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedChannels);
            p.start(QStringLiteral(ZAREL_SOURCE_DIR "/headoffice/make-head-office"), {kLarge, QStringLiteral("large")});
            if (!p.waitForFinished(-1) || p.exitCode() != 0) throw std::runtime_error("make-head-office failed");
        }
        admin(QStringLiteral("postgres"), QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(kCopy));
        admin(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(kCopy, kLarge));
        return new Till;
    }();
    return *t;
}

// The floor: the sqlite3 shell's .import of the same rows (written to CSV
// files beforehand, one per table, in the local columns' order) into the same
// empty local file, with the same schema and indexes, one transaction per
// table as the shell does it. Returns the seconds the shell took.
struct ImportFloor {
    QTemporaryDir dir;
    QString script;

    explicit ImportFloor(Till& t)
    {
        if (!dir.isValid()) throw std::runtime_error("no temporary folder");
        QStringList lines{QStringLiteral(".mode csv")};
        for (const char* name : kTables) {
            const QString table = QLatin1String(name);
            const QSqlRecord local = t.dm.conClient().db().record(table);
            const QSqlRecord server = t.dm.conServer().execDirect("select * from " + table + " limit 0").record();
            QStringList columns;
            for (int i = 0; i < local.count(); ++i)
                columns << (server.indexOf(local.fieldName(i)) >= 0 ? local.fieldName(i)
                                                                    : QStringLiteral("NULL::text"));
            const QString file = dir.filePath(table + QStringLiteral(".csv"));
            exportCsv(QStringLiteral("\\copy (SELECT %1 FROM \"DemoZarel\".%2) TO '%3' WITH (FORMAT csv)")
                          .arg(columns.join(','), table, file));
            lines << QStringLiteral(".import '%1' %2").arg(file, table);
        }
        script = lines.join('\n') + '\n';
    }

    // Runs a psql meta-command on the copy of the large head office.
    static void exportCsv(const QString& command)
    {
        const test::HeadOffice& ho = test::HeadOffice::get();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), ho.dbaPassword);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), ho.host,
                                         QStringLiteral("-p"), QString::number(ho.port), QStringLiteral("-U"),
                                         ho.dba, QStringLiteral("-d"), kCopy, QStringLiteral("-c"), command});
        if (!p.waitForFinished(-1) || p.exitCode() != 0) throw std::runtime_error("psql \\copy failed");
    }

    double run(const QString& localFile)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer timer;
        timer.start();
        p.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), localFile});
        p.write(script.toUtf8());
        p.closeWriteChannel();
        if (!p.waitForFinished(-1) || p.exitCode() != 0) throw std::runtime_error("sqlite3 .import failed");
        return double(timer.nsecsElapsed()) / 1e9;
    }
};

// The entire download beside the floor, both timed in every iteration: the
// counters give both times and the floor's share of ours (goal: at least 0.5).
void BM_EntireDownloadBesideImport(benchmark::State& state)
{
    Till& t = till();
    ImportFloor floor(t);
    qint64 rows = 0;
    double ours = 0, imported = 0;
    for (auto _ : state) {
        state.PauseTiming();
        t.freshLocalFile();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        if (!DownloadData(t.dm, DownloadEntire)) state.SkipWithError("a table failed");
        ours += double(timer.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        t.requireNoMessages();
        rows = t.localRows();
        t.freshLocalFile();
        t.dm.conClient().close();
        imported += floor.run(t.dir.localDbPath());
        if (!t.dm.OpenLocalDatabase(t.dir.localDbPath())) throw std::runtime_error("cannot open the local file");
        if (t.localRows() != rows) state.SkipWithError("the shell's import holds other rows than the download");
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["rows"] = double(rows);
    state.counters["ours_s"] = ours / n;
    state.counters["import_s"] = imported / n;
    state.counters["import_share"] = imported / ours; // >= 0.5 is the goal
    std::printf("entire download %.2f s, sqlite3 .import %.2f s: ours takes %.2fx the import's time "
                "(%.0f %% of its speed)\n",
                ours / n, imported / n, ours / imported, 100.0 * imported / ours);
}

// A local file holding the whole large head office, positions at the top.
void downloadedOnce(Till& t)
{
    static bool done = false;
    if (done) return;
    t.freshLocalFile();
    if (!DownloadData(t.dm, DownloadEntire)) throw std::runtime_error("entire download failed");
    done = true;
}

void BM_IncrementalNoChange(benchmark::State& state)
{
    Till& t = till();
    downloadedOnce(t);
    for (auto _ : state) {
        if (!DownloadData(t.dm, DownloadIncremental)) state.SkipWithError("a table failed");
    }
    t.requireNoMessages();
}

// 1 % of the goods (every 100th) changed on the server before each run.
void BM_IncrementalOnePercentGoods(benchmark::State& state)
{
    Till& t = till();
    downloadedOnce(t);
    for (auto _ : state) {
        state.PauseTiming();
        admin(kCopy, QStringLiteral("SET search_path TO \"DemoZarel\"; "
                                    "UPDATE JBGoods SET GoodsName=GoodsName WHERE CAST(GoodsNo AS bigint) % 100 = 0"));
        state.ResumeTiming();
        if (!DownloadData(t.dm, DownloadIncremental)) state.SkipWithError("a table failed");
    }
    t.requireNoMessages();
}

BENCHMARK(BM_EntireDownloadBesideImport)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_IncrementalNoChange)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_IncrementalOnePercentGoods)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int result = zarel::bench::RunBenchmarks(argc, argv);
    try {
        admin(QStringLiteral("postgres"), QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(kCopy));
    } catch (const std::exception&) {
    }
    return result;
}
