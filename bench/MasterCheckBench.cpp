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

#include "support/TestEnv.h"

#include "LargeLocalFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

using namespace zarel;

// A copy of zarel_large, downloaded into the kept file when it is missing.
void EnsureLargeLocalFile()
{
    if (QFile::exists(bench::LargeLocalFile())) return;
    if (!test::HeadOffice::get().port) throw std::runtime_error("head office settings not found");
    qputenv("ZAREL_PGTEMPLATE", "zarel_large");
    const test::PgTestDb copy(QStringLiteral("checkbench"));
    qunsetenv("ZAREL_PGTEMPLATE");
    bench::KeepLargeLocalFile(copy);
}

void BM_MasterDataCheck(benchmark::State& state)
{
    EnsureLargeLocalFile();
    const QString& file = bench::LargeLocalFile();
    for (auto _ : state) {
        const MasterDataDamage damage = CheckMasterData(file);
        if (!damage.isEmpty()) state.SkipWithError(damage.problems.join(QStringLiteral("; ")).toStdString().c_str());
    }
    state.counters["file_MB"] = double(QFileInfo(file).size()) / (1024.0 * 1024.0);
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
