// The bill commit against a bare transaction that writes the same rows, on
// the local file (SQLite) and on the head office (PostgreSQL, a copy of the
// template zarel_tpl made here and dropped at the end).
//
// One bill: header, five lines, a common member card and a voucher, paid in
// cash and voucher. Each repetition times one commit (manual time, the bill
// renumbered outside the timing); the report gives median and p99 over the
// repetitions. SavePosBill runs without the shift totals (the same rows as
// the bare transaction) and with them (as the payment screen commits).
#include "app/Clock.h"
#include "app/PosSession.h"
#include "support/RecordingPrompter.h"
#include "checkout/BillCommit.h"
#include "checkout/PaymentFields.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/TDMFM.h"
#include "sales/BillBuffer.h"
#include "sales/BillRules.h"
#include "settings/Settings.h"
#include "shifts/Shifts.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace zarel;
using zarel::test::HeadOffice;
using zarel::test::PgTestDb;
using zarel::test::ProgramDir;

namespace {

constexpr int kRepetitions = 200;
const char* const kCardCode = "8800000001"; // a common card of the demo data
const char* const kVoucherCode = "VC000001";

// A till folder on one engine with a finished bill ready to commit.
struct Till {
    ProgramDir dir;
    PosSession& session = dir.session;
    RecordingPrompter& prompter = dir.prompter;
    TDMFM dm{dir.session, dir.prompter};
    SettableClock clock{QDateTime::currentDateTime()};
    SaleBill bill;
    QString baseNo;
    int counter = 0;

    // On the local file, or on the head office database `db` when given:
    // as the tills' login over TLS (how a till runs), or with `plain` as the
    // administrator without TLS (what TLS costs beside).
    explicit Till(const PgTestDb* db, bool plain = false)
    {
        if (!dm.OpenLocalDatabase(dir.localDbPath())) throw std::runtime_error("cannot open the local file");
        if (db) {
            dir.pointAt(*db);
            const HeadOffice& ho = HeadOffice::get();
            if (plain)
                WriteSetting(dir.settingsPath(), QStringLiteral("ConnectSet"), QStringLiteral("SslMode"),
                             QStringLiteral("disable"));
            if (!dm.ConnectServer(ho.serverName(), plain ? ho.dba : ho.admin, plain ? ho.dbaPassword : ho.password))
                throw std::runtime_error(("cannot reach the head office: " + dm.lastError()).toStdString());
        } else {
            seedLocalCardsAndVouchers();
        }
        session.ShopNo = session.ShopCode = session.StoreNo = QStringLiteral("01");
        session.CashierNo = QStringLiteral("1111000001");
        session.AmountPoint = 2;
        session.PerJFAmount = 10;
        if (!OpenShift(dm, 0, clock)) throw std::runtime_error("cannot take over a shift");
        makeBill();
        // The rounds share the head office copy: their bill numbers must not meet.
        if (plain) baseNo += QStringLiteral("P");
    }

    // The card table of the small demo head office (500 cards), one voucher.
    void seedLocalCardsAndVouchers()
    {
        dm.conClient().execDirect(QStringLiteral(
            "Insert Into QTCards (CardNo,CardsCode,HolderNAme,CardType,SalesType,Discount,Amount,TotalSaleAmount,"
            "TotalSaleCount,PointTotal,StopFlag) With Recursive n(i) As (Select 1 Union All Select i+1 From n "
            "Where i<500) Select printf('%06d',i),'88'||printf('%08d',i),'Holder','Discount card',"
            "'User-define discount',90,0,100,1,10,0 From n"));
        dm.conClient().execDirect(QStringLiteral("Insert Into QTVoucher (VoucherNo,VoucherCode,Amount,IsBack,DownLogNo) "
                                               "Values ('V1','VC000001',50,0,1)"));
    }

    void makeBill()
    {
        OpenBillBuffers(dm, bill);
        if (!SetdtsMainValue(dm, bill, clock)) throw std::runtime_error("no bill number");
        baseNo = bill.dtsMain.value(0, QStringLiteral("OrderNo")).toString();
        static const struct {
            const char* goods;
            double price, quantity;
        } lines[] = {{"00000001", 59, 2}, {"00000005", 45, 1}, {"00000012", 39, 3}, {"00000015", 12.5, 2},
                     {"00000020", 229, 1}};
        BillBuffer& l = bill.dtsDetail;
        for (const auto& line : lines) {
            const int row = l.append();
            l.setValue(row, QStringLiteral("OrderNo"), baseNo);
            l.setValue(row, QStringLiteral("SerialNo"), bill.intSerialNo++);
            l.setValue(row, QStringLiteral("GoodsNo"), QString::fromLatin1(line.goods));
            l.setValue(row, QStringLiteral("ColorNo"), QStringLiteral("001"));
            l.setValue(row, QStringLiteral("SizeNo"), QStringLiteral("001"));
            l.setValue(row, QStringLiteral("OrigPrice"), line.price);
            l.setValue(row, QStringLiteral("CKPrice"), line.price * 0.45);
            l.setValue(row, QStringLiteral("Price"), line.price);
            l.setValue(row, QStringLiteral("Quantity"), line.quantity);
            l.setValue(row, QStringLiteral("Discount"), 90.0);
            l.setValue(row, QStringLiteral("PriceFlag"), 0);
        }
        session.CardCode = QString::fromLatin1(kCardCode);
        session.CardKind = CardKind::Common;
        bill.dtsMain.setValue(0, QStringLiteral("CardCode"), session.CardCode);
        SumBill(dm, bill);
        PaymentTenders tenders;
        tenders.voucherCode = QString::fromLatin1(kVoucherCode);
        tenders.voucherAmount = 50;
        WritePaymentFields(bill.dtsMain, bill.dtsMain.value(0, QStringLiteral("RealAmount")).toDouble(), 0, tenders,
                           clock.now());
    }

    // A fresh bill number on header and lines, so the rows can be written
    // again, and the voucher unused again (a bill spends it once).
    QString renumber()
    {
        dm.current().run(QStringLiteral("Update QTVoucher Set IsBack=0 Where VoucherCode=:Code"),
                         {{QStringLiteral("Code"), QString::fromLatin1(kVoucherCode)}});
        const QString no = baseNo + QLatin1Char('-') + QString::number(++counter);
        bill.dtsMain.setValueQuiet(0, QStringLiteral("OrderNo"), no);
        for (int row = 0; row < bill.dtsDetail.size(); ++row)
            bill.dtsDetail.setValueQuiet(row, QStringLiteral("OrderNo"), no);
        return no;
    }
};

// The same rows as plain prepared statements in one transaction.
class BareCommit {
public:
    explicit BareCommit(Till& till)
        : till_(till)
        , c_(till.dm.current())
    {
        const QSqlDatabase db = c_.db();
        header_.emplace(db);
        lines_.emplace(db);
        card_.emplace(db);
        voucher_.emplace(db);
        prepare(*header_, insertSql(QStringLiteral("QTSaleOrder"), headerColumns()));
        prepare(*lines_, insertSql(QStringLiteral("QTSaleOrderDetail"), lineColumns()));
        prepare(*card_, QStringLiteral("Update QTCards Set TotalSaleAmount=TotalSaleAmount+:TotalSaleAmount,"
                                       "TotalSaleCount=TotalSaleCount+1,PointTotal=PointTotal+:PointTotal "
                                       "Where CardsCode=:CardsCode"));
        prepare(*voucher_, QStringLiteral("Update QTVoucher Set DownLogNo=:DownLogNo,IsBack=1 Where VoucherCode=:Code"));
    }

    void commit()
    {
        const BillBuffer& h = till_.bill.dtsMain;
        const BillBuffer& l = till_.bill.dtsDetail;
        c_.begin();
        try {
            bindRow(*header_, headerColumns(), h, 0);
            run(*header_);
            for (int row = 0; row < l.size(); ++row) {
                bindRow(*lines_, lineColumns(), l, row);
                run(*lines_);
            }
            const double real = h.value(0, QStringLiteral("RealAmount")).toDouble();
            card_->bindValue(QStringLiteral(":TotalSaleAmount"), real);
            card_->bindValue(QStringLiteral(":PointTotal"), real / 10);
            card_->bindValue(QStringLiteral(":CardsCode"), h.value(0, QStringLiteral("CardCode")));
            run(*card_);
            voucher_->bindValue(QStringLiteral(":DownLogNo"), 1);
            voucher_->bindValue(QStringLiteral(":Code"), h.value(0, QStringLiteral("CardNo1")));
            run(*voucher_);
            c_.commit();
        } catch (...) {
            c_.rollback();
            throw;
        }
    }

private:
    static void prepare(QSqlQuery& q, const QString& sql)
    {
        if (!q.prepare(sql)) throw DbError(q.lastError().text());
    }
    static void run(QSqlQuery& q)
    {
        if (!q.exec()) throw DbError(q.lastError().text());
    }
    static const QStringList& headerColumns()
    {
        static const QStringList columns = QStringLiteral(
            "OrderNo,OrderDate,ShopNo,StoreNo,CashierNo,EmployeeNo,OnOverOrderNo,Discount,Amount,RealAmount,"
            "AdjustAmount,CashAmount,CardAmount,BankCardAmount,Card1Amount,BackAmount,CardCode,CardNo1,BankCardNo,"
            "TotalFlag,Memo").split(QLatin1Char(','));
        return columns;
    }
    static const QStringList& lineColumns()
    {
        static const QStringList columns = QStringLiteral(
            "OrderNo,SerialNo,GoodsNo,ColorNo,SizeNo,Quantity,OrigPrice,Price,Discount,Amount,CKPrice,CKAmount,"
            "PriceFlag,Memo").split(QLatin1Char(','));
        return columns;
    }
    static QString insertSql(const QString& table, const QStringList& columns)
    {
        return QStringLiteral("Insert Into %1 (%2) Values (:%3)")
            .arg(table, columns.join(QLatin1Char(',')), columns.join(QStringLiteral(",:")));
    }
    // Binds each column's parameter from the buffer's column of that name.
    void bindRow(QSqlQuery& q, const QStringList& columns, const BillBuffer& b, int row)
    {
        for (const QString& column : columns)
            q.bindValue(QLatin1Char(':') + column, c_.dialect().toDb(b.value(row, column)));
    }

    Till& till_;
    Connection& c_;
    std::optional<QSqlQuery> header_, lines_, card_, voucher_;
};

double percentile(const std::vector<double>& v, double p)
{
    if (v.empty()) return 0;
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    const double rank = p * double(s.size() - 1);
    const size_t lo = size_t(std::floor(rank));
    const size_t hi = std::min(s.size() - 1, lo + 1);
    return s[lo] + (s[hi] - s[lo]) * (rank - double(lo));
}

template <class Commit>
void timeCommits(benchmark::State& state, Till& till, Commit commit)
{
    for (auto _ : state) {
        till.renumber();
        const auto start = std::chrono::steady_clock::now();
        const bool ok = commit();
        const auto stop = std::chrono::steady_clock::now();
        if (!ok) {
            const std::string why = ("the commit failed: " + till.prompter.texts().join(QLatin1Char('|'))).toStdString();
            state.SkipWithError(why.c_str());
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
}

void registerEngine(const char* engine, Till& till, BareCommit& bare)
{
    const auto configure = [](benchmark::internal::Benchmark* b) {
        b->UseManualTime()
            ->Iterations(1)
            ->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond)
            ->ComputeStatistics("p99", [](const std::vector<double>& v) { return percentile(v, 0.99); });
    };
    Till* t = &till;
    BareCommit* plain = &bare;
    configure(benchmark::RegisterBenchmark((std::string("SavePosBill/") + engine).c_str(), [t](benchmark::State& st) {
        timeCommits(st, *t, [t] { return SavePosBill(t->dm, t->bill.dtsMain, t->bill.dtsDetail, false); });
    }));
    configure(benchmark::RegisterBenchmark((std::string("SavePosBillWithShift/") + engine).c_str(),
                                           [t](benchmark::State& st) {
                                               timeCommits(st, *t, [t] {
                                                   return SavePosBill(t->dm, t->bill.dtsMain, t->bill.dtsDetail, true);
                                               });
                                           }));
    configure(benchmark::RegisterBenchmark((std::string("BareTransaction/") + engine).c_str(),
                                           [t, plain](benchmark::State& st) {
                                               timeCommits(st, *t, [plain] {
                                                   try {
                                                       plain->commit();
                                                       return true;
                                                   } catch (const DbError&) {
                                                       return false;
                                                   }
                                               });
                                           }));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The repetitions of the three ways of committing are interleaved, so a
    // change of load on the machine falls on all of them alike.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());

    int rc = 0;
    try {
        const PgTestDb database(QStringLiteral("benchcommit"));
        // One till at a time: the data module's connection names are unique
        // in a process. One reporter for both rounds.
        benchmark::ConsoleReporter display(benchmark::ConsoleReporter::OO_Tabular);
        // The head office as a till reaches it (TLS, the tills' login) and
        // without TLS as the administrator.
        static const struct {
            const char* engine;
            bool online, plain;
        } rounds[] = {{"sqlite", false, false}, {"postgresql-tls", true, false}, {"postgresql-notls", true, true}};
        for (const auto& r : rounds) {
            Till till(r.online ? &database : nullptr, r.plain);
            BareCommit bare(till);
            registerEngine(r.engine, till, bare);
            benchmark::RunSpecifiedBenchmarks(&display);
            benchmark::ClearRegisteredBenchmarks();
        }
    } catch (const std::exception& e) {
        QTextStream(stderr) << "BillCommitBench: " << e.what() << Qt::endl;
        rc = 1;
    }
    benchmark::Shutdown();
    return rc;
}
