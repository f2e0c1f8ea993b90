// The "Login" window against the demo head office: page 1 logs a cashier of
// the till's shop in, page 0 tests and stores the head office server settings.
#include "app/StartupDialogue.h"
#include "data/TDMFM.h"
#include "operators/TfrmConnectToServer.h"
#include "settings/Settings.h"
#include "support/TestEnv.h"
#include "DialogTestKit.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <gtest/gtest.h>

using namespace zarel;
using namespace zarel::test;

namespace {

// Each test queues a step in a ModalScript, then opens the modal window; the step types, clicks
// and checks focus while the window is up, and the test body checks what is left afterwards. Those
// later checks read the dialog result, the messages recorded by the prompter, the session of the
// data module and the settings file. The two fixtures differ in their starting state: one connects
// to the head office before the test, the other has only the database name in the settings.
// Several tests run a table of cases over one fixture, so recorded messages, settings and session
// values are reset in each round where they matter.
const QString kWrongLogin = QStringLiteral(
    "The Carshier code or Cashier password imported  is wrong,or the cashier is not in this shop!");
// A failed Try Connect and a refused OK have to show the same text, so the tests of both buttons
// compare with this constant.
const QString kCannotConnect =
    QStringLiteral("Cannot connect with the appointed server ! Please ensure that the info is right.");
const char* const kWindow = "frmConnectToServer";

// Looks the value up by the path of the settings, not in the window, so a test sees what was
// stored and not what is merely typed. A key that was never written is expected to compare equal
// to an empty string.
QString key(const ProgramDir& dir, const char* name)
{
    return ReadSetting(dir.settingsPath(), QStringLiteral("ConnectSet"), QLatin1String(name));
}

// Echo mode Password only says that the text is hidden; the character drawn comes from the style.
// The edit is passed to styleHint so that a style sheet set on that widget is taken into account.
bool masksWithStar(QLineEdit* edit)
{
    return edit->echoMode() == QLineEdit::Password
        && edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit) == '*';
}

// Runs the window with `script` and returns the exec() result; the fail-safe
// counts as a failure.
int execScripted(QDialog& w, ModalScript& script)
{
    // exec() blocks until the window closes, so the script has to be started before it.
    script.start();
    const int result = w.exec();
    EXPECT_FALSE(script.failSafeFired);
    // The checks inside a step count for nothing if the step never ran; a step still missing after
    // exec() therefore fails the test.
    EXPECT_TRUE(script.missing().isEmpty());
    return result;
}

// Types the code, Enter, the password, Enter (which presses OK).
void typeLogin(QDialog& d, const QString& code, const QString& password)
{
    // The keys go to the dialog's focused widget, so the focus is set first. This lets the same
    // helper serve a second try in the same window.
    auto* codeEdit = child<QLineEdit>(d, "edtCashierCode");
    codeEdit->setFocus();
    retype(d, code);
    press(d, Qt::Key_Return);
    // If Enter did not move on, the password would be typed over the code; this check names that
    // cause before the login itself fails.
    EXPECT_EQ(focusName(d), "edtCashierPassword");
    retype(d, password);
    press(d, Qt::Key_Return);
}

// Fixture with a connected data module and a till that belongs to shop 01. A failed connection in
// SetUp is a fatal failure, so the test body is then skipped.
class LoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before ConnectServer, which gets only server, administrator and password; the
        // database to use is taken from elsewhere.
        dir.pointAt(db);
        const HeadOffice& ho = HeadOffice::get();
        ASSERT_TRUE(dm.ConnectServer(ho.serverName(), ho.admin, ho.password));
        // The shop is set by hand here. The number decides which cashiers may log in, and the name
        // is what the login page has to show.
        dm.session.ShopNo = QStringLiteral("01");
        dm.session.ShopName = QStringLiteral("Zarel Downtown");
    }

    PgTestDb db{QStringLiteral("login")};
    ProgramDir dir;
    // Built from members of dir, so dir has to stay declared above it: members are constructed in
    // this order and destroyed in reverse.
    TDMFM dm{dir.session, dir.prompter};
};

} // namespace

// ------------------------------------------------------------ cashier login

TEST_F(LoginTest, OnlyACashierOfThisShopWithHisPasswordLogsIn)
{
    // Number and name are filled in only for right logins, because a wrong try ends with the login
    // of 002. The two cases with an empty password belong together: 004 gets in because its stored
    // password is empty too, while 001 with an empty password is refused.
    static const struct {
        const char* what;
        QString code;
        QString password;
        bool right;
        QString cashierNo, cashierName; // of a right login
    } cases[] = {
        {"right code and password", "001", "1234", true, "1111000001", "Tovali"},
        {"empty password stored empty", "004", "", true, "1111000004", "Lina Petrov"},
        {"cashier without rights", "003", "3333", true, "1111000003", "Oren Blake"},
        {"wrong password", "001", "4321", false, "", ""},
        {"empty password", "001", "", false, "", ""},
        {"cashier of another shop", "005", "5555", false, "", ""},
        {"code with a blank (not trimmed)", "001 ", "1234", false, "", ""},
        {"password with a blank (not trimmed)", "001", " 1234", false, "", ""},
        {"unknown code", "999", "1234", false, "", ""},
    };
    // Another shop's cashier under the code 002 the wrong tries fall back to:
    // the cashier who logs in is the one of this shop.
    db.exec(QStringLiteral("insert into \"DemoZarel\".qtcashier (CashierNo,CashierCode,CashierName,ShopNo,Password) "
                           "values ('1111000091','002','Other Shop','02','2222')"));
    for (const auto& c : cases) {
        // Clears what the previous round left, so that an old message or cashier number cannot
        // satisfy the checks of this one.
        dir.prompter.clear();
        dm.session.CashierNo.clear();
        TfrmConnectToServer w(dm, TfrmConnectToServer::LoginPage);
        ModalScript script;
        script.then(kWindow, [&](QDialog& d) {
            EXPECT_EQ(page(d), 1) << c.what;
            auto* shop = child<QLineEdit>(d, "edtShopName");
            EXPECT_EQ(shop->text(), "Zarel Downtown") << c.what;
            EXPECT_TRUE(shop->isReadOnly()) << c.what;
            EXPECT_TRUE(masksWithStar(child<QLineEdit>(d, "edtCashierPassword"))) << c.what;
            EXPECT_EQ(focusName(d), "edtCashierCode") << c.what;
            typeLogin(d, c.code, c.password);
            // A right login has already closed the window with the last Enter, so the checks for a
            // second try apply to the wrong cases only.
            if (c.right) return;
            // Wrong: the window stays with the focus on the code, and takes
            // another try.
            EXPECT_TRUE(d.isVisible()) << c.what;
            EXPECT_FALSE(w.blnIsLogin()) << c.what;
            EXPECT_EQ(focusName(d), "edtCashierCode") << c.what;
            // Lets queued events run before the selection is read, so that a selection made by
            // such an event counts.
            QApplication::processEvents();
            auto* code = child<QLineEdit>(d, "edtCashierCode");
            EXPECT_EQ(code->selectedText(), code->text()) << c.what << ": the next try replaces the code";
            typeLogin(d, QStringLiteral("002"), QStringLiteral("2222"));
        });
        // Accepted holds for the wrong cases too. With 001 and 4321 the first try gives one
        // message and leaves the window open, then 002 and 2222 close it, and the session holds
        // 1111000002 and not the 1111000091 of shop 02.
        EXPECT_EQ(execScripted(w, script), QDialog::Accepted) << c.what;
        EXPECT_TRUE(w.blnIsLogin()) << c.what;
        EXPECT_EQ(w.windowTitle(), "Login");
        // The whole list is compared: a right login shows no message, and after a wrong one the
        // successful second try must not add another.
        EXPECT_EQ(boxes(dir.prompter), c.right ? std::vector<std::string>{}
                                               : std::vector<std::string>{box("Hint!", PromptIcon::Information,
                                                                              kWrongLogin)})
            << c.what;
        const PosSession& s = dm.session;
        EXPECT_EQ(s.CashierNo, c.right ? c.cashierNo : QStringLiteral("1111000002")) << c.what;
        EXPECT_EQ(s.CashierCode, c.right ? c.code : QStringLiteral("002")) << c.what;
        EXPECT_EQ(s.CashierName, c.right ? c.cashierName : QStringLiteral("Mira Sandvik")) << c.what;
    }
}

TEST_F(LoginTest, CancelOrEscLeavesTheCashierAsItWas)
{
    static const struct {
        const char* what;
        bool esc; // else the Cancel button
    } cases[] = {{"Esc", true}, {"Cancel", false}};
    for (const auto& c : cases) {
        // Starts from a cashier other than the one typed below, so a change to 1111000001 or to an
        // empty number would show.
        dm.session.CashierNo = QStringLiteral("1111000003");
        ModalScript script;
        script.then(kWindow, [&](QDialog& d) {
            // A valid code is typed before leaving, to prove that unfinished input does not reach
            // the session.
            QTest::keyClicks(d.focusWidget(), QStringLiteral("001"));
            if (c.esc) press(d, Qt::Key_Escape);
            else QTest::mouseClick(child<QPushButton>(d, "btnLoginCancel"), Qt::LeftButton);
        });
        // ShowCashierLogin opens the window itself, so execScripted cannot be used and its checks
        // are repeated here.
        script.start();
        EXPECT_FALSE(ShowCashierLogin(dm, nullptr)) << c.what;
        EXPECT_FALSE(script.failSafeFired) << c.what;
        EXPECT_TRUE(script.missing().isEmpty()) << c.what;
        EXPECT_EQ(dm.session.CashierNo, "1111000003") << c.what;
        EXPECT_TRUE(dir.prompter.entries.isEmpty()) << c.what;
    }

    // The counterpart: the same function with a completed login does change the cashier, so the
    // unchanged number above is due to the cancelling.
    ModalScript script;
    script.then(kWindow, [](QDialog& d) { typeLogin(d, QStringLiteral("001"), QStringLiteral("1234")); });
    script.start();
    EXPECT_TRUE(ShowCashierLogin(dm, nullptr));
    EXPECT_EQ(dm.session.CashierNo, "1111000001");
}

// ------------------------------------------------------------ server page

class ServerPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A first start: the head office database is known, the server is not.
        WriteSetting(dir.settingsPath(), QStringLiteral("ConnectSet"), QStringLiteral("Database"), db.name());
    }

    // Fills the three fields as typed.
    void fill(QDialog& d, const QString& server, const QString& admin, const QString& password)
    {
        // Enter leads from field to field in the order server, administrator, password. None is
        // sent after the password, so the caller decides which button is pressed.
        child<QLineEdit>(d, "edtServerName")->setFocus();
        retype(d, server);
        press(d, Qt::Key_Return);
        retype(d, admin);
        press(d, Qt::Key_Return);
        retype(d, password);
    }

    void click(QDialog& d, const char* button) { QTest::mouseClick(child<QPushButton>(d, button), Qt::LeftButton); }

    const HeadOffice& ho = HeadOffice::get();
    PgTestDb db{QStringLiteral("serverpage")};
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
};

TEST_F(ServerPageTest, ProposesLocalServerAndAdministrator)
{
    // An empty engine setting falls back to PostgreSQL. The stored name and the shown one can
    // differ: SQLServer in the settings appears as "SQL Server" in the list.
    static const struct {
        QString engine;
        QString shown;
    } cases[] = {{"", "PostgreSQL"}, {"PostgreSQL", "PostgreSQL"}, {"SQLServer", "SQL Server"}};
    for (const auto& c : cases) {
        WriteSetting(dir.settingsPath(), QStringLiteral("ConnectSet"), QStringLiteral("Engine"), c.engine);
        TfrmConnectToServer w(dm, TfrmConnectToServer::ServerPage);
        ModalScript script;
        script.then(kWindow, [&](QDialog& d) {
            EXPECT_EQ(page(d), 0);
            EXPECT_EQ(child<QLineEdit>(d, "edtServerName")->text(), ".");
            EXPECT_EQ(child<QLineEdit>(d, "edtDBAName")->text(), "sa");
            EXPECT_TRUE(masksWithStar(child<QLineEdit>(d, "edtDBAPSW")));
            auto* type = child<QComboBox>(d, "cmbServerType");
            EXPECT_EQ(type->currentText(), c.shown) << c.engine.toStdString();
            QStringList types;
            for (int i = 0; i < type->count(); ++i) types << type->itemText(i);
            EXPECT_EQ(types, QStringList({"PostgreSQL", "SQL Server"}));
            EXPECT_EQ(focusName(d), "edtServerName");
            click(d, "btnServerCancel");
        });
        EXPECT_EQ(execScripted(w, script), QDialog::Rejected);
        EXPECT_FALSE(w.blnIsConnected());
        EXPECT_EQ(w.windowTitle(), "Login");
    }
    EXPECT_TRUE(dir.prompter.entries.isEmpty());
    // The proposed "." and "sa" exist only in the fields; cancelling must not write them to the
    // settings.
    EXPECT_EQ(key(dir, "ServerName"), "");
}

TEST_F(ServerPageTest, TryConnectTrimsTheFieldsAndTestsTheChosenEngine)
{
    // The first case connects only if all three fields are trimmed. The second has SQLServer in
    // the settings but PostgreSQL chosen, so it connects only if the choice in the window decides.
    static const struct {
        const char* what;
        QString settingsEngine; // ConnectSet.Engine before and after
        const char* chosen;     // item of Server Type
        QString server, admin, password;
        bool connects;
    } cases[] = {
        {"blanks around every field", "", "PostgreSQL", " " + HeadOffice::get().serverName() + " ",
         HeadOffice::get().admin + "  ", " " + HeadOffice::get().password, true},
        {"settings name the other engine", "SQLServer", "PostgreSQL", HeadOffice::get().serverName(),
         HeadOffice::get().admin, HeadOffice::get().password, true},
        {"wrong password", "PostgreSQL", "PostgreSQL", HeadOffice::get().serverName(), HeadOffice::get().admin,
         HeadOffice::get().password + "x", false},
        {"no server there", "PostgreSQL", "PostgreSQL", "127.0.0.1,1", "sa", "pw", false},
    };
    for (const auto& c : cases) {
        dir.prompter.clear();
        WriteSetting(dir.settingsPath(), QStringLiteral("ConnectSet"), QStringLiteral("Engine"), c.settingsEngine);
        TfrmConnectToServer w(dm, TfrmConnectToServer::ServerPage);
        ModalScript script;
        script.then(kWindow, [&](QDialog& d) {
            auto* type = child<QComboBox>(d, "cmbServerType");
            // findText returns -1 for an unknown text, which would leave the box without a
            // selection, so the names in the table must match the shown items exactly.
            type->setCurrentIndex(type->findText(QLatin1String(c.chosen)));
            fill(d, c.server, c.admin, c.password);
            click(d, "btnTryConnect");
            EXPECT_TRUE(d.isVisible()) << c.what;
            click(d, "btnServerCancel");
        });
        EXPECT_EQ(execScripted(w, script), QDialog::Rejected) << c.what;
        // Success and failure use the same Information icon; only the title and the text tell them
        // apart.
        EXPECT_EQ(boxes(dir.prompter),
                  std::vector<std::string>{
                      c.connects ? box("Hint!", PromptIcon::Information, "Connect success, You can carry out next step!")
                                 : box("Error!", PromptIcon::Information, kCannotConnect)})
            << c.what;
        // A test stores nothing.
        EXPECT_EQ(key(dir, "Engine"), c.settingsEngine) << c.what;
        EXPECT_EQ(key(dir, "ServerName"), "") << c.what;
        EXPECT_EQ(key(dir, "DBAPSW"), "") << c.what;
    }
}

TEST_F(ServerPageTest, OkTestsTheFieldsAsTypedThenStoresThem)
{
    // Starts with the engine that is not chosen below, so the test can tell whether a refused OK
    // left it alone and whether the accepted one replaced it.
    WriteSetting(dir.settingsPath(), QStringLiteral("ConnectSet"), QStringLiteral("Engine"), QStringLiteral("SQLServer"));
    TfrmConnectToServer w(dm, TfrmConnectToServer::ServerPage);
    ModalScript script;
    script.then(kWindow, [&](QDialog& d) {
        auto* type = child<QComboBox>(d, "cmbServerType");
        type->setCurrentIndex(type->findText(QStringLiteral("PostgreSQL")));
        // A trailing blank passes Try Connect, but not OK.
        fill(d, ho.serverName(), ho.admin + " ", ho.password);
        click(d, "btnTryConnect");
        // Runs on the same fields that Try Connect has just passed. The refusal must keep the
        // window open, return the focus to the server and store nothing, not even the engine.
        click(d, "btnServerOK");
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(w.blnIsConnected());
        EXPECT_EQ(focusName(d), "edtServerName");
        EXPECT_EQ(key(dir, "ServerName"), "");
        EXPECT_EQ(key(dir, "Engine"), "SQLServer");

        fill(d, ho.serverName(), ho.admin, ho.password);
        click(d, "btnServerOK");
    });
    EXPECT_EQ(execScripted(w, script), QDialog::Accepted);
    EXPECT_TRUE(w.blnIsConnected());
    // One message from Try Connect, then one from the refused OK, in that order; the OK that
    // succeeds closes the window without a message.
    EXPECT_EQ(boxes(dir.prompter),
              std::vector<std::string>({box("Hint!", PromptIcon::Information, "Connect success, You can carry out next step!"),
                                        box("Error!", PromptIcon::Information, kCannotConnect)}));
    EXPECT_EQ(key(dir, "ServerName"), ho.serverName());
    EXPECT_EQ(key(dir, "DBAName"), ho.admin);
    EXPECT_EQ(key(dir, "Engine"), "PostgreSQL");
    const QString stored = key(dir, "DBAPSW");
    // The stored value may equal neither the plain password nor its ScramblePassword form, yet
    // OpenDbaPassword with the same settings path has to give the password back.
    EXPECT_NE(stored, ho.password);
    EXPECT_NE(stored, ScramblePassword(ho.password));
    EXPECT_EQ(OpenDbaPassword(dir.settingsPath(), stored), ho.password);
    // What was stored reaches the head office.
    EXPECT_TRUE(dm.ConnectServer(key(dir, "ServerName"), key(dir, "DBAName"), OpenDbaPassword(dir.settingsPath(), stored)));
}

TEST_F(ServerPageTest, StartupShowsTheServerPageOnlyWithoutServerOrAdministrator)
{
    static const struct {
        const char* what;
        QString server, admin;
        bool pageShown;
    } cases[] = {
        {"no server", "", HeadOffice::get().admin, true},
        {"no administrator", HeadOffice::get().serverName(), "", true},
        {"both set", HeadOffice::get().serverName(), HeadOffice::get().admin, false},
    };
    for (const auto& c : cases) {
        dir.prompter.clear();
        const QString path = dir.settingsPath();
        WriteSetting(path, QStringLiteral("ConnectSet"), QStringLiteral("ServerName"), c.server);
        WriteSetting(path, QStringLiteral("ConnectSet"), QStringLiteral("DBAName"), c.admin);
        // The password is present in every case, so only the missing server or administrator can
        // be what brings up the page.
        WriteSetting(path, QStringLiteral("ConnectSet"), QStringLiteral("DBAPSW"), SealDbaPassword(path, ho.password));
        ModalScript script;
        // With both keys set no step is queued, so a window that opens anyway is caught by the
        // check of script.unexpected.
        if (c.pageShown) script.then(kWindow, [&](QDialog& d) { click(d, "btnServerCancel"); });
        script.start();
        // Cancelled, the start-up ends; with both keys it connects at once.
        EXPECT_EQ(InitConnectToServer(dm, nullptr), !c.pageShown) << c.what;
        EXPECT_FALSE(script.failSafeFired) << c.what;
        EXPECT_TRUE(script.missing().isEmpty()) << c.what;
        EXPECT_TRUE(script.unexpected.isEmpty()) << c.what;
        EXPECT_EQ(dm.session.IsOnline, !c.pageShown) << c.what;
        EXPECT_TRUE(dir.prompter.entries.isEmpty()) << c.what;
        // The data module is shared by all rounds; closing the connection and resetting the flag
        // makes the next case start offline.
        dm.conServer().close();
        dm.session.IsOnline = false;
    }
}
