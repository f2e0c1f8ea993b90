// Tills reading from hot standbys: 1, 2, 4 and 8 tills at once, each a
// process of its own with its own connections and local file, run an entire
// master data download and then ring up bills online through the sale entry
// and the payment session (two goods lookups on the head office, one of them
// the sale entry's, the member card window's lookup of the saving card, and
// one bill paid 1 from the card and the rest in cash each). Three arms in the same run, each on a fresh copy of the
// demo head office on the replicated pair of headoffice/pg-replicas:
//   primary   the primary alone (no ReadServer), the baseline;
//   standby1  downloads and lookups from one standby;
//   standby2  the tills spread over two standbys.
// Counters: the seconds of each arm, the ratio baseline / arm, and the share
// of the goods reads (download and lookup statements) that the standbys
// served, read from pg_stat_statements of each server.
#include "app/Clock.h"
#include "data/TDMFM.h"
#include "sales/BillRules.h"
#include "sales/GoodsLookup.h"
#include "settings/Settings.h"
#include "shifts/Shifts.h"
#include "support/TestEnv.h"
#include "sync/Download.h"
#include "sync/TillBills.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace zarel;
using zarel::test::AdminValue;
using zarel::test::HeadOffice;
using zarel::test::PgTestDb;
using zarel::test::ProgramDir;
using zarel::test::ReplicatedHeadOffice;
using zarel::test::TillBill;

namespace {

constexpr int kBills = 20;

HeadOffice standby(int i)
{
    HeadOffice h = ReplicatedHeadOffice::get().primary;
    h.port = ReplicatedHeadOffice::get().standbyPorts.at(i);
    return h;
}

// Waits until every standby has replayed what the primary wrote so far.
void waitForStandbys()
{
    const ReplicatedHeadOffice& pair = ReplicatedHeadOffice::get();
    const QString lsn =
        AdminValue(pair.primary, QStringLiteral("postgres"), QStringLiteral("select pg_current_wal_lsn()::text"))
            .toString();
    for (int i = 0; i < pair.standbyPorts.size(); ++i) {
        const QString sql = QStringLiteral("select pg_last_wal_replay_lsn() >= '%1'::pg_lsn").arg(lsn);
        if (!QTest::qWaitFor([&] { return AdminValue(standby(i), QStringLiteral("postgres"), sql).toBool(); }, 60000))
            throw std::runtime_error("a standby does not replay");
    }
}

// Goods reads (download selects and goods searches) on `server` for `db`.
qint64 goodsReads(const HeadOffice& server, const QString& db)
{
    return AdminValue(server, QStringLiteral("postgres"),
                      QStringLiteral("select coalesce(sum(calls),0) from pg_stat_statements "
                                     "where dbid=(select oid from pg_database where datname='%1') "
                                     "and (query ilike 'select%from%' or query ilike '%p_qtselectgoods%') "
                                     "and query not ilike '%pg_%'")
                          .arg(db))
        .toLongLong();
}

// A till in a process of its own (connection names are per process): starts
// linked to `database` on the primary, reading from `readServer`, says
// "ready", waits for a line on its standard input, then downloads and sells.
// Exit code 0 when every bill was stored.
int runTill(const QString& database, const QString& readServer, int index)
{
    QTextStream out(stdout);
    try {
        ProgramDir dir;
        TDMFM dm{dir.session, dir.prompter};
        SettableClock clock{QDateTime::currentDateTime()};
        SaleEntry entry{dm, clock};
        const HeadOffice& ho = ReplicatedHeadOffice::get().primary;
        WriteSetting(dir.settingsPath(), QStringLiteral("ConnectSet"), QStringLiteral("ServerName"), ho.serverName());
        WriteSetting(dir.settingsPath(), QStringLiteral("ConnectSet"), QStringLiteral("Database"), database);
        WriteSetting(dir.settingsPath(), QStringLiteral("ConnectSet"), QStringLiteral("ReadServer"), readServer);
        if (!dm.OpenLocalDatabase(dir.localDbPath()) || !dm.ConnectServer(ho.serverName(), ho.admin, ho.password))
            throw std::runtime_error("the till cannot start");
        // Bill numbers of its own.
        dm.conClient().exec(QStringLiteral("Update QTBill Set PreNo=:PreNo"),
                            {{QStringLiteral("PreNo"), QStringLiteral("B%1").arg(index, 2, 10, QLatin1Char('0'))}});
        out << "ready" << Qt::endl;
        QTextStream in(stdin);
        in.readLine();

        if (!DownloadData(dm, DownloadEntire)) throw std::runtime_error("a download failed");
        zarel::test::UseDemoShopOffline(dir.session);
        dir.session.IsOnline = true;
        if (!OpenShift(dm, 0, clock)) throw std::runtime_error("no shift");
        if (!entry.open()) throw std::runtime_error("no bill number");
        int failed = 0;
        for (int i = 0; i < kBills; ++i) {
            const QString code = QStringLiteral("ZR%1").arg(1 + (index * 7 + i) % 20, 6, 10, QLatin1Char('0'));
            // The second lookup is the sale entry's own, of the bill's goods.
            QueryServerGoods(dm, code).toList();
            if (zarel::test::RingUpBill(entry, TillBill{{{"00000005", 45, 1}}, "8800000005", 1}).isEmpty())
                ++failed;
        }
        return failed == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        QTextStream(stderr) << e.what() << Qt::endl;
        return 2;
    }
}

// Runs `tills` tills at once against a fresh head office copy; standbys: how
// many standbys the tills read from (0: the primary). Gives the seconds of the
// download-and-sell phase and the standbys' share of the goods reads.
double runArm(int tills, int standbys, double& standbyShare)
{
    const ReplicatedHeadOffice& pair = ReplicatedHeadOffice::get();
    PgTestDb db(pair.primary, QStringLiteral("standbybench"));
    waitForStandbys();

    std::vector<std::unique_ptr<QProcess>> procs;
    for (int t = 0; t < tills; ++t) {
        const QString readServer = standbys == 0 ? QString() : standby(t % standbys).serverName();
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--till"), db.name(), readServer, QString::number(t)});
        procs.push_back(std::move(p));
    }
    for (auto& p : procs)
        while (!p->canReadLine())
            if (!p->waitForReadyRead(60000)) throw std::runtime_error("a till did not start");
    QElapsedTimer timer;
    timer.start();
    for (auto& p : procs) p->write("go\n");
    bool allStored = true;
    for (auto& p : procs) {
        if (!p->waitForFinished(600000)) throw std::runtime_error("a till did not finish");
        allStored = allStored && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!allStored) throw std::runtime_error("some tills failed");

    const qint64 primaryReads = goodsReads(pair.primary, db.name());
    qint64 standbyReads = 0;
    for (int i = 0; i < pair.standbyPorts.size(); ++i) standbyReads += goodsReads(standby(i), db.name());
    standbyShare = primaryReads + standbyReads > 0 ? double(standbyReads) / double(primaryReads + standbyReads) : 0;
    return seconds;
}

void BM_TillsDownloadAndSell(benchmark::State& state)
{
    const int tills = static_cast<int>(state.range(0));
    double primaryOnly = 0, one = 0, two = 0, shareOne = 0, shareTwo = 0, shareNone = 0;
    for (auto _ : state) {
        try {
            primaryOnly = runArm(tills, 0, shareNone);
            one = runArm(tills, 1, shareOne);
            two = runArm(tills, 2, shareTwo);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        state.SetIterationTime(one);
    }
    state.counters["primary_s"] = primaryOnly;
    state.counters["standby1_s"] = one;
    state.counters["standby2_s"] = two;
    state.counters["ratio_1"] = primaryOnly / one;
    state.counters["ratio_2"] = primaryOnly / two;
    state.counters["standby_share_0"] = shareNone;
    state.counters["standby_share_1"] = shareOne;
    state.counters["standby_share_2"] = shareTwo;
    state.counters["bills"] = tills * kBills;
}
BENCHMARK(BM_TillsDownloadAndSell)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && QLatin1String(argv[1]) == QLatin1String("--till"))
        return runTill(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]).toInt());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
