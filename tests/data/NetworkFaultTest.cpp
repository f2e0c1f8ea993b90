// What the till does when a database call fails while it works online: a
// dropped connection to a server that still answers is reopened, a server
// that refuses makes the till go offline with its message.
#include "data/NetworkFault.h"

#include "data/Connection.h"
#include "data/TDMFM.h"
#include "support/TestEnv.h"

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
        ASSERT_TRUE(dm.ConnectServer(ho.serverName(), ho.admin, ho.password)) << dm.lastError().toStdString();
        ASSERT_TRUE(dir.session.IsOnline);
    }

    void TearDown() override { pg.allowConnections(); }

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
    pg.dropConnections(false);
    EXPECT_FALSE(HandleNetworkFault(dm));
    EXPECT_TRUE(dir.session.IsOnline);
    EXPECT_TRUE(dir.prompter.entries.isEmpty()) << dir.prompter.texts().join('|').toStdString();
    // The reopened connection works in the account book again.
    EXPECT_GT(dm.conServer().exec(QStringLiteral("Select Count(*) From QTShop")).next(), false);
}

TEST_F(NetworkFaultTest, RefusingServerSwitchesTheTillOffline)
{
    pg.dropConnections(true);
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
