// The sale screen's life: opened from the main menu, refused without right 3,
// closed with Esc; the application error hook it holds while open, which
// turns a lost head office link into off-net sale; the work mode key, help
// and "Show taskbar".
#include "app/TfrmMain.h"
#include "data/DbError.h"
#include "sync/TfrmDownloadOptions.h"
#include "ui/SaleScreenFixture.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

using namespace zarel;
using namespace zarel::test;

// Catches the documents the program asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

namespace {

const char* const kNetworkFault = "Network fault! The system will switch to [off-net sale] automatically!";

// An application error hook that counts what reaches it, installed for the
// life of the object.
struct SentinelHook {
    SentinelHook() { previous = PosApplication::setErrorHook([this](const QString& t) { seen << t; }); }
    ~SentinelHook() { PosApplication::setErrorHook(previous); }
    QStringList seen;
    PosApplication::ErrorHook previous;
};

// The head office's process serving the till's connection.
int backendPid(TDMFM& dm)
{
    QSqlQuery q = dm.conServer().execDirect(QStringLiteral("select pg_backend_pid()"));
    return q.next() ? q.value(0).toInt() : 0;
}

TEST_F(SaleScreenTest, WithoutRightThreeTheScreenClosesAtOnce)
{
    SentinelHook sentinel;
    login("003"); // Oren Blake: no rights
    TfrmQTSale sale(dm, clock);
    bool failSafe = false;
    QTimer::singleShot(5000, &sale, [&] {
        failSafe = true;
        sale.closeScreen();
    });
    const int result = sale.exec();
    EXPECT_FALSE(failSafe);
    EXPECT_EQ(result, QDialog::Rejected);
    expectBoxes(dir.prompter, {hintOf("You are not authorized to use this operation!")}, "no right 3");
    PosApplication::reportError(QStringLiteral("after"));
    EXPECT_EQ(sentinel.seen, QStringList{"after"}) << "the previous hook is back";
}

TEST_F(SaleScreenTest, EscAsksBeforeTheScreenClosesAndTheBillIsLost)
{
    SentinelHook sentinel;
    open();
    scan(kTote);
    dir.prompter.answers = {false};
    press(Qt::Key_Escape);
    expectBoxes(dir.prompter, {questionBox("", " Are you sure to exit the Front sales system?")}, "No");
    EXPECT_TRUE(screen->isVisible());
    EXPECT_EQ(lineCount(), 1);

    // While open, errors go to the screen's hook: with the link up nothing
    // shows and nothing changes.
    dir.prompter.clear();
    const int backend = backendPid(dm);
    PosApplication::reportError(QStringLiteral("while open"));
    expectBoxes(dir.prompter, {}, "error while open");
    EXPECT_TRUE(sentinel.seen.isEmpty());
    EXPECT_TRUE(dir.session.IsOnline);
    EXPECT_EQ(backendPid(dm), backend) << "a link that answers is not opened again";

    dir.prompter.answers = {true};
    press(Qt::Key_Escape);
    EXPECT_FALSE(screen->isVisible());
    EXPECT_EQ(screen->result(), QDialog::Rejected);
    PosApplication::reportError(QStringLiteral("after"));
    EXPECT_EQ(sentinel.seen, QStringList{"after"});
    QSqlQuery q = dm.conClient().exec(QStringLiteral("Select count(*) From QTSaleOrder"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0) << "the unfinished bill leaves no trace";
}

TEST_F(SaleScreenTest, MainMenuF6OpensTheSaleScreenModally)
{
    TfrmMain menu(dm, clock);
    menu.show();
    ASSERT_TRUE(test::activated(&menu));
    Modals modals;
    bool modal = false;
    std::string mode;
    modals.on<TfrmQTSale>([&](TfrmQTSale& w) {
        modal = w.isModal();
        mode = s(w.lblConnectSever->text());
        if (!test::activated(&w)) return;
        QTest::keyClick(w.focusWidget(), Qt::Key_Escape);
    });
    dir.prompter.clear();
    dir.prompter.answers = {true};
    QTest::keyClick(&menu, Qt::Key_F6);
    EXPECT_EQ(modals.driven, 1);
    EXPECT_EQ(modals.failSafes, 0);
    EXPECT_TRUE(modal);
    EXPECT_EQ(mode, "Linked-Net Sale");
    expectBoxes(dir.prompter, {questionBox("", " Are you sure to exit the Front sales system?")}, "F6 then Esc");
    EXPECT_TRUE(menu.isVisible());
}

TEST_F(SaleScreenTest, SwitchKeyTogglesTheWorkModeAndItsLabel)
{
    open();
    press(Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(dir.session.IsOnline);
    EXPECT_EQ(label(screen->lblConnectSever), "Off-net sale");
    press(Qt::Key_Z, Qt::ControlModifier); // not the switch
    EXPECT_FALSE(dir.session.IsOnline);
    press(Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(dir.session.IsOnline);
    EXPECT_EQ(label(screen->lblConnectSever), "Linked-Net Sale");
    expectBoxes(dir.prompter, {}, "switching");
}

TEST_F(SaleScreenTest, LostLinkThatCanBeReopenedStaysOnline)
{
    open();
    scan(kTote);
    const int backend = backendPid(dm);
    db.exec(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                           "where datname=current_database() and pid<>pg_backend_pid()"));
    dir.prompter.clear();
    scan(kSocks); // the search fails on the dead link; the hook reconnects
    expectBoxes(dir.prompter, {}, "reconnected");
    EXPECT_NE(backendPid(dm), backend) << "opened again";
    EXPECT_TRUE(dir.session.IsOnline);
    EXPECT_EQ(label(screen->lblConnectSever), "Linked-Net Sale");
    EXPECT_EQ(lineCount(), 1);
    press(Qt::Key_Return); // the same scan again, on the reopened link
    ASSERT_EQ(lineCount(), 2);
    EXPECT_EQ(s(line(1, "GoodsNAme").toString()), "Cotton Socks");
}

TEST_F(SaleScreenTest, NetworkFaultSwitchesToOffNetSale)
{
    // The local file holds what offline selling needs, as after a download.
    copyToLocal("JBGoods", "GoodsNo in ('00000005','00000015')");
    open();
    scan(kTote);
    ASSERT_EQ(lineCount(), 1);

    // The head office goes away and cannot be selected again.
    db.exec(QStringLiteral("ALTER SCHEMA \"DemoZarel\" RENAME TO \"DemoZarelGone\""));
    db.exec(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                           "where datname=current_database() and pid<>pg_backend_pid()"));
    dir.prompter.clear();
    scan(kSocks);
    expectBoxes(dir.prompter,
                {{QStringLiteral("Error"), PromptIcon::Error, QStringLiteral("Can not connect with the POS account book!")},
                 {QStringLiteral("Hint"), PromptIcon::Information, QString::fromUtf8(kNetworkFault)}},
                "network fault");
    EXPECT_FALSE(dir.session.IsOnline);
    EXPECT_EQ(label(screen->lblConnectSever), "off-net sale");
    EXPECT_EQ(lineCount(), 1);

    // The next scan is served by the local file.
    dir.prompter.clear();
    press(Qt::Key_A, Qt::ControlModifier);
    scan(kSocks);
    expectBoxes(dir.prompter, {}, "offline scan");
    ASSERT_EQ(lineCount(), 2);
    EXPECT_EQ(s(line(1, "GoodsNAme").toString()), "Cotton Socks");
    EXPECT_EQ(label(screen->lblAmount), "57.5");

    // Offline the hook shows nothing.
    PosApplication::reportError(QStringLiteral("offline error"));
    expectBoxes(dir.prompter, {}, "offline error");
    EXPECT_FALSE(dir.session.IsOnline);
}

// Only an error of the server connection is taken for a network fault: an
// error of the local file while the head office happens to be down (the
// server connection's error list is empty) leaves the till online.
TEST_F(SaleScreenTest, ALocalFileErrorIsNoNetworkFault)
{
    open();
    db.exec(QStringLiteral("ALTER SCHEMA \"DemoZarel\" RENAME TO \"DemoZarelGone\""));
    db.exec(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                           "where datname=current_database() and pid<>pg_backend_pid()"));
    dir.prompter.clear();
    try {
        dm.conClient().exec(QStringLiteral("select * from NoSuchLocalTable"));
        ADD_FAILURE() << "the local statement did not fail";
    } catch (const DbError& e) {
        PosApplication::reportError(e.text());
    }
    expectBoxes(dir.prompter, {}, "local file error");
    EXPECT_TRUE(dir.session.IsOnline);
    EXPECT_EQ(label(screen->lblConnectSever), "Linked-Net Sale");
}

TEST_F(SaleScreenTest, HelpOpensTheInstructionFileInTheProgramFolder)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    open();
    press(Qt::Key_F1);
    press(Qt::Key_F1, Qt::ShiftModifier);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.opened.size(), 2);
    EXPECT_EQ(s(catcher.opened.at(0).toLocalFile()),
              s(dir.path() + QStringLiteral("/Zarel Software's Instruction(Front).chm")));
    expectBoxes(dir.prompter, {}, "help");
}

TEST_F(SaleScreenTest, ShowTaskbarMinimisesTheProgramsWindows)
{
    open();
    QTest::mouseClick(screen->btnShowTaskbar, Qt::LeftButton);
    EXPECT_TRUE(screen->windowState() & Qt::WindowMinimized);
}

// Online Ctrl+X opens the download choice (F4 there runs the incremental
// download); offline it only says where downloading is possible.
TEST_F(SaleScreenTest, DownloadKeyOpensTheChoiceOnlyOnline)
{
    open();
    Modals modals;
    QString caption;
    modals.on<TfrmDownloadOptions>([&](TfrmDownloadOptions& w) {
        caption = w.windowTitle();
        QTest::keyClick(&w, Qt::Key_F4);
    });
    press(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(modals.driven, 1);
    EXPECT_EQ(modals.failSafes, 0);
    EXPECT_EQ(s(caption), "Dowload Options");
    QSqlQuery goods = dm.conClient().execDirect(QStringLiteral("select count(*) from JBGoods"));
    ASSERT_TRUE(goods.next());
    EXPECT_EQ(goods.value(0).toInt(), 300);
    expectBoxes(dir.prompter, {}, "online");

    reactivate();
    press(Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_FALSE(dir.session.IsOnline);
    press(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(modals.driven, 1);
    expectBoxes(dir.prompter, {hintOf("You should download the basic data under the [linked-net sale] mode.")},
                "offline");
}

} // namespace

#include "SaleScreenLifeTest.moc"
