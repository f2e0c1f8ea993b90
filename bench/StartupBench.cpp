// The till's start-up offline on the large local file (100,000 goods, about
// 1,070,000 colour/size bar codes): zarel-till-sim --offline --bills 0 (the
// program's own start-up: settings, the local file opened and checked, the
// goods search index found in step, the cashier's login, the shift on duty,
// the sale entry ready) as a whole process, timed from its start to its
// end, beside the floor in the same run, run by run: StartupFloor, a process
// that starts Qt, opens the same file through Qt's SQLite driver and counts
// its goods. Medians, p90s and the ratio of the medians.
//
// The large local file is ScanBench's (bench/ScanBench-zarel_large.db under
// the build folder, downloaded by ScanBench's first run); it is copied, never
// changed.
#include "settings/Settings.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

using zarel::test::ProgramDir;

const QString kLargeFile = QStringLiteral(ZAREL_BIN_DIR "/../bench/ScanBench-zarel_large.db");
constexpr int kWaitMs = 60000;

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// Runs `program` to its end; its wall time in milliseconds. Throws when it
// fails.
double timedRun(const QString& program, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZAREL_TILL_PASSWORD"), QStringLiteral("1234"));
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(kWaitMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(program.toStdString() + " failed: " + p.readAllStandardError().right(2000).toStdString());
    return double(t.nsecsElapsed()) / 1e6;
}

void BM_StartupOffline(benchmark::State& state)
{
    try {
        if (!QFile::exists(kLargeFile))
            throw std::runtime_error("no large local file: run build/bench/ScanBench once first");
        ProgramDir dir;
        QFile::remove(dir.localDbPath());
        if (!QFile::copy(kLargeFile, dir.localDbPath())) throw std::runtime_error("cannot copy the large local file");
        QFile::setPermissions(dir.localDbPath(), QFile::ReadOwner | QFile::WriteOwner);
        // A till of shop 01 (offline, it cannot choose one).
        zarel::WriteSetting(dir.settingsPath(), QStringLiteral("SysSet"), QStringLiteral("ShopNo"), QStringLiteral("01"));
        zarel::WriteSetting(dir.settingsPath(), QStringLiteral("SysSet"), QStringLiteral("StoreNo"), QStringLiteral("01"));
        const QString sim = QStringLiteral(ZAREL_BIN_DIR "/zarel-till-sim");
        const QStringList simArgs = {QStringLiteral("--dir"),     dir.path(),         QStringLiteral("--offline"),
                                     QStringLiteral("--cashier"), QStringLiteral("001"), QStringLiteral("--shop"),
                                     QStringLiteral("01"),        QStringLiteral("--bills"), QStringLiteral("0")};
        const QString floor = QStringLiteral(ZAREL_BIN_DIR "/../bench/StartupFloor");
        // The first start takes the shift over and settles the file; every
        // start timed after it finds a shift on duty.
        timedRun(sim, simArgs);
        timedRun(floor, {dir.localDbPath()});
        std::vector<double> ours, floors;
        for (auto _ : state) {
            const double f = timedRun(floor, {dir.localDbPath()});
            const double o = timedRun(sim, simArgs);
            state.SetIterationTime(o / 1e3);
            ours.push_back(o);
            floors.push_back(f);
        }
        state.counters["median_ms"] = percentile(ours, 0.5);
        state.counters["p90_ms"] = percentile(ours, 0.9);
        state.counters["floor_median_ms"] = percentile(floors, 0.5);
        state.counters["floor_p90_ms"] = percentile(floors, 0.9);
        state.counters["median_ratio"] = percentile(ours, 0.5) / percentile(floors, 0.5);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_StartupOffline)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
