// The upload rate: bills per second moved from the local file to the head
// office (a copy of the template zarel_tpl made here and dropped at the end).
//
// Each iteration rings up 200 bills offline (untimed), then times one
// UploadData over them: per bill the existence check, the bill commit in its
// own server transaction and the local deletion. Two mixes: cash bills only,
// and bills with member cards (common and saving) and vouchers, whose card
// update clears null totals over the whole card table first.
#include "app/Clock.h"
#include "app/PosSession.h"
#include "support/RecordingPrompter.h"
#include "data/TDMFM.h"
#include "sales/BillRules.h"
#include "shifts/Shifts.h"
#include "support/MasterData.h"
#include "support/TestEnv.h"
#include "sync/TillBills.h"
#include "sync/Upload.h"

#include <QCoreApplication>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

using namespace zarel;
using zarel::test::HeadOffice;
using zarel::test::PgTestDb;
using zarel::test::ProgramDir;
using zarel::test::TillBill;

namespace {

constexpr int kBills = 200;

// A till linked to the head office copy, with the master data in its local
// file and a shift taken over, ringing up its bills offline.
struct Till {
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
    SettableClock clock{QDateTime::currentDateTime()};
    SaleBill bill;

    explicit Till(const PgTestDb& db)
    {
        if (!dm.OpenLocalDatabase(dir.localDbPath())) throw std::runtime_error("cannot open the local file");
        dir.pointAt(db);
        const HeadOffice& ho = HeadOffice::get();
        if (!dm.ConnectServer(ho.serverName(), ho.admin, ho.password))
            throw std::runtime_error(("cannot reach the head office: " + dm.lastError()).toStdString());
        zarel::test::CopyMasterDataToLocal(dm);
        zarel::test::UseDemoShopOffline(dir.session);
        if (!OpenShift(dm, 0, clock)) throw std::runtime_error("cannot take over a shift");
        OpenBillBuffers(dm, bill);
    }

    // Bill `i` of a run: three lines; with cards every other bill on a common
    // card, every fourth on a saving card, every tenth with a voucher.
    TillBill billFor(int i, bool withCards) const
    {
        TillBill b{{{"00000001", 59, 1}, {"00000005", 45, 2}, {"00000015", 12.5, 1, 1}}};
        if (!withCards) return b;
        if (i % 2 == 0) b.card = "8800000001";
        if (i % 4 == 1) {
            b.card = "8800000005";
            b.cardAmount = 20;
        }
        if (i % 10 == 3) {
            b.voucher = "VC000002";
            b.voucherAmount = 10;
        }
        return b;
    }
};

void uploadRate(benchmark::State& state, Till& till, bool withCards)
{
    for (auto _ : state) {
        state.PauseTiming();
        till.dir.session.IsOnline = false;
        for (int i = 0; i < kBills; ++i) {
            if (RingUpBill(till.dm, till.bill, till.clock, till.billFor(i, withCards)).isEmpty()) {
                state.SkipWithError("a bill could not be rung up");
                return;
            }
        }
        till.dir.session.IsOnline = true;
        state.ResumeTiming();
        const UploadCounts counts = UploadData(till.dm);
        if (counts.billsSent != kBills) {
            state.SkipWithError(("not every bill went up: " + till.dir.prompter.texts().join(QLatin1Char('|')))
                                    .toStdString()
                                    .c_str());
            return;
        }
    }
    state.counters["bills_per_s"] =
        benchmark::Counter(double(kBills) * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    int rc = 0;
    try {
        const PgTestDb database(QStringLiteral("benchupload"));
        Till till(database);
        for (const bool withCards : {false, true}) {
            benchmark::RegisterBenchmark(withCards ? "UploadData/cards_and_vouchers" : "UploadData/cash_bills",
                                         [&till, withCards](benchmark::State& st) { uploadRate(st, till, withCards); })
                ->Iterations(5)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        QTextStream(stderr) << "UploadBench: " << e.what() << Qt::endl;
        rc = 1;
    }
    benchmark::Shutdown();
    return rc;
}
