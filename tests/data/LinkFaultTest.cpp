// The till on a real shop link: a link proxy of ours stands between the till
// and a fresh copy of the demo head office and goes quiet, loses answers or
// cuts connections while the till sells through its own core objects.
#include "app/Clock.h"
#include "app/PosSession.h"
#include "app/Startup.h"
#include "app/StartupSequence.h"
#include "cards/CardMaintenance.h"
#include "checkout/PaymentSession.h"
#include "data/Connection.h"
#include "data/DataHelpers.h"
#include "data/DbError.h"
#include "data/LinkLimits.h"
#include "data/NetworkFault.h"
#include "data/TDMFM.h"
#include "sales/BillBuffer.h"
#include "sales/BillRules.h"
#include "settings/Settings.h"
#include "shifts/Shifts.h"
#include "support/LinkProxy.h"
#include "support/TestEnv.h"
#include "support/TestHelpers.h"
#include "sync/LinkReturn.h"
#include "sync/TillBills.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <random>
#include <set>
#include <thread>

namespace zarel::test {
namespace {

const QString kNetworkFault = QStringLiteral("Network fault! The system will switch to [off-net sale] automatically!");

TEST(LinkLimitsTest, SettingsAreReadWithinTheirRanges)
{
    static const struct {
        const char* value;
        int connect; // what ConnectTimeout (1-60, default 4) becomes
    } cases[] = {{"", 4}, {"7", 7}, {"0", 1}, {"61", 60}, {"-3", 1}, {"five", 4}, {" 9 ", 9}};
    ProgramDir dir;
    for (const auto& c : cases) {
        WriteSetting(dir.settingsPath(), QStringLiteral("LinkSet"), QStringLiteral("ConnectTimeout"),
                     QString::fromLatin1(c.value));
        EXPECT_EQ(ReadLinkLimits(dir.settingsPath()).connectSeconds, c.connect) << c.value;
    }
    // The shipped settings file holds the defaults; AutoOnline 0 turns the
    // return off, anything else leaves it on.
    const LinkLimits shipped = ReadLinkLimits(ProgramDir().settingsPath());
    EXPECT_EQ(shipped.answerSeconds, 3);
    EXPECT_EQ(shipped.lockSeconds, 5);
    EXPECT_EQ(shipped.probeSeconds, 10);
    EXPECT_TRUE(shipped.autoOnline);
    WriteSetting(dir.settingsPath(), QStringLiteral("LinkSet"), QStringLiteral("AutoOnline"), QStringLiteral("0"));
    EXPECT_FALSE(ReadLinkLimits(dir.settingsPath()).autoOnline);

    const QStringList options = LinkOptions(shipped, 4, 80000);
    for (const char* o : {"connect_timeout=4", "keepalives=1", "keepalives_idle=3", "keepalives_count=3",
                          "tcp_user_timeout=7000", "options='-c lock_timeout=5000 -c statement_timeout=80000'"})
        EXPECT_TRUE(options.contains(QLatin1String(o))) << o << " in " << s(options.join(' '));
}

// Counts the longest time the event loop did not turn while it runs.
class StallMeter {
public:
    StallMeter()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, since_.restart());
        });
        since_.start();
        timer_.start(5);
    }
    qint64 longestMs() const { return longest_; }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

class LinkFaultTest : public ::testing::Test {
protected:
    bool clear_ = false;
    void SetUp() override
    {
        dir.pointAt(pg);
        const QString path = dir.settingsPath();
        WriteSetting(path, QStringLiteral("ConnectSet"), QStringLiteral("ServerName"),
                     QString::fromStdString(proxy.serverName()));
        // Short limits, so that each fault is over in seconds.
        for (const auto& [key, value] : std::map<QString, QString>{{QStringLiteral("ConnectTimeout"), "2"},
                                                                  {QStringLiteral("AnswerTimeout"), "2"},
                                                                  {QStringLiteral("LockTimeout"), "1"},
                                                                  {QStringLiteral("ProbeInterval"), "1"}})
            WriteSetting(path, QStringLiteral("LinkSet"), key, value);
        dm.onServerBack = [this] { SettleInFlight(dm); };
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
    }

    void TearDown() override
    {
        proxy.hold(false);
        proxy.holdReplies(false);
    }

    // The proxy finds a statement's text only in the clear: a test that loses
    // the answer to one statement logs its till in as the administrator,
    // without TLS (the tills' login is taken over TLS only).
    void inTheClear()
    {
        clear_ = true;
        const HeadOffice& ho = HeadOffice::get();
        const QString path = dir.settingsPath();
        WriteSetting(path, QStringLiteral("ConnectSet"), QStringLiteral("SslMode"), QStringLiteral("disable"));
        WriteSetting(path, QStringLiteral("ConnectSet"), QStringLiteral("DBAName"), ho.dba);
        WriteSetting(path, QStringLiteral("ConnectSet"), QStringLiteral("DBAPSW"), ScramblePassword(ho.dbaPassword));
    }

    // Online through the proxy, demo shop 01, a shift taken over.
    void goOnline()
    {
        const HeadOffice& ho = HeadOffice::get();
        ASSERT_TRUE(dm.ConnectServer(QString::fromStdString(proxy.serverName()), clear_ ? ho.dba : ho.admin,
                                     clear_ ? ho.dbaPassword : ho.password))
            << s(dm.lastError());
        UseDemoShopOffline(dir.session);
        dir.session.IsOnline = true;
        ASSERT_TRUE(OpenShift(dm, 0, clock));
        OpenBillBuffers(dm, bill);
        dir.prompter.clear();
    }

    // A bill of one line rung up as the sale screen leaves it; its number,
    // empty when no bill could be started (a database error then takes the
    // sale screen's error hook: the network fault road).
    QString ringUp(double price)
    {
        try {
            if (!SetdtsMainValue(dm, bill, clock)) return {};
            bill.dtsDetail.clear();
            const QString orderNo = bill.dtsMain.value(0, QStringLiteral("OrderNo")).toString();
            BillBuffer& l = bill.dtsDetail;
            const int row = l.append();
            for (const auto& [k, v] : std::map<QString, QVariant>{{QStringLiteral("OrderNo"), orderNo},
                                                                 {QStringLiteral("SerialNo"), 1},
                                                                 {QStringLiteral("GoodsNo"), QStringLiteral("00000005")},
                                                                 {QStringLiteral("ColorNo"), QStringLiteral("001")},
                                                                 {QStringLiteral("SizeNo"), QStringLiteral("001")},
                                                                 {QStringLiteral("OrigPrice"), price},
                                                                 {QStringLiteral("CKPrice"), price},
                                                                 {QStringLiteral("Price"), price},
                                                                 {QStringLiteral("Quantity"), 1.0},
                                                                 {QStringLiteral("Discount"), 100.0},
                                                                 {QStringLiteral("PriceFlag"), 0}})
                l.setValue(row, k, v);
            SumBill(dm, bill);
            return orderNo;
        } catch (const DbError&) {
            HandleNetworkFault(dm);
            return {};
        }
    }

    // The payment screen's OK on the bill rung up, and OK once more when the
    // link broke under it (the bill keeps its number). True when stored.
    bool pay(int* unknownOutcomes = nullptr)
    {
        try {
            PaymentSession payment(dm, clock, bill.dtsMain, bill.dtsDetail);
            payment.open();
            payment.setPayment(payment.amountDue());
            PaymentSession::OkResult r = payment.ok();
            if (r == PaymentSession::OkResult::Failed && payment.failedOnLink()) {
                if (unknownOutcomes) ++*unknownOutcomes;
                r = payment.ok();
            }
            return r == PaymentSession::OkResult::Committed;
        } catch (const DbError&) {
            HandleNetworkFault(dm);
            return false;
        }
    }

    QString sell(double price, int* unknownOutcomes = nullptr)
    {
        const QString orderNo = ringUp(price);
        return !orderNo.isEmpty() && pay(unknownOutcomes) ? orderNo : QString();
    }

    // Copies of each bill on the head office (read past the proxy, one
    // query for all) and in the local file.
    std::map<QString, int> onServer()
    {
        const QString list =
            AdminValue(pg.server(), pg.name(),
                       QStringLiteral("select string_agg(OrderNo, ',') from \"DemoZarel\".QTSaleOrder"))
                .toString();
        std::map<QString, int> copies;
        for (const QString& no : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) ++copies[no];
        return copies;
    }
    int onServer(const QString& orderNo) { return onServer()[orderNo]; }
    int local(const QString& orderNo)
    {
        return scalar(dm.conClient(), QStringLiteral("select count(*) from QTSaleOrder where OrderNo=:No"),
                      {{QStringLiteral("No"), orderNo}})
            .toInt();
    }
    int localCount(const char* table)
    {
        return scalar(dm.conClient(), QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt();
    }

    // Every bill of `stored` is on the head office exactly once, lines and
    // all, no other bill of the shift is there, nothing waits locally, and
    // the shift's sales equal its bills.
    void expectAllOnTheHeadOfficeOnce(const std::vector<QString>& stored)
    {
        const QString shift = dir.session.OnOverOrderNo;
        std::map<QString, int> server = onServer();
        for (const QString& no : stored) EXPECT_EQ(server[no], 1) << s(no);
        EXPECT_EQ(AdminValue(pg.server(), pg.name(),
                             QStringLiteral("select count(*) from \"DemoZarel\".QTSaleOrder where OnOverOrderNo='%1'").arg(shift))
                      .toInt(),
                  int(stored.size()));
        // None half-stored: every bill has its one line, no line lacks its bill.
        EXPECT_EQ(AdminValue(pg.server(), pg.name(),
                             QStringLiteral("select count(*) from \"DemoZarel\".QTSaleOrder h where OnOverOrderNo='%1' and "
                                            "(select count(*) from \"DemoZarel\".QTSaleOrderDetail d where "
                                            "d.OrderNo=h.OrderNo)<>1")
                                 .arg(shift))
                      .toInt(),
                  0);
        EXPECT_EQ(localCount("QTSaleOrder"), 0);
        EXPECT_EQ(localCount("QTShiftPending"), 0);
        const double billed =
            AdminValue(pg.server(), pg.name(),
                       QStringLiteral("select coalesce(sum(RealAmount),0) from \"DemoZarel\".QTSaleOrder where OnOverOrderNo='%1'")
                           .arg(shift))
                .toDouble();
        const double shiftSales = scalar(dm.conClient(),
                                         QStringLiteral("select SaleAmount from QTOnOverOrder where OrderNo=:No"),
                                         {{QStringLiteral("No"), shift}})
                                      .toDouble();
        EXPECT_NEAR(shiftSales, billed, 0.005);
    }

    PgTestDb pg{QStringLiteral("link")};
    LinkProxy proxy{HeadOffice::get().host.toStdString(), HeadOffice::get().port};
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
    SettableClock clock{QDateTime::currentDateTime()};
    SaleBill bill;
};

class AnswerNever : public StartupChooser {
public:
    WorkModeChoice chooseWorkMode() override { return WorkModeChoice::LinkedNet; }
    bool editServerSettings() override { return false; }
    bool chooseShop() override { return false; }
    bool acceptsDemoCashier() override { return true; }
    bool logIn() override { return false; }
};

TEST_F(LinkFaultTest, StartAgainstAHeadOfficeThatNeverAnswersAsksWithinTenSeconds)
{
    // The shipped limits, not the test's short ones.
    for (const char* key : {"ConnectTimeout", "AnswerTimeout"})
        WriteSetting(dir.settingsPath(), QStringLiteral("LinkSet"), QLatin1String(key), QString());
    proxy.hold(true);
    AnswerNever chooser;
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(ConnectToServer(dm, chooser)); // Yes: offline
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_GE(proxy.acceptedConnections(), 1); // the connection was taken, and never answered
    ASSERT_FALSE(dir.prompter.entries.isEmpty());
    EXPECT_TRUE(dir.prompter.entries.last().question);
    EXPECT_TRUE(dir.prompter.entries.last().text.startsWith(QStringLiteral("Can not connect with the server!")));
    EXPECT_FALSE(dir.session.IsOnline);
    EXPECT_TRUE(dm.offlineByFault);
}

TEST_F(LinkFaultTest, QuietLinkForAMinuteWhileSellingLosesNoBillAndTheTillComesBackByItself)
{
    goOnline();
    LinkReturn linkReturn(dm);
    // As the main menu does: back online as soon as the head office answers.
    qint64 switchMs = 0;
    QObject::connect(&linkReturn, &LinkReturn::serverAnswers, [&] {
        QElapsedTimer t;
        t.start();
        linkReturn.returnOnline();
        switchMs = t.elapsed();
    });
    std::vector<QString> stored;
    for (int i = 0; i < 3; ++i) {
        const QString no = sell(10 + i);
        ASSERT_FALSE(no.isEmpty()) << s(dir.prompter.texts().join('|'));
        stored.push_back(no);
    }

    proxy.hold(true);
    QElapsedTimer down;
    down.start();
    while (dir.session.IsOnline && down.elapsed() < 30000)
        if (const QString no = sell(20); !no.isEmpty()) stored.push_back(no);
    ASSERT_FALSE(dir.session.IsOnline);
    EXPECT_LE(down.elapsed(), 15000);
    EXPECT_TRUE(dir.prompter.texts().contains(kNetworkFault)) << s(dir.prompter.texts().join('|'));

    // Offline sales go on for the rest of the minute; every bill reported
    // stored is in exactly one place.
    while (down.elapsed() < 60000) {
        QCoreApplication::processEvents();
        if (const QString no = sell(30); !no.isEmpty()) stored.push_back(no);
        QTest::qWait(500);
    }
    EXPECT_FALSE(linkReturn.serverAnswering());
    EXPECT_FALSE(dir.session.IsOnline);
    std::map<QString, int> server = onServer();
    for (const QString& no : stored) EXPECT_EQ(server[no] + local(no), 1) << s(no);

    proxy.hold(false);
    QElapsedTimer back;
    back.start();
    StallMeter stalls;
    // The event loop runs as the main menu's would, until the upload is done.
    bool uploaded = false;
    QEventLoop loop;
    QObject::connect(&linkReturn, &LinkReturn::uploadFinished, &loop, [&] {
        uploaded = true;
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(uploaded);
    RecordProperty("switchMs", int(switchMs));
    RecordProperty("longestStallMs", int(stalls.longestMs()));
    EXPECT_LE(back.elapsed(), 30000);
    EXPECT_TRUE(dir.session.IsOnline);
    EXPECT_LE(stalls.longestMs(), 100) << "the event loop stood still while the till came back (the switch took "
                                       << switchMs << " ms)";
    EXPECT_TRUE(linkReturn.lastUploadText().startsWith(QStringLiteral("Uploaded"))) << s(linkReturn.lastUploadText());

    for (int i = 0; i < 3; ++i) {
        const QString no = sell(40);
        ASSERT_FALSE(no.isEmpty());
        stored.push_back(no);
    }
    expectAllOnTheHeadOfficeOnce(stored);
}

TEST_F(LinkFaultTest, AutoOnlineZeroLeavesTheReturnToTheManualSwitch)
{
    // Offline after a fault, with a head office that answers.
    dir.session.IsOnline = false;
    dm.offlineByFault = true;
    WriteSetting(dir.settingsPath(), QStringLiteral("LinkSet"), QStringLiteral("AutoOnline"), QStringLiteral("0"));
    LinkReturn linkReturn(dm);
    linkReturn.check();
    QTest::qWait(3000); // three probe intervals
    EXPECT_FALSE(linkReturn.serverAnswering());
    EXPECT_FALSE(linkReturn.returnOnline());
    EXPECT_FALSE(dir.session.IsOnline);
    WriteSetting(dir.settingsPath(), QStringLiteral("LinkSet"), QStringLiteral("AutoOnline"), QStringLiteral("1"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return linkReturn.serverAnswering(); }, 10000));
    EXPECT_TRUE(linkReturn.returnOnline());
    EXPECT_TRUE(dir.session.IsOnline);
    EXPECT_FALSE(dm.offlineByFault);
    linkReturn.waitForUpload();
}

TEST_F(LinkFaultTest, FortyCutsInFourHundredBillsLoseNoBillAndStoreNoneTwice)
{
    goOnline();
    LinkReturn linkReturn(dm);
    QObject::connect(&linkReturn, &LinkReturn::serverAnswers, [&] { linkReturn.returnOnline(); });
    constexpr int kBills = 400, kCuts = 40;
    // The bills (by count) after which a cut comes, at a random moment of
    // the next one.
    std::mt19937 rng(23);
    std::set<int> at;
    while (int(at.size()) < kCuts) at.insert(int(rng() % (kBills - 10)));
    std::atomic<int> sold{0};
    std::atomic<bool> stop{false};
    std::atomic<int> cuts{0};
    std::thread cutter([&] {
        std::mt19937 delay(7);
        for (const int n : at) {
            while (sold.load() < n && !stop) std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (stop) return;
            std::this_thread::sleep_for(std::chrono::microseconds(delay() % 4000));
            proxy.cutAll();
            ++cuts;
        }
    });

    std::vector<QString> stored;
    int unknown = 0;

    for (int attempt = 0; attempt < 3 * kBills && int(stored.size()) < kBills; ++attempt) {
        QCoreApplication::processEvents();
        if (const QString no = sell(5, &unknown); !no.isEmpty()) stored.push_back(no);
        sold = int(stored.size());
    }
    // Every cut comes before the last ten bills; the cutter is only stopped
    // early when the bills did not all get stored.
    if (int(stored.size()) < kBills) stop = true;
    cutter.join();

    EXPECT_EQ(int(stored.size()), kBills);
    EXPECT_EQ(cuts.load(), kCuts);
    // A till the cuts took offline comes back and uploads what waits.
    if (!dir.session.IsOnline || linkReturn.uploading()) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return dir.session.IsOnline && !linkReturn.uploading(); }, 30000));
        linkReturn.waitForUpload();
    }
    RecordProperty("unknownOutcomes", unknown);
    expectAllOnTheHeadOfficeOnce(stored);
}

// The answer to a bill's commit is lost on the way back: the head office
// stored the bill, the till cannot know. Paid again (offline, or online once
// the link is back) it is stored once, its number kept.
TEST_F(LinkFaultTest, ABillWhoseAnswerIsLostIsStoredOnceUnderItsNumber)
{
    inTheClear();
    static const struct {
        const char* name;
        bool linkBackBeforeOkAgain;
    } cases[] = {{"paid again offline", false}, {"paid again when the link is back", true}};
    goOnline();
    std::vector<QString> stored;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.prompter.clear();
        const QString no = ringUp(12.5);
        ASSERT_FALSE(no.isEmpty());
        PaymentSession payment(dm, clock, bill.dtsMain, bill.dtsDetail);
        payment.open();
        payment.setPayment(payment.amountDue());
        // The answer to the statement that carries the bill is lost.
        proxy.holdRepliesAfter(no.toStdString());
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(payment.ok(), PaymentSession::OkResult::Failed);
        EXPECT_TRUE(payment.failedOnLink());
        EXPECT_LE(t.elapsed(), 15000);
        EXPECT_FALSE(dir.session.IsOnline);
        EXPECT_TRUE(dir.prompter.texts().contains(kNetworkFault));
        EXPECT_EQ(onServer(no), 1); // it did arrive
        if (c.linkBackBeforeOkAgain) {
            proxy.holdReplies(false);
            ASSERT_TRUE(dm.SwitchWorkMode()); // asks first whether the bill is stored
        }
        EXPECT_EQ(payment.ok(), PaymentSession::OkResult::Committed);
        EXPECT_EQ(bill.dtsMain.value(0, QStringLiteral("OrderNo")).toString(), no);
        stored.push_back(no);
        if (!c.linkBackBeforeOkAgain) {
            EXPECT_EQ(local(no), 1);
            proxy.holdReplies(false);
            LinkReturn linkReturn(dm);
            linkReturn.check();
            ASSERT_TRUE(QTest::qWaitFor([&] { return linkReturn.serverAnswering(); }, 10000));
            ASSERT_TRUE(linkReturn.returnOnline());
            linkReturn.waitForUpload();
            // Found on the server as it is locally: deleted locally, not sent.
            EXPECT_EQ(linkReturn.lastUploadText(), QStringLiteral("Uploaded 0 bills, 0 shift records"))
                << s(linkReturn.lastUploadMessages().join('|'));
        }
        EXPECT_EQ(onServer(no), 1);
        EXPECT_EQ(local(no), 0);
    }
    expectAllOnTheHeadOfficeOnce(stored);
}

TEST_F(LinkFaultTest, ATopUpWhoseAnswerIsLostIsCountedOnceWhenTheHeadOfficeAnswersAgain)
{
    inTheClear();
    goOnline();
    const QString card = QStringLiteral("8800000004"); // a saving card
    {
        QSqlQuery rows = dm.conServer().exec(QStringLiteral("Select * From QTCards"));
        InsertRows(dm, false, BuildCopyInsert(dm, QStringLiteral("QTCards"), rows.record(), false), rows);
    }
    auto serverBalance = [&] {
        return AdminValue(pg.server(), pg.name(),
                          QStringLiteral("select Amount from \"DemoZarel\".QTCards where CardsCode='%1'").arg(card))
            .toDouble();
    };
    auto localBalance = [&] {
        return scalar(dm.conClient(), QStringLiteral("select Amount from QTCards where CardsCode=:C"),
                      {{QStringLiteral("C"), card}})
            .toDouble();
    };
    const double before = serverBalance();
    ASSERT_NEAR(localBalance(), before, 0.001);

    const int topUpsBefore = AdminValue(pg.server(), pg.name(),
                                        QStringLiteral("select count(*) from \"DemoZarel\".QTAddCardAmount where "
                                                       "CardsCode='%1'")
                                            .arg(card))
                                 .toInt();
    proxy.holdRepliesAfter("COMMIT"); // the answer to the top-up's commit is lost
    EXPECT_FALSE(AddCardMoney(dm, card, 30, clock).has_value());
    EXPECT_NEAR(serverBalance(), before + 30, 0.001); // it arrived
    EXPECT_NEAR(localBalance(), before, 0.001);
    proxy.holdReplies(false);
    dir.prompter.clear();
    // The next error on the head office's connection takes the network fault
    // road, which reopens it and asks about the top-up first.
    EXPECT_FALSE(HandleNetworkFault(dm));
    EXPECT_TRUE(dir.session.IsOnline);
    EXPECT_NEAR(localBalance(), before + 30, 0.001);
    EXPECT_EQ(AdminValue(pg.server(), pg.name(),
                         QStringLiteral("select count(*) from \"DemoZarel\".QTAddCardAmount where CardsCode='%1'").arg(card))
                  .toInt(),
              topUpsBefore + 1);
    EXPECT_TRUE(dir.prompter.texts().join('|').contains(QStringLiteral("made when the link broke has reached the server")))
        << s(dir.prompter.texts().join('|'));
    // Settled once: asking again changes nothing.
    EXPECT_EQ(SettleTopUpsInFlight(dm), 0);
    EXPECT_NEAR(localBalance(), before + 30, 0.001);
}

// A points offset whose answer is lost: at its commit (the head office made
// it) or at its record, before the commit was sent (it was not made). When
// the head office answers again the till asks by the offset's number and
// tells the cashier which it was; the local copy follows once, and only for
// an offset that was made.
TEST_F(LinkFaultTest, APointsOffsetWhoseAnswerIsLostIsSettledWhenTheHeadOfficeAnswersAgain)
{
    inTheClear();
    goOnline();
    const QString card = QStringLiteral("8800000002");
    {
        QSqlQuery rows = dm.conServer().exec(QStringLiteral("Select * From QTCards"));
        InsertRows(dm, false, BuildCopyInsert(dm, QStringLiteral("QTCards"), rows.record(), false), rows);
    }
    pg.exec(QStringLiteral("update \"DemoZarel\".QTCards set PointTotal=500 where CardsCode='%1'").arg(card));
    dm.conClient().run(QStringLiteral("update QTCards set PointTotal=500 where CardsCode=:C"), {{QStringLiteral("C"), card}});
    auto serverPoints = [&] {
        return AdminValue(pg.server(), pg.name(),
                          QStringLiteral("select PointTotal from \"DemoZarel\".QTCards where CardsCode='%1'").arg(card))
            .toDouble();
    };
    auto localPoints = [&] {
        return scalar(dm.conClient(), QStringLiteral("select PointTotal from QTCards where CardsCode=:C"),
                      {{QStringLiteral("C"), card}})
            .toDouble();
    };
    static const struct {
        const char* name;
        const char* lostAfter; // the statement whose answer is the first lost
        bool made;
    } cases[] = {
        {"answer to the commit lost", "COMMIT", true},
        {"answer to the offset's record lost", "QTPointOffset", false},
    };
    double expected = 500;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        proxy.holdRepliesAfter(c.lostAfter);
        EXPECT_FALSE(OffsetCardPoints(dm, card, -40));
        if (c.made) expected -= 40;
        EXPECT_NEAR(serverPoints(), expected, 0.001);
        EXPECT_NEAR(localPoints(), expected + (c.made ? 40 : 0), 0.001); // not followed yet
        EXPECT_EQ(scalar(dm.conClient(), QStringLiteral("select count(*) from QTPointOffsetPending")).toInt(), 1);
        proxy.holdReplies(false);
        dir.prompter.clear();
        // The next error on the head office's connection takes the network
        // fault road, which reopens it and asks about the offset first.
        EXPECT_FALSE(HandleNetworkFault(dm));
        EXPECT_TRUE(dir.session.IsOnline);
        EXPECT_NEAR(localPoints(), expected, 0.001);
        EXPECT_NEAR(serverPoints(), expected, 0.001);
        const QString told = c.made ? QStringLiteral("The points offset of -40 on the member card %1 made when the "
                                                     "link broke has reached the server.")
                                    : QStringLiteral("The points offset of -40 on the member card %1 made when the "
                                                     "link broke has not reached the server: the offsetting has not "
                                                     "been made!");
        EXPECT_TRUE(dir.prompter.texts().contains(told.arg(card))) << s(dir.prompter.texts().join('|'));
        // Settled once: asking again changes nothing.
        EXPECT_EQ(SettleOffsetsInFlight(dm), 0);
        EXPECT_EQ(scalar(dm.conClient(), QStringLiteral("select count(*) from QTPointOffsetPending")).toInt(), 0);
        EXPECT_NEAR(localPoints(), expected, 0.001);
    }
    // The head office keeps the one offset that was made, under its number.
    EXPECT_EQ(AdminValue(pg.server(), pg.name(),
                         QStringLiteral("select count(*) from \"DemoZarel\".QTPointOffset where CardsCode='%1'").arg(card))
                  .toInt(),
              1);
    // An offset with an answer leaves no note, and the local copy follows.
    EXPECT_TRUE(OffsetCardPoints(dm, card, -10));
    EXPECT_NEAR(serverPoints(), expected - 10, 0.001);
    EXPECT_NEAR(localPoints(), expected - 10, 0.001);
    EXPECT_EQ(scalar(dm.conClient(), QStringLiteral("select count(*) from QTPointOffsetPending")).toInt(), 0);
}

TEST_F(LinkFaultTest, ARecordAnotherTillHoldsIsGivenUpWithItsOwnMessageAndTheTillStaysOnline)
{
    goOnline();
    const HeadOffice& ho = HeadOffice::get();
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("otherTill"));
    other.setHostName(ho.host);
    other.setPort(ho.port);
    other.setDatabaseName(pg.name());
    other.setUserName(ho.admin);
    other.setPassword(ho.password);
    ASSERT_TRUE(other.open());
    {
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec(QStringLiteral("begin")));
        ASSERT_TRUE(q.exec(QStringLiteral("update \"DemoZarel\".QTCards set PointTotal=PointTotal where CardsCode='8800000001'")));
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(OffsetCardPoints(dm, QStringLiteral("8800000001"), 5));
        EXPECT_LT(t.elapsed(), 5000);
        ASSERT_FALSE(dir.prompter.entries.isEmpty());
        EXPECT_TRUE(dir.prompter.entries.last().text.contains(LockTimeoutText())) << s(dir.prompter.entries.last().text);
        EXPECT_FALSE(HandleNetworkFault(dm));
        EXPECT_TRUE(dir.session.IsOnline);
        EXPECT_FALSE(dir.prompter.texts().contains(kNetworkFault));
        q.exec(QStringLiteral("rollback"));
    }
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("otherTill"));
}

} // namespace
} // namespace zarel::test
