// The upload rate: bills per second moved from the local file to the head
// office (a copy of the template zarel_tpl made here and dropped at the end).
//
// Each iteration rings up 200 bills offline through the sale entry and the
// payment session (untimed), then times one
// UploadData over them: per bill the existence check, the bill commit in its
// own server transaction and the local deletion, beside the floor of one bare
// server commit and one local commit per bill. Two mixes: cash bills only,
// and bills with member cards (common and saving) and vouchers, whose card
// update clears null totals over the whole card table first.
#include "app/Clock.h"
#include "data/Connection.h"
#include "data/DataHelpers.h"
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
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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
    SaleEntry entry{dm, clock};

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
        if (!entry.open()) throw std::runtime_error("cannot start a bill");
    }

    // Bill `i` of a run: three lines, one of them on promotion; with cards
    // every other bill on a common (discount) card, every fourth on a saving
    // card, every tenth of the others with a voucher (a saving card's bill
    // takes none).
    TillBill billFor(int i, bool withCards) const
    {
        TillBill b{{{"00000001", 59, 1}, {"00000005", 45, 2}, {"00000006", 99, 1, 1}}};
        if (!withCards) return b;
        if (i % 2 == 0) b.card = "8800000001";
        if (i % 4 == 1) {
            b.card = "8800000005";
            b.cardAmount = 20;
        } else if (i % 10 == 3) {
            b.voucher = "VC000002";
            b.voucherAmount = 100;
        }
        return b;
    }


    // Rings up the run's bills offline; false when one could not be.
    bool ringUp(bool withCards)
    {
        dir.session.IsOnline = false;
        dir.prompter.clear();
        // The saving card keeps a balance for the run's bills locally.
        if (withCards)
            dm.conClient().execDirect(QStringLiteral("Update QTCards Set Amount=100000 Where CardsCode='8800000005'"));
        for (int i = 0; i < kBills; ++i) {
            const TillBill b = billFor(i, withCards);
            // The one demo voucher pays every tenth bill: made unused locally
            // again before each (the upload records the server's conflicts).
            if (*b.voucher)
                dm.conClient().exec(QStringLiteral("Update QTVoucher Set IsBack=0 Where VoucherCode=:V"),
                                    {{QStringLiteral("V"), QString::fromLatin1(b.voucher)}});
            if (RingUpBill(entry, b).isEmpty()) return false;
        }
        dir.session.IsOnline = true;
        return true;
    }

    struct Bill {
        QString orderNo;
        QList<QSqlRecord> header, lines;
    };

    // The local bills with their lines, renumbered with a "B" in front.
    std::vector<Bill> localBills()
    {
        std::vector<Bill> bills;
        QSqlQuery numbers = dm.conClient().execDirect(QStringLiteral("Select OrderNo From QTSaleORder"));
        while (numbers.next()) bills.push_back({QStringLiteral("B") + numbers.value(0).toString(), {}, {}});
        for (Bill& b : bills) {
            for (auto [table, rows] : {std::pair{kHeaders, &b.header}, std::pair{kLines, &b.lines}}) {
                QSqlQuery q = dm.conClient().exec(QStringLiteral("Select * From %1 Where OrderNo=:O").arg(table),
                                                  {{QStringLiteral("O"), b.orderNo.mid(1)}});
                *rows = AllRecords(q);
                for (QSqlRecord& r : *rows) r.setValue(kOrderNo, b.orderNo);
            }
        }
        return bills;
    }

    // The floor of an upload: for each of `bills`, stored locally first
    // (untimed), one bare server transaction inserting its header and lines
    // and one local transaction deleting it. Returns the seconds it took.
    double bareCommits(const std::vector<Bill>& bills)
    {
        const QString headerInsert = BuildCopyInsert(dm, kHeaders, bills.front().header.front(), true);
        const QString lineInsert = BuildCopyInsert(dm, kLines, bills.front().lines.front(), true);
        {
            Transaction t(dm.conClient());
            for (const Bill& b : bills) {
                InsertRows(dm, false, BuildCopyInsert(dm, kHeaders, b.header.front(), false), b.header);
                InsertRows(dm, false, BuildCopyInsert(dm, kLines, b.lines.front(), false), b.lines);
            }
            t.commit();
        }
        QElapsedTimer timer;
        timer.start();
        for (const Bill& b : bills) {
            {
                Transaction t(dm.conServer());
                InsertRows(dm, true, headerInsert, b.header);
                InsertRows(dm, true, lineInsert, b.lines);
                t.commit();
            }
            Transaction t(dm.conClient());
            DeleteRows(dm, kLines, kOrderNo, b.orderNo, false);
            DeleteRows(dm, kHeaders, kOrderNo, b.orderNo, false);
            t.commit();
        }
        return double(timer.nsecsElapsed()) / 1e9;
    }

    const QString kHeaders = QStringLiteral("QTSaleORder");
    const QString kLines = QStringLiteral("QTSaleORderDetail");
    const QString kOrderNo = QStringLiteral("OrderNo");
};

// Each iteration times the upload of a run of bills, then the floor on the
// same bills; the counters give both rates and their ratio.
void uploadRate(benchmark::State& state, Till& till, bool withCards)
{
    double floorSeconds = 0, ourSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!till.ringUp(withCards)) {
            state.SkipWithError(("a bill could not be rung up: " + till.dir.prompter.texts().join(QLatin1Char('|')))
                                    .toStdString()
                                    .c_str());
            return;
        }
        const auto bills = till.localBills();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        const UploadCounts counts = UploadData(till.dm);
        ourSeconds += double(timer.nsecsElapsed()) / 1e9;
        if (counts.billsSent != kBills) {
            state.SkipWithError(("not every bill went up: " + till.dir.prompter.texts().join(QLatin1Char('|')))
                                    .toStdString()
                                    .c_str());
            return;
        }
        state.PauseTiming();
        floorSeconds += till.bareCommits(bills);
        state.ResumeTiming();
    }
    const double bills = double(kBills) * double(state.iterations());
    state.counters["bills_per_s"] = bills / ourSeconds;
    state.counters["floor_bills_per_s"] = bills / floorSeconds;
    state.counters["share_of_floor"] = floorSeconds / ourSeconds; // >= 0.8 is the goal
    std::printf("%s: upload %.0f bills/s, one bare server commit + one local commit per bill %.0f bills/s: "
                "%.2f of it\n",
                withCards ? "cards and vouchers" : "cash bills", bills / ourSeconds, bills / floorSeconds,
                floorSeconds / ourSeconds);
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
