// The main menu: its buttons and keys, the refusals of each command, the
// take-over and hand-over through the menu up to the new login, the exit and
// clear-data questions, the work mode switch and the announcement list; on
// the delivered local file and on the demo head office.
#include "app/Clock.h"
#include "app/TfrmGG.h"
#include "app/TfrmMain.h"
#include "data/Connection.h"
#include "data/TDMFM.h"
#include "operators/TfrmChangePasswor.h"
#include "queries/TfrmQryCKCurrStore.h"
#include "queries/TfrmQryCards.h"
#include "queries/TfrmQryGoods.h"
#include "queries/TfrmQrySPGoods.h"
#include "queries/TfrmQrySaleDetail.h"
#include "settings/Settings.h"
#include "shifts/Shifts.h"
#include "shifts/TfrmGetBoxMoney.h"
#include "shifts/TfrmShowOverMsg.h"
#include "support/TestEnv.h"
#include "ui/ModalDriver.h"
#include "support/TestHelpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

using namespace zarel;
using zarel::test::Box;
using zarel::test::expectBoxes;
using zarel::test::HeadOffice;
using zarel::test::Modals;
using zarel::test::PgTestDb;
using zarel::test::ProgramDir;

namespace {


// Takes a literal, so a table of const char* texts can be turned into expected boxes at the point
// of comparison.
Box hint(const char* text) { return test::hintBox(text); }
// Expected yes/no question. The caption is part of the comparison value: the hand-over question
// carries "Hint", while the exit, clear-data and work mode questions have an empty caption.
Box ask(const char* caption, const char* text)
{
    return {QString::fromUtf8(caption), PromptIcon::Question, QString::fromUtf8(text)};
}

const QString kTovali = QStringLiteral("1111000001");
const QString kMira = QStringLiteral("1111000002");
const QString kOren = QStringLiteral("1111000003"); // no rights
// Start time of the fixture's clock, fixed so that shifts opened by the tests do not depend on the
// real time.
const QDateTime kOn(QDate(2024, 5, 6), QTime(9, 0, 0));

const char* const kNotAuthorized = "You are not authorized to use this operation!";
const char* const kOnlineOnly = "This function will take affect only under the [linked-net sale] mode!";
// Chosen when OverFlag is 0. The spacing differs from kExit, which has two spaces before "exit",
// so the two texts cannot share a common tail.
const char* const kExitOnDuty =
    "You did not do[Hand over the shift],exiting the system may cause financial result problems \r\n  Are you sure "
    "to exit system?";
const char* const kExit = "Are you sure to  exit system?";

// Texts in row order; a caller that does not care about the order sorts the result itself.
QStringList listTexts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// A till on its delivered local file with Tovali (all rights), Mira Sandvik
// and Oren Blake (no rights) in the local cashier tables, Tovali logged in and
// no shift on duty. The menu is shown.
class MainMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come first, because addCashier writes through the local connection. A failed
        // ASSERT leaves SetUp at once, so nothing below runs on a closed database.
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        addCashier(kTovali, "Tovali", 17);
        addCashier(kMira, "Mira Sandvik", 0);
        addCashier(kOren, "Oren Blake", 0);
        PosSession& ss = dir.session;
        ss.ShopNo = ss.ShopCode = QStringLiteral("01");
        // 1 means no shift is on duty and 0 means one is; the tests set this field directly when
        // they need the other state.
        ss.OverFlag = 1;
        loginAs(kTovali, "Tovali");
    }

    // Gives the cashier the rights numbered 1 up to the given count: 17 inserts RightID 1 to 17,
    // and 0 inserts no right rows at all.
    void addCashier(const QString& no, const char* name, int rights)
    {
        dm.conClient().exec("Insert Into QTCashier (CashierNo,CashierName,ShopNo) Values (:No,:Name,'01')",
                          {{"No", no}, {"Name", QString::fromUtf8(name)}});
        for (int r = 1; r <= rights; ++r)
            dm.conClient().exec("Insert Into QTCashierRight (CashierNo,RightID) Values (:No,:Right)",
                              {{"No", no}, {"Right", r}});
    }

    // Sets the session fields without a password or a database lookup. The number decides which
    // QTCashierRight rows belong to the cashier, so it must be one that SetUp has added.
    void loginAs(const QString& no, const char* name)
    {
        dir.session.CashierNo = no;
        dir.session.CashierName = QString::fromUtf8(name);
    }

    qint64 count(const char* table)
    {
        // A table name cannot be bound as a query parameter, so it is joined into the text; pass
        // literals. count(*) gives one row even for an empty table.
        QSqlQuery q = dm.conClient().exec(QStringLiteral("Select count(*) From ") + QLatin1String(table));
        q.next();
        return q.value(0).toLongLong();
    }

    // Reads the settings file afresh, so a test sees what was written to disk and not what the
    // session holds in memory.
    QString setting(const char* section, const char* key) { return ReadSetting(dir.settingsPath(), section, key); }

    // Finds a button by its object name, not its caption. The result is null if no child has that
    // name, and callers use it without a check.
    QPushButton* button(const char* name) { return menu.findChild<QPushButton*>(QLatin1String(name)); }
    QListWidget* information() { return menu.findChild<QListWidget*>("lstInformation"); }

    // The declaration order matters: dm refers to the session and prompter in dir, and menu refers
    // to dm and clock. Members are built in this order and destroyed in reverse. The menu
    // therefore already exists when SetUp opens the local database.
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
    SettableClock clock{kOn};
    TfrmMain menu{dm, clock};
    int logins = 0;
    // Written by the login hook of HandOverEndsWithTheNewLogin and checked after the key press has
    // returned.
    bool hiddenDuringLogin = false;
};

TEST_F(MainMenuTest, ShowsItsTitlesAndEveryButtonWithItsKey)
{
    menu.show();
    EXPECT_EQ(s(menu.windowTitle()), "Zarel  Business Pos System");
    QStringList labels;
    for (QLabel* l : menu.findChildren<QLabel*>()) labels << l->text();
    EXPECT_TRUE(labels.contains("Zarel  Clothes Pos System")) << s(labels.join('|'));
    EXPECT_TRUE(labels.contains("Information")) << s(labels.join('|'));
    EXPECT_TRUE(menu.isMaximized() || menu.windowState() & Qt::WindowMaximized);

    QStringList captions;
    for (QPushButton* b : menu.findChildren<QPushButton*>()) captions << b->text();
    // The order in which findChildren returns the buttons is not under test. Sorting both lists
    // leaves an exact comparison of the set, so a missing, extra or renamed button fails.
    captions.sort();
    QStringList expected{"Take over the shift(F2)",   "Look Sales list(F3)",      "Change password(F4)",
                         "Switch Work Mode(F5)",      "Sales (F6)",               "Hand over the shift(F7)",
                         "Parameters setting(F8)",    "Exit System(F9)",          "Look Goods(F10)",
                         "Look member data(F11)",     "Sales promotion goods(F12)", "Current stock(Ctrl+K)"};
    expected.sort();
    EXPECT_EQ(captions, expected);
}

// Each row sets up one reason for refusal and keeps the others out of the way. F6 without a shift
// is pressed by Tovali, who has every right, and F6 without right 3 is pressed with a shift on
// duty. The rows with extra modifiers show that function keys ignore them, while Ctrl+K must match
// exactly.
TEST_F(MainMenuTest, CommandsRefuseWithTheirTexts)
{
    static const struct {
        const char* what;
        // True logs in Oren, who has no rights; false logs in Tovali, who has them all.
        bool withoutRights;
        int overFlag;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* refusal; // nullptr: no message
    } cases[] = {
        {"F2 without right 1", true, 1, Qt::Key_F2, Qt::NoModifier, kNotAuthorized},
        {"Shift+F2 without right 1", true, 1, Qt::Key_F2, Qt::ShiftModifier, kNotAuthorized},
        {"F7 without right 2", true, 0, Qt::Key_F7, Qt::NoModifier, kNotAuthorized},
        {"Ctrl+Alt+F7 without right 2", true, 0, Qt::Key_F7, Qt::ControlModifier | Qt::AltModifier, kNotAuthorized},
        {"F7 without a shift", false, 1, Qt::Key_F7, Qt::NoModifier,
         "You didn't take over the shift,unable to  hand over the shift!"},
        {"F4 offline", false, 1, Qt::Key_F4, Qt::NoModifier, kOnlineOnly},
        {"Ctrl+K offline", false, 1, Qt::Key_K, Qt::ControlModifier, kOnlineOnly},
        {"Ctrl+Shift+K is not Ctrl+K", false, 1, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, nullptr},
        {"F6 without a shift", false, 1, Qt::Key_F6, Qt::NoModifier, "You didn't take over the shift ,unable to sell"},
        {"Alt+F6 without a shift", false, 1, Qt::Key_F6, Qt::AltModifier,
         "You didn't take over the shift ,unable to sell"},
        {"F6 with a shift on duty, without right 3", true, 0, Qt::Key_F6, Qt::NoModifier, kNotAuthorized},
    };
    menu.show();
    for (const auto& c : cases) {
        if (c.withoutRights)
            loginAs(kOren, "Oren Blake");
        else
            loginAs(kTovali, "Tovali");
        dir.session.OverFlag = c.overFlag;
        dir.prompter.clear();
        // No handler is registered, so any window that did open would raise one of the two
        // counters; their sum must stay 0.
        Modals modals;
        QTest::keyClick(&menu, c.key, c.mods);
        EXPECT_EQ(modals.driven + modals.failSafes, 0) << c.what << ": no window opens";
        if (c.refusal)
            expectBoxes(dir.prompter, {hint(c.refusal)}, c.what);
        else
            expectBoxes(dir.prompter, {}, c.what);
        EXPECT_TRUE(menu.isVisible()) << c.what;
        // A refused command must leave the duty state as the row set it.
        EXPECT_EQ(dir.session.OverFlag, c.overFlag) << c.what;
    }
    // Checked once after all rows: none of the refused take-overs may have written a shift record.
    EXPECT_EQ(count("QTOnOverOrder"), 0);
}

TEST_F(MainMenuTest, QueryKeysAndButtonsOpenTheirLists)
{
    menu.show();
    static const struct {
        Qt::Key key;
        const char* button;
        const char* caption;
    } cases[] = {
        {Qt::Key_F3, "spbtSalesList", "Pos Bill list"},
        {Qt::Key_F10, "spbtGoods", "Look Goods "},
        {Qt::Key_F11, "spbtCards", "member cards data"},
        {Qt::Key_F12, "spbtPromotionGoods", "Sales promotion goods list"},
    };
    for (const auto& c : cases) {
        // Each list is opened twice, by key and by button, which makes eight windows for the four
        // rows. Both ways must lead to the same caption.
        for (bool byKey : {true, false}) {
            Modals modals;
            QString caption;
            // One handler on the shared ListWindow type serves all four lists, and the caption
            // tells which one opened. The handler must close the window, because the key press or
            // click does not return while a modal window is running.
            modals.on<ListWindow>([&](ListWindow& w) {
                caption = w.windowTitle();
                w.reject();
            });
            if (byKey)
                QTest::keyClick(&menu, c.key);
            else
                button(c.button)->click();
            EXPECT_EQ(modals.driven, 1) << c.caption << byKey;
            EXPECT_EQ(modals.failSafes, 0) << c.caption;
            EXPECT_EQ(s(caption), c.caption) << byKey;
        }
    }
    expectBoxes(dir.prompter, {}, "lists");
}

TEST_F(MainMenuTest, TakeOverWhileOnDutyNamesTheCashierOnDuty)
{
    // The shift is faked in the session alone, with no record behind it, so the count of 0 below
    // still proves that F2 wrote nothing. The message has to turn the number in OnOperatorNo into
    // a name.
    dir.session.OverFlag = 0;
    dir.session.OnOperatorNo = kMira;
    menu.show();
    QTest::keyClick(&menu, Qt::Key_F2);
    expectBoxes(dir.prompter,
                {hint("Someone haven't handed over the shift,you can not take over the shift!\r\n The cashier who is "
                      "on duty,is: Mira Sandvik !")},
                "on duty");
    EXPECT_EQ(count("QTOnOverOrder"), 0);
}

TEST_F(MainMenuTest, TakeOverWithTheCashInTheDrawer)
{
    // Moves the clock to half an hour before its start time, on the same day, before the shift is
    // opened.
    clock.set(QDateTime(kOn.date(), QTime(8, 30, 0)));
    menu.show();
    Modals modals;
    QString proposed;
    modals.on<TfrmGetBoxMoney>([&](TfrmGetBoxMoney& w) {
        // Must be read before typing, since the keystrokes replace the proposal.
        proposed = w.suiEdtInput->text();
        QTest::keyClicks(w.suiEdtInput, QStringLiteral("500")); // replaces the selected proposal
        QTest::keyClick(w.suiEdtInput, Qt::Key_Return);
    });
    QTest::keyClick(&menu, Qt::Key_F2);
    EXPECT_EQ(modals.driven, 1);
    EXPECT_EQ(modals.failSafes, 0);
    EXPECT_EQ(s(proposed), "0"); // SysSet.OnverBoxAmount of the shipped settings
    expectBoxes(dir.prompter, {hint("Taking over the shift has finished,you can begin to sell")}, "take-over");

    // The new state must be in the session and in the settings file alike, so the same two values
    // are checked in both places.
    EXPECT_EQ(dir.session.OverFlag, 0);
    EXPECT_EQ(s(dir.session.OnOperatorNo), s(kTovali));
    EXPECT_EQ(s(setting("SysSet", "OverFlag")), "0");
    EXPECT_EQ(s(setting("SysSet", "OnOperatorNo")), s(kTovali));
    QSqlQuery q = dm.conClient().exec("Select OrderNo,CashierNo,OnBoxAmount,OverAmount,OverFlag From QTOnOverOrder");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(s(q.value("OrderNo").toString()), s(dir.session.OnOverOrderNo));
    EXPECT_EQ(s(q.value("CashierNo").toString()), s(kTovali));
    EXPECT_DOUBLE_EQ(q.value("OnBoxAmount").toDouble(), 500);
    // No sale has been made yet, so the closing amount of the new record equals the opening
    // amount: 500 and 500.
    EXPECT_DOUBLE_EQ(q.value("OverAmount").toDouble(), 500);
    EXPECT_EQ(q.value("OverFlag").toInt(), 0);
    // Exactly one shift record may exist after a single take-over.
    EXPECT_FALSE(q.next());
}

// Runs the whole chain behind F7: the question, the shift summary window, the hidden menu, the
// login hook, and then either the menu again or the end of the program. The hook's return value
// alone separates the two rows.
TEST_F(MainMenuTest, HandOverEndsWithTheNewLogin)
{
    static const struct {
        const char* what;
        bool loggedIn;
    } cases[] = {{"logged in", true}, {"login cancelled", false}};
    for (const auto& c : cases) {
        // Each pass hands its shift over, so the next pass needs a new one. The prompter is
        // cleared afterwards so that the comparison starts with F7.
        ASSERT_TRUE(OpenShift(dm, 500, clock)) << c.what;
        dir.prompter.clear();
        logins = 0;
        menu.setCashierLogin([&](TDMFM& d, QWidget* parent) {
            ++logins;
            // Three conditions in one flag: the menu is hidden while the login runs, it is passed
            // as the parent, and the hook gets the same data module the menu was built with.
            hiddenDuringLogin = !menu.isVisible() && parent == &menu && &d == &dm;
            // Changes the cashier during the login. The summary must still show Tovali, which
            // proves that it was filled before the login took place.
            loginAs(kMira, "Mira Sandvik");
            return c.loggedIn;
        });
        menu.show();
        Modals modals;
        QString cashierShown;
        modals.on<TfrmShowOverMsg>([&](TfrmShowOverMsg& w) {
            cashierShown = w.findChild<QLabel*>("lblCashier")->text();
            w.findChild<QPushButton*>("suiBtExit")->click();
        });
        QTest::keyClick(&menu, Qt::Key_F7);

        EXPECT_EQ(modals.driven, 1) << c.what;
        EXPECT_EQ(modals.failSafes, 0) << c.what;
        EXPECT_EQ(s(cashierShown), "Tovali") << c.what;
        EXPECT_EQ(dir.session.OverFlag, 1) << c.what;
        EXPECT_EQ(logins, 1) << c.what;
        EXPECT_TRUE(hiddenDuringLogin) << c.what;
        // No held bills: only the hand-over question; a cancelled login ends
        // the program without the exit question.
        expectBoxes(dir.prompter, {ask("Hint", " Do you want to hand over the shift?")}, c.what);
        EXPECT_EQ(menu.isVisible(), c.loggedIn) << c.what;
        EXPECT_EQ(menu.menuEnd(), c.loggedIn ? TfrmMain::MenuEnd::None : TfrmMain::MenuEnd::LoginCancelled)
            << c.what;
        // The hook left Mira logged in; the next pass must open its shift as Tovali again, or the
        // name in the summary would not match.
        loginAs(kTovali, "Tovali");
    }
}

// Hiding a QDialog normally ends its exec loop. Here the menu hides for the login and must come
// back inside the same exec call, and the F9 that follows must be what ends it.
TEST_F(MainMenuTest, ExecRunsOnWhileTheMenuHidesForTheLogin)
{
    ASSERT_TRUE(OpenShift(dm, 500, clock));
    dir.prompter.clear();
    menu.setCashierLogin([&](TDMFM&, QWidget*) {
        ++logins;
        // Queued and not pressed directly, so the key arrives after the hook has returned and
        // control is back in an event loop.
        QTimer::singleShot(0, &menu, [&] { QTest::keyClick(&menu, Qt::Key_F9); });
        return true;
    });
    Modals modals;
    modals.on<TfrmShowOverMsg>([](TfrmShowOverMsg& w) { w.findChild<QPushButton*>("suiBtExit")->click(); });
    // Has to be queued before exec, which blocks until the menu ends.
    QTimer::singleShot(0, &menu, [&] { QTest::keyClick(&menu, Qt::Key_F7); });
    // Ends a hanging loop with 99, a value the result check below does not accept.
    QTimer::singleShot(8000, &menu, [&] { menu.done(99); }); // fail-safe

    const int result = menu.exec();
    EXPECT_EQ(result, int(TfrmMain::MenuEnd::Exit));
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(modals.failSafes, 0);
    // No answers are queued, yet both the hand-over and the exit go through, so the test relies on
    // the prompter answering Yes by default.
    expectBoxes(dir.prompter, {ask("Hint", " Do you want to hand over the shift?"), ask("", kExit)}, "exec");
    EXPECT_FALSE(menu.isVisible());
}

// Six rows answer No, for each way of leaving with and without a shift on duty. Three more answer
// Yes, once for each way.
TEST_F(MainMenuTest, ExitAsksWithOrWithoutAShiftOnDuty)
{
    enum How { Esc, F9, Close };
    static const struct {
        How how;
        int overFlag;
        bool answer;
    } cases[] = {
        {Esc, 0, false}, {Esc, 1, false}, {F9, 0, false}, {F9, 1, false}, {Close, 0, false}, {Close, 1, false},
        {Esc, 1, true},  {F9, 0, true},   {Close, 1, true},
    };
    for (const auto& c : cases) {
        const std::string ctx = std::string(c.how == Esc ? "Esc" : c.how == F9 ? "F9" : "close") + " OverFlag " +
                                std::to_string(c.overFlag) + (c.answer ? " Yes" : " No");
        // A Yes ends the menu, so every row gets its own one, whose menuEnd starts at None. The
        // session behind dm is shared, so OverFlag is set again in each row.
        TfrmMain m(dm, clock);
        m.show();
        dir.session.OverFlag = c.overFlag;
        dir.prompter.clear();
        dir.prompter.answers = {c.answer};
        if (c.how == Esc)
            QTest::keyClick(&m, Qt::Key_Escape);
        else if (c.how == F9)
            QTest::keyClick(&m, Qt::Key_F9, Qt::ShiftModifier);
        else
            m.close();
        expectBoxes(dir.prompter, {ask("", c.overFlag == 0 ? kExitOnDuty : kExit)}, ctx);
        // A No must also stop the window's own close request, not just the keys.
        EXPECT_EQ(m.isVisible(), !c.answer) << ctx;
        EXPECT_EQ(m.menuEnd(), c.answer ? TfrmMain::MenuEnd::Exit : TfrmMain::MenuEnd::None) << ctx;
    }
}

// The first two rows each leave out one modifier and must not even ask. The row that answers Yes
// has to stay last, since it empties QTCashier and the rows before it expect the three cashiers
// from SetUp.
TEST_F(MainMenuTest, ClearDataNeedsExactlyCtrlAltShiftCAndYes)
{
    static const struct {
        const char* what;
        Qt::KeyboardModifiers mods;
        QList<bool> answers;
        bool asked;
        bool cleared;
    } cases[] = {
        {"Ctrl+Shift+C", Qt::ControlModifier | Qt::ShiftModifier, {}, false, false},
        {"Ctrl+Alt+C", Qt::ControlModifier | Qt::AltModifier, {}, false, false},
        {"Ctrl+Alt+Shift+C, No", Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, {false}, true, false},
        {"Ctrl+Alt+Shift+C, Yes", Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, {true}, true, true},
    };
    for (const auto& c : cases) {
        // Both settings are given values that clearing must change, so an untouched file cannot
        // pass for a cleared one.
        WriteSetting(dir.settingsPath(), "SysSet", "ShopNo", "01");
        WriteSetting(dir.settingsPath(), "HardWareSet", "HavePrinter", "Y");
        TfrmMain m(dm, clock);
        m.show();
        dir.prompter.clear();
        dir.prompter.answers = c.answers;
        QTest::keyClick(&m, Qt::Key_C, c.mods);
        expectBoxes(dir.prompter, c.asked ? QList<Box>{ask("", "Are yoy sure to clear the data?")} : QList<Box>{},
                    c.what);
        EXPECT_EQ(count("QTCashier"), c.cleared ? 0 : 3) << c.what;
        EXPECT_EQ(s(setting("SysSet", "ShopNo")), c.cleared ? "" : "01") << c.what;
        // Clearing does not blank every setting: ShopNo becomes empty, but HavePrinter goes to
        // "N".
        EXPECT_EQ(s(setting("HardWareSet", "HavePrinter")), c.cleared ? "N" : "Y") << c.what;
        EXPECT_EQ(m.menuEnd(), c.cleared ? TfrmMain::MenuEnd::DataCleared : TfrmMain::MenuEnd::None) << c.what;
        EXPECT_EQ(m.isVisible(), !c.cleared) << c.what;
    }
}

TEST_F(MainMenuTest, OfflineTheAnnouncementsStayEmpty)
{
    menu.show();
    ASSERT_NE(information(), nullptr);
    EXPECT_EQ(information()->count(), 0);

    // Opened directly, because the empty offline list has no item to click.
    TfrmGG gg(dm, QStringLiteral("0001"));
    Modals modals;
    QString subject;
    modals.on<TfrmGG>([&](TfrmGG& w) {
        subject = w.findChild<QLineEdit*>("edtAfficheSubject")->text();
        w.findChild<QPushButton*>("suiBtClose")->click();
    });
    gg.exec();
    EXPECT_EQ(modals.failSafes, 0);
    EXPECT_EQ(s(subject), "");
    // An announcement that cannot be loaded leaves the fields empty without any message.
    EXPECT_TRUE(dir.prompter.entries.isEmpty());
}

// ------------------------------------------------------------ head office

// The same till online on a fresh copy of the demo head office (Tovali holds
// every right there too).
class OnlineMainMenuTest : public MainMenuTest {
protected:
    void SetUp() override
    {
        MainMenuTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so this check is
        // needed to stop here as well.
        if (HasFatalFailure()) return;
        // Comes before ConnectServer, whose arguments carry the server name and login but not
        // which database to use.
        dir.pointAt(db);
        const HeadOffice& ho = HeadOffice::get();
        ASSERT_TRUE(dm.ConnectServer(ho.serverName(), ho.admin, ho.password)) << s(dir.prompter.texts().join('|'));
        ASSERT_TRUE(dir.session.IsOnline);
    }

    // As a member of the derived class it is built after dm and menu and destroyed before them.
    PgTestDb db{QStringLiteral("mainmenu")};
};

TEST_F(OnlineMainMenuTest, OnDutyCashierIsLookedUpLocally)
{
    // The local copy names cashier 002 differently from the head office.
    dm.conClient().exec("Update QTCashier Set CashierName='Mira (local copy)' Where CashierNo=:No", {{"No", kMira}});
    // The fake shift makes F2 refuse. The name in the message then shows which database was asked,
    // as the local row has just been renamed.
    dir.session.OverFlag = 0;
    dir.session.OnOperatorNo = kMira;
    menu.show();
    QTest::keyClick(&menu, Qt::Key_F2);
    expectBoxes(dir.prompter,
                {hint("Someone haven't handed over the shift,you can not take over the shift!\r\n The cashier who is "
                      "on duty,is: Mira (local copy) !")},
                "online");
}

TEST_F(OnlineMainMenuTest, OnlineOnlyCommandsPassOnline)
{
    menu.show();
    // One Modals object covers both commands, so driven counts on: 1 after F4 and 2 after Ctrl+K.
    Modals modals;
    QString caption;
    modals.on<TfrmChangePasswor>([](TfrmChangePasswor& w) { w.btnCancel->click(); });
    modals.on<TfrmQryCKCurrStore>([&](TfrmQryCKCurrStore& w) {
        caption = w.windowTitle();
        w.reject();
    });
    QTest::keyClick(&menu, Qt::Key_F4);
    EXPECT_EQ(modals.driven, 1) << "F4 opens the password window";
    QTest::keyClick(&menu, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(modals.driven, 2);
    EXPECT_EQ(modals.failSafes, 0);
    EXPECT_EQ(s(caption), "Current stock");
    expectBoxes(dir.prompter, {}, "F4 and Ctrl+K online");
}

TEST_F(OnlineMainMenuTest, PasswordWindowChangesTheServerThenTheLocalCopy)
{
    // Reads the stored password from both databases as a pair, server first and local copy second,
    // so one comparison proves that both were changed.
    auto passwords = [this] {
        const QVariantMap no{{"No", kTovali}};
        const QString sql = "Select Password From QTCashier Where CashierNo=:No";
        return std::make_pair(s(test::scalar(dm.conServer(), sql, no).toString()),
                              s(test::scalar(dm.conClient(), sql, no).toString()));
    };
    menu.show();
    Modals modals;
    // The whole dialogue runs inside this handler while the window is modal. The first try has a
    // wrong old password but matching new ones, the second a right old password but a different
    // confirmation, and the third has both right. Each refusal therefore has a single cause.
    modals.on<TfrmChangePasswor>([this](TfrmChangePasswor& w) {
        w.edtOldPassword->setText("4321");
        w.edtNewPassword->setText("Neu 7");
        w.edtConfirmPassword->setText("Neu 7");
        w.btnOK->click();
        EXPECT_TRUE(w.isVisible()) << "a wrong old password keeps the window";
        EXPECT_EQ(w.focusWidget(), w.edtOldPassword);
        // The rejected text is selected, so the next typing replaces it.
        EXPECT_EQ(s(w.edtOldPassword->selectedText()), "4321");
        w.edtOldPassword->setText("1234");
        // Differs from the new password in the case of the first letter alone, which shows that
        // the comparison is case sensitive. The new password field keeps its text, so correcting
        // the confirmation is enough for the third try.
        w.edtConfirmPassword->setText("neu 7");
        w.btnOK->click();
        EXPECT_EQ(w.focusWidget(), w.edtNewPassword);
        w.edtConfirmPassword->setText("Neu 7");
        w.btnOK->click();
        EXPECT_FALSE(w.isVisible());
    });
    QTest::keyClick(&menu, Qt::Key_F4);
    ASSERT_EQ(modals.driven, 1);
    EXPECT_EQ(modals.failSafes, 0);
    expectBoxes(dir.prompter,
                {hint("The old password you input is wrong!"),
                 hint("The new password and the confirm password are different!"),
                 hint("The password has been changed!")},
                "password change");
    EXPECT_EQ(passwords(), std::make_pair(std::string("Neu 7"), std::string("Neu 7")));

    // Without right 5 the window refuses and closes itself.
    loginAs(kOren, "Oren Blake");
    dir.prompter.clear();
    // Has no handler: the window must close by itself, or the fail-safe would have to end it and
    // be counted.
    Modals refused;
    QTest::keyClick(&menu, Qt::Key_F4);
    EXPECT_EQ(refused.failSafes, 0);
    expectBoxes(dir.prompter, {hint(kNotAuthorized)}, "no right 5");
}

TEST_F(OnlineMainMenuTest, SwitchWorkModeAsksForTheOtherMode)
{
    static const struct {
        bool online;
        bool answer;
        const char* question;
    } cases[] = {
        {true, false, "Do you want switch to the [off-net sale] mode?"},
        {true, true, "Do you want switch to the [off-net sale] mode?"},
        {false, false, "Do you want switch to the [linked-net sale] mode?"},
        {false, true, "Do you want switch to the [linked-net sale] mode?"},
    };
    menu.show();
    for (const auto& c : cases) {
        const std::string ctx = std::string(c.online ? "online" : "offline") + (c.answer ? " Yes" : " No");
        // Brings the session to the row's starting mode without going through the menu. With the
        // rows in this order each one already leaves the mode the next needs: No stays online, Yes
        // goes offline, No stays offline, Yes goes online.
        if (dir.session.IsOnline != c.online) {
            ASSERT_TRUE(dm.SwitchWorkMode()) << ctx;
        }
        dir.prompter.clear();
        dir.prompter.answers = {c.answer};
        QTest::keyClick(&menu, Qt::Key_F5);
        expectBoxes(dir.prompter, {ask("", c.question)}, ctx);
        // Yes must flip the mode and No must leave it as it was.
        EXPECT_EQ(dir.session.IsOnline, c.answer ? !c.online : c.online) << ctx;
    }
}

TEST_F(OnlineMainMenuTest, AnnouncementsOfTheLastFifteenDaysAndTheirWindow)
{
    // Dated by the database server's now() and not by the test clock. The blanks around the
    // subject are there to show that the list trims it.
    db.exec("INSERT INTO \"DemoZarel\".FZAffiche (AfficheNo, AfficheDate, AfficheMan, AfficheSubject, "
            "AfficheContent) VALUES ('0100', now(), 'Head office', '  Padded subject  ', 'Padded content')");
    menu.show();
    QListWidget* list = information();
    ASSERT_NE(list, nullptr);
    QStringList subjects = listTexts(list);
    subjects.sort();
    EXPECT_EQ(subjects, QStringList({"Linen shirt promotion", "Member card week", "Padded subject",
                                     "Spring collection arrives", "Till update"}));
    QStringList numbers;
    // Each item carries its announcement number as hidden data beside the visible subject. The
    // four of the demo data and the inserted 0100 make five.
    for (int i = 0; i < list->count(); ++i) numbers << list->item(i)->data(Qt::UserRole).toString();
    numbers.sort();
    EXPECT_EQ(numbers, QStringList({"0001", "0002", "0003", "0004", "0100"}));

    const auto found = list->findItems("Linen shirt promotion", Qt::MatchExactly);
    // Guards found[0] below, which needs exactly one match.
    ASSERT_EQ(found.size(), 1);
    Modals modals;
    QString title, subject, date, man, content;
    modals.on<TfrmGG>([&](TfrmGG& w) {
        title = w.windowTitle();
        subject = w.findChild<QLineEdit*>("edtAfficheSubject")->text();
        date = w.findChild<QLineEdit*>("edtAfficheDate")->text();
        man = w.findChild<QLineEdit*>("edtAfficheMan")->text();
        content = w.findChild<QPlainTextEdit*>("memAfficheContent")->toPlainText();
        w.findChild<QPushButton*>("suiBtClose")->click();
    });
    // Brings the item into view first, so that the middle of its rectangle lies inside the
    // viewport. The click goes to the viewport because item rectangles are given in its
    // coordinates.
    list->scrollToItem(found[0]);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found[0]).center());
    EXPECT_EQ(modals.driven, 1);
    EXPECT_EQ(modals.failSafes, 0);
    EXPECT_EQ(s(title), "公告信息");
    EXPECT_EQ(s(subject), "Linen shirt promotion");
    // The demo data dates it four days before the head office was made.
    QSqlQuery stored = dm.conServer().exec(QStringLiteral("select AfficheDate from FZAffiche where AfficheSubject=:S"),
                                           {{QStringLiteral("S"), QStringLiteral("Linen shirt promotion")}});
    ASSERT_TRUE(stored.next());
    // The expected date is read from the server, as it depends on when the demo data was made. The
    // window shows the day without the time.
    EXPECT_EQ(s(date), s(stored.value(0).toDate().toString("yyyy-MM-dd")));
    EXPECT_EQ(s(man), "Sales department");
    EXPECT_EQ(s(content), "Summer Linen Shirt sells at the promotion price until further notice.");

    // A switch does not refresh the list; the next show does.
    dir.prompter.answers = {true};
    QTest::keyClick(&menu, Qt::Key_F5);
    // Makes sure that the switch took place; otherwise the unchanged count of 5 would prove
    // nothing.
    ASSERT_FALSE(dir.session.IsOnline);
    EXPECT_EQ(list->count(), 5);
    menu.hide();
    menu.show();
    // Now offline, the reload on show leaves the list empty.
    EXPECT_EQ(list->count(), 0);
}

TEST_F(OnlineMainMenuTest, TheMenuShownAfterTheLoginHasFreshAnnouncements)
{
    ASSERT_TRUE(OpenShift(dm, 500, clock));
    menu.show();
    ASSERT_EQ(information()->count(), 4);
    // Inserts the announcement while the login runs, after the menu was first filled. It can
    // appear in the list only if the menu reloads once the login has returned.
    menu.setCashierLogin([&](TDMFM&, QWidget*) {
        db.exec("INSERT INTO \"DemoZarel\".FZAffiche (AfficheNo, AfficheDate, AfficheMan, AfficheSubject, "
                "AfficheContent) VALUES ('0200', now(), 'Head office', 'New cashier roster', 'x')");
        return true;
    });
    Modals modals;
    // Closes the shift summary, which stands between F7 and the login.
    modals.on<TfrmShowOverMsg>([](TfrmShowOverMsg& w) { w.findChild<QPushButton*>("suiBtExit")->click(); });
    QTest::keyClick(&menu, Qt::Key_F7);
    EXPECT_EQ(modals.failSafes, 0);
    EXPECT_TRUE(menu.isVisible());
    EXPECT_TRUE(listTexts(information()).contains("New cashier roster")) << s(listTexts(information()).join('|'));
    // The four from before plus the new one: the list was refilled and not added to, which would
    // have given nine.
    EXPECT_EQ(information()->count(), 5);
}

} // namespace
