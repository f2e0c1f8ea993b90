// The upload under faults: 200 bills rung up offline by the till simulator are
// uploaded by the simulator's own process while the head office is cut off
// and restarted and the uploading process is killed, at random moments, until
// nothing is left locally. Then every bill is on the head office exactly once
// with its lines, card and voucher effects. The head office is a cluster of
// the test's own, so no other test sees it stop.
#include "cards/Cards.h"
#include "app/PosSession.h"
#include "support/RecordingPrompter.h"
#include "data/Connection.h"
#include "data/TDMFM.h"
#include "settings/Settings.h"
#include "support/MasterData.h"
#include "support/TestEnv.h"
#include "support/TestHelpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <thread>

namespace zarel::test {
namespace {


constexpr int kBills = 200;
constexpr quint32 kSeed = 20261216;
constexpr qint64 kFaultPhaseMs = 40000; // faults are injected this long, then uploads run clean

// A head office cluster of its own under a temporary folder, on a free port,
// with the demo head office loaded (headoffice/pg-up); stopped when it goes.
class OwnHeadOffice {
public:
    OwnHeadOffice()
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("no free port");
        port_ = probe.serverPort();
        probe.close();
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert(QStringLiteral("ZAREL_VAR"), var_.path());
        env_.insert(QStringLiteral("ZAREL_PGPORT"), QString::number(port_));
        up_ = run(QStringLiteral("\"$repo/headoffice/pg-up\""));
    }
    ~OwnHeadOffice() { run(QStringLiteral("\"$repo/headoffice/pg-down\"")); }

    bool up() const { return up_; }
    int port() const { return port_; }
    // Cuts the server off as a crash would (no shutdown of the sessions).
    bool stopImmediately() { return run(QStringLiteral("as_owner \"$PGBIN/pg_ctl\" -D \"$PGDATA\" -m immediate -w stop")); }
    bool start() { return run(QStringLiteral("pg_start")); }

private:
    // Runs `command` in bash after the head office scripts' common settings.
    bool run(const QString& command)
    {
        QProcess p;
        p.setProcessEnvironment(env_);
        p.setProgram(QStringLiteral("bash"));
        p.setArguments({QStringLiteral("-c"),
                        QStringLiteral(". \"%1/headoffice/common.sh\" && ").arg(QStringLiteral(ZAREL_SOURCE_DIR)) +
                            command});
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start();
        const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!ok) std::fprintf(stderr, "head office command failed: %s\n%s\n", qPrintable(command),
                              p.readAll().constData());
        return ok;
    }

    QTemporaryDir var_;
    QProcessEnvironment env_;
    int port_ = 0;
    bool up_ = false;
};

// The simulator as its own process on the till folder, logging in as
// `cashier` with the password handed over in its environment.
QProcess* startSim(QObject* parent, const QString& dir, const char* cashier, const char* password,
                   const QStringList& args)
{
    auto* p = new QProcess(parent);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZAREL_TILL_PASSWORD"), QString::fromLatin1(password));
    p->setProcessEnvironment(env);
    p->setProgram(QStringLiteral(ZAREL_BIN_DIR "/zarel-till-sim"));
    p->setArguments(QStringList{QStringLiteral("--dir"), dir, QStringLiteral("--cashier"), QString::fromLatin1(cashier)} +
                    args);
    p->start();
    return p;
}

QJsonObject finishSim(QProcess* p, QString* err = nullptr)
{
    if (!p->waitForFinished(120000)) {
        p->kill();
        p->waitForFinished();
    }
    const QStringList lines = QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (err) *err = QString::fromUtf8(p->readAllStandardError());
    return lines.size() == 1 ? QJsonDocument::fromJson(lines.first().toUtf8()).object() : QJsonObject();
}

struct CardEffect {
    double totalSaleAmount = 0, pointTotal = 0, amount = 0;
    int totalSaleCount = 0;
};

class UploadFaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(office.up());
        const QString p = dir.settingsPath();
        WriteSetting(p, QStringLiteral("ConnectSet"), QStringLiteral("ServerName"),
                     QStringLiteral("127.0.0.1,%1").arg(office.port()));
        WriteSetting(p, QStringLiteral("ConnectSet"), QStringLiteral("DBAName"), HeadOffice::get().admin);
        WriteSetting(p, QStringLiteral("ConnectSet"), QStringLiteral("DBAPSW"), ScramblePassword(HeadOffice::get().password));
        WriteSetting(p, QStringLiteral("ConnectSet"), QStringLiteral("Engine"), QStringLiteral("PostgreSQL"));
        WriteSetting(p, QStringLiteral("ConnectSet"), QStringLiteral("Database"), HeadOffice::get().database);
    }

    // A new till starts online once (shop, options, shift) through the
    // simulator; the test then opens its files and gets it the master data.
    void startTill()
    {
        QString err;
        QProcess* first = startSim(nullptr, dir.path(), "001", "1234",
                                   {QStringLiteral("--online"), QStringLiteral("--bills"), QStringLiteral("0")});
        ASSERT_FALSE(finishSim(first, &err).isEmpty()) << s(err);
        delete first;
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        ASSERT_TRUE(connectServer()) << s(dm.lastError());
        CopyMasterDataToLocal(dm);
    }

    bool connectServer()
    {
        const HeadOffice& ho = HeadOffice::get();
        return dm.ConnectServer(QStringLiteral("127.0.0.1,%1").arg(office.port()), ho.admin, ho.password);
    }

    int localLeft()
    {
        QSqlQuery q = dm.conClient().execDirect(QStringLiteral(
            "select (select count(*) from QTSaleOrder)+(select count(*) from QTOnOverOrder where OverFlag=1)"));
        return q.next() ? q.value(0).toInt() : -1;
    }

    QString setting(const char* section, const char* key)
    {
        return ReadSetting(dir.settingsPath(), QLatin1String(section), QLatin1String(key));
    }

    OwnHeadOffice office;
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
};

TEST_F(UploadFaultTest, EveryBillReachesTheHeadOfficeOnceWhateverBreaks)
{
    // A new till starts online once (shop, options, shift), then gets the
    // master data and sells offline, handing the shift over at the end.
    QString err;
    startTill();
    if (HasFatalFailure()) return;
    QProcess* sell = startSim(nullptr, dir.path(), "002", "2222",
                              {QStringLiteral("--offline"), QStringLiteral("--bills"), QString::number(kBills),
                               QStringLiteral("--seed"), QString::number(kSeed), QStringLiteral("--hand-over")});
    const QJsonObject sold = finishSim(sell, &err);
    delete sell;
    ASSERT_EQ(sold.value("bills").toInt(), kBills) << s(err);

    // What the upload must bring about, from the local bills and the cards'
    // kinds: each bill raises its card by its RealAmount, once, with points on
    // the part its lines' price flags leave under the shop options; a saving
    // card pays its CardAmount; a tendered voucher is used.
    const bool spNoPoints = setting("Options", "SPNotDiscount") != QLatin1String("0");
    const bool vipNoPoints = setting("Options", "VIPNotDiscount") != QLatin1String("0");
    double perPoint = setting("Options", "PerJFAmount").toDouble();
    if (perPoint == 0) perPoint = 1;
    std::map<QString, int> linesOf;
    std::map<QString, double> noPointOf;
    {
        QSqlQuery q = dm.conClient().execDirect(QStringLiteral("select OrderNo,Amount,PriceFlag from QTSaleOrderDetail"));
        while (q.next()) {
            const QString no = q.value(0).toString();
            ++linesOf[no];
            const int flag = q.value(2).toInt();
            if ((flag == 1 && spNoPoints) || (flag == 2 && vipNoPoints)) noPointOf[no] += q.value(1).toDouble();
        }
    }
    std::map<QString, CardEffect> cards;
    std::set<QString> vouchers;
    QStringList bills;
    double amount = 0;
    {
        QSqlQuery q = dm.conClient().execDirect(
            QStringLiteral("select OrderNo,RealAmount,CardCode,CardAmount,CardNo1 from QTSaleOrder"));
        while (q.next()) {
            const QString no = q.value(0).toString();
            bills << no;
            amount += q.value(1).toDouble();
            const QString card = q.value(2).toString().trimmed();
            if (!card.isEmpty()) {
                QSqlQuery type = dm.conServer().exec(QStringLiteral("select CardType from QTCards where CardsCode=:C"),
                                                   {{QStringLiteral("C"), card}});
                ASSERT_TRUE(type.next()) << s(card);
                CardEffect& e = cards[card];
                e.totalSaleAmount += q.value(1).toDouble();
                e.totalSaleCount += 1;
                e.pointTotal += (q.value(1).toDouble() - noPointOf[no]) / perPoint;
                if (IsSavingCardType(type.value(0).toString())) e.amount -= q.value(3).toDouble();
            }
            const QString voucher = q.value(4).toString().trimmed();
            if (!voucher.isEmpty()) vouchers.insert(voucher);
        }
    }
    ASSERT_EQ(bills.size(), kBills);
    ASSERT_GT(cards.size(), 1u);
    ASSERT_GT(vouchers.size(), 0u);
    const QString shiftNo = setting("SysSet", "OnOverOrderNo");
    ASSERT_EQ(localLeft(), kBills + 1) << "the bills and the handed-over shift";
    std::map<QString, CardEffect> before;
    for (const auto& [code, e] : cards) {
        QSqlQuery q = dm.conServer().exec(
            QStringLiteral("select TotalSaleAmount,TotalSaleCount,PointTotal,Amount from QTCards where CardsCode=:C"),
            {{QStringLiteral("C"), code}});
        ASSERT_TRUE(q.next());
        before[code] = {q.value(0).toDouble(), q.value(2).toDouble(), q.value(3).toDouble(), q.value(1).toInt()};
    }
    for (const QString& v : vouchers) {
        QSqlQuery q = dm.conServer().exec(QStringLiteral("select IsBack from QTVoucher where VoucherCode=:V"),
                                        {{QStringLiteral("V"), v}});
        ASSERT_TRUE(q.next());
        ASSERT_NE(q.value(0).toInt(), 1) << s(v) << " was used on the server before the upload";
    }
    dm.conServer().close();

    // Upload runs, each with a fault chosen by the seed: the process killed,
    // or the head office cut off and started again. The fault falls while the
    // till starts (one run in four, up to 400 ms in) or once a chosen number
    // of bills (1 to 15) has left the local file, i.e. amid the next bill's
    // check, commit or deletion. After the fault phase the runs go undisturbed.
    std::mt19937 rng(kSeed);
    auto uniform = [&rng](int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng); };
    int kills = 0, cuts = 0, runs = 0;
    QElapsedTimer clock;
    clock.start();
    while (localLeft() > 0 && runs < 300) {
        ++runs;
        // Two kills to one cut-off (the second of every three faults that fall is a
        // cut-off, whatever the timing): a cut-off costs a restart of the
        // server, and a fast upload may leave room for only a few faults.
        const int kind = clock.elapsed() < kFaultPhaseMs ? ((kills + cuts) % 3 == 1 ? 2 : 1) : 0;
        const bool atStart = uniform(0, 3) == 0;
        const int moment = uniform(0, 400), bills = uniform(1, 15), down = uniform(0, 700);
        const int leftBefore = localLeft();
        QElapsedTimer run;
        run.start();
        QProcess* up = startSim(nullptr, dir.path(), "001", "1234", {QStringLiteral("--upload")});
        bool due = false;
        while (kind != 0 && !due && !up->waitForFinished(2))
            due = atStart ? run.elapsed() >= moment : leftBefore - localLeft() >= bills;
        if (due && kind == 1) {
            up->kill(); // SIGKILL
            ++kills;
        } else if (due) {
            ASSERT_TRUE(office.stopImmediately());
            std::this_thread::sleep_for(std::chrono::milliseconds(down)); // the head office stays down a while
            ASSERT_TRUE(office.start());
            ++cuts;
        }
        finishSim(up);
        delete up;
    }
    std::printf("[ faults   ] %d upload runs, %d faults injected: %d processes killed, %d head office cut-offs\n",
                runs, kills + cuts, kills, cuts);
    EXPECT_GT(kills, 0);
    EXPECT_GT(cuts, 0);
    ASSERT_EQ(localLeft(), 0) << "after " << runs << " runs";
    QSqlQuery lines = dm.conClient().execDirect(QStringLiteral("select count(*) from QTSaleOrderDetail"));
    ASSERT_TRUE(lines.next());
    EXPECT_EQ(lines.value(0).toInt(), 0) << "no bill line is left locally";

    ASSERT_TRUE(connectServer()) << s(dm.lastError());
    // Every bill once, with all its lines, and no other bill of the shift.
    int onServer = 0;
    double serverAmount = 0;
    for (const QString& no : std::as_const(bills)) {
        QSqlQuery q = dm.conServer().exec(
            QStringLiteral("select count(*),sum(RealAmount),(select count(*) from QTSaleOrderDetail d where "
                           "d.OrderNo=:No) from QTSaleOrder where OrderNo=:No"),
            {{QStringLiteral("No"), no}});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1) << s(no);
        EXPECT_EQ(q.value(2).toInt(), linesOf[no]) << s(no);
        onServer += q.value(0).toInt();
        serverAmount += q.value(1).toDouble();
    }
    EXPECT_EQ(onServer, kBills);
    EXPECT_NEAR(serverAmount, amount, 1e-6);
    QSqlQuery all = dm.conServer().exec(QStringLiteral("select count(*) from QTSaleOrder where OnOverOrderNo=:S"),
                                      {{QStringLiteral("S"), shiftNo}});
    ASSERT_TRUE(all.next());
    EXPECT_EQ(all.value(0).toInt(), kBills);
    QSqlQuery shift = dm.conServer().exec(QStringLiteral("select count(*) from QTOnOverOrder where OrderNo=:S and OverFlag=1"),
                                        {{QStringLiteral("S"), shiftNo}});
    ASSERT_TRUE(shift.next());
    EXPECT_EQ(shift.value(0).toInt(), 1);

    // Card and voucher effects exactly once.
    for (const auto& [code, e] : cards) {
        QSqlQuery q = dm.conServer().exec(
            QStringLiteral("select TotalSaleAmount,TotalSaleCount,PointTotal,Amount from QTCards where CardsCode=:C"),
            {{QStringLiteral("C"), code}});
        ASSERT_TRUE(q.next());
        const CardEffect& b = before[code];
        EXPECT_NEAR(q.value(0).toDouble(), b.totalSaleAmount + e.totalSaleAmount, 1e-6) << s(code);
        EXPECT_EQ(q.value(1).toInt(), b.totalSaleCount + e.totalSaleCount) << s(code);
        EXPECT_NEAR(q.value(2).toDouble(), b.pointTotal + e.pointTotal, 1e-6) << s(code);
        EXPECT_NEAR(q.value(3).toDouble(), b.amount + e.amount, 1e-6) << s(code);
    }
    for (const QString& v : vouchers) {
        QSqlQuery q = dm.conServer().exec(QStringLiteral("select IsBack from QTVoucher where VoucherCode=:V"),
                                        {{QStringLiteral("V"), v}});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1) << s(v);
    }
}

// The head office stops for good amid an upload of 1,000 bills: the upload
// stops at the first bill that fails and says once what went up and what
// waits; no bill is lost or doubled, and the next upload sends the rest.
TEST_F(UploadFaultTest, AHeadOfficeGoneAmidTheUploadIsToldOnce)
{
    constexpr int kMany = 1000;
    QString err;
    startTill();
    if (HasFatalFailure()) return;
    QProcess* sell = startSim(nullptr, dir.path(), "002", "2222",
                              {QStringLiteral("--offline"), QStringLiteral("--bills"), QStringLiteral("1"),
                               QStringLiteral("--seed"), QStringLiteral("3")});
    ASSERT_EQ(finishSim(sell, &err).value("bills").toInt(), 1) << s(err);
    delete sell;
    dm.conServer().close();

    // The one bill, without card or voucher, copied to 1,000 bills.
    Connection& local = dm.conClient();
    {
        Transaction t(local);
        local.execDirect("update QTSaleOrder set CardCode=null, CardNo1=null, CardAmount=0, Card1Amount=0");
        local.execDirect("create temp table h as select * from QTSaleOrder");
        local.execDirect("create temp table d as select * from QTSaleOrderDetail");
        const QString base = scalar(local, "select OrderNo from h").toString();
        for (int i = 1; i < kMany; ++i) {
            const QVariantMap no{{"No", base + QStringLiteral("-%1").arg(i, 4, 10, QLatin1Char('0'))}};
            local.exec("update h set OrderNo=:No", no);
            local.exec("update d set OrderNo=:No", no);
            local.execDirect("insert into QTSaleOrder select * from h");
            local.execDirect("insert into QTSaleOrderDetail select * from d");
        }
        t.commit();
    }
    QStringList bills;
    {
        QSqlQuery q = local.execDirect("select OrderNo from QTSaleOrder");
        while (q.next()) bills << q.value(0).toString();
    }
    ASSERT_EQ(bills.size(), kMany);
    const int linesPerBill = scalar(local, "select count(*) from QTSaleOrderDetail").toInt() / kMany;

    QProcess* up = startSim(nullptr, dir.path(), "001", "1234", {QStringLiteral("--upload")});
    while (localLeft() > kMany - 200 && !up->waitForFinished(5)) {
    }
    ASSERT_EQ(up->state(), QProcess::Running) << "the upload ended before the head office stopped";
    ASSERT_TRUE(office.stopImmediately());
    const QJsonObject counts = finishSim(up, &err);
    delete up;

    // The till's boxes, one line each (the rest of its standard error is
    // the database driver's own notices).
    const QStringList lines = err.split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.filter("has failed").size(), 0) << s(err);
    const QStringList messages = lines.filter("The link to the server broke off");
    ASSERT_EQ(messages.size(), 1) << s(err);
    const int left = localLeft();
    EXPECT_GT(left, 0);
    EXPECT_EQ(counts.value("billsFailed").toInt(), left);
    EXPECT_TRUE(messages.first().contains(
        QStringLiteral("The link to the server broke off during the up-sending: (%1)Pos Bill and (0)Shift msg have "
                       "been up-sent, (%2)Pos Bill and (0)Shift msg wait in the local file for the next up-sending.")
            .arg(counts.value("billsSent").toInt())
            .arg(left)))
        << s(messages.first());

    // Every bill on the head office or still local; none twice on the head office.
    ASSERT_TRUE(office.start());
    ASSERT_TRUE(connectServer()) << s(dm.lastError());
    const auto onServer = [&](const QString& no) {
        return scalar(dm.conServer(), "select count(*) from QTSaleOrder where OrderNo=:No", {{"No", no}}).toInt();
    };
    const auto stillLocal = [&](const QString& no) {
        return scalar(local, "select count(*) from QTSaleOrder where OrderNo=:No", {{"No", no}}).toInt();
    };
    int sentBefore = 0;
    for (const QString& no : std::as_const(bills)) {
        const int there = onServer(no);
        EXPECT_LE(there, 1) << s(no);
        EXPECT_GE(there + stillLocal(no), 1) << s(no) << " is lost";
        sentBefore += there;
    }
    EXPECT_GE(sentBefore, counts.value("billsSent").toInt());

    // The next upload sends what waited: each bill once, with its lines.
    QProcess* again = startSim(nullptr, dir.path(), "001", "1234", {QStringLiteral("--upload")});
    const QJsonObject rest = finishSim(again, &err);
    delete again;
    EXPECT_EQ(rest.value("billsFailed").toInt(), 0) << s(err);
    EXPECT_EQ(localLeft(), 0);
    for (const QString& no : std::as_const(bills)) {
        ASSERT_EQ(onServer(no), 1) << s(no);
        EXPECT_EQ(scalar(dm.conServer(), "select count(*) from QTSaleOrderDetail where OrderNo=:No", {{"No", no}})
                      .toInt(),
                  linesPerBill)
            << s(no);
    }
}

} // namespace
} // namespace zarel::test
