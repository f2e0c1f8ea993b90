// Scan to line on the large demo data (100,000 goods, about 1,070,000
// colour/size bar codes): what the sale screen does with a scanned or typed
// text (SaleEntry::addGoods: the goods lookup, the choice list's first screen
// where several goods are found, the colour/size step, line pricing, the
// line) and the totals pass, for a colour/size bar code, a goods code, part
// of a name and a text that matches nothing. Each is timed beside a bare
// indexed lookup of the same text in the same run, iteration by iteration:
// median and p99 of both and their ratios. Online, the bare lookup of part
// of a name (and of the miss) is a bare page: the partial match's own
// statement (every column of the found goods, in code order, the first
// screen of rows) sent through libpq with the text, planned for it, its rows
// read. The timed scans of a case start once the bench's own writes of the
// settings file are older than the file system's time grain, as for a till
// in service.
//
// Offline on a local file holding the large demo data: downloaded once from
// a copy of zarel_large and kept under the build folder
// (bench/ScanBench-zarel_large.db) for later runs; the bare lookup is one
// statement through SQLite's own API on the same file. Online against a copy
// of zarel_large with its goods search brought up to date
// (headoffice/update-goods-search), dropped at the end; the bare lookup is
// one kept prepared statement on the same connection (a bare page through
// libpq for a partial match).
//
// zarel_large itself is never changed; build it with
// headoffice/make-head-office zarel_large large when missing.
#include "RunBenchmarks.h"
#include "app/Clock.h"
#include "app/PosSession.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/TDMFM.h"
#include "sales/GoodsChooser.h"
#include "sales/GoodsLookup.h"
#include "sales/SaleEntry.h"
#include "settings/Settings.h"
#include "sync/Download.h"

#include "support/TestEnv.h"

#include "LargeLocalFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDriver>
#include <QSqlQuery>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace zarel;

const QString& kCache = bench::LargeLocalFile();
constexpr qsizetype kScreen = kFoundGoodsPage; // rows of the choice list's first screen

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// The choice list of a lookup with several goods: shows its first screen and
// takes the first row; the first colour and size of the goods' groups.
class ScreenChooser : public GoodsChooser {
public:
    explicit ScreenChooser(TDMFM& dm) : dm_(dm) {}
    int chooseGoods(const FoundGoods& rows) override
    {
        rows.fetchMore(kScreen - rows.fetched());
        for (qsizetype i = 0; i < std::min(kScreen, rows.fetched()); ++i) (void)rows.at(i).value(0);
        firstScreenSeconds = double(timer.nsecsElapsed()) / 1e9;
        return 0;
    }
    ColorSizeChoice chooseColorSize(int intType, const QString& groupNo, const QString&) override
    {
        const QList<ColorSizeChoice> choices = QueryColorSizeChoices(dm_, intType, groupNo);
        return choices.isEmpty() ? ColorSizeChoice{} : choices.first();
    }
    QElapsedTimer timer;
    double firstScreenSeconds = 0;

private:
    TDMFM& dm_;
};

// The texts a cashier scans or types, read from the local file.
struct Texts {
    QString barCode, goodsCode, partialName, miss = QStringLiteral("qq no such goods");
};

class Bench {
    // First member: the head office copy is dropped after every connection to it.
    std::optional<test::PgTestDb> copy_;

public:
    Bench()
    {
        if (!test::HeadOffice::get().port) throw std::runtime_error("head office settings not found");
        qputenv("ZAREL_PGTEMPLATE", "zarel_large");
        copy_.emplace(QStringLiteral("scanbench"));
        qunsetenv("ZAREL_PGTEMPLATE");
        // A zarel_large made by older scripts gets the goods search and the
        // tills' login of today.
        for (const char* script : {"update-goods-search", "update-till-rights"}) {
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedChannels);
            p.start(QStringLiteral(ZAREL_SOURCE_DIR "/headoffice/") + QLatin1String(script), {copy_->name()});
            if (!p.waitForFinished(-1) || p.exitCode() != 0)
                throw std::runtime_error(std::string(script) + " failed");
        }

        dir_.pointAt(*copy_);
        const test::HeadOffice& ho = test::HeadOffice::get();
        if (!QFile::exists(kCache)) bench::KeepLargeLocalFile(*copy_);
        QFile::remove(dir_.localDbPath());
        if (!QFile::copy(kCache, dir_.localDbPath())) throw std::runtime_error("cannot copy the cached local file");
        QFile::setPermissions(dir_.localDbPath(), QFile::ReadOwner | QFile::WriteOwner);
        if (!dm.OpenLocalDatabase(dir_.localDbPath())) throw std::runtime_error("cannot open the local file");
        if (!dm.ConnectServer(ho.serverName(), ho.admin, ho.password))
            throw std::runtime_error("cannot connect: " + dm.lastError().toStdString());

        if (sqlite3_open_v2(dir_.localDbPath().toUtf8().constData(), &bare_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the local file through SQLite");
        readTexts();

        PosSession& ss = dir_.session;
        ss.FirstLen = 0;
        ss.LastLen = 0;
        ss.ShopNo = QStringLiteral("01");
        ss.ShopCode = QStringLiteral("01");
        ss.StoreNo = QStringLiteral("01");
        ss.CashierNo = QStringLiteral("1111000001");
        ss.OnOverOrderNo = QStringLiteral("JB012024030500001");
        ss.AmountPoint = 2;
    }
    ~Bench() { sqlite3_close(bare_); }

    // Online: the head office as a till reaches it (the tills' login over
    // TLS) or, with `tls` false, as the administrator without TLS; the
    // connection is made again only when that changes.
    void login(bool tls)
    {
        if (tls == tls_) return;
        const test::HeadOffice& ho = test::HeadOffice::get();
        WriteSetting(dir_.settingsPath(), QStringLiteral("ConnectSet"), QStringLiteral("SslMode"),
                     tls ? QString() : QStringLiteral("disable"));
        entry_.reset();
        if (!dm.ConnectServer(ho.serverName(), tls ? ho.admin : ho.dba, tls ? ho.password : ho.dbaPassword))
            throw std::runtime_error("cannot connect: " + dm.lastError().toStdString());
        tls_ = tls;
    }

    // A settings file changed within the file system's time grain (2 s) of
    // being read is read again at every use until its change is older, so
    // a change made meanwhile under the same stamp is never missed. A till
    // in service reads a file changed long before: the timed scans wait
    // until the bench's own writes of the settings file are that old.
    void settleSettings()
    {
        struct stat st {};
        if (::stat(QFile::encodeName(dir_.settingsPath()).constData(), &st) != 0) return;
        const auto changed = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(st.st_ctim.tv_sec) + std::chrono::nanoseconds(st.st_ctim.tv_nsec)));
        std::this_thread::sleep_until(changed + std::chrono::milliseconds(2100));
    }

    // A sale entry with an open bill in the work mode asked for.
    SaleEntry& entry(bool online)
    {
        dir_.session.IsOnline = online;
        entry_ = std::make_unique<SaleEntry>(dm, clock_);
        if (!entry_->open()) throw std::runtime_error("no bill could be started");
        return *entry_;
    }

    // The bare lookup of `text` in the way its step needs it.
    enum class Bare { ClothBarCode, GoodsCode, Contains };
    qint64 bare(bool online, Bare kind, const QString& text)
    {
        return online ? bareServer(kind, text) : bareLocal(kind, text);
    }

    Texts texts;
    test::ProgramDir dir_;
    TDMFM dm{dir_.session, dir_.prompter};

private:
    QString one(const QString& sql)
    {
        QSqlQuery q = dm.conClient().execDirect(sql);
        if (!q.next()) throw std::runtime_error("no row: " + sql.toStdString());
        return q.value(0).toString();
    }

    void readTexts()
    {
        texts.barCode = one(QStringLiteral(
            "select b.BarCode from JBClothBarCode b join JBGoods g on g.GoodsNo=b.GoodsNo "
            "where coalesce(g.StopFlag,0)<>1 and b.rowid>=(select max(rowid)/2 from JBClothBarCode) limit 1"));
        texts.goodsCode = one(QStringLiteral("select GoodsCode from JBGoods where coalesce(StopFlag,0)<>1 and "
                                             "CSOptions=0 and rowid>=50000 limit 1"));
        // The middle word of a goods name (its material): part of many names,
        // the whole of none.
        const QStringList words = one(QStringLiteral("select GoodsName from JBGoods where rowid>=50000 limit 1"))
                                      .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        texts.partialName = words.size() >= 2 ? words.at(1).toLower() : words.value(0).toLower();
    }

    qint64 bareLocal(Bare kind, const QString& text)
    {
        const char* sql = kind == Bare::ClothBarCode ? "select GoodsNo from JBClothBarCode where BarCode=?1"
            : kind == Bare::GoodsCode               ? "select GoodsNo from JBGoods where GoodsCode=?1"
                                                     : "select rowid from GoodsSearch where GoodsSearch match ?1";
        sqlite3_stmt*& st = localStatements_[int(kind)];
        if (!st && sqlite3_prepare_v2(bare_, sql, -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(bare_));
        const QByteArray value = kind == Bare::Contains
            ? (QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'))
                  .toUtf8()
            : text.toUtf8();
        sqlite3_bind_text(st, 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        qint64 rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) ++rows;
        sqlite3_reset(st);
        return rows;
    }

    qint64 bareServer(Bare kind, const QString& text)
    {
        if (kind == Bare::Contains) return barePage(text);
        const QString sql = kind == Bare::ClothBarCode ? QStringLiteral("select GoodsNo from JBClothBarCode where BarCode=:T")
                                                       : QStringLiteral("select GoodsNo from JBGoods where GoodsCode=:T");
        auto q = dm.conServer().query(sql, {{QStringLiteral("T"), text}});
        qint64 rows = 0;
        while (q->next()) ++rows;
        return rows;
    }

    // The partial match's statement as a page of the first screen's rows,
    // through libpq, every value read.
    qint64 barePage(const QString& text)
    {
        static const QByteArray sql =
            "SELECT 'Dazz'::text, g.GoodsNo, g.Clolor, g.Clolor, g.Clolor, g.Clolor, g.BarCode, g.GoodsCode, "
            "g.GoodsName, g.ProduceArea, g.ProduceName, g.Model, g.BaseUnit, g.MinSPrice, g.SRefPrice, g.CostPrice, "
            "g.MemberPrice, g.StoreFlag, g.DiscountFlag, 1::double precision, g.CGroupNo, g.SGroupNo, g.CSOptions, "
            "g.SUSRefPrice, g.SUMemberPrice, g.BUSRefPrice, g.BMemberPrice, g.SalesType, g.SalesPrice, "
            "g.SBeginDate, g.SEndDate, g.SalesQty, g.FinishSaleQty FROM JBGoods g "
            "WHERE COALESCE(g.StopFlag, 0) <> 1 AND (lower(g.BarCode) LIKE $1 OR lower(g.GoodsCode) LIKE $1 "
            "OR lower(g.GoodsName) LIKE $1) ORDER BY g.GoodsCode, g.GoodsNo LIMIT "
            + QByteArray::number(kScreen);
        const QVariant handle = dm.conServer().db().driver()->handle();
        if (qstrcmp(handle.typeName(), "pg_conn*") != 0) throw std::runtime_error("no head office connection");
        PGconn* conn = *static_cast<PGconn* const*>(handle.constData());
        // Qt leaves the end of its last result unread until its next
        // statement: read it here.
        while (PGresult* left = PQgetResult(conn)) PQclear(left);
        const QByteArray pattern = (QLatin1Char('%') + text.toLower() + QLatin1Char('%')).toUtf8();
        const char* values[1] = {pattern.constData()};
        PGresult* r = PQexecParams(conn, sql.constData(), 1, nullptr, values, nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            const std::string why = PQresultErrorMessage(r);
            PQclear(r);
            throw std::runtime_error(why);
        }
        const int rows = PQntuples(r), columns = PQnfields(r);
        qint64 bytes = 0;
        for (int i = 0; i < rows; ++i)
            for (int c = 0; c < columns; ++c) bytes += PQgetlength(r, i, c) + (PQgetvalue(r, i, c) != nullptr);
        PQclear(r);
        return bytes >= 0 ? rows : 0;
    }

    SettableClock clock_{QDateTime::currentDateTime()};
    std::unique_ptr<SaleEntry> entry_;
    bool tls_ = true;
    sqlite3* bare_ = nullptr;
    sqlite3_stmt* localStatements_[3] = {nullptr, nullptr, nullptr};
};

std::unique_ptr<Bench> theBench;

Bench& bench()
{
    if (!theBench) theBench = std::make_unique<Bench>();
    return *theBench;
}

enum What { ClothBarCode, GoodsCode, PartialName, Miss };

// The text of a case and the bare lookup it is timed beside.
struct Case {
    QString text;
    Bench::Bare bare;
    bool online;
};

Case caseOf(benchmark::State& state, Bench& b)
{
    const What what = What(state.range(0));
    Case c;
    c.online = state.range(1) != 0;
    if (c.online) b.login(state.range(2) != 0);
    c.text = what == ClothBarCode ? b.texts.barCode
        : what == GoodsCode       ? b.texts.goodsCode
        : what == PartialName     ? b.texts.partialName
                                  : b.texts.miss;
    c.bare = what == ClothBarCode ? Bench::Bare::ClothBarCode
        : what == GoodsCode       ? Bench::Bare::GoodsCode
                                  : Bench::Bare::Contains;
    const char* where = !c.online ? "offline" : state.range(2) ? "online tls" : "online notls";
    state.SetLabel(QStringLiteral("%1 \"%2\"").arg(QLatin1String(where), c.text).toStdString());
    return c;
}

// Median, p99 and their ratios to the bare lookup's.
void report(benchmark::State& state, const std::vector<double>& ours, const std::vector<double>& bares)
{
    const double median = percentile(ours, 0.5), p99 = percentile(ours, 0.99);
    const double bareMedian = percentile(bares, 0.5), bareP99 = percentile(bares, 0.99);
    state.counters["median_us"] = median;
    state.counters["p99_us"] = p99;
    state.counters["bare_median_us"] = bareMedian;
    state.counters["bare_p99_us"] = bareP99;
    state.counters["median_ratio"] = bareMedian > 0 ? median / bareMedian : 0;
    state.counters["p99_ratio"] = bareP99 > 0 ? p99 / bareP99 : 0;
}

// Every case, offline and online, timed by hand iteration by iteration.
void cases(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"what", "online", "tls"});
    for (int what : {ClothBarCode, GoodsCode, PartialName, Miss}) b->Args({what, 0, 0});
    // Online as a till (TLS) and without TLS, each case once after the other.
    for (int what : {ClothBarCode, GoodsCode, PartialName, Miss})
        for (int tls : {1, 0}) b->Args({what, 1, tls});
    // ZAREL_SCAN_ITERATIONS sets more for a profile of one case.
    const int iterations = qEnvironmentVariableIsSet("ZAREL_SCAN_ITERATIONS")
        ? qEnvironmentVariableIntValue("ZAREL_SCAN_ITERATIONS")
        : 300;
    b->Iterations(iterations)->UseManualTime()->Unit(benchmark::kMicrosecond);
}

void BM_ScanToLine(benchmark::State& state)
{
    Bench& b = bench();
    const Case c = caseOf(state, b);
    const What what = What(state.range(0));
    SaleEntry& entry = b.entry(c.online);
    b.settleSettings();
    std::vector<double> ours, bares, screens;
    qint64 bareRows = 0, found = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        bareRows = b.bare(c.online, c.bare, c.text);
        const double bareSeconds = double(t.nsecsElapsed()) / 1e9;

        ScreenChooser chooser(b.dm);
        chooser.timer.start();
        const bool added = entry.addGoods(c.text, 1, 0, 100, chooser);
        entry.totals();
        const double seconds = double(chooser.timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);

        if (added != (what != Miss)) {
            state.SkipWithError(added ? "the miss found goods" : "the goods were not found");
            break;
        }
        ours.push_back(seconds * 1e6);
        bares.push_back(bareSeconds * 1e6);
        if (chooser.firstScreenSeconds > 0) screens.push_back(chooser.firstScreenSeconds * 1e6);
        found = entry.bill.dtsDetail.size();
        entry.bill.dtsDetail.clear();
        b.dir_.prompter.clear();
    }
    report(state, ours, bares);
    state.counters["bare_rows"] = double(bareRows);
    state.counters["lines"] = double(found);
    if (!screens.empty()) {
        state.counters["screen_median_us"] = percentile(screens, 0.5);
        state.counters["screen_p99_us"] = percentile(screens, 0.99);
    }
}

// The goods lookup alone (QueryLocalGoods / QueryServerGoods, and the first
// screen of rows where several are found) beside the same bare lookup.
void BM_Lookup(benchmark::State& state)
{
    Bench& b = bench();
    const Case c = caseOf(state, b);
    b.dir_.session.IsOnline = c.online;
    b.settleSettings();
    std::vector<double> ours, bares;
    QElapsedTimer t;
    qsizetype shown = 0;
    for (auto _ : state) {
        t.start();
        b.bare(c.online, c.bare, c.text);
        const double bareSeconds = double(t.nsecsElapsed()) / 1e9;
        t.start();
        FoundGoods rows = c.online ? QueryServerGoods(b.dm, c.text) : QueryLocalGoods(b.dm, c.text);
        rows.fetchMore(kScreen - rows.fetched());
        shown = rows.fetched();
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        ours.push_back(seconds * 1e6);
        bares.push_back(bareSeconds * 1e6);
    }
    report(state, ours, bares);
    state.counters["rows_built"] = double(shown);
}

BENCHMARK(BM_Lookup)->Apply(cases);

BENCHMARK(BM_ScanToLine)->Apply(cases);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int result = zarel::bench::RunBenchmarks(argc, argv);
    theBench.reset(); // drops the head office copy
    return result;
}
