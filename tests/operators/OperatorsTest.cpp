// Cashier login and rights on both engines: the demo head office online and
// the local file (with the same cashiers as a download would bring) offline.
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/TDMFM.h"
#include "operators/Operators.h"
#include "support/TestEnv.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using namespace zarel;
using zarel::test::HeadOffice;
using zarel::test::PgTestDb;
using zarel::test::ProgramDir;

namespace {


// Runs the same login, cashier and rights checks twice, with the test parameter choosing the
// engine. SetUp fills the local file in both runs and, when online, goes on to connect to a head
// office database of the test's own. The functions under test take the TDMFM and work from the
// session it was built with: IsOnline tells which engine is in use and ShopNo limits which
// cashiers are found, so tests change the till's shop by assigning to the session. Members are
// destroyed in reverse order, so dm goes before the database it was connected to.
class OperatorsTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        // Cashiers of the demo facts, plus one whose code and password hold quotes.
        dm.conClient().exec(
            "insert into QTCashier (CashierNo,CashierCode,CashierName,ShopNo,Password) values"
            " ('1111000001','001','Tovali','01','1234'), ('1111000002','002','Mira Sandvik','01','2222'),"
            " ('1111000003','003','Oren Blake','01','3333'), ('1111000004','004','Lina Petrov','01',''),"
            " ('1111000005','005','Kai Jensen','02','5555')");
        // Cashier 002 is the one cashier given rights here; the others have no rows, which is how
        // a refused right is stored.
        dm.conClient().exec("insert into QTCashierRight (CashierNo,RightID) values ('1111000002',1),"
                          " ('1111000002',2),('1111000002',3),('1111000002',11),('1111000002',17)");
        // Doubled quotes are SQL escapes: the stored code is O'N and the password p'w, as the
        // login cases type them.
        const char* quoted = "insert into QTCashier (CashierNo,CashierCode,CashierName,ShopNo,Password)"
                             " values ('1111000099','O''N','Quote','01','p''w')";
        dm.conClient().exec(quoted);
        // `db` stays empty offline, so code that uses it has to check online() first.
        if (online()) {
            db.emplace(QStringLiteral("operators"));
            // The schema is chosen in the same call as the insert, so that the row lands in the
            // demo account book.
            db->exec(QStringLiteral("set search_path to \"DemoZarel\";") + quoted);
            dir.pointAt(*db);
            const HeadOffice& ho = HeadOffice::get();
            ASSERT_TRUE(dm.ConnectServer(ho.serverName(), ho.admin, ho.password)) << s(dm.lastError());
        }
        // The fixture does not set IsOnline itself. Checking it here stops a run that would
        // otherwise test the wrong engine and still pass; a fatal failure in SetUp skips the test
        // body.
        ASSERT_EQ(dir.session.IsOnline, online());
        dir.session.ShopNo = "01";
    }

    bool online() const { return GetParam(); }

    std::optional<PgTestDb> db;
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
};

TEST_P(OperatorsTest, LoginNeedsCodePasswordAndShop)
{
    // The till is in shop 01, so 005 fails despite its right password. The last entry would match
    // a row if the texts were pasted into the SQL.
    static const struct {
        const char* code;
        const char* password;
        bool ok;
        const char* what;
    } cases[] = {
        {"001", "1234", true, "right login"},
        {"001", "4321", false, "wrong password"},
        {"001", "", false, "empty password for a cashier who has one"},
        {"004", "", true, "empty password of a cashier whose password is empty"},
        {"004", "x", false, "a password for a cashier without one"},
        {"005", "5555", false, "cashier of another shop"},
        {"001 ", "1234", false, "code not trimmed"},
        {"999", "1234", false, "unknown code"},
        {"O'N", "p'w", true, "code and password with quotes"},
        {"' or '1'='1", "' or '1'='1", false, "quotes are values, not SQL"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckCashierLogin(dm, c.code, c.password), c.ok) << c.what << (online() ? " online" : " offline");

    // Qt tells a null QString from an empty one, and in SQL a comparison with NULL matches no row,
    // so the null has to count as "" for cashier 004 to get in.
    EXPECT_TRUE(CheckCashierLogin(dm, "004", QString())) << "an untouched (null) password box is the empty text";
    EXPECT_FALSE(CheckCashierLogin(dm, "001", QString()));

    // The shop is read from the session at each call, so the change takes effect without
    // reconnecting.
    dir.session.ShopNo = "02";
    EXPECT_TRUE(CheckCashierLogin(dm, "005", "5555")) << "at a till of its own shop";
    EXPECT_FALSE(CheckCashierLogin(dm, "001", "1234"));
}

TEST_P(OperatorsTest, LoadCashierFillsTheSession)
{
    // Another shop's cashier with the same code, stored first.
    const char* twin = "insert into QTCashier (CashierNo,CashierCode,CashierName,ShopNo,Password)"
                       " values ('1111000090','002','Other Shop','02','2222')";
    // 002 is deleted and put back after its twin, so a lookup that ignored the shop and took the
    // first row would find 1111000090.
    dm.conClient().exec("delete from QTCashier where CashierCode='002'");
    dm.conClient().exec(twin);
    dm.conClient().exec("insert into QTCashier (CashierNo,CashierCode,CashierName,ShopNo,Password) values"
                      " ('1111000002','002','Mira Sandvik','01','2222')");
    if (online()) db->exec(QStringLiteral("set search_path to \"DemoZarel\";") + twin);

    ASSERT_TRUE(LoadCashier(dm, "002"));
    EXPECT_EQ(s(dir.session.CashierNo), "1111000002");
    EXPECT_EQ(s(dir.session.CashierCode), "002");
    EXPECT_EQ(s(dir.session.CashierName), "Mira Sandvik");

    // A failed lookup must leave the previous cashier in the session, not a half-filled or blank
    // one.
    EXPECT_FALSE(LoadCashier(dm, "999"));
    EXPECT_EQ(s(dir.session.CashierNo), "1111000002") << "an unknown code changes nothing";
    EXPECT_FALSE(LoadCashier(dm, "005")) << "a cashier of another shop";
    EXPECT_EQ(s(dir.session.CashierNo), "1111000002");

    dir.session.ShopNo = "02";
    ASSERT_TRUE(LoadCashier(dm, "002"));
    EXPECT_EQ(s(dir.session.CashierNo), "1111000090") << "the code is looked up in the till's shop";
}

TEST_P(OperatorsTest, RightsAreTheRowsOfTheCashier)
{
    // The last entry starts with a cashier number that does hold the right to sell; it is refused
    // because the whole text is compared as one value.
    static const struct {
        const char* cashier;
        Right right;
        bool granted;
    } cases[] = {
        {"1111000002", Right::TakeOverShift, true},  {"1111000002", Right::Sell, true},
        {"1111000002", Right::Present, true},        {"1111000002", Right::ChangeCardPassword, true},
        {"1111000002", Right::Discount, false},      {"1111000002", Right::ReturnGoods, false},
        {"1111000003", Right::TakeOverShift, false}, {"9999999999", Right::Sell, false},
        {"1111000002' or '1'='1", Right::Sell, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckRight(dm, c.cashier, c.right), c.granted)
            << c.cashier << " right " << static_cast<int>(c.right) << (online() ? " online" : " offline");

    // Plain numbers are accepted as well as Right values. 0 and 18 lie on either side of the ids
    // granted in SetUp, and an id without a row is simply refused.
    EXPECT_FALSE(CheckRight(dm, "1111000002", 0));
    EXPECT_FALSE(CheckRight(dm, "1111000002", 18));
    // The form without a cashier number asks about the one in the session.
    dir.session.CashierNo = "1111000002";
    EXPECT_TRUE(CheckRight(dm, Right::HandOverShift));
    EXPECT_FALSE(CheckRight(dm, Right::ChangePrice));
}

// The table is dropped on the engine under test, as dropping the other side's copy would leave the
// query working.
TEST_P(OperatorsTest, DatabaseErrorsReachTheCaller)
{
    (online() ? db->book() : dm.current()).execDirect("drop table QTCashierRight");
    // The error must come out as an exception: returning false would make a broken database look
    // like a missing right.
    EXPECT_THROW(CheckRight(dm, "1111000002", 1), DbError);
}

// The names replace the default /0 and /1, so a failure reads as .../Offline or .../Online.
INSTANTIATE_TEST_SUITE_P(Engines, OperatorsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Online" : "Offline"; });

} // namespace
