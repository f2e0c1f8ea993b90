// The full check of the master data (CheckMasterData: SQLite's integrity
// check of each master data table with its indexes, on a read-only
// connection of its own) on a local file holding the large demo data
// (100,000 goods, about 1,070,000 colour/size bar codes): how long the
// background check after the start takes. The file is the one the scan
// benchmark keeps under the build folder (bench/ScanBench-zarel_large.db);
// when it is missing it is made the same way, by the entire download from a
// copy of zarel_large (build that with headoffice/make-head-office
// zarel_large large).
#include "data/MasterDataCheck.h"
#include "data/TDMFM.h"
#include "sync/Download.h"

#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <stdexcept>

namespace {

using namespace zarel;

const QString kCache = QStringLiteral(ZAREL_BIN_DIR "/../bench/ScanBench-zarel_large.db");

// The entire download into the delivered empty file, kept for later runs.
void Download()
{
    if (!test::HeadOffice::get().port) throw std::runtime_error("head office settings not found");
    std::fprintf(stderr, "downloading the large demo data into %s (once)...\n", qPrintable(kCache));
    qputenv("ZAREL_PGTEMPLATE", "zarel_large");
    test::PgTestDb copy(QStringLiteral("checkbench"));
    qunsetenv("ZAREL_PGTEMPLATE");
    test::ProgramDir d;
    d.pointAt(copy);
    TDMFM m{d.session, d.prompter};
    const test::HeadOffice& ho = test::HeadOffice::get();
    if (!m.OpenLocalDatabase(d.localDbPath()) || !m.ConnectServer(ho.serverName(), ho.admin, ho.password)
        || !DownloadData(m, DownloadEntire))
        throw std::runtime_error("the entire download failed");
    m.conClient().execDirect(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    m.conClient().close();
    m.conServer().close();
    QFile::remove(kCache + QStringLiteral(".new"));
    if (!QFile::copy(d.localDbPath(), kCache + QStringLiteral(".new"))
        || !QFile::rename(kCache + QStringLiteral(".new"), kCache))
        throw std::runtime_error("cannot keep the downloaded local file");
}

void BM_MasterDataCheck(benchmark::State& state)
{
    if (!QFile::exists(kCache)) Download();
    for (auto _ : state) {
        const MasterDataDamage damage = CheckMasterData(kCache);
        if (!damage.isEmpty()) state.SkipWithError(damage.problems.join(QStringLiteral("; ")).toStdString().c_str());
    }
    state.counters["file_MB"] = double(QFileInfo(kCache).size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_MasterDataCheck)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
