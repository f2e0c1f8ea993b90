// A till linked to a replicated head office (headoffice/pg-replicas): its
// downloads and goods lookups read from a hot standby, everything that
// spends or stores money goes to the primary; a standby that is gone is left
// for the next one and the primary, and a primary that is gone takes the till
// offline as before. Where each statement ran is read from the servers' own
// statement statistics (pg_stat_statements).
#include "app/Clock.h"
#include "data/DbError.h"
#include "data/NetworkFault.h"
#include "data/TDMFM.h"
#include "sales/BillRules.h"
#include "sales/GoodsLookup.h"
#include "settings/Settings.h"
#include "shifts/Shifts.h"
#include "support/MasterData.h"
#include "support/TestEnv.h"
#include "support/TestHelpers.h"
#include "sync/Download.h"
#include "sync/TillBills.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace zarel::test {
namespace {

const ReplicatedHeadOffice& pair() { return ReplicatedHeadOffice::get(); }

// The administrator's view of standby `i` (0-based).
HeadOffice standby(int i)
{
    HeadOffice h = pair().primary;
    h.port = pair().standbyPorts.at(i);
    return h;
}

// Starts server `n` of the pair again after a test stopped it.
void startAgain(int n)
{
    try {
        ReplicatedHeadOffice::control(QStringLiteral("start"), n);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
}

class StandbyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.pointAt(pg);
        // The new database must have reached both standbys before a till
        // connects to them.
        waitForReplay(0);
        waitForReplay(1);
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
    }

    // Names the standbys the till reads from and connects it to the primary.
    void connect(const QString& readServers)
    {
        WriteSetting(dir.settingsPath(), QStringLiteral("ConnectSet"), QStringLiteral("ReadServer"), readServers);
        const HeadOffice& ho = pair().primary;
        ASSERT_TRUE(dm.ConnectServer(ho.serverName(), ho.admin, ho.password)) << s(dm.lastError());
        ASSERT_TRUE(dir.session.IsOnline);
    }

    // Waits until standby `i` has replayed everything the primary wrote so far.
    void waitForReplay(int i) const
    {
        const QString lsn = AdminValue(pair().primary, QStringLiteral("postgres"),
                                       QStringLiteral("select pg_current_wal_lsn()::text"))
                                .toString();
        const QString sql = QStringLiteral("select pg_last_wal_replay_lsn() >= '%1'::pg_lsn").arg(lsn);
        ASSERT_TRUE(QTest::qWaitFor([&] { return AdminValue(standby(i), QStringLiteral("postgres"), sql).toBool(); },
                                    30000))
            << "standby " << i << " did not replay up to " << s(lsn);
    }

    // How many times statements on this till's database matching `pattern`
    // (ILIKE) ran on `server`.
    qint64 calls(const HeadOffice& server, const QString& pattern) const
    {
        return AdminValue(server, QStringLiteral("postgres"),
                          QStringLiteral("select coalesce(sum(calls),0) from pg_stat_statements "
                                         "where dbid=(select oid from pg_database where datname='%1') "
                                         "and query ilike '%2'")
                              .arg(pg.name(), pattern))
            .toLongLong();
    }

    // The till of demo shop 01 with the master data and a shift, selling online.
    void readyToSell()
    {
        CopyMasterDataToLocal(dm);
        UseDemoShopOffline(dir.session);
        ASSERT_TRUE(OpenShift(dm, 0, clock));
        dir.session.IsOnline = true;
        ASSERT_TRUE(entry.open());
    }

    // A bill paid partly from saving card 8800000005, and one partly with
    // voucher VC000002 (a saving card's bill takes no voucher).
    QString sellWithCard() { return RingUpBill(entry, TillBill{{{"00000004", 129, 1}}, "8800000005", 20}); }
    QString sellWithVoucher()
    {
        return RingUpBill(entry, TillBill{{{"00000005", 145, 1}}, "", 0, "VC000002", 100, 30});
    }

    PgTestDb pg{pair().primary, QStringLiteral("standby")};
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
    SettableClock clock{QDateTime::currentDateTime()};
    SaleEntry entry{dm, clock};

    const QString goodsRead = QStringLiteral("select%from%jbgoods%");
    const QString goodsSearch = QStringLiteral("%p_qtselectgoods%");
};

TEST_F(StandbyTest, DownloadsAndLookupsReadFromTheStandby)
{
    connect(standby(0).serverName());
    ASSERT_TRUE(DownloadData(dm, DownloadEntire)) << s(dir.prompter.texts().join('|'));
    EXPECT_EQ(s(dm.readServerName()), s(standby(0).serverName()));
    EXPECT_GT(calls(standby(0), goodsRead), 0);
    EXPECT_EQ(calls(pair().primary, goodsRead), 0);
    EXPECT_EQ(scalar(dm.conClient(), QStringLiteral("Select Count(*) From JBGoods")).toInt(), 300);

    // A goods item changed on the primary reaches the till through the
    // standby once the standby has replayed the change.
    pg.exec(QStringLiteral("update \"DemoZarel\".JBGoods set GoodsName='Standby Coat' where GoodsNo='00000005'"));
    waitForReplay(0);
    const qint64 standbyBefore = calls(standby(0), goodsRead);
    ASSERT_TRUE(DownloadData(dm, DownloadIncremental)) << s(dir.prompter.texts().join('|'));
    EXPECT_EQ(s(scalar(dm.conClient(), QStringLiteral("Select GoodsName From JBGoods Where GoodsNo='00000005'"))
                    .toString()),
              "Standby Coat");
    EXPECT_GT(calls(standby(0), goodsRead), standbyBefore);
    EXPECT_EQ(calls(pair().primary, goodsRead), 0);

    const QList<QSqlRecord> found = QueryServerGoods(dm, QStringLiteral("ZR000001")).toList();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(s(found[0].value(QStringLiteral("GoodsName")).toString()), "Classic Crew T-Shirt");
    EXPECT_EQ(calls(standby(0), goodsSearch), 1);
    EXPECT_EQ(calls(pair().primary, goodsSearch), 0);
    EXPECT_TRUE(dir.prompter.entries.isEmpty()) << s(dir.prompter.texts().join('|'));
}

TEST_F(StandbyTest, StandbysServeTheTillsLoginOverTls)
{
    connect(standby(1).serverName() + QLatin1Char(';') + standby(0).serverName());
    Connection& c = dm.conRead();
    ASSERT_EQ(s(dm.readServerName()), s(standby(1).serverName()));
    EXPECT_EQ(scalar(c, QStringLiteral("select current_user")).toString(), pair().primary.admin);
    EXPECT_TRUE(scalar(c, QStringLiteral("select pg_is_in_recovery()")).toBool());
    EXPECT_TRUE(scalar(c, QStringLiteral("select ssl from pg_stat_ssl where pid=pg_backend_pid()")).toBool());
    EXPECT_TRUE(c.db().connectOptions().contains(QStringLiteral("sslmode=verify-full")));
    EXPECT_EQ(QueryServerGoods(dm, QStringLiteral("ZR000001")).toList().size(), 1);
    EXPECT_EQ(calls(standby(1), goodsSearch), 1);

    // Without TLS a standby refuses the tills' login as the primary does.
    WriteSetting(dir.settingsPath(), QStringLiteral("ConnectSet"), QStringLiteral("SslMode"), QStringLiteral("disable"));
    PosSession other = dir.session;
    TDMFM plain{other, dir.prompter};
    EXPECT_FALSE(plain.ConnectServer(standby(0).serverName(), pair().primary.admin, pair().primary.password));
    EXPECT_TRUE(plain.tlsRefused()) << s(plain.lastError());
}

TEST_F(StandbyTest, MoneyIsReadAndWrittenOnThePrimary)
{
    connect(standby(0).serverName());
    readyToSell();
    const QString cardBill = sellWithCard();
    ASSERT_FALSE(cardBill.isEmpty()) << s(dir.prompter.texts().join('|'));
    const QString voucherBill = sellWithVoucher();
    ASSERT_FALSE(voucherBill.isEmpty()) << s(dir.prompter.texts().join('|'));

    for (const QString& orderNo : {cardBill, voucherBill})
        EXPECT_EQ(AdminValue(pair().primary, pg.name(),
                             QStringLiteral("select count(*) from \"DemoZarel\".QTSaleOrder where OrderNo='%1'")
                                 .arg(orderNo))
                      .toInt(),
                  1)
            << s(orderNo);
    EXPECT_EQ(AdminValue(pair().primary, pg.name(),
                         QStringLiteral("select IsBack from \"DemoZarel\".QTVoucher where VoucherCode='VC000002'"))
                  .toInt(),
              1);
    EXPECT_DOUBLE_EQ(AdminValue(pair().primary, pg.name(),
                                QStringLiteral("select Amount from \"DemoZarel\".QTCards where CardsCode='8800000005'"))
                         .toDouble(),
                     1180.5);
    // The card, the voucher and the bill never touched the standby.
    for (const char* table : {"%qtcards%", "%qtvoucher%", "%qtsaleorder%"}) {
        EXPECT_EQ(calls(standby(0), QLatin1String(table)), 0) << table;
        EXPECT_GT(calls(pair().primary, QLatin1String(table)), 0) << table;
    }
}

TEST_F(StandbyTest, GoneStandbysAreLeftForTheNextAndThePrimaryWithoutAMessage)
{
    // Nothing listens on port 1; the silent server takes connections and
    // never answers, as a hung machine would: the till goes on to the
    // standby after the short connect time-out instead of stalling.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    connect(QStringLiteral("127.0.0.1,1; 127.0.0.1,%1;").arg(silent.serverPort()) + standby(1).serverName());
    QElapsedTimer took;
    took.start();
    EXPECT_NE(&dm.conRead(), &dm.conServer());
    EXPECT_LT(took.elapsed(), 10000);
    EXPECT_EQ(s(dm.readServerName()), s(standby(1).serverName()));
    ASSERT_TRUE(DownloadData(dm, DownloadEntire)) << s(dir.prompter.texts().join('|'));
    EXPECT_EQ(s(dm.readServerName()), s(standby(1).serverName()));
    EXPECT_GT(calls(standby(1), goodsRead), 0);

    dm.standbyRetrySeconds = 0;
    ReplicatedHeadOffice::control(QStringLiteral("stop"), 2);
    auto restart = qScopeGuard([] { startAgain(2); });

    // The open standby connection broke: the lookup is answered by the primary.
    EXPECT_EQ(QueryServerGoods(dm, QStringLiteral("ZR000002")).size(), 1);
    EXPECT_EQ(calls(pair().primary, goodsSearch), 1);
    EXPECT_TRUE(dm.readServerName().isEmpty());

    ASSERT_TRUE(DownloadData(dm, DownloadIncremental)) << s(dir.prompter.texts().join('|'));
    EXPECT_GT(calls(pair().primary, goodsRead), 0);

    // The till keeps selling online.
    readyToSell();
    EXPECT_FALSE(sellWithCard().isEmpty()) << s(dir.prompter.texts().join('|'));
    EXPECT_TRUE(dir.session.IsOnline);
    EXPECT_TRUE(dir.prompter.entries.isEmpty()) << s(dir.prompter.texts().join('|'));

    // A standby that is back is taken again once its retry time has passed.
    restart.dismiss();
    ReplicatedHeadOffice::control(QStringLiteral("start"), 2);
    dm.conRead();
    EXPECT_EQ(s(dm.readServerName()), s(standby(1).serverName()));
}

TEST_F(StandbyTest, GonePrimaryTakesTheTillOffline)
{
    connect(standby(0).serverName());
    readyToSell();
    ASSERT_EQ(QueryServerGoods(dm, QStringLiteral("ZR000004")).size(), 1);

    ReplicatedHeadOffice::control(QStringLiteral("stop"), 0);
    const auto restart = qScopeGuard([] { startAgain(0); });

    // The bill cannot be stored on the primary; the till's fault handling
    // finds the primary gone and works offline from then on.
    dm.conServer().clearErrors();
    try {
        EXPECT_TRUE(sellWithCard().isEmpty());
    } catch (const DbError&) {
        // what the sale screen's error hook receives
    }
    ASSERT_FALSE(dm.conServer().errors().isEmpty());
    dir.prompter.clear();
    EXPECT_TRUE(HandleNetworkFault(dm));
    EXPECT_FALSE(dir.session.IsOnline);
    ASSERT_FALSE(dir.prompter.entries.isEmpty());
    EXPECT_EQ(s(dir.prompter.entries[0].text),
              "Network fault! The system will switch to [off-net sale] automatically!");

    // Offline the till sells on.
    EXPECT_FALSE(RingUpBill(entry, TillBill{{{"00000005", 45, 1}}}).isEmpty());
}

} // namespace
} // namespace zarel::test
