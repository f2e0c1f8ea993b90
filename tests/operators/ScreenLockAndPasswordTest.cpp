// The screen lock's password rules and the cashier's password change on the
// head office and the local file.
#include "app/PosSession.h"
#include "data/Connection.h"
#include "data/TDMFM.h"
#include "operators/Operators.h"
#include "operators/ScreenLock.h"
#include "support/RecordingPrompter.h"
#include "support/TestEnv.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using namespace zarel;
using zarel::test::HeadOffice;
using zarel::test::PgTestDb;
using zarel::test::ProgramDir;

namespace {

// Covers two separate uses of passwords. The lock tests drive ScreenLock through its steps,
// begin(), passwordEntered(), confirm() and unlock() or cancel(), with only a session and a
// recording prompter behind it. The password change tests need a head office database and a local
// file, since a cashier can log in against either; they change the password and then try logins in
// both work modes to see what each store now holds.
TEST(ScreenLockTest, LockAndUnlockCompareExactly)
{
    PosSession session;
    RecordingPrompter prompter;
    ScreenLock lock(session, prompter);
    // A password left in the session gives begin() something to discard; with an empty session the
    // next check would prove nothing.
    session.LockPassword = QStringLiteral("stale");
    lock.begin();
    EXPECT_FALSE(lock.locked()) << "showing the lock window starts without a lock";

    EXPECT_FALSE(lock.passwordEntered(QString()));
    // Case counts, and in the next line so does a trailing space: the confirmation is neither
    // trimmed nor folded.
    EXPECT_FALSE(lock.confirm(QStringLiteral("Abc1"), QStringLiteral("abc1")));
    EXPECT_FALSE(lock.confirm(QStringLiteral("Abc1"), QStringLiteral("Abc1 ")));
    EXPECT_FALSE(lock.locked());
    EXPECT_EQ(prompter.texts(), QStringList({QStringLiteral("The password can not be empty!"),
                                             QStringLiteral("The password is not consistent with the affirmed password!"),
                                             QStringLiteral("The password is not consistent with the affirmed password!")}));

    ASSERT_TRUE(lock.confirm(QStringLiteral("Abc1"), QStringLiteral("Abc1")));
    EXPECT_TRUE(lock.locked());
    // Drops the three refusals from above, so that the count below covers the unlock attempts
    // alone.
    prompter.clear();
    // An empty entry is just another wrong password here. Each of the five attempts gives one hint
    // and leaves the lock in place.
    for (const char* wrong : {"abc1", "ABC1", "Abc1 ", " Abc1", ""})
        EXPECT_FALSE(lock.unlock(QString::fromLatin1(wrong))) << wrong;
    EXPECT_EQ(prompter.entries.size(), 5);
    EXPECT_EQ(s(prompter.entries.first().text), "The password you input is wrong!");
    EXPECT_TRUE(lock.locked());
    EXPECT_TRUE(lock.unlock(QStringLiteral("Abc1")));
    EXPECT_FALSE(lock.locked());
    // Unlocking also empties the password in the session, so nothing stale is left for the next
    // lock.
    EXPECT_TRUE(session.LockPassword.isEmpty());
}

TEST(ScreenLockTest, EscapeLeavesNoLock)
{
    PosSession session;
    RecordingPrompter prompter;
    ScreenLock lock(session, prompter);
    lock.begin();
    // A password accepted in the first step does not lock yet; that takes confirm(). Cancelling in
    // between therefore ends unlocked and without a hint.
    ASSERT_TRUE(lock.passwordEntered(QStringLiteral("secret")));
    lock.cancel();
    EXPECT_FALSE(lock.locked());
    EXPECT_TRUE(prompter.entries.isEmpty());
}

// An online till whose local file holds the same cashiers as a download
// would bring; Tovali (001, password 1234) logged in.
class PasswordChangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.pointAt(db);
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        dm.conClient().exec(QStringLiteral(
            "insert into QTCashier (CashierNo,CashierCode,CashierName,ShopNo,Password) values"
            " ('1111000001','001','Tovali','01','1234'), ('1111000002','002','Mira Sandvik','01','2222')"));
        const HeadOffice& ho = HeadOffice::get();
        // The local file is open and filled by now. With the head office connected as well, both
        // stores can be asked for the same cashier.
        ASSERT_TRUE(dm.ConnectServer(ho.serverName(), ho.admin, ho.password)) << s(dm.lastError());
        dir.session.ShopNo = QStringLiteral("01");
        ASSERT_TRUE(LoadCashier(dm, QStringLiteral("001")));
    }

    // Logins with `password` in both work modes: {online, offline}.
    std::pair<bool, bool> logins(const char* code, const char* password)
    {
        // Expects the session to be online, as the first login is taken for the online one. It
        // always leaves the session online, so a test that wants to go on offline must set that
        // again.
        const bool online = CheckCashierLogin(dm, QLatin1String(code), QLatin1String(password));
        dir.session.IsOnline = false;
        const bool offline = CheckCashierLogin(dm, QLatin1String(code), QLatin1String(password));
        dir.session.IsOnline = true;
        return {online, offline};
    }

    // Members are destroyed in reverse order, so dm with its connections goes before the directory
    // and the database it uses.
    PgTestDb db{QStringLiteral("password")};
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
};

TEST_F(PasswordChangeTest, RefusalsChangeNothing)
{
    EXPECT_EQ(ChangeCashierPassword(dm, QStringLiteral("1235"), QStringLiteral("n"), QStringLiteral("n")),
              PasswordChange::WrongOld);
    // The old password is right this time, and the two new ones differ only in case, which is
    // enough to refuse.
    EXPECT_EQ(ChangeCashierPassword(dm, QStringLiteral("1234"), QStringLiteral("New9"), QStringLiteral("new9")),
              PasswordChange::NotConfirmed);
    EXPECT_EQ(dir.prompter.texts(), QStringList({QStringLiteral("The old password you input is wrong!"),
                                                 QStringLiteral("The new password and the confirm password are different!")}));
    // The old password still opens both stores, so neither refusal wrote to one of them before
    // giving up.
    EXPECT_EQ(logins("001", "1234"), std::make_pair(true, true));
}

TEST_F(PasswordChangeTest, NewPasswordLogsInInBothModesAndTheOldOneNoLonger)
{
    // The apostrophe and the space are deliberate test data: an apostrophe pasted into an SQL text
    // would end the string early, and a trimmed or altered password would fail the logins below.
    ASSERT_EQ(ChangeCashierPassword(dm, QStringLiteral("1234"), QStringLiteral("O'k 9"), QStringLiteral("O'k 9")),
              PasswordChange::Changed);
    EXPECT_EQ(dir.prompter.texts(), QStringList{QStringLiteral("The password has been changed!")})
        << "success is told";
    ASSERT_EQ(dir.prompter.entries.size(), 1);
    EXPECT_EQ(s(dir.prompter.entries.at(0).caption), "Hint!");
    // Both stores must have dropped the old password. A change that reached only one would give a
    // mixed pair such as {false, true}.
    EXPECT_EQ(logins("001", "1234"), std::make_pair(false, false));
    EXPECT_EQ(logins("001", "O'k 9"), std::make_pair(true, true));
    EXPECT_EQ(logins("002", "2222"), std::make_pair(true, true)) << "only the logged-in cashier changes";

    // An empty new password is taken when its confirmation is empty too.
    ASSERT_EQ(ChangeCashierPassword(dm, QStringLiteral("O'k 9"), QString(), QString()), PasswordChange::Changed);
    // Unlike the screen lock, which refuses an empty password, a cashier may have one, and it
    // works in both modes.
    EXPECT_EQ(logins("001", ""), std::make_pair(true, true));
}

} // namespace
