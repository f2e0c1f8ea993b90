// What the till does when a database call fails while it works online: a
// dropped connection to a server that still answers is reopened, a server
// that refuses makes the till go offline with its message.
#include "data/NetworkFault.h"

#include "data/Connection.h"
#include "data/TDMFM.h"
#include "support/TestEnv.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace zarel::test {
namespace {

class NetworkFaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.pointAt(pg);
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        const HeadOffice& ho = HeadOffice::get();
        ASSERT_TRUE(dm.ConnectServer(ho.serverName(), ho.admin, ho.password)) << dm.lastError.toStdString();
        ASSERT_TRUE(dir.session.IsOnline);
    }

    void TearDown() override { adminExec(QStringLiteral("Alter Database \"%1\" Allow_Connections true")); }

    // Ends every session on the test database, the till's among them (each
    // gone before this returns), and when asked lets no new one in.
    void dropConnections(bool refuseNewOnes)
    {
        if (refuseNewOnes) adminExec(QStringLiteral("Alter Database \"%1\" Allow_Connections false"));
        adminExec(QStringLiteral("Select pg_terminate_backend(pid, 10000) From pg_stat_activity Where datname='%1'"));
    }

    // Runs `sql` (with %1 standing for the test database's own name) from
    // the maintenance database.
    void adminExec(const QString& sql)
    {
        const HeadOffice& ho = HeadOffice::get();
        const QString name = QStringLiteral("netfault-admin");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(ho.host);
            db.setPort(ho.port);
            db.setUserName(ho.admin);
            db.setPassword(ho.password);
            db.setDatabaseName(QStringLiteral("postgres"));
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql.arg(pg.name()))) << q.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase(name);
    }

    PgTestDb pg{QStringLiteral("netfault")};
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
};

TEST_F(NetworkFaultTest, AnsweringServerKeepsTheTillOnline)
{
    EXPECT_FALSE(HandleNetworkFault(dm));
    EXPECT_TRUE(dir.session.IsOnline);
    EXPECT_TRUE(dir.prompter.entries.isEmpty());
}

TEST_F(NetworkFaultTest, DroppedConnectionIsReopenedOnTheAccountBook)
{
    dropConnections(false);
    EXPECT_FALSE(HandleNetworkFault(dm));
    EXPECT_TRUE(dir.session.IsOnline);
    EXPECT_TRUE(dir.prompter.entries.isEmpty()) << dir.prompter.texts().join('|').toStdString();
    // The reopened connection works in the account book again.
    EXPECT_GT(dm.conServer.exec(QStringLiteral("Select Count(*) From QTShop")).next(), false);
}

TEST_F(NetworkFaultTest, RefusingServerSwitchesTheTillOffline)
{
    dropConnections(true);
    EXPECT_TRUE(HandleNetworkFault(dm));
    EXPECT_FALSE(dir.session.IsOnline);
    ASSERT_EQ(dir.prompter.entries.size(), 1);
    EXPECT_EQ(dir.prompter.entries[0].caption.toStdString(), "Hint");
    EXPECT_EQ(dir.prompter.entries[0].text.toStdString(),
              "Network fault! The system will switch to [off-net sale] automatically!");
    // Offline there is nothing more to do.
    dir.prompter.clear();
    EXPECT_FALSE(HandleNetworkFault(dm));
    EXPECT_TRUE(dir.prompter.entries.isEmpty());
}

} // namespace
} // namespace zarel::test
