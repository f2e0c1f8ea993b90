// The cashier's path on a slow shop link: scan to line and the payment's OK
// to stored, online, with the head office (a copy of zarel_tpl made here and
// dropped at the end) reached through the link proxy at a round trip of 0, 10
// and 50 ms (each way half of it), as a till logs in (TLS).
//
// Each is timed beside the floor in the same run, iteration by iteration: one
// bare round trip through the same proxy on the same connection (a kept
// statement that selects a constant). The goal: a scan within one round trip
// + 10 ms, an OK within two round trips + 20 ms. The scan is of goods with
// colour and size (both choices taken), so the choice lists count; the OK is
// of a one-line bill paid in cash, from a saving card, or with a voucher
// (each bill its own voucher).
#include "RunBenchmarks.h"
#include "app/Clock.h"
#include "app/PosSession.h"
#include "cards/Cards.h"
#include "checkout/PaymentSession.h"
#include "data/Connection.h"
#include "data/TDMFM.h"
#include "sales/GoodsChooser.h"
#include "sales/GoodsLookup.h"
#include "sales/SaleEntry.h"
#include "settings/Settings.h"
#include "shifts/Shifts.h"

#include "support/LinkProxy.h"
#include "support/TestEnv.h"
#include "sync/TillBills.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using namespace zarel;

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The first colour and size of the goods' groups, as the choice windows list
// them.
class FirstChoice : public GoodsChooser {
public:
    explicit FirstChoice(TDMFM& dm) : dm_(dm) {}
    int chooseGoods(const FoundGoods&) override { return 0; }
    ColorSizeChoice chooseColorSize(int intType, const QString& groupNo, const QString&) override
    {
        const QList<ColorSizeChoice> choices = QueryColorSizeChoices(dm_, intType, groupNo);
        return choices.isEmpty() ? ColorSizeChoice{} : choices.first();
    }

private:
    TDMFM& dm_;
};

constexpr int kVouchers = 400;

class Bench {
    std::optional<test::PgTestDb> copy_; // first member: dropped after every connection to it

public:
    Bench()
    {
        if (!test::HeadOffice::get().port) throw std::runtime_error("head office settings not found");
        copy_.emplace(QStringLiteral("latency"));
        // Vouchers enough for every voucher bill, each of 5.
        copy_->exec(QStringLiteral("insert into \"DemoZarel\".QTVoucher (VoucherNo, VoucherCode, Amount, IsBack, "
                                   "BeginDate, EndDate) select 'LB' || lpad(i::text, 6, '0'), 'LB' || lpad(i::text, 6, "
                                   "'0'), 5, 0, now() - interval '1 day', now() + interval '30 days' from "
                                   "generate_series(1, %1) i")
                        .arg(kVouchers));
        proxy_ = std::make_unique<test::LinkProxy>(test::HeadOffice::get().host.toStdString(),
                                                   test::HeadOffice::get().port);
        dir_.pointAt(*copy_);
        WriteSetting(dir_.settingsPath(), QStringLiteral("ConnectSet"), QStringLiteral("ServerName"),
                     QString::fromStdString(proxy_->serverName()));
        if (!dm.OpenLocalDatabase(dir_.localDbPath())) throw std::runtime_error("cannot open the local file");
        const test::HeadOffice& ho = test::HeadOffice::get();
        if (!dm.ConnectServer(QString::fromStdString(proxy_->serverName()), ho.admin, ho.password))
            throw std::runtime_error("cannot connect: " + dm.lastError().toStdString());
        test::UseDemoShopOffline(dir_.session);
        dir_.session.IsOnline = true;
        if (!OpenShift(dm, 0, clock_)) throw std::runtime_error("no shift");
        entry_ = std::make_unique<SaleEntry>(dm, clock_);
        if (!entry_->open()) throw std::runtime_error("no bill could be started");
    }

    void setRoundTrip(int ms) { proxy_->setDelay(ms / 2); }

    // One bare round trip on the till's own head office connection.
    double floorSeconds()
    {
        QElapsedTimer t;
        t.start();
        auto q = dm.conServer().query(QStringLiteral("select :One"), {{QStringLiteral("One"), 1}});
        while (q->next()) (void)q->value(0);
        return double(t.nsecsElapsed()) / 1e9;
    }

    double scanSeconds()
    {
        FirstChoice chooser(dm);
        QElapsedTimer t;
        t.start();
        const bool added = entry_->addGoods(QStringLiteral("ZR000001"), 1, 0, 100, chooser);
        entry_->totals();
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        if (!added) throw std::runtime_error("the goods were not found");
        entry_->bill.dtsDetail.clear();
        return seconds;
    }

    enum Tender { Cash, SavingCard, Voucher };

    // A one-line bill rung up (not timed), then the OK timed.
    double okSeconds(Tender tender)
    {
        SaleEntry& e = *entry_;
        if (tender == SavingCard) {
            if (!TakeMemberCard(dm, clock_, QStringLiteral("8800000005"), [](const QString&) { return true; }))
                throw std::runtime_error("the saving card was refused");
            e.putCardOnBill();
        }
        FirstChoice chooser(dm);
        if (!e.addGoods(QStringLiteral("ZR000012"), 1, 0, 100, chooser)) throw std::runtime_error("no line");
        e.totals();
        PaymentSession payment(dm, clock_, e.bill.dtsMain, e.bill.dtsDetail);
        if (tender == SavingCard) {
            payment.open(1.0, payment.billAmount() - 1.0);
        } else {
            payment.open();
            if (tender == Voucher) {
                const QString code = QStringLiteral("LB%1").arg(++vouchers_, 6, 10, QLatin1Char('0'));
                if (vouchers_ > kVouchers) throw std::runtime_error("out of vouchers");
                payment.setBankCardAndVoucher(QString(), 0, code, 5, payment.amountDue() - 5);
            } else {
                payment.setPayment(payment.amountDue());
            }
        }
        QElapsedTimer t;
        t.start();
        const PaymentSession::OkResult r = payment.ok();
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        if (r != PaymentSession::OkResult::Committed)
            throw std::runtime_error("not stored: " + dir_.prompter.texts().join('|').toStdString());
        if (!e.newBill()) throw std::runtime_error("no next bill");
        dir_.prompter.clear();
        return seconds;
    }

private:
    std::unique_ptr<test::LinkProxy> proxy_;
    test::ProgramDir dir_;

public:
    TDMFM dm{dir_.session, dir_.prompter};

private:
    SettableClock clock_{QDateTime::currentDateTime()};
    std::unique_ptr<SaleEntry> entry_;
    int vouchers_ = 0;
};

std::unique_ptr<Bench> theBench;

Bench& bench()
{
    if (!theBench) theBench = std::make_unique<Bench>();
    return *theBench;
}

// Median of ours and of the floor, the floor's round trips the goal allows
// and the margin, and whether the goal was met.
void report(benchmark::State& state, const std::vector<double>& ours, const std::vector<double>& floors,
            int roundTrips, double marginMs)
{
    const double m = median(ours) * 1e3, f = median(floors) * 1e3;
    state.counters["median_ms"] = m;
    state.counters["floor_ms"] = f;
    state.counters["goal_ms"] = roundTrips * f + marginMs;
    state.counters["met"] = m <= roundTrips * f + marginMs ? 1 : 0;
}

void BM_ScanToLine(benchmark::State& state)
{
    Bench& b = bench();
    b.setRoundTrip(int(state.range(0)));
    state.SetLabel("rtt " + std::to_string(state.range(0)) + " ms, goods with colour and size");
    std::vector<double> ours, floors;
    b.scanSeconds(); // the statements prepared once for the connection
    for (auto _ : state) {
        floors.push_back(b.floorSeconds());
        const double seconds = b.scanSeconds();
        ours.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    report(state, ours, floors, 1, 10);
}

void BM_OkToStored(benchmark::State& state)
{
    Bench& b = bench();
    b.setRoundTrip(int(state.range(0)));
    const auto tender = Bench::Tender(state.range(1));
    static const char* const names[] = {"cash", "saving card", "voucher"};
    state.SetLabel("rtt " + std::to_string(state.range(0)) + " ms, " + names[tender]);
    std::vector<double> ours, floors;
    b.okSeconds(tender); // the statements prepared once for the connection
    for (auto _ : state) {
        floors.push_back(b.floorSeconds());
        const double seconds = b.okSeconds(tender);
        ours.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    report(state, ours, floors, 2, 20);
}

void latencies(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"rtt_ms"});
    for (int rtt : {0, 10, 50}) b->Args({rtt});
    b->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
}

void tenders(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"rtt_ms", "tender"});
    for (int rtt : {0, 10, 50})
        for (int tender : {0, 1, 2}) b->Args({rtt, tender});
    b->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ScanToLine)->Apply(latencies);
BENCHMARK(BM_OkToStored)->Apply(tenders);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int result = zarel::bench::RunBenchmarks(argc, argv);
    theBench.reset();
    return result;
}
