// The start-up dialogue against real local files and the demo head office:
// the work mode choice, the server settings on a first start, the shop
// choice, the date warning, demonstration data, broken settings values and
// an unreachable server. Every window is driven as a person would, and every
// box the cashier sees is checked by caption, icon and text, in order.
#include "app/Clock.h"
#include "app/StartupDialogue.h"
#include "app/Startup.h"
#include "app/TfrmLoginOptions.h"
#include "app/TfrmSelectShop.h"
#include "data/TDMFM.h"
#include "settings/Settings.h"
#include "support/TestEnv.h"
#include "DialogTestKit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zarel;
using namespace zarel::test;

namespace {

// The expected texts below are compared as whole strings, so double spaces, odd spelling and line
// ends count. This one breaks its line with \r\n, while kNoShopOffline has a bare \r.
const QString kDemoHint = QStringLiteral(
    "What you are using now is Demo Data, pls enter proscemiun   main  interface and,\r\npress "
    "Ctrl+Alt+Shift+C to delete data when you want to use it formally.");
const QString kDateWarning =
    QStringLiteral("This pos machine's date  is not consistent with the server  date,Please correct it!");
const QString kOfflineQuestion = QStringLiteral(
    "Can not connect with the server! You can use the [off-net sale] mode only now, \r\n Do you want use "
    "the [off-net sale ] mode? ");
const QString kNoShopOffline = QStringLiteral(
    "Can not connect with the server,unable to choose the shop! \r Please choose the Linked-Net Sale mode "
    "to choose shop.");

// Writes straight to the settings file, bypassing the session. A value set this way has to be in
// the file before RunStartup is called.
void setKey(const ProgramDir& dir, const char* section, const char* key, const QString& value)
{
    WriteSetting(dir.settingsPath(), QLatin1String(section), QLatin1String(key), value);
}

// Reads from the file and not from the session, so an expectation on it proves that a value was
// really stored. The tests count on an unset key reading as an empty string.
QString key(const ProgramDir& dir, const char* section, const char* key)
{
    return ReadSetting(dir.settingsPath(), QLatin1String(section), QLatin1String(key));
}

// The first value of `sql` on `c`, or "<no row>".
QString one(const Connection& c, const QString& sql)
{
    QSqlQuery q = c.exec(sql);
    // A NULL in the first column comes back as an empty string, which keeps it apart from "<no
    // row>". Callers that must tell NULL from empty text have to convert it in their SQL, as
    // SelectShopTest::isRegist does.
    return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
}

// The head office's clock: the time the start-up's date check will compare.
QDateTime serverNow(TDMFM& dm)
{
    const HeadOffice& ho = HeadOffice::get();
    // An invalid QDateTime tells the caller that the head office could not be reached. Tests that
    // go on to use the time can check it with isValid().
    if (!dm.ConnectServer(ho.serverName(), ho.admin, ho.password)) return QDateTime();
    SystemClock clock;
    const QDateTime now = ServerNow(dm, clock);
    // Undo the connection made for this reading. The flags are put back to offline and not demo,
    // so whatever a test later finds in the session was set by RunStartup and not left over from
    // here.
    dm.conServer().close();
    dm.session.IsOnline = false;
    dm.session.IsDemoData = false;
    return now;
}

// Runs statements on a local database file directly.
void execLocal(const QString& path, const QStringList& statements)
{
    // A named connection of its own leaves the program's connections alone. The inner block makes
    // the QSqlDatabase and the queries go out of scope before removeDatabase, because Qt does not
    // release a connection that is still referenced. The file must already hold the tables the
    // statements use.
    const QString name = QStringLiteral("seed-local");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        for (const QString& sql : statements) {
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << "\n" << sql.toStdString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// The cashier login as typed at the till: code, Enter, password, Enter.
ModalScript::Action logIn(const QString& code, const QString& password)
{
    // The codes are captured by value because the action runs later, when the window appears and
    // logIn has long returned. Page 1 is the cashier login; page 0 of the same window holds the
    // server settings. Keys go to whichever widget has the focus, so the focus checks also prove
    // that Enter moves from the code to the password.
    return [code, password](QDialog& d) {
        EXPECT_EQ(page(d), 1);
        EXPECT_EQ(focusName(d), "edtCashierCode");
        QTest::keyClicks(d.focusWidget(), code);
        press(d, Qt::Key_Return);
        EXPECT_EQ(focusName(d), "edtCashierPassword");
        QTest::keyClicks(d.focusWidget(), password);
        press(d, Qt::Key_Return);
    };
}

ModalScript::Action pressKey(Qt::Key k)
{
    return [k](QDialog& d) { press(d, k); };
}

// Runs the start-up with `script` driving its windows; fails on windows out
// of turn, windows never shown and the fail-safe.
bool runScripted(TDMFM& dm, const Clock& clock, ModalScript& script, const std::string& context)
{
    // The script has to be started first: RunStartup does not return until its modal windows are
    // closed, so nothing after that call could drive them.
    script.start();
    const bool result = RunStartup(dm, clock, nullptr);
    // These are EXPECT and not ASSERT because the function returns a value, and a gtest ASSERT
    // needs a function returning void. The result reaches the caller even when a window was wrong.
    EXPECT_TRUE(script.unexpected.isEmpty()) << context << ": " << script.unexpected.join(", ").toStdString();
    EXPECT_TRUE(script.missing().isEmpty()) << context << ": never shown " << script.missing().join(", ").toStdString();
    EXPECT_FALSE(script.failSafeFired) << context;
    return result;
}

// Names under which the script awaits each window. kConnectToServer stands for both the server
// settings and the cashier login, so a first start online lists it twice, with the shop choice in
// between.
const char* const kLoginOptions = "frmLoginOptions";
const char* const kConnectToServer = "frmConnectToServer";
const char* const kSelectShop = "frmSelectShop";

// Leaves ZarelShop as the one book with PosFlag 1 and sets all others, DemoZarel among them, to 0.
// Tests use it when the start must not end in demonstration data and has to ask for a cashier.
const QString kPosBookZarelShop =
    QStringLiteral("update msdb.AccountInfo set PosFlag = case when DBName='ZarelShop' then 1 else 0 end");

} // namespace

// ------------------------------------------------------------ work mode

TEST(LoginOptionsTest, KeysAndButtonsChooseTheWorkMode)
{
    // Each way of choosing with the outcome it must give: linked-net gives 1, off-net gives 2, and
    // leaving with Esc gives 0 together with Rejected. A key and its button must agree in both
    // values.
    static const struct {
        const char* what;
        Qt::Key key;         // Qt::Key_unknown: click `button` instead
        const char* button;
        int intOptions;
        int result;
    } cases[] = {
        {"F4", Qt::Key_F4, nullptr, 1, QDialog::Accepted},
        {"F5", Qt::Key_F5, nullptr, 2, QDialog::Accepted},
        {"Esc", Qt::Key_Escape, nullptr, 0, QDialog::Rejected},
        {"linked button", Qt::Key_unknown, "btnLinkedNet", 1, QDialog::Accepted},
        {"off-net button", Qt::Key_unknown, "btnOffNet", 2, QDialog::Accepted},
    };
    for (const auto& c : cases) {
        // A new window for each case, so a choice made in one cannot show up as the result of the
        // next.
        TfrmLoginOptions w;
        ModalScript script;
        // Capturing the case by reference works here because exec() below returns before the loop
        // moves on to the next case.
        script.then(kLoginOptions, [&](QDialog& d) {
            if (c.key != Qt::Key_unknown) press(d, c.key);
            else QTest::mouseClick(child<QPushButton>(d, c.button), Qt::LeftButton);
        });
        script.start();
        const int result = w.exec();
        EXPECT_FALSE(script.failSafeFired) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(w.intOptions(), c.intOptions) << c.what;
    }
}

TEST(LoginOptionsTest, ShowsItsCaptionButtonsAndTexts)
{
    TfrmLoginOptions w;
    EXPECT_EQ(w.windowTitle(), "Work mode options");
    QStringList buttons, texts;
    for (auto* b : w.findChildren<QPushButton*>()) buttons << b->text();
    for (auto* l : w.findChildren<QLabel*>()) texts << l->text();
    // The order in which findChildren returns the buttons is not what matters here, so they are
    // sorted before comparing. The list is compared whole, so an extra button fails the test,
    // while the labels are only searched for the three texts.
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({"Linked-Net Sale[F4]", "Off-net sale[F5]"}));
    EXPECT_TRUE(texts.contains(QStringLiteral(
        "    Under Linked-Net Sale \uFF0Cyou can check the sales in the Front POS System through the Background "
        "System in real time  , the data correctied in the Background System can appear in the Front POS System "
        "in time.")));
    EXPECT_TRUE(texts.contains(QStringLiteral(
        "    Under Off-net sale , you can\u2019t check the sales in the front POS system through the background "
        "system in real time , you can only check the sales of  the front pos sytem by uploading data on the "
        "Background System. The basic data correctied in the Background System can only appear by downloading "
        "locally .")));
    EXPECT_TRUE(texts.contains(
        QStringLiteral("\uFF08Hint\uFF1Amust be Linked-Net for the first time to use the system\uFF09")));
}

// ------------------------------------------------------------ first start

TEST(StartupTest, FirstStartWithoutAChoiceOrOfflineEnds)
{
    // Both starts return false but stop at different points. Esc ends before the local database is
    // opened and shows no box; F5 gets as far as opening it, then stops because no shop is bound
    // and one cannot be chosen offline. localOpened records that difference.
    static const struct {
        const char* what;
        Qt::Key key;
        std::vector<std::string> boxes;
        bool localOpened;
    } cases[] = {
        {"work mode dialog closed", Qt::Key_Escape, {}, false},
        {"offline with an empty settings file", Qt::Key_F5,
         {box("Hint", PromptIcon::Error, kNoShopOffline)}, true},
    };
    for (const auto& c : cases) {
        ProgramDir dir;
        TDMFM dm(dir.session, dir.prompter);
        SettableClock clock;
        ModalScript script;
        script.then(kLoginOptions, pressKey(c.key));
        EXPECT_FALSE(runScripted(dm, clock, script, c.what)) << c.what;
        EXPECT_EQ(boxes(dir.prompter), c.boxes) << c.what;
        EXPECT_EQ(dm.conClient().isOpen(), c.localOpened) << c.what;
        EXPECT_FALSE(dm.session.IsOnline) << c.what;
        EXPECT_TRUE(dm.session.CashierNo.isEmpty()) << c.what;
    }
}

TEST(StartupTest, FirstStartOnlineAsksForServerThenShopThenCashier)
{
    PgTestDb db(QStringLiteral("firststart"));
    // With ZarelShop as the POS book the start is not a demonstration one, so the cashier login
    // must follow the shop choice.
    db.exec(kPosBookZarelShop);
    ProgramDir dir;
    // Only the head office database of this test is known beforehand.
    setKey(dir, "ConnectSet", "Database", db.name());
    TDMFM dm(dir.session, dir.prompter);
    // The till's clock is set to the head office's time, which keeps the date warning out of the
    // boxes expected below. An invalid time would spoil that, hence the check on the next line.
    SettableClock clock(serverNow(dm));
    ASSERT_TRUE(clock.now().isValid());
    const HeadOffice& ho = HeadOffice::get();

    ModalScript script;
    script.then(kLoginOptions, pressKey(Qt::Key_F4))
        .then(kConnectToServer,
              [&](QDialog& d) {
                  // Page 0 with the values offered when the settings file has no server entries
                  // yet: ".", "sa" and PostgreSQL.
                  EXPECT_EQ(page(d), 0);
                  EXPECT_EQ(child<QLineEdit>(d, "edtServerName")->text(), ".");
                  EXPECT_EQ(child<QLineEdit>(d, "edtDBAName")->text(), "sa");
                  EXPECT_EQ(child<QComboBox>(d, "cmbServerType")->currentText(), "PostgreSQL");
                  EXPECT_EQ(focusName(d), "edtServerName");
                  // The server and account boxes already hold text that must be replaced, so they
                  // are retyped. The password is simply typed in. Each Enter moves the focus on by
                  // one box, and the page is then sent with its button.
                  retype(d, ho.serverName());
                  press(d, Qt::Key_Return);
                  EXPECT_EQ(focusName(d), "edtDBAName");
                  retype(d, ho.admin);
                  press(d, Qt::Key_Return);
                  EXPECT_EQ(focusName(d), "edtDBAPSW");
                  QTest::keyClicks(d.focusWidget(), ho.password);
                  QTest::mouseClick(child<QPushButton>(d, "btnServerOK"), Qt::LeftButton);
              })
        .then(kSelectShop,
              [&](QDialog& d) {
                  auto* list = child<QComboBox>(d, "cmbShop");
                  ASSERT_EQ(list->count(), 1); // the other three shops are taken
                  EXPECT_EQ(list->currentText(), "Zarel Downtown");
                  EXPECT_EQ(focusName(d), "cmbShop");
                  press(d, Qt::Key_Return); // Ok; the question is answered Yes
              })
        .then(kConnectToServer, [&](QDialog& d) {
            // The login page must already name the shop picked in the window before it.
            EXPECT_EQ(child<QLineEdit>(d, "edtShopName")->text(), "Zarel Downtown");
            // logIn only builds the action; the trailing (d) runs it at once on this window.
            logIn(QStringLiteral("002"), QStringLiteral("2222"))(d);
        });
    // Stops here on failure, because everything below reads settings, session values and
    // connections that a completed start leaves behind.
    ASSERT_TRUE(runScripted(dm, clock, script, "first start"));

    // Comparing the full list also proves what did not appear: neither a date warning nor the demo
    // hint.
    EXPECT_EQ(boxes(dir.prompter),
              std::vector<std::string>({box("Hint", PromptIcon::Question,
                                            "You are choosing the shop[Zarel Downtown], it's warehouse "
                                            "is[Downtown store room]\r Do you confirm it?")}));
    // The server page stored what was typed, the password sealed.
    EXPECT_EQ(key(dir, "ConnectSet", "ServerName"), ho.serverName());
    EXPECT_EQ(key(dir, "ConnectSet", "DBAName"), ho.admin);
    EXPECT_EQ(key(dir, "ConnectSet", "Engine"), "PostgreSQL");
    const QString stored = key(dir, "ConnectSet", "DBAPSW");
    // The file may hold neither the typed password nor its ScramblePassword form, yet
    // OpenDbaPassword must get the typed one back from the stored value and the settings path.
    EXPECT_NE(stored, ho.password);
    EXPECT_NE(stored, ScramblePassword(ho.password));
    EXPECT_EQ(OpenDbaPassword(dir.settingsPath(), stored), ho.password);
    // The shop is bound and taken.
    EXPECT_EQ(key(dir, "SysSet", "ShopNo"), "01");
    EXPECT_EQ(key(dir, "SysSet", "StoreNo"), "01");
    EXPECT_EQ(one(dm.conServer(), "select IsRegist from QTShop where ShopNo='01'"), "1");
    // The session is online with shop, cashier and the head office's options.
    const PosSession& s = dm.session;
    EXPECT_TRUE(s.IsOnline);
    EXPECT_FALSE(s.IsDemoData);
    EXPECT_EQ(s.ShopName, "Zarel Downtown");
    EXPECT_EQ(s.StoreName, "Downtown store room");
    EXPECT_EQ(s.CashierNo, "1111000002");
    EXPECT_EQ(s.CashierName, "Mira Sandvik");
    EXPECT_EQ(s.PerJFAmount, 10);
    // The options must also have been written to the local settings file, not just to the session.
    EXPECT_EQ(key(dir, "Options", "Header"), "Zarel Clothes");
    EXPECT_EQ(key(dir, "Options", "VIPNotDiscount"), "0");
    EXPECT_TRUE(dm.conClient().isOpen());
    // The start ended with an incremental download of the master data.
    EXPECT_EQ(one(dm.conClient(), "select count(*) from JBGoods"), one(dm.conServer(), "select count(*) from JBGoods"));
    // The local download log must have reached the highest DownlogNo the server has for QTCards. A
    // lower number would mean that the latest changes were not recorded as fetched.
    EXPECT_EQ(one(dm.conClient(), "select DownLogNo from DownLog where DownTable='QTCards'"),
              one(dm.conServer(), "select max(DownlogNo) from QTCards"));
}

// ------------------------------------------------------------ shop choice

class SelectShopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings must point at this test's database before ConnectServer is called. The
        // connection is made here because TfrmSelectShop is tested without RunStartup, which would
        // otherwise make it.
        dir.pointAt(db);
        ASSERT_TRUE(dm.ConnectServer(HeadOffice::get().serverName(), HeadOffice::get().admin,
                                     HeadOffice::get().password));
    }

    QString isRegist(const char* shopNo)
    {
        // NULL is turned into the text 'null' because one() would return it as an empty string. A
        // free shop can then be told apart as "null" or "0", and a taken one reads "1".
        return one(dm.conServer(), QStringLiteral("select coalesce(cast(IsRegist as text),'null') from QTShop "
                                                "where ShopNo='%1'").arg(QLatin1String(shopNo)));
    }

    // The order of these members matters: dm is built on dir's session and prompter, so dir must
    // be constructed before it and destroyed after it. The database is declared first and
    // therefore outlives both.
    PgTestDb db{QStringLiteral("selectshop")};
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
};

TEST_F(SelectShopTest, OffersFreeShopsAndTakesTheConfirmedOneAtOnce)
{
    // A shop with IsRegist NULL counts as free.
    db.exec(QStringLiteral("update \"DemoZarel\".QTShop set IsRegist=NULL where ShopNo='03'"));
    // Answers to the two confirmation questions in turn: the first click on Ok is refused, the
    // second is agreed to.
    dir.prompter.answers = {false, true};
    const QString question = QStringLiteral(
        "You are choosing the shop[Zarel Airport], it's warehouse is[Airport store room]\r Do you confirm it?");

    TfrmSelectShop w(dm);
    ModalScript script;
    script.then(kSelectShop, [&](QDialog& d) {
        auto* list = child<QComboBox>(d, "cmbShop");
        QStringList shops;
        for (int i = 0; i < list->count(); ++i) shops << list->itemText(i);
        // Sorted because the order of the list is not under test. For the same reason the shop is
        // picked by its name further down and not by a fixed position.
        shops.sort();
        EXPECT_EQ(shops, QStringList({"Zarel Airport", "Zarel Downtown"}));
        EXPECT_EQ(list->currentIndex(), 0);
        list->setCurrentIndex(list->findText(QStringLiteral("Zarel Airport")));

        // No: the window stays and nothing is taken.
        QTest::mouseClick(child<QPushButton>(d, "btnOk"), Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(isRegist("03"), "null");
        EXPECT_EQ(key(dir, "SysSet", "ShopNo"), "");

        // Yes: taken at once, bound in the settings file, closed.
        QTest::mouseClick(child<QPushButton>(d, "btnOk"), Qt::LeftButton);
        // Read inside the action, while exec() has not yet returned, so the shop is marked by the
        // click itself and not by code that runs after the window has closed.
        EXPECT_EQ(isRegist("03"), "1");
    });
    script.start();
    EXPECT_EQ(w.exec(), QDialog::Accepted);
    EXPECT_FALSE(script.failSafeFired);
    EXPECT_TRUE(w.blnSelect());
    EXPECT_EQ(w.windowTitle(), "Choose Shop");
    // The same question twice: a No does not stop the window from asking again.
    EXPECT_EQ(boxes(dir.prompter), std::vector<std::string>({box("Hint", PromptIcon::Question, question),
                                                              box("Hint", PromptIcon::Question, question)}));
    EXPECT_EQ(key(dir, "SysSet", "ShopNo"), "03");
    EXPECT_EQ(key(dir, "SysSet", "StoreNo"), "03");
    // Shop 01 was offered but not chosen, so it must still be free.
    EXPECT_EQ(isRegist("01"), "0");
}

TEST_F(SelectShopTest, NoFreeShopAsksToChooseAndCancelSelectsNothing)
{
    // With all shops marked as taken the list is empty, and Ok has nothing to confirm.
    db.exec(QStringLiteral("update \"DemoZarel\".QTShop set IsRegist=1"));
    TfrmSelectShop w(dm);
    ModalScript script;
    script.then(kSelectShop, [&](QDialog& d) {
        EXPECT_EQ(child<QComboBox>(d, "cmbShop")->count(), 0);
        press(d, Qt::Key_Return); // Enter in the list presses Ok
        // The message box does not close the window. It stays open with the focus back in the
        // list, and only Cancel ends it.
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(focusName(d), "cmbShop");
        QTest::mouseClick(child<QPushButton>(d, "btnCancel"), Qt::LeftButton);
    });
    script.start();
    EXPECT_EQ(w.exec(), QDialog::Rejected);
    EXPECT_FALSE(script.failSafeFired);
    EXPECT_FALSE(w.blnSelect());
    EXPECT_EQ(boxes(dir.prompter),
              std::vector<std::string>({box("Hint!", PromptIcon::Information, "Please choose shop!")}));
    EXPECT_EQ(key(dir, "SysSet", "ShopNo"), "");
}

// ------------------------------------------------- start with a bound shop

// A till already bound to shop 01 of the head office database `db`.
struct BoundTill {
    // The members are built before this body runs, so dm exists before the keys are written. That
    // is enough, since the tests connect and start up afterwards. With both numbers present the
    // start goes on without the shop window.
    explicit BoundTill(const PgTestDb& db)
    {
        dir.pointAt(db);
        setKey(dir, "SysSet", "ShopNo", QStringLiteral("01"));
        setKey(dir, "SysSet", "StoreNo", QStringLiteral("01"));
    }
    // dir stays before dm, which uses its session and prompter for as long as it lives.
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
};

TEST(StartupTest, DemoDataSkipsTheLoginOnlyForBooksNamedDemo)
{
    // An empty setup leaves DemoZarel as the POS book. The last case differs from it in the first
    // letter only, and must not count as demonstration data, so the comparison of the name is
    // case-sensitive. The schema and its row in AccountInfo are renamed together to keep the two
    // in step.
    static const struct {
        const char* what;
        QString setup;
        bool demo;
    } cases[] = {
        {"DemoZarel book", QString(), true},
        {"ZarelShop book", kPosBookZarelShop, false},
        {"demoZarel book (lower case)",
         QStringLiteral("alter schema \"DemoZarel\" rename to \"demoZarel\"; "
                        "update msdb.AccountInfo set DBName='demoZarel' where DBName='DemoZarel'"),
         false},
    };
    for (const auto& c : cases) {
        PgTestDb db(QStringLiteral("demo"));
        if (!c.setup.isEmpty()) db.exec(c.setup);
        BoundTill till(db);
        SettableClock clock(serverNow(till.dm));
        ModalScript script;
        script.then(kLoginOptions, pressKey(Qt::Key_F4));
        // The login is scripted just for the books that need it. In the demo case a login window
        // would be reported by runScripted as out of turn.
        if (!c.demo) script.then(kConnectToServer, logIn(QStringLiteral("002"), QStringLiteral("2222")));
        EXPECT_TRUE(runScripted(till.dm, clock, script, c.what)) << c.what;

        const PosSession& s = till.dm.session;
        EXPECT_TRUE(s.IsOnline) << c.what;
        EXPECT_EQ(s.IsDemoData, c.demo) << c.what;
        EXPECT_EQ(boxes(till.dir.prompter),
                  c.demo ? std::vector<std::string>{box("Hint!", PromptIcon::Information, kDemoHint)}
                         : std::vector<std::string>{})
            << c.what;
        // Without a login the demo session still gets a cashier, 001 Tovali. In the other cases it
        // is the one who typed 002.
        EXPECT_EQ(s.CashierNo, c.demo ? "1111000001" : "1111000002") << c.what;
        EXPECT_EQ(s.CashierCode, c.demo ? "001" : "002") << c.what;
        EXPECT_EQ(s.CashierName, c.demo ? "Tovali" : "Mira Sandvik") << c.what;
        EXPECT_EQ(s.ShopName, "Zarel Downtown") << c.what;
    }
}

TEST(StartupTest, FailedDownloadAtStartIsReportedAndTheStartGoesOn)
{
    PgTestDb db(QStringLiteral("startdownload"));
    BoundTill till(db);
    // The trigger makes each insert into JBColor fail inside SQLite, and its text "colours
    // refused" must come back as the reason in the box. It has to be in the file before the
    // start-up begins its download.
    execLocal(till.dir.localDbPath(),
              {QStringLiteral("create trigger refuse_color before insert on JBColor "
                              "begin select raise(abort, 'colours refused'); end")});
    SettableClock clock(serverNow(till.dm));
    ModalScript script;
    script.then(kLoginOptions, pressKey(Qt::Key_F4));
    EXPECT_TRUE(runScripted(till.dm, clock, script, "download failing"));
    // The order shows that the download runs after the demo hint. The start still returns true.
    EXPECT_EQ(boxes(till.dir.prompter),
              std::vector<std::string>({box("Hint!", PromptIcon::Information, kDemoHint),
                                        box("", PromptIcon::Error,
                                            "Downloading table JBColor has failed! Reason: colours refused")}));
    // The refused table stays empty while JBSize is filled, so one failing table does not cost the
    // till the others.
    EXPECT_EQ(one(till.dm.conClient(), "select count(*) from JBColor"), "0");
    EXPECT_EQ(one(till.dm.conClient(), "select count(*) from JBSize"), "14");
}

TEST(StartupTest, DateWarningOnlyWhenTheCalendarDaysDiffer)
{
    PgTestDb db(QStringLiteral("date"));
    BoundTill till(db);
    // Read once, then shifted for each case. All cases share one till and one database.
    const QDateTime server = serverNow(till.dm);
    ASSERT_TRUE(server.isValid());
    // What counts is the calendar day, not the distance in hours. With the server at 14:00, a till
    // at 00:00:00 the same day is 14 hours off and gives no warning, while one at 00:05 the next
    // day is 10 hours 5 minutes off and does.
    static const struct {
        const char* what;
        int days;
        QTime time; // invalid: the server's time of day
        bool warned;
    } cases[] = {
        {"same moment", 0, QTime(), false},
        {"same day, first second", 0, QTime(0, 0, 0), false},
        {"same day, last second", 0, QTime(23, 59, 59), false},
        {"a day behind", -1, QTime(), true},
        {"a day ahead, minutes after midnight", 1, QTime(0, 5, 0), true},
    };
    for (const auto& c : cases) {
        // The till is reused, so the boxes of the previous case have to be dropped first.
        till.dir.prompter.clear();
        const QDateTime shifted = server.addDays(c.days);
        // A valid time replaces the time of day on the shifted date; otherwise the server's own
        // time is kept. For example, days 1 with 00:05 gives five minutes past midnight on the day
        // after the server's.
        SettableClock clock(c.time.isValid() ? QDateTime(shifted.date(), c.time) : shifted);
        ModalScript script;
        script.then(kLoginOptions, pressKey(Qt::Key_F4));
        EXPECT_TRUE(runScripted(till.dm, clock, script, c.what)) << c.what;
        std::vector<std::string> want;
        // The warning has no caption and comes before the demo hint. It does not stop the start,
        // which returns true in all five cases.
        if (c.warned) want.push_back(box(QString(), PromptIcon::Information, kDateWarning));
        want.push_back(box("Hint!", PromptIcon::Information, kDemoHint));
        EXPECT_EQ(boxes(till.dir.prompter), want) << c.what;
    }
}

TEST(StartupTest, SettingsValueThatDoesNotConvertStopsWithItsMessage)
{
    // The message must name section, key and offending value, and the kind of value expected: a
    // whole number for the first, a date-time for the second.
    static const struct {
        const char* section;
        const char* key;
        QString value;
        QString message;
    } cases[] = {
        {"Options", "AmountPoint", "abc",
         "The setting Options.AmountPoint has the value \"abc\", which is not a whole number."},
        {"SysSet", "OnDate", "yesterday",
         "The setting SysSet.OnDate has the value \"yesterday\", which is not a date-time."},
    };
    for (const auto& c : cases) {
        ProgramDir dir;
        // A bound shop takes the offline start past the point where it would end with
        // kNoShopOffline, so the broken value is what stops it. The new ProgramDir for each case
        // keeps the earlier broken value out.
        setKey(dir, "SysSet", "ShopNo", QStringLiteral("01"));
        setKey(dir, "SysSet", "StoreNo", QStringLiteral("01"));
        setKey(dir, c.section, c.key, c.value);
        TDMFM dm(dir.session, dir.prompter);
        SettableClock clock;
        ModalScript script; // offline: no login window may follow
        script.then(kLoginOptions, pressKey(Qt::Key_F5));
        EXPECT_FALSE(runScripted(dm, clock, script, c.key)) << c.key;
        EXPECT_EQ(boxes(dir.prompter), std::vector<std::string>({box("Error!", PromptIcon::Information, c.message)}))
            << c.key;
    }
}

TEST(StartupTest, ServerUnreachableAtStartOffersOfflineWork)
{
    PgTestDb db(QStringLiteral("unreachable"));
    // The question is the same whichever way the connection fails, but a server that answers
    // without a POS book first gives two error boxes. After a Yes the start goes on to the cashier
    // login; after a No it returns false.
    static const struct {
        const char* what;
        bool unreachable;    // else reachable without a POS account book
        bool answer;
        std::vector<std::string> boxes;
        bool result;
    } cases[] = {
        {"unreachable, No", true, false, {box(QString(), PromptIcon::Question, kOfflineQuestion)}, false},
        {"no account book, No", false, false,
         {box("Error", PromptIcon::Error, "The POS account book is not found! Set it in the server please!"),
          box("Error", PromptIcon::Error, "Can not get the data of account book!"),
          box(QString(), PromptIcon::Question, kOfflineQuestion)},
         false},
        {"unreachable, Yes goes on offline", true, true,
         {box(QString(), PromptIcon::Question, kOfflineQuestion)}, true},
    };
    for (const auto& c : cases) {
        BoundTill till(db);
        // Two ways to fail: the till is pointed at a server that does not answer, or the real one
        // is left with no book whose PosFlag is 1.
        if (c.unreachable)
            setKey(till.dir, "ConnectSet", "ServerName", QStringLiteral("127.0.0.1,1"));
        else
            db.exec(QStringLiteral("update msdb.AccountInfo set PosFlag=0"));
        // The local copies of the shop and its cashier, as a download left them.
        execLocal(till.dir.localDbPath(),
                  {"insert into QTShop (ShopNo,ShopCode,ShopName,StoreNo,IsRegist) "
                   "values ('01','01','Zarel Downtown (local)','01',1)",
                   "insert into QTCashier (CashierNo,CashierCode,CashierName,ShopNo,Password) "
                   "values ('1111000009','009','Local Cashier','01','9999')"});
        till.dir.prompter.answers = {c.answer};
        SettableClock clock;
        ModalScript script;
        script.then(kLoginOptions, pressKey(Qt::Key_F4));
        // The login window is expected just after a Yes; after a No, any window following the work
        // mode choice would be reported as out of turn.
        if (c.result)
            script.then(kConnectToServer, [](QDialog& d) {
                // The "(local)" in the name, like cashier 009, was put into the local file alone,
                // so seeing it proves that offline work reads the local copies and not the head
                // office.
                EXPECT_EQ(child<QLineEdit>(d, "edtShopName")->text(), "Zarel Downtown (local)");
                logIn(QStringLiteral("009"), QStringLiteral("9999"))(d);
            });
        EXPECT_EQ(runScripted(till.dm, clock, script, c.what), c.result) << c.what;
        EXPECT_EQ(boxes(till.dir.prompter), c.boxes) << c.what;
        EXPECT_FALSE(till.dm.session.IsOnline) << c.what;
        // Declining offline work must also leave the local database closed and no cashier in the
        // session.
        EXPECT_EQ(till.dm.conClient().isOpen(), c.result) << c.what;
        EXPECT_EQ(till.dm.session.CashierNo, c.result ? "1111000009" : "") << c.what;
        // The database is shared by the cases, so DemoZarel is made the POS book again after the
        // second case has cleared the flags.
        db.exec(QStringLiteral("update msdb.AccountInfo set PosFlag=case when DBName='DemoZarel' then 1 else 0 end"));
    }
}

TEST(StartupTest, UnreadableAccountBookRegistryOffersOfflineWork)
{
    PgTestDb db(QStringLiteral("registry"));
    // Renaming the table makes reading the registry fail with a database error, which is a
    // different path from a registry that can be read but has no POS book.
    db.exec(QStringLiteral("alter table msdb.AccountInfo rename to AccountBooks"));
    BoundTill till(db);
    till.dir.prompter.answers = {false};
    SettableClock clock;
    ModalScript script;
    script.then(kLoginOptions, pressKey(Qt::Key_F4));
    EXPECT_FALSE(runScripted(till.dm, clock, script, "registry"));
    const auto& e = till.dir.prompter.entries;
    // The entries are indexed below, so a wrong count must end the test here.
    ASSERT_EQ(e.size(), 2);
    // The database's own text in the standard error display, then the offer.
    EXPECT_EQ(box(e[0].caption, e[0].icon, QString()), box("Error", PromptIcon::Error, QString()));
    // The exact wording belongs to the database, so the text is only searched for the name of the
    // absent table. PostgreSQL folds unquoted names to lower case, hence the comparison without
    // regard to case.
    EXPECT_TRUE(e[0].text.contains(QStringLiteral("accountinfo"), Qt::CaseInsensitive)) << e[0].text.toStdString();
    EXPECT_EQ(box(e[1].caption, e[1].icon, e[1].text), box(QString(), PromptIcon::Question, kOfflineQuestion));
    EXPECT_FALSE(till.dm.session.IsOnline);
}
