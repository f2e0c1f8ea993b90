// Many tills against one head office: 1, 2, 4 and 8 zarel-till-sim processes
// online against one copy of the large demo head office (zarel_large, copied
// here and dropped at the end), beside pgbench driving a bare transaction of
// the bill's writes (header, three lines, a card update on a third of the
// bills, a voucher on a quarter) with the same number of clients, in the same
// run. Each row prints the tills' bills per second, the bare transactions per
// second and their ratio.
//
// The tills are started, log in, take over a shift and read the goods and
// cards they choose from before the clock starts (--wait-for-go); the time
// runs from the moment all of them are told to go until the last has
// finished. ZAREL_TILLS_BILLS sets the bills of each till (default 200).
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using zarel::test::HeadOffice;
using zarel::test::PgTestDb;
using zarel::test::ProgramDir;

constexpr int kWaitMs = 600000;

int billsPerTill()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("ZAREL_TILLS_BILLS", &ok);
    return ok && n > 0 ? n : 200;
}

// The copy of the large head office all runs share, dropped by main.
std::unique_ptr<PgTestDb> copied;

PgTestDb& headOffice()
{
    std::unique_ptr<PgTestDb>& db = copied;
    if (!db) {
        const QByteArray before = qgetenv("ZAREL_PGTEMPLATE");
        qputenv("ZAREL_PGTEMPLATE", "zarel_large");
        try {
            db = std::make_unique<PgTestDb>(QStringLiteral("tills"));
        } catch (...) {
            qputenv("ZAREL_PGTEMPLATE", before);
            throw;
        }
        qputenv("ZAREL_PGTEMPLATE", before);
    }
    return *db;
}

// The bill's writes as one bare transaction, for pgbench.
const char* const kBareBill = R"(\set n random(1, 1000000000000)
\set card random(1, 200000)
\set voucher random(1, 20000)
\set pick random(1, 12)
BEGIN;
insert into "DemoZarel".qtsaleorder (orderno,orderdate,shopno,storeno,cashierno,employeeno,onoverorderno,discount,amount,realamount,adjustamount,cashamount,cardamount,bankcardamount,card1amount,backamount,cardcode,cardno1,bankcardno,totalflag,memo) values ('PB' || :client_id || '-' || :n, localtimestamp(0), '01', '01', '1111000001', '', 'PBSHIFT', 100, 161.5, 161.5, 0, 161.5, 0, 0, 0, 0, '', '', '', 0, '');
insert into "DemoZarel".qtsaleorderdetail (orderno,serialno,goodsno,colorno,sizeno,quantity,origprice,price,discount,amount,ckprice,ckamount,priceflag,memo) values ('PB' || :client_id || '-' || :n, 1, '00000001', '001', '001', 2, 59, 59, 100, 118, 26.55, 53.1, 0, '');
insert into "DemoZarel".qtsaleorderdetail (orderno,serialno,goodsno,colorno,sizeno,quantity,origprice,price,discount,amount,ckprice,ckamount,priceflag,memo) values ('PB' || :client_id || '-' || :n, 2, '00000005', '001', '001', 1, 31, 31, 100, 31, 13.95, 13.95, 0, '');
insert into "DemoZarel".qtsaleorderdetail (orderno,serialno,goodsno,colorno,sizeno,quantity,origprice,price,discount,amount,ckprice,ckamount,priceflag,memo) values ('PB' || :client_id || '-' || :n, 3, '00000012', '001', '001', 1, 12.5, 12.5, 100, 12.5, 5.6, 5.6, 0, '');
\if :pick <= 4
update "DemoZarel".qtcards set totalsaleamount=round((coalesce(totalsaleamount,0) + 161.5)::numeric,2)::double precision, totalsalecount=coalesce(totalsalecount,0)+1, pointtotal=coalesce(pointtotal,0)+16.15, downlogno=2 where cardscode='88' || lpad(:card::text, 8, '0');
\endif
\if :pick >= 10
update "DemoZarel".qtvoucher set downlogno=2, isback=1 where vouchercode='VC' || lpad(:voucher::text, 6, '0');
\endif
END;
)";

// Transactions per second of the bare bill with `clients` clients.
double bareTps(const PgTestDb& db, int clients)
{
    QTemporaryFile script;
    if (!script.open()) throw std::runtime_error("cannot write the pgbench script");
    script.write(kBareBill);
    script.flush();
    const HeadOffice& ho = HeadOffice::get();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), ho.password);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("pgbench"),
            {QStringLiteral("-n"), QStringLiteral("-M"), QStringLiteral("prepared"), QStringLiteral("-c"),
             QString::number(clients), QStringLiteral("-j"), QString::number(clients), QStringLiteral("-T"),
             QStringLiteral("8"), QStringLiteral("-f"), script.fileName(), QStringLiteral("-h"), ho.host,
             QStringLiteral("-p"), QString::number(ho.port), QStringLiteral("-U"), ho.admin, db.name()});
    if (!p.waitForFinished(kWaitMs) || p.exitCode() != 0)
        throw std::runtime_error("pgbench failed: " + p.readAllStandardError().toStdString());
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("tps = ([0-9.]+)")).match(out);
    if (!m.hasMatch()) throw std::runtime_error("no tps in pgbench's output: " + out.toStdString());
    return m.captured(1).toDouble();
}

// One till process, started and ready to sell.
struct Till {
    ProgramDir dir;
    QProcess process;

    Till(const PgTestDb& db, const QString& prefix, int bills, int seed)
    {
        dir.pointAt(db);
        process.setProgram(QStringLiteral(ZAREL_BIN_DIR "/zarel-till-sim"));
        process.setArguments({QStringLiteral("--dir"), dir.path(), QStringLiteral("--online"),
                              QStringLiteral("--cashier"), QStringLiteral("001"), QStringLiteral("--shop"),
                              QStringLiteral("01"), QStringLiteral("--bill-prefix"), prefix, QStringLiteral("--bills"),
                              QString::number(bills), QStringLiteral("--seed"), QString::number(seed),
                              QStringLiteral("--wait-for-go")});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZAREL_TILL_PASSWORD"), QStringLiteral("1234"));
        process.setProcessEnvironment(env);
        process.start();
    }

    void waitUntilReady()
    {
        while (!process.canReadLine()) {
            if (process.state() == QProcess::NotRunning || !process.waitForReadyRead(kWaitMs))
                throw std::runtime_error("a till did not start: " + process.readAllStandardError().toStdString());
        }
        const QByteArray line = process.readLine().trimmed();
        if (line != "ready") throw std::runtime_error("a till said " + line.toStdString());
    }

    // The summary of the finished run. A bill the simulated cashier could
    // not pay (a refused card, say) counts as failed, not as an error.
    QJsonObject finish()
    {
        if (!process.waitForFinished(kWaitMs)) throw std::runtime_error("a till did not finish");
        const QByteArray out = process.readAllStandardOutput().trimmed();
        const QJsonObject summary = QJsonDocument::fromJson(out).object();
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() > 1 || summary.isEmpty())
            throw std::runtime_error("a till failed: " + out.toStdString() + " "
                                     + process.readAllStandardError().right(2000).toStdString());
        return summary;
    }
};

void BM_Tills(benchmark::State& state)
{
    static int run = 0;
    const int tills = int(state.range(0));
    const int bills = billsPerTill();
    try {
        const PgTestDb& db = headOffice();
        for (auto _ : state) {
            ++run;
            std::vector<std::unique_ptr<Till>> running;
            for (int i = 0; i < tills; ++i)
                running.push_back(std::make_unique<Till>(db, QStringLiteral("R%1T%2").arg(run).arg(i), bills, 11 + i));
            for (auto& t : running) t->waitUntilReady();
            QElapsedTimer timer;
            timer.start();
            for (auto& t : running) t->process.write("go\n");
            int sold = 0, failed = 0;
            for (auto& t : running) {
                const QJsonObject summary = t->finish();
                sold += summary.value(QStringLiteral("bills")).toInt();
                failed += summary.value(QStringLiteral("failed")).toInt();
            }
            const double seconds = timer.nsecsElapsed() / 1e9;
            state.SetIterationTime(seconds);
            const double rate = sold / seconds;
            const double bare = bareTps(db, tills);
            state.counters["bills_per_s"] = rate;
            state.counters["bare_tps"] = bare;
            state.counters["ratio"] = rate / bare;
            state.counters["failed"] = failed;
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_Tills)->ArgName("tills")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    copied.reset();
    benchmark::Shutdown();
    return 0;
}
