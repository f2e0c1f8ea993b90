// The goods list and the current stock list on the large demo head office
// (zarel_large: 100,000 goods; 1,649,605 stock rows, 1,063,130 of them in the
// downtown store room with a quantity other than 0), run as the windows
// themselves, offscreen: the time until the first rows are in the grid, until
// the footer has the database's count and sum, per page while scrolling, for
// a filter typed into a box and for the sort marks Code up, Name down. Beside
// each figure the longest time the window's event loop went without turning
// (max_stall_ms), measured by a 5 ms timer running all the while.
//
// Reads zarel_large without changing it; build it with
// headoffice/make-head-office zarel_large large when missing.
#include "RunBenchmarks.h"
#include "app/PosSession.h"
#include "data/TDMFM.h"
#include "queries/ListExport.h"
#include "queries/ListGrid.h"
#include "queries/TfrmQryCKCurrStore.h"
#include "queries/TfrmQryGoods.h"
#include "settings/Settings.h"

#include "support/TestEnv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

using namespace zarel;

// The longest gap between two turns of the event loop while it runs.
class StallMeter {
public:
    StallMeter()
    {
        tick_.setInterval(5);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            const qint64 ms = clock_.restart();
            if (ms > worst_) worst_ = ms;
        });
    }
    void start()
    {
        worst_ = 0;
        clock_.start();
        tick_.start();
    }
    // Stops and gives the longest gap in milliseconds, less the timer's own 5.
    double stop()
    {
        const qint64 ms = clock_.restart();
        if (ms > worst_) worst_ = ms;
        tick_.stop();
        return double(qMax<qint64>(0, worst_ - 5));
    }

private:
    QTimer tick_;
    QElapsedTimer clock_;
    qint64 worst_ = 0;
};

// Runs the event loop until `done` holds; its time in seconds. Throws after
// two minutes.
double waitFor(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    if (!QTest::qWaitFor(done, 120000)) throw std::runtime_error("the list did not answer within two minutes");
    return t.nsecsElapsed() / 1e9;
}

// A till folder pointing at zarel_large, connected, the demonstration
// cashier (every right) logged in, the downtown store room its warehouse.
struct Till {
    Till()
    {
        const QString section = QStringLiteral("ConnectSet");
        WriteSetting(dir.settingsPath(), section, QStringLiteral("Engine"), QStringLiteral("PostgreSQL"));
        WriteSetting(dir.settingsPath(), section, QStringLiteral("Database"), QStringLiteral("zarel_large"));
        if (!dm.OpenLocalDatabase(dir.localDbPath())) throw std::runtime_error("cannot open the local file");
        const test::HeadOffice& ho = test::HeadOffice::get();
        if (!dm.ConnectServer(ho.serverName(), ho.admin, ho.password))
            throw std::runtime_error("cannot connect to zarel_large (make it with headoffice/make-head-office "
                                     "zarel_large large): " +
                                     dm.lastError().toStdString());
        dir.session.CashierNo = QStringLiteral("1111000001");
        dir.session.ShopNo = QStringLiteral("01");
        dir.session.StoreNo = QStringLiteral("01");
        dir.session.StoreName = QStringLiteral("Downtown store room");
    }
    test::ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
};

Till& till()
{
    static Till t;
    return t;
}

template <class Window>
std::unique_ptr<Window> openWindow()
{
    auto w = std::make_unique<Window>(till().dm);
    w->resize(1024, 700);
    return w;
}

ListGrid* gridOf(QWidget& w)
{
    return w.findChild<ListGrid*>();
}

// Opening: first rows, then the footer's count and sum.
template <class Window>
void opening(benchmark::State& state, qint64 expectedRows)
{
    double first = 0, totals = 0, stall = 0;
    StallMeter meter;
    for (auto _ : state) {
        auto w = openWindow<Window>();
        ListGrid* grid = nullptr;
        meter.start();
        QElapsedTimer t;
        t.start();
        w->show();
        grid = gridOf(*w);
        first += waitFor([&] { return grid->model()->rowCount() > 0; });
        waitFor([&] { return grid->model()->totalsKnown(); });
        totals += t.nsecsElapsed() / 1e9;
        stall = qMax(stall, meter.stop());
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        if (grid->model()->totalRows() != expectedRows)
            state.SkipWithError(("rows counted: " + std::to_string(grid->model()->totalRows())).c_str());
    }
    state.counters["first_rows_ms"] = first * 1000 / state.iterations();
    state.counters["footer_ms"] = totals * 1000 / state.iterations();
    state.counters["max_stall_ms"] = stall;
}

void BM_GoodsListOpens(benchmark::State& state)
{
    opening<TfrmQryGoods>(state, 100000);
}

void BM_StockListOpens(benchmark::State& state)
{
    opening<TfrmQryCKCurrStore>(state, 1063130);
}

// Scrolling to the end of what is loaded, 25 times: each time the next page
// is read.
template <class Window>
void scrolling(benchmark::State& state)
{
    auto w = openWindow<Window>();
    w->show();
    ListGrid* grid = gridOf(*w);
    waitFor([&] { return !grid->model()->busy(); });
    StallMeter meter;
    double stall = 0;
    for (auto _ : state) {
        meter.start();
        QElapsedTimer t;
        t.start();
        for (int page = 0; page < 25; ++page) {
            const int before = grid->model()->rowCount();
            // As the cashier drags the scroll bar to its end: the view asks
            // the model for more once it is laid out anew.
            QScrollBar* bar = grid->view()->verticalScrollBar();
            waitFor([&] { return bar->maximum() > bar->value(); });
            bar->setValue(bar->maximum());
            waitFor([&] { return grid->model()->rowCount() > before && !grid->model()->busy(); });
        }
        state.SetIterationTime(t.nsecsElapsed() / 1e9 / 25);
        stall = qMax(stall, meter.stop());
    }
    state.counters["rows_loaded"] = grid->model()->rowCount();
    state.counters["max_stall_ms"] = stall;
}

void BM_GoodsListScrollsOnePage(benchmark::State& state)
{
    scrolling<TfrmQryGoods>(state);
}

void BM_StockListScrollsOnePage(benchmark::State& state)
{
    scrolling<TfrmQryCKCurrStore>(state);
}

// A goods name typed key by key into the name box: from the last key to the
// filtered rows and their count (the search starts once typing pauses).
template <class Window>
void typing(benchmark::State& state, const char* boxName, const char* typed)
{
    auto w = openWindow<Window>();
    w->show();
    ListGrid* grid = gridOf(*w);
    waitFor([&] { return !grid->model()->busy(); });
    auto* box = w->template findChild<QLineEdit*>(QLatin1String(boxName));
    StallMeter meter;
    double stall = 0, first = 0;
    qint64 found = 0;
    for (auto _ : state) {
        box->clear();
        meter.start();
        // A fast typist: a key every 30 ms, the window turning in between.
        for (const QChar ch : QString::fromUtf8(typed)) {
            QTest::keyClicks(box, QString(ch));
            QTest::qWait(30);
        }
        const QString sql = grid->model()->query().sql;
        QElapsedTimer t;
        t.start();
        first += waitFor([&] { return grid->model()->query().sql != sql && grid->model()->rowCount() > 0; });
        waitFor([&] { return !grid->model()->busy(); });
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        stall = qMax(stall, meter.stop());
        found = grid->model()->totalRows();
        // Back to the whole list for the next round.
        box->clear();
        emit box->textEdited(QString());
        waitFor([&] { return grid->model()->query().sql == sql && !grid->model()->busy(); });
    }
    state.counters["first_rows_ms"] = first * 1000 / state.iterations();
    state.counters["rows_found"] = double(found);
    state.counters["max_stall_ms"] = stall;
}

void BM_GoodsFilterTyped(benchmark::State& state)
{
    typing<TfrmQryGoods>(state, "edtGoodsName", "Poplin Shirt");
}

void BM_StockFilterTyped(benchmark::State& state)
{
    typing<TfrmQryCKCurrStore>(state, "edtGoodsName", "Poplin Shirt");
}

// Sort marks Code up, Name down on the whole stock list: the first page in
// the new order.
void BM_StockSortCodeUpNameDown(benchmark::State& state)
{
    auto w = openWindow<TfrmQryCKCurrStore>();
    w->show();
    ListGrid* grid = gridOf(*w);
    waitFor([&] { return !grid->model()->busy(); });
    StallMeter meter;
    double stall = 0;
    for (auto _ : state) {
        grid->model()->setSort({});
        waitFor([&] { return !grid->model()->busy(); });
        meter.start();
        QElapsedTimer t;
        t.start();
        grid->markColumn(0, false);
        grid->markColumn(1, true);
        grid->markColumn(1, true);
        waitFor([&] { return !grid->model()->busy() && grid->model()->rowCount() > 0; });
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        stall = qMax(stall, meter.stop());
    }
    state.counters["max_stall_ms"] = stall;
}

// Closing the stock list while the database sorts it: the read is cancelled
// at the head office, so the window goes at once.
void BM_StockClosesDuringSort(benchmark::State& state)
{
    for (auto _ : state) {
        auto w = openWindow<TfrmQryCKCurrStore>();
        w->show();
        ListGrid* grid = gridOf(*w);
        waitFor([&] { return !grid->model()->busy(); });
        grid->markColumn(1, false);
        QTest::qWait(200); // the sort is under way
        QElapsedTimer t;
        t.start();
        w.reset();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
}

// "Export" of the whole goods list (100,000 rows, ten columns) to an .xls
// file: read anew and written while the window waits; beside it in the same
// run, iteration by iteration, the floor: reading the same rows the same way
// and writing nothing (read_ms), and the ratio.
void BM_GoodsExport(benchmark::State& state)
{
    auto w = openWindow<TfrmQryGoods>();
    w->show();
    ListGrid* grid = gridOf(*w);
    waitFor([&] { return !grid->model()->busy(); });
    QTemporaryDir dir;
    double read = 0, written = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        grid->model()->readAll([&](const QStringList&, const QVariantList& values) { rows += values.size() > 0; });
        read += t.nsecsElapsed() / 1e6;
        t.start();
        ExportList(*grid->model(), dir.filePath(QStringLiteral("goods.xls")));
        const double ms = t.nsecsElapsed() / 1e6;
        written += ms;
        state.SetIterationTime(ms / 1e3);
    }
    const double n = double(state.iterations());
    state.counters["file_mb"] = QFileInfo(dir.filePath(QStringLiteral("goods.xls"))).size() / 1e6;
    state.counters["export_ms"] = written / n;
    state.counters["read_ms"] = read / n;
    state.counters["ratio"] = written / read;
    state.counters["rows"] = double(rows) / n;
}

BENCHMARK(BM_GoodsListOpens)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_GoodsListScrollsOnePage)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();
BENCHMARK(BM_GoodsFilterTyped)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_StockListOpens)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_StockListScrollsOnePage)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();
BENCHMARK(BM_StockFilterTyped)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_StockSortCodeUpNameDown)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_GoodsExport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_StockClosesDuringSort)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return zarel::bench::RunBenchmarks(argc, argv);
}
