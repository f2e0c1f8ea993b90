// The cashier's road on a real desktop: the real zarel-pos under Xvfb with a
// window manager, driven by keys alone through the X server (as a keyboard
// would), asserting on the stored bills and shift records and on which
// window is active at each step. Focus and activation faults show only here:
// the offscreen platform has no window manager deciding who gets the keys.
#include "support/TestEnv.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRect>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>

#include <memory>
#include <optional>
#include <ostream>

namespace zarel::test {
namespace {

// Runs a program to its end; its standard output, trimmed, or nullopt when it
// failed.
std::optional<QString> run(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished();
        return std::nullopt;
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Waits for `ready` by polling, as long as `ms`.
template <class F>
bool waitFor(F ready, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (ready()) return true;
        QThread::msleep(40);
    }
    return ready();
}

// An X display of its own at a given size with openbox managing it; both
// stopped when it goes. `moreScreens` adds Xvfb arguments (further screens).
class Desktop {
public:
    explicit Desktop(const QString& size, const QStringList& moreScreens = {})
    {
        for (int n = 140 + int(QCoreApplication::applicationPid() % 300); n < 1000; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) continue;
            display_ = QStringLiteral(":%1").arg(n);
            xvfb_.start(QStringLiteral("Xvfb"), QStringList{display_, QStringLiteral("-screen"), QStringLiteral("0"), size + QStringLiteral("x24"),
                                                 QStringLiteral("-nolisten"), QStringLiteral("tcp")} + moreScreens);
            if (!xvfb_.waitForStarted(5000)) return;
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
            // Ours once its lock names our server: another program's server
            // may have taken the number meanwhile, socket and all.
            const auto ours = [&] {
                QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(n));
                return lock.open(QIODevice::ReadOnly) && lock.readAll().trimmed().toLongLong() == xvfb_.processId()
                    && QFile::exists(socket);
            };
            if (waitFor([&] { return ours() || xvfb_.state() == QProcess::NotRunning; }, 10000)
                && xvfb_.state() == QProcess::Running)
                break;
            // The number was taken after all: try the next.
            xvfb_.kill();
            xvfb_.waitForFinished(3000);
        }
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert(QStringLiteral("DISPLAY"), display_);
        env_.remove(QStringLiteral("QT_QPA_PLATFORM"));
        wm_.setProcessEnvironment(env_);
        wm_.start(QStringLiteral("openbox"), {});
        // The window manager is up once it answers for the desktops.
        ready_ = wm_.waitForStarted(5000)
              && waitFor([&] { return run(QStringLiteral("xdotool"), {QStringLiteral("get_num_desktops")}, env_).has_value(); },
                         30000); // a loaded machine starts it slowly
    }
    ~Desktop()
    {
        for (QProcess* p : {&wm_, &xvfb_}) {
            p->terminate();
            if (!p->waitForFinished(3000)) {
                p->kill();
                p->waitForFinished();
            }
        }
    }
    bool ready() const { return ready_; }
    const QProcessEnvironment& env() const { return env_; }

    QString activeWindow() const { return windowName(activeWindowId()); }
    QString activeWindowId() const
    {
        return run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, env_).value_or(QString());
    }
    QString windowName(const QString& id) const
    {
        if (id.isEmpty()) return QString();
        return run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id}, env_).value_or(QString());
    }
    // Answers each window that comes up with its default key until the
    // window captioned `caption` is active. A window is answered once, and
    // again only if it is still there two seconds later.
    bool answerUntil(const QString& caption, int ms = 30000) const
    {
        return answerUntil([&](const QString&, const QString& name) { return name == caption; }, ms);
    }
    // The same until the window `id` is active.
    bool answerUntilWindow(const QString& id, int ms = 30000) const
    {
        return answerUntil([&](const QString& active, const QString&) { return active == id; }, ms);
    }
    template <class Reached>
    bool answerUntil(Reached reached, int ms) const
    {
        QDeadlineTimer deadline(ms);
        QString answered;
        QDeadlineTimer again;
        while (!deadline.hasExpired()) {
            const QString id = activeWindowId();
            const QString name = windowName(id);
            // Reached only when it stays so a moment: between two modal
            // windows the one below is active for a while (longer on a
            // loaded machine) before the next comes up.
            if (reached(id, name)) {
                QThread::msleep(700);
                if (activeWindowId() == id) return true;
                continue;
            }
            if (!id.isEmpty() && (id != answered || again.hasExpired())) {
                trail_ << name;
                // The hand-over report closes by Esc (Enter moves between its
                // buttons); every other window takes Enter as its default.
                key(name == QStringLiteral("Hand over mesage") ? QStringLiteral("Escape") : QStringLiteral("Return"));
                answered = id;
                again.setRemainingTime(2000);
            }
            QThread::msleep(60);
        }
        return false;
    }
    // Waits until the active window's caption is `caption`.
    bool waitActive(const QString& caption, int ms = 20000) const
    {
        return waitFor([&] { return activeWindow() == caption; }, ms);
    }
    // Presses keys as a keyboard would, to whatever window has the focus.
    void key(const QString& keys) const
    {
        run(QStringLiteral("xdotool"), QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")} +
                                           keys.split(QLatin1Char(' ')),
            env_);
    }
    void type(const QString& text) const
    {
        run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text}, env_);
    }
    // The windows answered so far, for the failure messages.
    QString trail() const { return trail_.join(QStringLiteral(" > ")); }
    void screenshot(const QString& path) const
    {
        run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path}, env_);
    }

private:
    QString display_;
    QProcess xvfb_, wm_;
    QProcessEnvironment env_;
    bool ready_ = false;
    mutable QStringList trail_;
};

const QString kMenu = QStringLiteral("Zarel  Business Pos System");
const QString kSales = QStringLiteral("Sales");
const QString kPayment = QStringLiteral("Gathering");
const QStringList kCodes = {QStringLiteral("20000010204"), QStringLiteral("20000020110"), QStringLiteral("20000031001")};

struct Road {
    QString size;
    bool online;
};

void PrintTo(const Road& r, std::ostream* os)
{
    *os << (r.online ? "online " : "offline ") << r.size.toStdString();
}

class RoadTest : public ::testing::TestWithParam<Road> {
protected:
    void SetUp() override
    {
        pd_.pointAt(db_);
        // The program finds SysFile/ beside its executable.
        const QString exe = QDir(pd_.path()).filePath(QStringLiteral("zarel-pos"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZAREL_BIN_DIR "/zarel-pos"), exe));
        QFile(exe).setPermissions(QFile::permissions(exe) | QFileDevice::ExeOwner);
        exe_ = exe;
    }
    void TearDown() override
    {
        // What the cashier would have seen when a step failed.
        if (HasFailure() && desk_)
            desk_->screenshot(QStringLiteral("road-failure-%1.png").arg(
                QString::fromStdString(::testing::UnitTest::GetInstance()->current_test_info()->name())
                    .section(QLatin1Char('/'), -1)));
        if (pos_.state() != QProcess::NotRunning) {
            pos_.kill();
            pos_.waitForFinished();
        }
    }

    void start(const Desktop& desk)
    {
        pos_.setProcessEnvironment(desk.env());
        pos_.setProcessChannelMode(QProcess::ForwardedChannels);
        pos_.start(exe_, {});
        ASSERT_TRUE(pos_.waitForStarted(5000));
    }

    // From the work mode choice (on the head office: a new till has no local
    // data yet) to the main menu, answering each start-up window with its
    // default.
    void reachMenu(const Desktop& desk)
    {
        ASSERT_TRUE(desk.waitActive(QStringLiteral("Work mode options"))) << qPrintable(desk.activeWindow() + QStringLiteral(" after ") + desk.trail());
        const QString chooser = desk.activeWindowId();
        desk.key(QStringLiteral("F4"));
        ASSERT_TRUE(waitFor([&] { return desk.activeWindowId() != chooser; }, 10000));
        ASSERT_TRUE(desk.answerUntil(kMenu)) << qPrintable(desk.activeWindow() + QStringLiteral(" after ") + desk.trail());
        menu_ = desk.activeWindowId();
    }

    // F6, three scans, F12 twice (the exact amount, then saving), a key to
    // close the finished payment, Esc and Yes: back on the main menu, active.
    void sellOneBill(const Desktop& desk, const QString& shots)
    {
        desk.key(QStringLiteral("F6"));
        ASSERT_TRUE(desk.waitActive(kSales)) << qPrintable(desk.activeWindow() + QStringLiteral(" after ") + desk.trail());
        for (const QString& code : kCodes) {
            desk.type(code);
            desk.key(QStringLiteral("Return"));
        }
        desk.screenshot(shots + QStringLiteral("-sale.png"));
        desk.key(QStringLiteral("F12"));
        ASSERT_TRUE(desk.waitActive(kPayment)) << qPrintable(desk.activeWindow() + QStringLiteral(" after ") + desk.trail());
        desk.key(QStringLiteral("F12 F12"));
        desk.key(QStringLiteral("Return"));
        ASSERT_TRUE(desk.waitActive(kSales)) << qPrintable(desk.activeWindow() + QStringLiteral(" after ") + desk.trail());
        desk.key(QStringLiteral("Escape"));
        ASSERT_TRUE(waitFor([&] { return desk.activeWindow() != kSales; }, 10000));
        ASSERT_TRUE(desk.answerUntilWindow(menu_)) << qPrintable(desk.activeWindow() + QStringLiteral(" after ") + desk.trail()); // Yes
    }

    // F5 on the main menu and Yes.
    void switchWorkMode(const Desktop& desk)
    {
        desk.key(QStringLiteral("F5"));
        ASSERT_TRUE(waitFor([&] { return desk.activeWindowId() != menu_; }, 10000));
        ASSERT_TRUE(desk.answerUntilWindow(menu_)) << qPrintable(desk.activeWindow() + QStringLiteral(" after ") + desk.trail());
    }

    int serverCount(const QString& sql)
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("road"));
        const HeadOffice& ho = HeadOffice::get();
        c.setHostName(ho.host);
        c.setPort(ho.port);
        c.setUserName(ho.dba);
        c.setPassword(ho.dbaPassword);
        c.setDatabaseName(db_.name());
        int n = -1;
        if (c.open()) {
            QSqlQuery q(c);
            // The demo account book the till chose at its start.
            q.exec(QStringLiteral("set search_path to \"DemoZarel\""));
            if (q.exec(sql) && q.next()) n = q.value(0).toInt();
            else ADD_FAILURE() << qPrintable(q.lastError().text());
        } else {
            ADD_FAILURE() << qPrintable(c.lastError().text());
        }
        c.close();
        c = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("road"));
        return n;
    }

    std::unique_ptr<Desktop> desk_;
    PgTestDb db_{QStringLiteral("road")};
    ProgramDir pd_;
    QString exe_;
    QProcess pos_;
    QString menu_; // the main menu's window
};

TEST_P(RoadTest, TakeOverSellPayAndHandOverByKeysAlone)
{
    const Road road = GetParam();
    desk_ = std::make_unique<Desktop>(road.size);
    const Desktop& desk = *desk_;
    ASSERT_TRUE(desk.ready()) << "Xvfb and openbox (scripts/install-deps) are needed";
    start(desk);
    reachMenu(desk);
    if (HasFatalFailure()) return;
    if (!road.online) switchWorkMode(desk);
    if (HasFatalFailure()) return;

    desk.key(QStringLiteral("F2")); // take over: the cash in the box, then the hint
    ASSERT_TRUE(waitFor([&] { return desk.activeWindowId() != menu_; }, 10000));
    ASSERT_TRUE(desk.answerUntilWindow(menu_)) << qPrintable(desk.activeWindow() + QStringLiteral(" after ") + desk.trail());
    const QString shots = QDir(pd_.path()).filePath(QStringLiteral("road"));
    sellOneBill(desk, shots);
    if (HasFatalFailure()) return;

    if (!road.online) {
        EXPECT_EQ(serverCount(QStringLiteral("select count(*) from QTSaleORder")), 0);
        switchWorkMode(desk); // back to the head office
        if (HasFatalFailure()) return;
    }

    // F7: the hand-over report, its question, the upload of what was sold
    // offline, and the login for the next cashier.
    desk.key(QStringLiteral("F7"));
    ASSERT_TRUE(waitFor([&] { return desk.activeWindowId() != menu_; }, 10000));
    ASSERT_TRUE(desk.answerUntil(QStringLiteral("Login"))) << qPrintable(desk.activeWindow() + QStringLiteral(" after ") + desk.trail());

    EXPECT_EQ(serverCount(QStringLiteral("select count(*) from QTSaleORder")), 1);
    EXPECT_EQ(serverCount(QStringLiteral("select count(*) from QTSaleOrderDetail")), 3);
    EXPECT_EQ(serverCount(QStringLiteral("select count(*) from QTOnOverOrder where OverFlag=1")), 1);
}

// A key table that gives the payment the shopping guide's F2 and the help a
// text that is no key: the sale screen opens with one hint, and F12 still
// pays.
TEST_F(RoadTest, AKeyTableThatTakesTheKeysOfOthersLeavesTheDefaults)
{
    {
        QSqlDatabase local = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("keys"));
        local.setDatabaseName(pd_.localDbPath());
        ASSERT_TRUE(local.open());
        QSqlQuery q(local);
        ASSERT_TRUE(q.exec(QStringLiteral("update FuncKeySet set NewKeyString='F2' where FunName='Gathering'")));
        ASSERT_TRUE(q.exec(QStringLiteral("update FuncKeySet set NewKeyString='Ctrl+Hlep!' where FunName='Help'")));
        q = QSqlQuery();
        local.close();
        local = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("keys"));
    }
    desk_ = std::make_unique<Desktop>(QStringLiteral("1024x768"));
    const Desktop& desk = *desk_;
    ASSERT_TRUE(desk.ready()) << "Xvfb and openbox (scripts/install-deps) are needed";
    start(desk);
    reachMenu(desk);
    if (HasFatalFailure()) return;
    desk.key(QStringLiteral("F2")); // take over
    ASSERT_TRUE(waitFor([&] { return desk.activeWindowId() != menu_; }, 10000));
    ASSERT_TRUE(desk.answerUntilWindow(menu_)) << qPrintable(desk.activeWindow() + QStringLiteral(" after ") + desk.trail());

    // The hint (its text is checked by the window test of the sale screen).
    desk.key(QStringLiteral("F6"));
    ASSERT_TRUE(desk.waitActive(QStringLiteral("Hint!"))) << qPrintable(desk.activeWindow());
    desk.key(QStringLiteral("Return"));
    ASSERT_TRUE(desk.waitActive(kSales)) << qPrintable(desk.activeWindow());

    for (const QString& code : kCodes) {
        desk.type(code);
        desk.key(QStringLiteral("Return"));
    }
    desk.key(QStringLiteral("F12"));
    ASSERT_TRUE(desk.waitActive(kPayment)) << qPrintable(desk.activeWindow() + QStringLiteral(" after ") + desk.trail());
    desk.key(QStringLiteral("F12 F12"));
    desk.key(QStringLiteral("Return"));
    ASSERT_TRUE(desk.waitActive(kSales)) << qPrintable(desk.activeWindow() + QStringLiteral(" after ") + desk.trail());
    EXPECT_EQ(serverCount(QStringLiteral("select count(*) from QTSaleORder")), 1);
}

INSTANTIATE_TEST_SUITE_P(Desktops, RoadTest,
                         ::testing::Values(Road{QStringLiteral("1024x768"), true}, Road{QStringLiteral("1366x768"), true},
                                           Road{QStringLiteral("1024x768"), false}),
                         [](const auto& info) {
                             return QStringLiteral("%1_%2")
                                 .arg(info.param.online ? QStringLiteral("Online") : QStringLiteral("Offline"),
                                      QString(info.param.size).replace(QLatin1Char('x'), QLatin1Char('_')))
                                 .toStdString();
                         });


// ---------------------------------------------------------------------------
// Windows as the desktop shows them: the customer's second screen over the
// sale screen, and the list windows' sizes and columns.

// A window's X screen, place and size on the X server, frame excluded.
struct Placement {
    int screen = -1;
    QRect geometry;
};
Placement windowPlacement(const Desktop& desk, const QString& id)
{
    const std::optional<QString> out =
        run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}, desk.env());
    if (!out) return {};
    QHash<QString, int> v;
    for (const QString& line : out->split(QLatin1Char('\n')))
        v.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
    return {v.value(QStringLiteral("SCREEN"), -1),
            QRect(v.value(QStringLiteral("X")), v.value(QStringLiteral("Y")), v.value(QStringLiteral("WIDTH")),
                  v.value(QStringLiteral("HEIGHT")))};
}
QRect windowGeometry(const Desktop& desk, const QString& id)
{
    return windowPlacement(desk, id).geometry;
}

// The managed windows from the bottom of the stack to the top, as the
// window manager keeps them.
QStringList stacking(const Desktop& desk)
{
    const QString out = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")},
                            desk.env())
                            .value_or(QString());
    QStringList ids;
    for (const QString& hex : out.section(QLatin1Char('#'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids << QString::number(hex.trimmed().toULongLong(nullptr, 16));
    return ids;
}

// True when window `upper` is stacked above window `lower`.
bool stackedAbove(const Desktop& desk, const QString& upper, const QString& lower)
{
    const QStringList ids = stacking(desk);
    return ids.contains(upper) && ids.contains(lower) && ids.indexOf(upper) > ids.indexOf(lower);
}

class WindowsRoadTest : public RoadTest {
protected:
    // From the start to the sale screen with a shift taken over; the sale
    // screen's window.
    QString reachSales(const Desktop& desk)
    {
        start(desk);
        reachMenu(desk);
        if (HasFatalFailure()) return {};
        takeOver(desk);
        desk.key(QStringLiteral("F6"));
        EXPECT_TRUE(desk.waitActive(kSales)) << qPrintable(desk.activeWindow() + QStringLiteral(" after ") + desk.trail());
        return desk.activeWindowId();
    }
    // F2 on the main menu: the cash in the drawer, then the hint that the
    // shift is taken over, and the menu active again. (Between the two the
    // menu is active for a while, longer on a loaded machine.)
    void takeOver(const Desktop& desk)
    {
        desk.key(QStringLiteral("F2"));
        EXPECT_TRUE(waitFor([&] { return desk.activeWindowId() != menu_; }, 10000));
        EXPECT_TRUE(desk.answerUntil(
            [&](const QString& id, const QString&) {
                return id == menu_ && desk.trail().endsWith(QStringLiteral("Input amount in cash drawer > Hint!"));
            },
            30000))
            << qPrintable(desk.activeWindow() + QStringLiteral(" after ") + desk.trail());
    }
    // Ctrl+D on the sale screen `sales`: the customer screen's window, once
    // it is active.
    QString openCustomerScreen(const Desktop& desk, const QString& sales)
    {
        desk.key(QStringLiteral("ctrl+d"));
        QString customer;
        EXPECT_TRUE(waitFor(
            [&] {
                customer = desk.activeWindowId();
                return !customer.isEmpty() && customer != sales;
            },
            10000))
            << "the customer screen never became active";
        return customer;
    }
};

// One monitor: Ctrl+D shows the customer screen over the sale screen,
// covering the monitor; Esc closes it and gives the keys back to the sale
// screen.
TEST_F(WindowsRoadTest, TheCustomerScreenShowsOverTheSaleScreen)
{
    desk_ = std::make_unique<Desktop>(QStringLiteral("1024x768"));
    const Desktop& desk = *desk_;
    ASSERT_TRUE(desk.ready()) << "Xvfb and openbox (scripts/install-deps) are needed";
    const QString sales = reachSales(desk);
    if (HasFailure()) return;
    const QString customer = openCustomerScreen(desk, sales);
    if (HasFailure()) return;
    EXPECT_TRUE(waitFor([&] { return stackedAbove(desk, customer, sales); }, 10000)) << qPrintable(stacking(desk).join(' '));
    EXPECT_TRUE(waitFor([&] { return windowGeometry(desk, customer) == QRect(0, 0, 1024, 768); }, 10000))
        << qPrintable(QStringLiteral("%1,%2 %3x%4")
                          .arg(windowGeometry(desk, customer).x())
                          .arg(windowGeometry(desk, customer).y())
                          .arg(windowGeometry(desk, customer).width())
                          .arg(windowGeometry(desk, customer).height()));
    desk.key(QStringLiteral("Escape"));
    EXPECT_TRUE(desk.waitActive(kSales)) << qPrintable(desk.activeWindow());
}

// Two monitors (the second an X screen of its own): "Run", pressed by keys,
// moves the customer screen onto the last monitor and covers it, and the
// keys go back to the sale screen.
TEST_F(WindowsRoadTest, RunMovesTheCustomerScreenOntoTheLastMonitor)
{
    desk_ = std::make_unique<Desktop>(QStringLiteral("1024x768"),
                                      QStringList{QStringLiteral("-screen"), QStringLiteral("1"), QStringLiteral("800x600x24")});
    const Desktop& desk = *desk_;
    ASSERT_TRUE(desk.ready()) << "Xvfb and openbox (scripts/install-deps) are needed";
    const QString sales = reachSales(desk);
    if (HasFailure()) return;
    const QString customer = openCustomerScreen(desk, sales);
    if (HasFailure()) return;
    EXPECT_TRUE(waitFor([&] { return stackedAbove(desk, customer, sales); }, 10000)) << qPrintable(stacking(desk).join(' '));
    // From the first button back to the last, "Run", and press it.
    desk.key(QStringLiteral("shift+Tab space"));
    const auto onLastMonitor = [&] {
        const QStringList ids = run(QStringLiteral("xdotool"),
                                    {QStringLiteral("search"), QStringLiteral("--screen"), QStringLiteral("1"),
                                     QStringLiteral("--onlyvisible"), QStringLiteral("--classname"), QStringLiteral("zarel-pos")},
                                    desk.env())
                                    .value_or(QString())
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& id : ids) {
            const Placement p = windowPlacement(desk, id);
            if (p.screen == 1 && p.geometry == QRect(0, 0, 800, 600)) return true;
        }
        return false;
    };
    EXPECT_TRUE(waitFor(onLastMonitor, 10000)) << "the customer screen does not cover the second monitor";
    EXPECT_TRUE(desk.waitActive(kSales)) << qPrintable(desk.activeWindow());
}


// The list windows on a desktop of each size: each opens within the screen
// (the lists with a bill number wider than their old fixed 742 pixels), and
// maximises from the window manager's menu (Alt+Space, x), which a
// fixed-size window refuses.
class ListWindowsRoadTest : public WindowsRoadTest {
protected:
    QSize screenSize() const
    {
        const QString size = GetParam().size;
        return QSize(size.section(QLatin1Char('x'), 0, 0).toInt(), size.section(QLatin1Char('x'), 1).toInt());
    }
    // The active window `caption`, checked on opening (wider than
    // `widerThan`) and maximised; a screenshot of it on each.
    void checkList(const Desktop& desk, const QString& caption, const QString& shot, int widerThan = 742)
    {
        ASSERT_TRUE(desk.waitActive(caption)) << qPrintable(desk.activeWindow() + QStringLiteral(" after ") + desk.trail());
        const QString id = desk.activeWindowId();
        const QSize screen = screenSize();
        QRect opened;
        EXPECT_TRUE(waitFor(
            [&] {
                opened = windowGeometry(desk, id);
                return opened.width() > widerThan && QRect(QPoint(0, 0), screen).contains(opened);
            },
            10000))
            << qPrintable(caption) << " opened at " << opened.x() << "," << opened.y() << " " << opened.width() << "x"
            << opened.height();
        desk.screenshot(shot + QStringLiteral("-opened.png"));
        desk.key(QStringLiteral("alt+space"));
        desk.key(QStringLiteral("x"));
        QRect maximised;
        EXPECT_TRUE(waitFor(
            [&] {
                maximised = windowGeometry(desk, id);
                return maximised.width() >= screen.width() - 10 && maximised.height() >= screen.height() - 60;
            },
            10000))
            << qPrintable(caption) << " maximised to " << maximised.width() << "x" << maximised.height();
        desk.screenshot(shot + QStringLiteral("-maximised.png"));
    }
};

TEST_P(ListWindowsRoadTest, ListsOpenToTheirColumnsWithinTheScreenAndMaximise)
{
    desk_ = std::make_unique<Desktop>(GetParam().size);
    const Desktop& desk = *desk_;
    ASSERT_TRUE(desk.ready()) << "Xvfb and openbox (scripts/install-deps) are needed";
    const QString shots = QDir(pd_.path()).filePath(GetParam().size);
    start(desk);
    reachMenu(desk);
    if (HasFatalFailure()) return;
    takeOver(desk);
    if (HasFailure()) return;
    sellOneBill(desk, shots);
    if (HasFatalFailure()) return;

    desk.key(QStringLiteral("F10"));
    checkList(desk, QStringLiteral("Look Goods"), shots + QStringLiteral("-goods")); // the caption, trimmed
    if (HasFatalFailure()) return;
    desk.key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitFor([&] { return desk.activeWindowId() == menu_; }, 10000));

    // The bill just sold, in the bill list and in the return chooser.
    desk.key(QStringLiteral("F3"));
    checkList(desk, QStringLiteral("Pos Bill list"), shots + QStringLiteral("-bills"));
    if (HasFatalFailure()) return;
    desk.key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitFor([&] { return desk.activeWindowId() == menu_; }, 10000));
    desk.key(QStringLiteral("F6"));
    ASSERT_TRUE(desk.waitActive(kSales)) << qPrintable(desk.activeWindow());
    const QString sales = desk.activeWindowId();
    // A bill held (F10, Yes) and the held bills listed (F11).
    desk.type(kCodes.first());
    desk.key(QStringLiteral("Return F10"));
    ASSERT_TRUE(waitFor([&] { return desk.activeWindowId() != sales; }, 10000));
    ASSERT_TRUE(desk.answerUntilWindow(sales)) << qPrintable(desk.activeWindow() + QStringLiteral(" after ") + desk.trail());
    desk.key(QStringLiteral("F11"));
    checkList(desk, QStringLiteral("Get halt bill"), shots + QStringLiteral("-held"), 0);
    if (HasFatalFailure()) return;
    desk.key(QStringLiteral("Escape"));
    ASSERT_TRUE(desk.waitActive(kSales)) << qPrintable(desk.activeWindow());
    desk.key(QStringLiteral("ctrl+t"));
    checkList(desk, QStringLiteral("Choose the return bill"), shots + QStringLiteral("-return"));
}

INSTANTIATE_TEST_SUITE_P(Desktops, ListWindowsRoadTest,
                         ::testing::Values(Road{QStringLiteral("1024x768"), true}, Road{QStringLiteral("1366x768"), true}),
                         [](const auto& info) { return QString(info.param.size).replace(QLatin1Char('x'), QLatin1Char('_')).toStdString(); });

} // namespace
} // namespace zarel::test

// ---------------------------------------------------------------------------
// The counter's keys walked by a cashier: the key table (Ctrl+J), the
// keyboard after a refused line discount, and Enter on a focused button.
// ---------------------------------------------------------------------------
namespace zarel::test {
namespace {

const QString kKeyTable = QString::fromUtf8("自定义按键");
const QString kHintBox = QStringLiteral("Hint!");

class CounterRoadTest : public RoadTest {
protected:
    // A desktop of 1024x768, the program started on it and its main menu
    // reached (the demonstration cashier Tovali logged in).
    void reachMenuOnDesktop()
    {
        desk_ = std::make_unique<Desktop>(QStringLiteral("1024x768"));
        ASSERT_TRUE(desk_->ready()) << "Xvfb and openbox (scripts/install-deps) are needed";
        start(*desk_);
        reachMenu(*desk_);
    }
    // Then F2 (the cash in the box and the hint) and F6: the sale screen, active.
    void openSales()
    {
        reachMenuOnDesktop();
        if (HasFatalFailure()) return;
        const Desktop& desk = *desk_;
        desk.key(QStringLiteral("F2"));
        ASSERT_TRUE(waitFor([&] { return desk.activeWindowId() != menu_; }, 10000));
        ASSERT_TRUE(desk.answerUntilWindow(menu_)) << qPrintable(where());
        desk.key(QStringLiteral("F6"));
        ASSERT_TRUE(desk.waitActive(kSales)) << qPrintable(where());
    }
    // A window captioned `caption` came up; `keys` answer it and `back` is
    // active again.
    void answer(const QString& caption, const QString& keys, const QString& back)
    {
        ASSERT_TRUE(desk_->waitActive(caption)) << qPrintable(where());
        desk_->key(keys);
        ASSERT_TRUE(desk_->waitActive(back)) << qPrintable(where());
    }
    QString where() const { return desk_->activeWindow() + QStringLiteral(" after ") + desk_->trail(); }

    // One value of the till's local file.
    QVariant local(const QString& sql)
    {
        QVariant v;
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("roadlocal"));
            c.setDatabaseName(pd_.localDbPath());
            if (c.open()) {
                QSqlQuery q(c);
                if (q.exec(sql) && q.next()) v = q.value(0);
                else ADD_FAILURE() << qPrintable(q.lastError().text());
            } else {
                ADD_FAILURE() << qPrintable(c.lastError().text());
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("roadlocal"));
        return v;
    }
};

// Ctrl+J: Down nine times moves to the hold's row and records nothing; F4 is
// refused (the card's key); Ctrl+H is taken; Tab Tab Enter presses OK. Back
// on the sale screen F4 is still the card's, F10 no longer holds and Ctrl+H
// does.
TEST_F(CounterRoadTest, KeyTableByKeysMovesRefusesTakenKeysAndSavesANewOne)
{
    openSales();
    if (HasFatalFailure()) return;
    const Desktop& desk = *desk_;
    const QString shots = QDir(pd_.path()).filePath(QStringLiteral("keys"));
    desk.key(QStringLiteral("ctrl+j"));
    ASSERT_TRUE(desk.waitActive(kKeyTable)) << qPrintable(where());
    desk.key(QStringLiteral("Down Down Down Down Down Down Down Down Down F4"));
    answer(kHintBox, QStringLiteral("Return"), kKeyTable); // F4 is the card's
    desk.key(QStringLiteral("ctrl+h"));
    desk.screenshot(shots + QStringLiteral("-table.png"));
    desk.key(QStringLiteral("Tab Tab Return"));
    answer(kHintBox, QStringLiteral("Return"), kKeyTable); // saved
    desk.key(QStringLiteral("Escape"));
    ASSERT_TRUE(desk.waitActive(kSales)) << qPrintable(where());
    EXPECT_EQ(local(QStringLiteral("select count(*) from FuncKeySet where NewKeyString<>''")).toInt(), 1);
    EXPECT_EQ(local(QStringLiteral("select NewKeyString from FuncKeySet where FunName='HaltBill'")).toString(),
              QStringLiteral("Ctrl+H"));

    desk.key(QStringLiteral("F4")); // the member card window, closed again
    ASSERT_TRUE(waitFor([&] { return desk.activeWindow() != kSales; }, 10000)) << qPrintable(where());
    EXPECT_EQ(desk.activeWindow(), QStringLiteral("Member Card"));
    desk.key(QStringLiteral("Escape"));
    ASSERT_TRUE(desk.waitActive(kSales)) << qPrintable(where());
    desk.screenshot(shots + QStringLiteral("-sale.png"));

    // F10 asks nothing now: the next scan reaches the goods entry, and
    // Ctrl+H holds the bill of two lines.
    desk.type(kCodes[0]);
    desk.key(QStringLiteral("Return F10"));
    desk.type(kCodes[1]);
    desk.key(QStringLiteral("Return ctrl+h"));
    answer(QStringLiteral("Hint"), QStringLiteral("Return"), kSales); // Yes
    EXPECT_EQ(local(QStringLiteral("select count(*) from QTHalSaleOrder")).toInt(), 1);
    EXPECT_EQ(local(QStringLiteral("select count(*) from QTHalSaleOrderDetail")).toInt(), 2);
}

// A line discount refused in the grid, then F3 and 9: the 9 is the bill's
// discount, which a goods line scanned after it takes; the bill is paid and
// stored so.
TEST_F(CounterRoadTest, F3AfterARefusedLineDiscountTakesTheKeyboardToTheDiscountEntry)
{
    openSales();
    if (HasFatalFailure()) return;
    const Desktop& desk = *desk_;
    desk.type(QStringLiteral("690000000004")); // the belt: no discount
    desk.key(QStringLiteral("Return Down"));
    desk.type(QStringLiteral("50"));
    desk.key(QStringLiteral("Return"));
    answer(kHintBox, QStringLiteral("Return"), kSales); // [Non-Discount]...
    desk.key(QStringLiteral("F3"));
    desk.type(QStringLiteral("9"));
    desk.screenshot(QDir(pd_.path()).filePath(QStringLiteral("discount.png")));
    desk.key(QStringLiteral("Return"));
    answer(kHintBox, QStringLiteral("Return"), kSales); // the belt keeps 100
    desk.type(QStringLiteral("690000000005")); // the tote bag: 45 at 9%
    desk.key(QStringLiteral("Return F12"));
    ASSERT_TRUE(desk.waitActive(kPayment)) << qPrintable(where());
    desk.key(QStringLiteral("F12 F12"));
    desk.key(QStringLiteral("Return"));
    ASSERT_TRUE(desk.waitActive(kSales)) << qPrintable(where());
    EXPECT_EQ(serverCount(QStringLiteral("select count(*) from QTSaleOrderDetail where Discount=9 and Amount=4.05")), 1);
    EXPECT_EQ(serverCount(QStringLiteral("select count(*) from QTSaleOrderDetail where Discount=100 and Amount=129")), 1);
}

// Change password by keys: Enter moves from box to box and then presses the
// focused OK, which changes the password, says so and closes the window.
TEST_F(CounterRoadTest, EnterOnTheFocusedOkChangesThePassword)
{
    reachMenuOnDesktop();
    if (HasFatalFailure()) return;
    const Desktop& desk = *desk_;
    desk.key(QStringLiteral("F4"));
    ASSERT_TRUE(desk.waitActive(QStringLiteral("Change password"))) << qPrintable(where());
    desk.type(QStringLiteral("1234"));
    desk.key(QStringLiteral("Return"));
    desk.type(QStringLiteral("4321"));
    desk.key(QStringLiteral("Return"));
    desk.type(QStringLiteral("4321"));
    desk.key(QStringLiteral("Return"));
    desk.screenshot(QDir(pd_.path()).filePath(QStringLiteral("password.png")));
    desk.key(QStringLiteral("Return")); // on OK
    ASSERT_TRUE(desk.waitActive(kHintBox)) << qPrintable(where()); // "The password has been changed!"
    desk.key(QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return desk.activeWindowId() == menu_; }, 10000)) << qPrintable(where());
    EXPECT_EQ(serverCount(QStringLiteral("select count(*) from QTCashier where CashierNo='1111000001' and Password='4321'")), 1);
}

} // namespace
} // namespace zarel::test
