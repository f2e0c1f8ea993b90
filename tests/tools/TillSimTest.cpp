// The till simulator run as a program on a till folder pointed at a fresh
// copy of the demo head office: what it says it committed must be what the
// databases hold afterwards, online and offline.
#include "data/Connection.h"
#include "data/DataHelpers.h"
#include "data/TDMFM.h"
#include "settings/Settings.h"
#include "support/MasterData.h"
#include "support/StuckFifo.h"
#include "support/TestEnv.h"
#include "support/TestHelpers.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>

namespace zarel::test {
namespace {


struct SimRun {
    int exitCode = -1;
    QJsonObject summary;
    QString out, err;
};

void startSim(QProcess& p, const QString& dir, const QStringList& args,
              const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    p.setProcessEnvironment(env);
    p.setProgram(QStringLiteral(ZAREL_BIN_DIR "/zarel-till-sim"));
    p.setArguments(QStringList{QStringLiteral("--dir"), dir} + args);
    p.start();
}

SimRun finishSim(QProcess& p)
{
    SimRun r;
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("the simulator did not finish");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() == 1) r.summary = QJsonDocument::fromJson(lines.first().toUtf8()).object();
    return r;
}

SimRun runSim(const QString& dir, const QStringList& args,
              const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    startSim(p, dir, args, env);
    return finishSim(p);
}

// Database figures the simulator's summary speaks of.
struct Figures {
    int bills = 0, lines = 0, cardBills = 0, vouchersTendered = 0, unbalancedBills = 0;
    double amount = 0, cardAmount = 0;
    double cardTotalSale = 0, cardTotalCount = 0; // over the whole card table
    int usedVouchers = 0;                          // IsBack 1 over the whole voucher table
};

Figures figures(Connection& c, const QString& shiftNo)
{
    const QVariantMap shift{{QStringLiteral("Shift"), shiftNo}};
    Figures f;
    QSqlQuery q = c.exec(
        QStringLiteral("Select Count(*), Sum(RealAmount),"
                       " Sum(Case When CardCode Is Not Null And CardCode<>'' Then 1 Else 0 End),"
                       " Sum(Case When CardCode Is Not Null And CardCode<>'' Then RealAmount Else 0 End),"
                       " Sum(Case When CardNo1 Is Not Null And CardNo1<>'' Then 1 Else 0 End),"
                       // the tenders of an exactly paid bill add up to its RealAmount
                       " Sum(Case When Abs(CashAmount+CardAmount+BankCardAmount+Card1Amount-RealAmount)>0.001"
                       " Then 1 Else 0 End)"
                       " From QTSaleOrder Where OnOverOrderNo=:Shift"),
        shift);
    if (q.next()) {
        f.bills = q.value(0).toInt();
        f.amount = q.value(1).toDouble();
        f.cardBills = q.value(2).toInt();
        f.cardAmount = q.value(3).toDouble();
        f.vouchersTendered = q.value(4).toInt();
        f.unbalancedBills = q.value(5).toInt();
    }
    f.lines = scalar(c,
                     QStringLiteral("Select Count(*) From QTSaleOrderDetail d Join QTSaleOrder o On d.OrderNo=o.OrderNo"
                                    " Where o.OnOverOrderNo=:Shift"),
                     shift)
                  .toInt();
    QSqlQuery cards = c.exec(QStringLiteral("Select Sum(TotalSaleAmount), Sum(TotalSaleCount) From QTCards"));
    if (cards.next()) {
        f.cardTotalSale = cards.value(0).toDouble();
        f.cardTotalCount = cards.value(1).toDouble();
    }
    f.usedVouchers = scalar(c, QStringLiteral("Select Count(*) From QTVoucher Where IsBack=1")).toInt();
    return f;
}

// Per sold bill and goods, how many return lines took back more than the
// bill sold (the head office's figure).
int overReturned(Connection& c)
{
    return scalar(c, QStringLiteral("Select Count(*) From (Select r.Memo, r.GoodsNo, r.ColorNo, r.SizeNo,"
                                    " -Sum(r.Quantity) As Back From QTSaleOrderDetail r Where r.Memo Like 'Return:%'"
                                    " Group By r.Memo, r.GoodsNo, r.ColorNo, r.SizeNo) b"
                                    " Where b.Back > Coalesce((Select Sum(d.Quantity) From QTSaleOrderDetail d"
                                    " Where 'Return:' || d.OrderNo = b.Memo And d.GoodsNo = b.GoodsNo"
                                    " And Coalesce(d.ColorNo,'') = Coalesce(b.ColorNo,'')"
                                    " And Coalesce(d.SizeNo,'') = Coalesce(b.SizeNo,'') And d.Quantity > 0), 0)"))
        .toInt();
}

class TillSimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.pointAt(pg);
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        const HeadOffice& ho = HeadOffice::get();
        ASSERT_TRUE(dm.ConnectServer(ho.serverName(), ho.admin, ho.password)) << s(dm.lastError());
    }

    QString setting(const char* section, const char* key)
    {
        return ReadSetting(dir.settingsPath(), QLatin1String(section), QLatin1String(key));
    }

    // Compares what a run says with the databases, before and after it.
    void expectSummaryMatches(const SimRun& run, Connection& billDb, const Figures& before, int billsAsked,
                              int failedExpected)
    {
        const QJsonObject& j = run.summary;
        ASSERT_FALSE(j.isEmpty()) << s(run.out) << s(run.err);
        EXPECT_EQ(j.value("bills").toInt(), billsAsked - failedExpected) << s(run.err);
        EXPECT_EQ(j.value("failed").toInt(), failedExpected) << s(run.err);
        EXPECT_GT(j.value("seconds").toDouble(), 0);

        const QString shiftNo = setting("SysSet", "OnOverOrderNo");
        ASSERT_FALSE(shiftNo.isEmpty());
        const Figures after = figures(billDb, shiftNo);
        EXPECT_EQ(after.bills - before.bills, j.value("bills").toInt());
        EXPECT_EQ(after.lines - before.lines, j.value("lines").toInt());
        EXPECT_NEAR(after.amount - before.amount, j.value("amount").toDouble(), 0.005);
        EXPECT_EQ(after.cardBills - before.cardBills, j.value("cardBills").toInt());
        EXPECT_NEAR(after.cardAmount - before.cardAmount, j.value("cardAmount").toDouble(), 0.005);
        EXPECT_EQ(after.vouchersTendered - before.vouchersTendered, j.value("vouchers").toInt());
        EXPECT_EQ(after.unbalancedBills, 0);
        // Each card bill raised its card once, by its RealAmount; each
        // tendered voucher is used now.
        EXPECT_NEAR(after.cardTotalCount - before.cardTotalCount, j.value("cardBills").toInt(), 1e-9);
        EXPECT_NEAR(after.cardTotalSale - before.cardTotalSale, j.value("cardAmount").toDouble(), 0.005);
        EXPECT_EQ(after.usedVouchers - before.usedVouchers, j.value("vouchers").toInt());

        // A run of this size meets every kind of bill at least once.
        EXPECT_GT(j.value("lines").toInt(), j.value("bills").toInt());
        EXPECT_GT(j.value("cardBills").toInt(), 0);
        EXPECT_GT(j.value("vouchers").toInt(), 0);
    }

    double shiftSaleAmount()
    {
        return scalar(dm.conClient(), QStringLiteral("Select SaleAmount From QTOnOverOrder Where OrderNo=:No"),
                      {{QStringLiteral("No"), setting("SysSet", "OnOverOrderNo")}})
            .toDouble();
    }

    PgTestDb pg{QStringLiteral("tillsim")};
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
};

TEST_F(TillSimTest, OnlineBillsReachTheHeadOfficeAsSummarised)
{
    const Figures before = figures(dm.conServer(), QString());
    const SimRun run = runSim(dir.path(), {"--online", "--cashier", "001", "--password", "1234", "--bills", "20",
                                           "--seed", "7"});
    ASSERT_EQ(run.exitCode, 0) << s(run.err);
    // The till took the free shop and the shift; the shift lives in the local file.
    EXPECT_EQ(s(setting("SysSet", "ShopNo")), "01");
    EXPECT_EQ(s(setting("SysSet", "OverFlag")), "0");
    expectSummaryMatches(run, dm.conServer(), before, 20, 0);
    EXPECT_NEAR(shiftSaleAmount(), run.summary.value("amount").toDouble(), 0.005);
    EXPECT_EQ(scalar(dm.conClient(), QStringLiteral("Select Count(*) From QTSaleOrder")).toInt(), 0);
}

TEST_F(TillSimTest, OfflineBillsStayLocalAndARefusedBillLeavesNoTrace)
{
    // First start online, as a new till must: shop, options, shift.
    const SimRun first = runSim(dir.path(), {"--bills", "0", "--seed", "1"});
    ASSERT_EQ(first.exitCode, 0) << s(first.err);
    EXPECT_EQ(s(setting("Options", "Voucher")), "1");
    CopyMasterDataToLocal(dm);
    // The local file refuses the third bill of the day.
    dm.conClient().exec(QStringLiteral("Create Trigger RefuseThird Before Insert On QTSaleOrder"
                                     " When New.OrderNo Like '%00003'"
                                     " Begin Select Raise(Abort, 'bill refused by the test'); End"));
    const double serverAmount =
        scalar(dm.conServer(), QStringLiteral("Select Sum(RealAmount) From QTSaleOrder")).toDouble();

    const Figures before = figures(dm.conClient(), setting("SysSet", "OnOverOrderNo"));
    // The password comes from the environment this time.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZAREL_TILL_PASSWORD"), QStringLiteral("2222"));
    const SimRun run =
        runSim(dir.path(), {"--offline", "--cashier", "002", "--bills", "20", "--seed", "11", "--hand-over"}, env);
    EXPECT_EQ(run.exitCode, 1) << s(run.err);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Saving pos bill has failed! Reason:"))) << s(run.err);
    EXPECT_TRUE(run.err.contains(QStringLiteral("bill refused by the test"))) << s(run.err);
    expectSummaryMatches(run, dm.conClient(), before, 20, 1);
    EXPECT_NEAR(shiftSaleAmount(), run.summary.value("amount").toDouble(), 0.005);
    EXPECT_EQ(scalar(dm.conServer(), QStringLiteral("Select Sum(RealAmount) From QTSaleOrder")).toDouble(),
              serverAmount);

    // Handed over: the record is closed and its drawer amount is offered next.
    EXPECT_EQ(s(setting("SysSet", "OverFlag")), "1");
    QSqlQuery shift = dm.conClient().exec(
        QStringLiteral("Select OverFlag, OverAmount From QTOnOverOrder Where OrderNo=:No"),
        {{QStringLiteral("No"), setting("SysSet", "OnOverOrderNo")}});
    ASSERT_TRUE(shift.next());
    EXPECT_EQ(shift.value(0).toInt(), 1);
    EXPECT_NEAR(setting("SysSet", "OnverBoxAmount").toDouble(), shift.value(1).toDouble(), 0.005);

    // The next take-over starts with the cash the hand-over left in the drawer.
    const double handedOver = shift.value(1).toDouble();
    shift.finish(); // no read snapshot kept open on the local file
    const SimRun next = runSim(dir.path(), {"--offline", "--cashier", "002", "--bills", "0"}, env);
    ASSERT_EQ(next.exitCode, 0) << s(next.err);
    EXPECT_EQ(s(setting("SysSet", "OverFlag")), "0");
    const double opening = scalar(dm.conClient(), QStringLiteral("Select OnBoxAmount From QTOnOverOrder Where OrderNo=:No"),
                                  {{QStringLiteral("No"), setting("SysSet", "OnOverOrderNo")}})
                               .toDouble();
    EXPECT_EQ(std::llround(opening * 100), std::llround(handedOver * 100)) << s(next.err);
}

TEST_F(TillSimTest, TillsSellingAtOnceOnOneHeadOfficeAddUp)
{
    // Three tills of the same shop, each with its own folder and number prefix.
    constexpr int kTills = 3;
    ProgramDir dirs[kTills];
    QProcess procs[kTills];
    const Figures before = figures(dm.conServer(), QString());
    for (int i = 0; i < kTills; ++i) {
        dirs[i].pointAt(pg);
        startSim(procs[i], dirs[i].path(),
                 {"--online", "--cashier", "001", "--password", "1234", "--bills", "10", "--seed",
                  QString::number(100 + i), "--shop", "01", "--bill-prefix", QStringLiteral("T%1").arg(i)});
    }
    int bills = 0, lines = 0, cardBills = 0;
    double amount = 0, cardAmount = 0;
    for (int i = 0; i < kTills; ++i) {
        const SimRun run = finishSim(procs[i]);
        ASSERT_EQ(run.exitCode, 0) << "till " << i << ": " << s(run.err);
        const QString shiftNo = ReadSetting(dirs[i].settingsPath(), "SysSet", "OnOverOrderNo");
        EXPECT_TRUE(shiftNo.startsWith(QStringLiteral("T%1").arg(i))) << s(shiftNo);
        const Figures mine = figures(dm.conServer(), shiftNo);
        EXPECT_EQ(mine.bills, run.summary.value("bills").toInt()) << "till " << i;
        EXPECT_EQ(mine.lines, run.summary.value("lines").toInt()) << "till " << i;
        EXPECT_NEAR(mine.amount, run.summary.value("amount").toDouble(), 0.005) << "till " << i;
        bills += mine.bills;
        lines += mine.lines;
        amount += mine.amount;
        cardBills += run.summary.value("cardBills").toInt();
        cardAmount += run.summary.value("cardAmount").toDouble();
    }
    EXPECT_EQ(bills, kTills * 10);
    // Card totals are raised by the database, so no till's raise is lost.
    const Figures after = figures(dm.conServer(), QString());
    EXPECT_NEAR(after.cardTotalCount - before.cardTotalCount, cardBills, 1e-9);
    EXPECT_NEAR(after.cardTotalSale - before.cardTotalSale, cardAmount, 0.005);
    EXPECT_GT(lines, bills);
    EXPECT_GT(amount, 0);
}

// Eight tills of one shop at once with the same seed reach for the same
// vouchers and cards: each voucher pays one bill, no card's balance goes
// below 0, the card totals are exact, and a refused tender is paid in cash.
TEST_F(TillSimTest, TillsReachingForTheSameVouchersAndCardsSpendEachOnce)
{
    constexpr int kTills = 8;
    constexpr int kBills = 40;
    ProgramDir dirs[kTills];
    QProcess procs[kTills];
    const Figures before = figures(dm.conServer(), QString());
    const auto sum = [this](const char* sql) { return scalar(dm.conServer(), QLatin1String(sql)).toDouble(); };
    const double balancesBefore = sum("Select Sum(Amount) From QTCards");
    const double spentBefore = sum("Select Coalesce(Sum(CardAmount),0) From QTSaleOrder");
    const double billsBefore = sum("Select Count(*) From QTSaleOrder");
    for (int i = 0; i < kTills; ++i) {
        dirs[i].pointAt(pg);
        startSim(procs[i], dirs[i].path(),
                 {"--online", "--cashier", "001", "--password", "1234", "--bills", QString::number(kBills), "--seed",
                  "7", "--shop", "01", "--bill-prefix", QStringLiteral("C%1").arg(i)});
    }
    int cardBills = 0, vouchers = 0;
    double cardAmount = 0;
    for (int i = 0; i < kTills; ++i) {
        const SimRun run = finishSim(procs[i]);
        ASSERT_EQ(run.exitCode, 0) << "till " << i << ": " << s(run.err);
        EXPECT_EQ(run.summary.value("bills").toInt(), kBills) << "till " << i;
        cardBills += run.summary.value("cardBills").toInt();
        cardAmount += run.summary.value("cardAmount").toDouble();
        vouchers += run.summary.value("vouchers").toInt();
    }
    ASSERT_GT(vouchers, 0) << "the run tendered no voucher";
    ASSERT_GT(cardBills, 0) << "the run put no card on a bill";
    Connection& c = dm.conServer();
    EXPECT_EQ(sum("Select Count(*) From QTSaleOrder") - billsBefore, kTills * kBills);
    EXPECT_EQ(scalar(c, QStringLiteral("Select Count(*) From (Select CardNo1 From QTSaleOrder Where CardNo1<>''"
                                       " Group By CardNo1 Having Count(*)>1) t"))
                  .toInt(),
              0)
        << "a voucher on two bills";
    EXPECT_EQ(scalar(c, QStringLiteral("Select Count(*) From QTCards Where Amount<0")).toInt(), 0);
    const Figures after = figures(c, QString());
    EXPECT_NEAR(after.cardTotalCount - before.cardTotalCount, cardBills, 1e-9);
    EXPECT_NEAR(after.cardTotalSale - before.cardTotalSale, cardAmount, 0.005);
    const double spent = sum("Select Coalesce(Sum(CardAmount),0) From QTSaleOrder") - spentBefore;
    EXPECT_NEAR(balancesBefore - sum("Select Sum(Amount) From QTCards"), spent, 0.005);
}

// Bills held and brought back before they are paid, and return lines taken
// from the bills of a run before: the bills are stored as summarised, none
// stays held, and no sold goods are returned more often than they were sold.
TEST_F(TillSimTest, HeldAndReturningBillsAreStoredAsSummarised)
{
    const QStringList till{"--online", "--cashier", "001", "--password", "1234", "--bills", "20"};
    const SimRun first = runSim(dir.path(), till + QStringList{"--seed", "3"});
    ASSERT_EQ(first.exitCode, 0) << s(first.err);
    const Figures before = figures(dm.conServer(), setting("SysSet", "OnOverOrderNo"));

    const SimRun run = runSim(dir.path(), till + QStringList{"--seed", "4", "--hold", "--returns"});
    ASSERT_EQ(run.exitCode, 0) << s(run.err);
    expectSummaryMatches(run, dm.conServer(), before, 20, 0);
    const QJsonObject& j = run.summary;
    EXPECT_GT(j.value("held").toInt(), 0);
    EXPECT_EQ(j.value("recalled").toInt(), j.value("held").toInt());
    EXPECT_GT(j.value("returns").toInt(), 0);
    EXPECT_EQ(scalar(dm.conClient(), QStringLiteral("Select Count(*) From QTHalSaleOrder")).toInt(), 0);
    EXPECT_EQ(scalar(dm.conServer(),
                     QStringLiteral("Select Count(*) From QTSaleOrderDetail Where Memo Like 'Return:%'"))
                  .toInt(),
              j.value("returns").toInt());
    // Per sold bill and goods, what came back is no more than what went.
    EXPECT_EQ(overReturned(dm.conServer()), 0);
}

// The return limit holds for the simulated cashier as for the return choice:
// the bills of a run before, moved to the first moment of the return list's
// first day (listed, yet more than BackDays 7 old), are refused by the sale
// entry with the cashier's hint; only this run's own bills come back.
TEST_F(TillSimTest, ReturnsPastTheShopsReturnLimitAreRefused)
{
    const QStringList till{"--online", "--cashier", "001", "--password", "1234", "--bills", "20"};
    const SimRun first = runSim(dir.path(), till + QStringList{"--seed", "3"});
    ASSERT_EQ(first.exitCode, 0) << s(first.err);
    // The head office's to change: the tills may not.
    pg.book().exec(QStringLiteral("Update QTSaleOrder Set OrderDate=date_trunc('day', LOCALTIMESTAMP) - interval '7 days'"));
    const int old = scalar(dm.conServer(), QStringLiteral("Select Count(*) From QTSaleOrder")).toInt();
    ASSERT_GT(old, 0);

    const SimRun run = runSim(dir.path(), till + QStringList{"--seed", "4", "--returns"});
    ASSERT_EQ(run.exitCode, 0) << s(run.err);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Hint!: After 7 day can not to back!"))) << s(run.err);
    EXPECT_EQ(scalar(dm.conServer(),
                     QStringLiteral("Select Count(*) From QTSaleOrderDetail r Join QTSaleOrder b"
                                    " On r.Memo='Return:'||b.OrderNo Where b.OrderDate<date_trunc('day', LOCALTIMESTAMP)"))
                  .toInt(),
              0)
        << "no return from a bill past the limit";
    EXPECT_EQ(scalar(dm.conServer(),
                     QStringLiteral("Select Count(*) From QTSaleOrderDetail Where Memo Like 'Return:%'"))
                  .toInt(),
              run.summary.value("returns").toInt());
}

// Four tills of one shop with the same seed, released together, reach for
// the same sold lines to return, three rounds over: no goods come back more
// often than their bill sold them, and a return refused at the commit ends
// in a bill paid without it (or a bill that could not be paid at all).
TEST_F(TillSimTest, TillsReturningTheSameLinesAtOnceTakeEachBackOnce)
{
    constexpr int kTills = 4;
    constexpr int kBills = 4;
    // Seeds whose first bill takes a return line from a sold bill.
    constexpr int kSeeds[] = {104, 107, 111};
    const SimRun first = runSim(dir.path(), {"--online", "--cashier", "001", "--password", "1234", "--bills", "6",
                                             "--seed", "3", "--shop", "01", "--bill-prefix", "S"});
    ASSERT_EQ(first.exitCode, 0) << s(first.err);
    // Every bill takes a moment to reach the head office, as over a slow
    // line: the tills ring up their first returns before any of them has
    // stored a bill, and so reach for the same sold lines.
    pg.exec(QStringLiteral("create function public.slow_bill() returns trigger language plpgsql as "
                           "$$begin perform pg_sleep(0.3); return new; end$$;"
                           "create trigger slow_bill before insert on \"DemoZarel\".qtsaleorder "
                           "for each row execute function public.slow_bill()"));
    int returns = 0, refused = 0, committed = 0;
    for (int round = 0; round < int(std::size(kSeeds)); ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        ProgramDir dirs[kTills];
        QProcess procs[kTills];
        for (int i = 0; i < kTills; ++i) {
            dirs[i].pointAt(pg);
            startSim(procs[i], dirs[i].path(),
                     {"--online", "--cashier", "001", "--password", "1234", "--bills", QString::number(kBills),
                      "--seed", QString::number(kSeeds[round]), "--shop", "01", "--returns", "--wait-for-go",
                      "--bill-prefix", QStringLiteral("R%1T%2").arg(round).arg(i)});
        }
        for (QProcess& p : procs) {
            while (!p.canReadLine()) {
                ASSERT_TRUE(p.state() != QProcess::NotRunning && p.waitForReadyRead(60000))
                    << "a till did not start: " << s(QString::fromUtf8(p.readAllStandardError()));
            }
            ASSERT_EQ(p.readLine().trimmed(), "ready");
        }
        // Written at once: QProcess sends buffered input only when it waits.
        for (QProcess& p : procs) {
            p.write("go\n");
            p.waitForBytesWritten(10000);
        }
        for (int i = 0; i < kTills; ++i) {
            const SimRun run = finishSim(procs[i]);
            const QJsonObject& j = run.summary;
            ASSERT_FALSE(j.isEmpty()) << "till " << i << ": " << s(run.err);
            EXPECT_EQ(j.value("bills").toInt() + j.value("failed").toInt(), kBills) << "till " << i;
            EXPECT_EQ(run.exitCode, j.value("failed").toInt() == 0 ? 0 : 1) << s(run.err);
            const QString shiftNo = ReadSetting(dirs[i].settingsPath(), "SysSet", "OnOverOrderNo");
            const Figures mine = figures(dm.conServer(), shiftNo);
            EXPECT_EQ(mine.bills, j.value("bills").toInt()) << "till " << i;
            EXPECT_EQ(mine.lines, j.value("lines").toInt()) << "till " << i;
            // The return lines stored are those the summary counts.
            EXPECT_EQ(scalar(dm.conServer(),
                             QStringLiteral("Select Count(*) From QTSaleOrderDetail d Join QTSaleOrder o"
                                            " On d.OrderNo=o.OrderNo Where o.OnOverOrderNo=:Shift"
                                            " And d.Memo Like 'Return:%'"),
                             {{QStringLiteral("Shift"), shiftNo}})
                          .toInt(),
                      j.value("returns").toInt())
                << "till " << i << ": " << s(run.err);
            if (j.value("returnsRefused").toInt() > 0) {
                EXPECT_TRUE(run.err.contains(QStringLiteral("can not be returned again"))) << s(run.err);
            }
            returns += j.value("returns").toInt();
            refused += j.value("returnsRefused").toInt();
            committed += j.value("bills").toInt();
        }
        EXPECT_EQ(overReturned(dm.conServer()), 0);
    }
    EXPECT_GT(returns, 0) << "the tills returned nothing";
    EXPECT_GT(refused, 0) << "no return met another till's at the commit";
    EXPECT_GT(committed, 0);
    RecordProperty("returns", returns);
    RecordProperty("returnsRefusedAtCommit", refused);
}

// The simulated cashier tops a card up and offsets its points with what the
// card window refuses: amounts that would take the card below 0 or beyond the
// tender limit, and commands the card's kind does not take.
TEST_F(TillSimTest, TopUpsAndOffsetsBeyondTheRulesAreRefused)
{
    static const struct {
        const char* name;
        const char* card;
        QStringList args;
        const char* message;
    } cases[] = {
        {"top-up below 0", "8800000004", {"--top-ups", "1", "--top-up-amount", "-5000"},
         "The balance in the card is 500.00: a top-up of -5000.00 would leave it below 0"},
        {"top-up beyond the limit", "8800000004", {"--top-ups", "1", "--top-up-amount", "99999999999"},
         "The amount can not be more than 99999999.99!"},
        {"offset below 0", "8800000012", {"--offsets", "1", "--offset-points", "-100000"},
         "The card has 12000 points: offsetting -100000 would leave them below 0"},
        {"top-up of a common card", "8800000002", {"--top-ups", "1", "--top-up-amount", "10"},
         "Only a saving card can take money!"},
        {"offset of another card", "8800000004", {"--offsets", "1", "--offset-points", "-10"},
         "Only the points of a \"Total consumption discount\" card can be offset!"},
    };
    const auto cardFigures = [this] {
        return scalar(dm.conServer(), QStringLiteral("Select Sum(Amount)*1000000+Sum(PointTotal) From QTCards"))
            .toDouble();
    };
    const double before = cardFigures();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SimRun run = runSim(dir.path(), QStringList{"--online", "--cashier", "001", "--password", "1234",
                                                          "--bills", "0", "--card", c.card} + c.args);
        EXPECT_EQ(run.exitCode, 1) << s(run.err);
        EXPECT_TRUE(run.err.contains(QLatin1String(c.message))) << s(run.err);
        EXPECT_EQ(run.summary.value("topUps").toInt() + run.summary.value("offsets").toInt(), 0);
    }
    EXPECT_EQ(cardFigures(), before) << "no card changed";
    EXPECT_EQ(scalar(dm.conServer(), QStringLiteral("Select Count(*) From QTCards Where Amount<0 Or PointTotal<0"))
                  .toInt(),
              0);
    EXPECT_EQ(scalar(pg.book(), QStringLiteral("Select Count(*) From QTAddCardAmount Where Amount<0")).toInt(), 0);
}

// Two tills top up one saving card and offset its points at the same time:
// every top-up and offset counts, and each top-up records the balance the
// card had just before it.
TEST_F(TillSimTest, TillsToppingUpOneCardAtOnceCountEveryTopUp)
{
    constexpr int kTills = 2;
    constexpr int kEach = 15;
    const QString card = QStringLiteral("8800000012"); // saving card, balance 0, 12000 points
    ProgramDir dirs[kTills];
    QProcess procs[kTills];
    for (int i = 0; i < kTills; ++i) {
        dirs[i].pointAt(pg);
        startSim(procs[i], dirs[i].path(),
                 {"--online", "--cashier", "001", "--password", "1234", "--bills", "0", "--shop", "01",
                  "--bill-prefix", QStringLiteral("U%1").arg(i), "--card", card, "--top-ups", QString::number(kEach),
                  "--top-up-amount", "10", "--offsets", QString::number(kEach), "--offset-points", "-2"});
    }
    for (int i = 0; i < kTills; ++i) {
        const SimRun run = finishSim(procs[i]);
        ASSERT_EQ(run.exitCode, 0) << "till " << i << ": " << s(run.err);
        EXPECT_EQ(run.summary.value("topUps").toInt(), kEach) << "till " << i;
        EXPECT_EQ(run.summary.value("topUpAmount").toDouble(), 10 * kEach) << "till " << i;
        EXPECT_EQ(run.summary.value("offsets").toInt(), kEach) << "till " << i;
    }
    // Read as the head office: the top-up records are not the tills' to read.
    Connection& c = pg.book();
    const QVariantMap code{{QStringLiteral("Code"), card}};
    EXPECT_EQ(scalar(c, QStringLiteral("Select Amount From QTCards Where CardsCode=:Code"), code).toDouble(),
              10 * kEach * kTills);
    EXPECT_EQ(scalar(c, QStringLiteral("Select PointTotal From QTCards Where CardsCode=:Code"), code).toDouble(),
              12000 - 2 * kEach * kTills);
    QSqlQuery q = c.exec(QStringLiteral("Select EndAmount, Amount From QTAddCardAmount Where CardsCode=:Code"
                                        " Order By EndAmount"),
                         code);
    std::vector<double> ends;
    while (q.next()) {
        ends.push_back(q.value(0).toDouble());
        EXPECT_EQ(q.value(1).toDouble(), 10);
    }
    ASSERT_EQ(ends.size(), size_t(kEach * kTills));
    for (size_t i = 0; i < ends.size(); ++i) EXPECT_EQ(ends[i], 10.0 * double(i)) << "top-up " << i;
}

TEST(TillSimStartTest, AStartThatCannotGoOnEndsWithCodeTwoAndItsMessage)
{
    ProgramDir noShop;
    ProgramDir noServer;
    WriteSetting(noServer.settingsPath(), QStringLiteral("SysSet"), QStringLiteral("ShopNo"), QStringLiteral("01"));
    WriteSetting(noServer.settingsPath(), QStringLiteral("SysSet"), QStringLiteral("StoreNo"), QStringLiteral("01"));
    const struct {
        const char* name;
        ProgramDir* dir;
        QStringList args;
        const char* message;
    } cases[] = {
        {"offline without a shop", &noShop, {"--offline"}, "unable to choose the shop!"},
        {"online without a server", &noServer, {"--online"}, "No head office server is set in"},
        {"offline cashier unknown locally", &noServer, {"--offline", "--cashier", "001", "--password", "1234"},
         "The Carshier code or Cashier password imported  is wrong"},
        {"no cashier and no demonstration data", &noServer, {"--offline"}, "A cashier code and password are needed"},
        {"both modes", &noServer, {"--online", "--offline"}, "exclude each other"},
    };
    for (const auto& c : cases) {
        const SimRun run = runSim(c.dir->path(), c.args);
        EXPECT_EQ(run.exitCode, 2) << c.name << ": " << s(run.err);
        EXPECT_TRUE(run.err.contains(QLatin1String(c.message))) << c.name << ": " << s(run.err);
        EXPECT_TRUE(run.out.isEmpty()) << c.name;
    }
}

// Two tills of shop 01 without distinct prefixes sell offline (the same
// bill and shift numbers), then both upload: the first till's bills reach the
// head office; the second's, whose numbers the head office now holds for
// other bills, stay local with their messages. No bill vanishes.
TEST_F(TillSimTest, TwoTillsDrawingTheSameNumbersLoseNoBill)
{
    ProgramDir second;
    second.pointAt(pg);
    ProgramDir* tills[] = {&dir, &second};
    QStringList sold[2];
    for (int i = 0; i < 2; ++i) {
        const SimRun first = runSim(tills[i]->path(), {"--online", "--cashier", "001", "--password", "1234", "--bills",
                                                       "0", "--shop", "01"});
        ASSERT_EQ(first.exitCode, 0) << i << ": " << s(first.err);
        if (i == 1) {
            dm.conClient().close();
            ASSERT_TRUE(dm.OpenLocalDatabase(second.localDbPath()));
        }
        CopyMasterDataToLocal(dm);
        const SimRun sell = runSim(tills[i]->path(), {"--offline", "--cashier", "001", "--password", "1234", "--bills",
                                                      "15", "--seed", QString::number(300 + i), "--hand-over"});
        ASSERT_EQ(sell.summary.value("bills").toInt(), 15) << i << ": " << s(sell.err);
        QSqlQuery q = dm.conClient().exec(QStringLiteral("Select OrderNo From QTSaleOrder Order By OrderNo"));
        while (q.next()) sold[i] << q.value(0).toString();
        if (i == 0) {
            dm.conClient().close();
            ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        }
    }
    ASSERT_EQ(sold[0], sold[1]) << "both tills drew the same numbers";
    const QString shiftNo = ReadSetting(second.settingsPath(), "SysSet", "OnOverOrderNo");
    ASSERT_EQ(shiftNo, setting("SysSet", "OnOverOrderNo"));

    const SimRun upFirst = runSim(dir.path(), {"--upload", "--cashier", "001", "--password", "1234"});
    EXPECT_EQ(upFirst.exitCode, 0) << s(upFirst.err);
    EXPECT_EQ(upFirst.summary.value("billsSent").toInt(), 15) << s(upFirst.out);
    // The bills the head office recorded a voucher or card conflict for.
    ASSERT_TRUE(upFirst.summary.contains("conflicts")) << s(upFirst.out);
    EXPECT_EQ(upFirst.summary.value("conflicts").toInt(),
              scalar(pg.book(), QStringLiteral("Select Count(Distinct OrderNo) From QTSpendConflict")).toInt())
        << s(upFirst.out);
    const SimRun upSecond = runSim(second.path(), {"--upload", "--cashier", "001", "--password", "1234"});
    EXPECT_EQ(upSecond.exitCode, 1) << s(upSecond.err);
    EXPECT_EQ(upSecond.summary.value("billsSent").toInt(), 0) << s(upSecond.out);
    EXPECT_EQ(upSecond.summary.value("billsFailed").toInt(), 15) << s(upSecond.out);
    EXPECT_EQ(upSecond.summary.value("shiftsFailed").toInt(), 1) << s(upSecond.out);
    for (const QString& no : std::as_const(sold[1])) {
        EXPECT_TRUE(upSecond.err.contains(QStringLiteral("Uploading pos bill[%1] has failed! The server holds another "
                                                         "bill with the No.[%1]; this bill stays in the local file.")
                                              .arg(no)))
            << s(no);
        EXPECT_EQ(scalar(dm.conServer(), QStringLiteral("Select Count(*) From QTSaleOrder Where OrderNo=:No"),
                         {{QStringLiteral("No"), no}})
                      .toInt(),
                  1)
            << s(no);
    }
    // The second till keeps every bill and its shift record.
    dm.conClient().close();
    ASSERT_TRUE(dm.OpenLocalDatabase(second.localDbPath()));
    EXPECT_EQ(scalar(dm.conClient(), QStringLiteral("Select Count(*) From QTSaleOrder")).toInt(), 15);
    EXPECT_EQ(scalar(dm.conClient(), QStringLiteral("Select Count(*) From QTOnOverOrder Where OrderNo=:No"),
                     {{QStringLiteral("No"), shiftNo}})
                  .toInt(),
              1);
}

// An online till killed (kill -9) again and again at random moments, each
// time started anew on the same shift, then handed over: whatever moment a
// kill fell on (before, inside or after a bill's commit on the head office),
// the shift's figures are the sums of the bills the head office holds for it,
// and the hand-over sends the closed shift to the head office.
TEST_F(TillSimTest, KilledOnlineTillsShiftAgreesWithItsBills)
{
    constexpr int kKills = 50;
    const SimRun first = runSim(dir.path(), {"--online", "--cashier", "001", "--password", "1234", "--bills", "0"});
    ASSERT_EQ(first.exitCode, 0) << s(first.err);
    const QString shiftNo = setting("SysSet", "OnOverOrderNo");
    ASSERT_FALSE(shiftNo.isEmpty());

    std::mt19937 rng(20261216);
    int killedAmidBills = 0;
    for (int k = 0; k < kKills; ++k) {
        QProcess p;
        startSim(p, dir.path(),
                 {"--online", "--cashier", "001", "--password", "1234", "--bills", "100000", "--seed",
                  QString::number(1000 + k)});
        ASSERT_TRUE(p.waitForStarted()) << k;
        // Until the till sells (its first bill is on the head office), then a
        // random moment amid its bills.
        const int before = scalar(dm.conServer(), "select count(*) from QTSaleOrder where OnOverOrderNo=:S",
                                  {{"S", shiftNo}})
                               .toInt();
        QElapsedTimer waited;
        waited.start();
        while (p.state() == QProcess::Running && waited.elapsed() < 60000
               && scalar(dm.conServer(), "select count(*) from QTSaleOrder where OnOverOrderNo=:S", {{"S", shiftNo}})
                          .toInt() == before)
            p.waitForFinished(20);
        ASSERT_EQ(p.state(), QProcess::Running) << k << ": " << s(QString::fromUtf8(p.readAllStandardError()));
        p.waitForFinished(std::uniform_int_distribution<int>(0, 400)(rng));
        if (p.state() == QProcess::Running) ++killedAmidBills;
        p.kill();
        p.waitForFinished();
    }
    EXPECT_EQ(killedAmidBills, kKills);

    const SimRun last = runSim(dir.path(), {"--online", "--cashier", "001", "--password", "1234", "--bills", "0",
                                            "--hand-over"});
    ASSERT_EQ(last.exitCode, 0) << s(last.err);
    // The online hand-over sent the closed shift up: its record is on the
    // head office and no longer in the local file.
    EXPECT_EQ(scalar(dm.conClient(), "select count(*) from QTOnOverOrder where OrderNo=:S", {{"S", shiftNo}}).toInt(),
              0);
    QSqlQuery bills = dm.conServer().exec(
        "select count(*), sum(RealAmount), sum(CashAmount), sum(CardAmount), sum(BankCardAmount), sum(Card1Amount) "
        "from QTSaleOrder where OnOverOrderNo=:S",
        {{"S", shiftNo}});
    ASSERT_TRUE(bills.next());
    EXPECT_GT(bills.value(0).toInt(), kKills);
    QSqlQuery shift = dm.conServer().exec(
        "select SaleAmount, CashAmount, CardAmount, BankCardAmount, Card1Amount, OverFlag from QTOnOverOrder "
        "where OrderNo=:S",
        {{"S", shiftNo}});
    ASSERT_TRUE(shift.next());
    EXPECT_EQ(shift.value(5).toInt(), 1);
    const char* const names[] = {"SaleAmount", "CashAmount", "CardAmount", "BankCardAmount", "Card1Amount"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(std::llround(shift.value(i).toDouble() * 100), std::llround(bills.value(i + 1).toDouble() * 100))
            << names[i];
    EXPECT_EQ(scalar(dm.conClient(), "select count(*) from QTShiftPending").toInt(), 0);
}

// The receipt printer's port a FIFO that takes nothing more, the display's
// a FIFO nobody reads, the drawer wired through either: every paid bill is
// stored, its devices are given up on within the port time-out (the default
// in the first run) and told in one message per bill; the drawer of the
// first run's take-over is given up on the same way and told once.
TEST_F(TillSimTest, DevicesThatTakeNoBytesNeverHoldUpTheBills)
{
    const QString ini = dir.settingsPath();
    StuckFifo printer(dir.path() + "/printer");
    ASSERT_TRUE(printer.ready());
    const QString display = dir.path() + "/display";
    ASSERT_EQ(::mkfifo(QFile::encodeName(display).constData(), 0600), 0);
    const auto hardware = [&](const char* key, const char* value) { WriteSetting(ini, "HardWareSet", key, value); };
    hardware("HavePrinter", "Y");
    hardware("PrintModel", "0");
    hardware("PrintPort", "LPT1");
    hardware("HaveScreen", "Y");
    hardware("ScreenType", "DIY-PDLED8");
    hardware("ScreenPort", "Com1");
    hardware("HaveCashBox", "Y");
    hardware("CashBoxCommand", "27+112+0+50+250");
    WriteSetting(ini, "PortMap", "LPT1", dir.path() + "/printer");
    WriteSetting(ini, "PortMap", "Com1", display);

    static const struct {
        const char* wiring;  // CashBoxPort
        const char* timeout; // PortTimeout; empty: the default
        const char* drawerFails; // what the drawer's line of the message says
        bool takesOver;          // the run takes over the shift (the first run)
    } cases[] = {{"0", "", "Cash drawer: Cannot write to the printer port LPT1", true},
                 {"2", "300", "Cash drawer: Cannot open the display port Com1", false}};
    int billsBefore = scalar(dm.conServer(), "select count(*) from QTSaleOrder").toInt();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("drawer wiring ") + c.wiring);
        hardware("CashBoxPort", c.wiring);
        hardware("PortTimeout", c.timeout);
        QElapsedTimer t;
        t.start();
        const SimRun run = runSim(dir.path(), {"--online", "--cashier", "001", "--password", "1234", "--bills", "3",
                                               "--seed", "5"});
        EXPECT_LT(t.elapsed(), 20000);
        ASSERT_EQ(run.exitCode, 0) << s(run.err);
        EXPECT_EQ(run.summary.value("bills").toInt(), 3) << s(run.err);

        const QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
        const QStringList reports = lines.filter("The bill is stored, but a device did not work:");
        EXPECT_EQ(reports.size(), 3) << s(run.err);
        const QStringList takeOverDrawer = lines.filter("Error: Cannot write to the printer port LPT1 (");
        EXPECT_EQ(takeOverDrawer.size(), c.takesOver ? 1 : 0) << s(run.err);
        EXPECT_EQ(lines.filter(dir.path()).size(), 3 + takeOverDrawer.size())
            << "no other message about the ports: " << s(run.err);
        for (const QString& r : reports) {
            EXPECT_TRUE(r.contains(c.drawerFails)) << s(r);
            EXPECT_TRUE(r.contains("Receipt printer: Cannot write to the printer port LPT1")) << s(r);
            EXPECT_TRUE(r.contains("Client's display: Cannot open the display port Com1")) << s(r);
        }
        const int billsNow = scalar(dm.conServer(), "select count(*) from QTSaleOrder").toInt();
        EXPECT_EQ(billsNow - billsBefore, 3) << "every bill stored";
        billsBefore = billsNow;
    }
}

} // namespace
} // namespace zarel::test
