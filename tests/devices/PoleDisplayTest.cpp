// The customer pole display on a pseudo-terminal pair: the display's port is
// one end, the test reads what arrives on the other.
#include "devices/PoleDisplay.h"
#include "devices/SerialDisplay.h"
#include "sales/BillRules.h"
#include "settings/Settings.h"
#include "support/TestEnv.h"
#include "sales/SaleBillKit.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

using namespace zarel;

namespace {

// The real display line, with a note of every call made on it.
class NotingLine : public SerialDisplay {
public:
    void com_rest() override
    {
        ++rests;
        SerialDisplay::com_rest();
    }
    bool com_init(const QString& settingsPath, int port, int baud) override
    {
        inits.emplace_back(port, baud);
        const bool ok = SerialDisplay::com_init(settingsPath, port, baud);
        initResults.push_back(ok);
        return ok;
    }
    bool com_send(const QByteArray& bytes) override
    {
        sent << bytes.toHex(' ');
        const bool ok = SerialDisplay::com_send(bytes);
        sendResults.push_back(ok);
        return ok;
    }
    void forget()
    {
        rests = 0;
        inits.clear();
        initResults.clear();
        sent.clear();
        sendResults.clear();
    }

    int rests = 0;
    std::vector<std::pair<int, int>> inits;
    std::vector<bool> initResults;
    QStringList sent; // each group as spaced hex
    std::vector<bool> sendResults;
};

// A socat pseudo-terminal pair: `a` is the display's end, `b` the far end,
// held open for reading.
class PtyPair {
public:
    explicit PtyPair(const QString& folder) : a(folder + "/a"), b(folder + "/b")
    {
        socat_.start("socat", {"-d", "-d", "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
        if (!socat_.waitForStarted(5000)) return;
        QDeadlineTimer deadline(5000);
        while (!(QFileInfo::exists(a) && QFileInfo::exists(b)) && !deadline.hasExpired()) QThread::msleep(20);
        far_ = ::open(b.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        // Holding the display's end open too keeps socat going while the
        // display line closes and reopens its own handle.
        near_ = ::open(a.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    }
    ~PtyPair()
    {
        if (far_ >= 0) ::close(far_);
        if (near_ >= 0) ::close(near_);
        socat_.terminate();
        if (!socat_.waitForFinished(3000)) socat_.kill();
        socat_.waitForFinished(3000);
    }
    bool ready() const { return far_ >= 0 && near_ >= 0; }

    // Everything that arrives on the far end: read until `expected` bytes are
    // in (or 3 s pass), then for a short quiet time to catch anything extra.
    QByteArray read(qsizetype expected)
    {
        QByteArray got;
        QDeadlineTimer deadline(3000);
        while (got.size() < expected && !deadline.hasExpired()) pollOnce(got, 50);
        QDeadlineTimer quiet(expected == 0 ? 300 : 100);
        while (!quiet.hasExpired()) pollOnce(got, 20);
        return got;
    }

    const QString a, b;

private:
    void pollOnce(QByteArray& got, int ms)
    {
        pollfd p{far_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return;
        char buf[256];
        const ssize_t n = ::read(far_, buf, sizeof buf);
        if (n > 0) got.append(buf, n);
    }

    QProcess socat_;
    int far_ = -1;
    int near_ = -1;
};

class PoleDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.ready()) << "socat pseudo-terminal pair did not come up";
        set("PortMap", "Com1", pty.a);
        set("HardWareSet", "HaveScreen", "Y");
        set("HardWareSet", "ScreenPort", "Com1");
    }
    void set(const char* section, const char* key, const QString& value)
    {
        WriteSetting(dir.settingsPath(), section, key, value);
    }
    // Opens the display for `model` and shows one amount, as the till does.
    void openAndShow(const QString& model, int kind, double amount)
    {
        set("HardWareSet", "ScreenType", model);
        line.forget();
        OpenPoleDisplay(dir.settingsPath(), line);
        ShowOnPoleDisplay(dir.settingsPath(), kind, amount, line);
    }

    zarel::test::ProgramDir dir;
    PtyPair pty{dir.path()};
    NotingLine line;
};

QStringList hexGroups(std::initializer_list<const char*> groups)
{
    QStringList out;
    for (const char* g : groups) out << QByteArray::fromHex(g).toHex(' ');
    return out;
}

TEST_F(PoleDisplayTest, EachModelGetsItsByteGroupsAtItsLineSpeed)
{
    static const struct {
        const char* model;
        int kind;
        double amount;
        int baud; // 0: the port is not opened
        std::initializer_list<const char*> groups;
    } cases[] = {
        {"LED11", 1, 59.9, 9600, {"2020202020202020202020", "1B5141202020" "35392E3930" "0D"}},
        {"LED11", 3, 12345678.9, 9600, {"2020202020202020202020", "1B5141" "31323334353637382E3930" "0D"}},
        {"LED12", 1, 59.9, 2400, {}},
        {"MBI-1828", 2, 12.5, 9600, {"7E427E", "7E53BACFBCC620" "202020" "31322E3530" "7E"}},
        {"DIY-PDLED8", 1, 7, 2400, {"1B7332", "1B5141" "372E3030" "0D"}},
        {"DIY-PDLED8", 2, 100, 2400, {"1B7333", "1B5141" "3130302E3030" "0D"}},
        {"DIY-PDLED8", 3, 0.5, 2400, {"1B7334", "1B5141" "302E3530" "0D"}},
        {"DIY-PDLED8", 9, 1, 2400, {"1B7330", "1B5141" "312E3030" "0D"}},
        {"DIY-PDVFD8CV", 3, 0.5, 2400,
         {"1B7334", "1F5F3232", "1F7332", "1F5031", "1B5141" "302E3530" "0D"}},
        {"DIY-PDVFD8CV", 0, 2.25, 2400,
         {"1B7330", "1F5F3232", "1F7332", "1F5031", "1B5141" "322E3235" "0D"}},
        {"LCD-DSP430", 1, 59.9, 0, {}},
        {"LCD-DSP440", 1, 8888.88, 9600, {"1B5141" "383838382E3838" "0D"}},
        {"LCD-DSP440", 3, -3.5, 9600, {"1B5141" "2D332E3530" "0D"}},
        {"IC-851A", 1, 20, 9600, {"0C", "18", "1B0C", "1B730201", "1B5141" "32302E3030" "0D"}},
        {"IC-851A", 2, 20, 9600, {"0C", "18", "1B0C", "1B730401", "1B5141" "32302E3030" "0D"}},
        {"IC-851A", 3, 20, 9600, {"0C", "18", "1B0C", "1B730501", "1B5141" "32302E3030" "0D"}},
        {"IC-851A", 4, 20, 9600, {"0C", "18", "1B0C", "1B730201", "1B5141" "32302E3030" "0D"}},
        {"IC-851B", 1, 59.9, 9600, {"0C", "18", "544F54414C3A20" "35392E3930"}},
        {"IC-851B", 2, 100, 9600, {"0C", "18", "476174686572696E673A20" "3130302E3030"}},
        {"IC-851B", 3, 0.5, 9600, {"0C", "18", "4348414E47453A20" "302E3530"}},
        {"IC-851B", 0, 0.5, 9600, {"0C", "18", "302E3530"}},
        {"VFD-X", 1, 59.9, 0, {}},
        {"", 1, 59.9, 0, {}},
    };
    for (const auto& c : cases) {
        const std::string ctx = std::string(c.model) + " kind " + std::to_string(c.kind) + " amount "
                                + std::to_string(c.amount);
        openAndShow(c.model, c.kind, c.amount);
        const QStringList expected = hexGroups(c.groups);

        EXPECT_EQ(line.rests, 1) << ctx;
        if (c.baud == 0) {
            EXPECT_TRUE(line.inits.empty()) << ctx;
            EXPECT_EQ(line.lineSpeed(), 0) << ctx;
        } else {
            ASSERT_EQ(line.inits.size(), 1u) << ctx;
            EXPECT_EQ(line.inits[0], std::make_pair(1, c.baud)) << ctx;
            EXPECT_TRUE(line.initResults[0]) << ctx;
            EXPECT_EQ(line.openPath(), pty.a) << ctx;
            EXPECT_EQ(line.lineSpeed(), c.baud) << ctx;
        }
        EXPECT_EQ(line.sent.join(" | ").toStdString(), expected.join(" | ").toStdString()) << ctx;
        for (bool ok : line.sendResults) EXPECT_TRUE(ok) << ctx;

        const QByteArray all = QByteArray::fromHex(expected.join(' ').toLatin1());
        EXPECT_EQ(pty.read(all.size()).toHex(' ').toStdString(), all.toHex(' ').toStdString()) << ctx;
    }
}

TEST_F(PoleDisplayTest, ScreenPortNamesPortsOneToFourAndAnythingElseIsOne)
{
    static const struct {
        const char* screenPort;
        int port;
    } cases[] = {{"Com1", 1}, {"Com2", 2}, {"Com3", 3}, {"Com4", 4},
                 {"Com5", 1}, {"COM3", 1}, {"", 1},     {"/dev/ttyUSB0", 1}};
    set("HardWareSet", "ScreenType", "LCD-DSP440");
    for (const auto& c : cases) {
        const std::string ctx = std::string("ScreenPort \"") + c.screenPort + '"';
        set("HardWareSet", "ScreenPort", c.screenPort);
        set("PortMap", "Com1", dir.path() + "/not-this-one");
        set("PortMap", ("Com" + std::to_string(c.port)).c_str(), pty.a);
        line.forget();
        OpenPoleDisplay(dir.settingsPath(), line);
        ShowOnPoleDisplay(dir.settingsPath(), 1, 5, line);
        ASSERT_EQ(line.inits.size(), 1u) << ctx;
        EXPECT_EQ(line.inits[0], std::make_pair(c.port, 9600)) << ctx;
        EXPECT_EQ(pty.read(7).toHex(' ').toStdString(), "1b 51 41 35 2e 30 30 0d") << ctx;
    }
}

TEST_F(PoleDisplayTest, WithoutHaveScreenYNothingIsTouched)
{
    set("HardWareSet", "ScreenType", "LED11");
    // A line opened earlier stays as it is: neither call touches it.
    OpenPoleDisplay(dir.settingsPath(), line);
    ASSERT_EQ(line.openPath(), pty.a);
    for (const char* have : {"N", "", "y", "Yes"}) {
        set("HardWareSet", "HaveScreen", have);
        line.forget();
        OpenPoleDisplay(dir.settingsPath(), line);
        ShowOnPoleDisplay(dir.settingsPath(), 1, 59.9, line);
        ShowOnPoleDisplay(dir.settingsPath(), 2, 100, line);
        EXPECT_EQ(line.rests, 0) << have;
        EXPECT_TRUE(line.inits.empty()) << have;
        EXPECT_TRUE(line.sent.isEmpty()) << have;
        EXPECT_EQ(line.openPath(), pty.a) << have;
        EXPECT_EQ(pty.read(0).toHex(' ').toStdString(), "") << have;
    }
}

TEST_F(PoleDisplayTest, AnUnopenablePortOrNoOpenShowsNothingAndDoesNotFail)
{
    set("HardWareSet", "ScreenType", "IC-851A");
    // Shown before any open: the first group goes nowhere and the rest are
    // not tried.
    EXPECT_FALSE(ShowOnPoleDisplay(dir.settingsPath(), 2, 10, line));
    EXPECT_EQ(line.sent.size(), 1);
    for (bool ok : line.sendResults) EXPECT_FALSE(ok);

    // A port whose device is missing: the open fails quietly, so does the show.
    set("PortMap", "Com1", dir.path() + "/no-such-dir/ttyS0");
    line.forget();
    EXPECT_NO_THROW(OpenPoleDisplay(dir.settingsPath(), line));
    EXPECT_NO_THROW(ShowOnPoleDisplay(dir.settingsPath(), 1, 10, line));
    ASSERT_EQ(line.inits.size(), 1u);
    EXPECT_FALSE(line.initResults[0]);
    EXPECT_EQ(line.openPath(), "");
    EXPECT_TRUE(line.lastError().contains("Cannot open the display port Com1")) << line.lastError().toStdString();
    EXPECT_EQ(line.sent.size(), 1);
    for (bool ok : line.sendResults) EXPECT_FALSE(ok);
    EXPECT_EQ(pty.read(0).toHex(' ').toStdString(), "");

    // Reopening on the working port after a failed open brings the display back.
    set("PortMap", "Com1", pty.a);
    openAndShow("IC-851A", 1, 10);
    EXPECT_EQ(pty.read(16).toHex(' ').toStdString(), "0c 18 1b 0c 1b 73 02 01 1b 51 41 31 30 2e 30 30 0d");
}

TEST_F(PoleDisplayTest, AnOpenDisplayKeepsShowingUntilReopened)
{
    openAndShow("LCD-DSP440", 2, 100);
    EXPECT_EQ(pty.read(10).toHex(' ').toStdString(), "1b 51 41 31 30 30 2e 30 30 0d");
    // The model changes in the settings: shows use the new bytes at once, on
    // the line opened before (its speed changes only with the next open).
    set("HardWareSet", "ScreenType", "DIY-PDLED8");
    line.forget();
    ShowOnPoleDisplay(dir.settingsPath(), 3, 1.5, line);
    EXPECT_EQ(line.rests, 0);
    EXPECT_EQ(line.lineSpeed(), 9600);
    EXPECT_EQ(pty.read(11).toHex(' ').toStdString(), "1b 73 34 1b 51 41 31 2e 35 30 0d");
}

// The bill totals pass sends the bill total to the till's own display line.
class PoleDisplayBillTest : public zarel::test::SaleBillTest {
protected:
    // Sets an IC-851B display on `pty` (with `codePage` when given) and
    // opens the till's display line on it.
    void openDisplay(PtyPair& pty, const char* codePage = nullptr)
    {
        ASSERT_TRUE(pty.ready());
        const QString settings = dir.settingsPath();
        WriteSetting(settings, "PortMap", "Com2", pty.a);
        WriteSetting(settings, "HardWareSet", "HaveScreen", "Y");
        WriteSetting(settings, "HardWareSet", "ScreenPort", "Com2");
        WriteSetting(settings, "HardWareSet", "ScreenType", "IC-851B");
        if (codePage) WriteSetting(settings, "HardWareSet", "CodePage", codePage);
        OpenPoleDisplay(settings);
        ASSERT_EQ(SerialDisplay::process().openPath(), pty.a);
    }
    // One line of `amount`, then the totals pass.
    void totalOf(double amount)
    {
        if (lines().isEmpty()) lines().append();
        lines().setValueQuiet(0, "Quantity", 2.0);
        lines().setValueQuiet(0, "Amount", amount);
        SumBill(dm, bill);
    }
};

TEST_F(PoleDisplayBillTest, TheTotalsPassShowsTheBillTotal)
{
    start(false);
    PtyPair pty(dir.path());
    openDisplay(pty);
    totalOf(61.5);
    EXPECT_EQ(pty.read(14).toStdString(), "\x0C\x18TOTAL: 61.50");

    SerialDisplay::process().com_rest();
}

// A device setting changed on disk by another program is used by the next
// totals pass, also when the file is rewritten in place within the same
// second with its size and modification time unchanged.
TEST_F(PoleDisplayBillTest, ASettingChangedOnDiskIsUsedByTheNextTotals)
{
    start(false);
    PtyPair pty(dir.path());
    openDisplay(pty);
    const QByteArray name = QFile::encodeName(dir.settingsPath());
    const auto rewriteInPlace = [&](const char* from, const char* to) {
        struct stat before {};
        ASSERT_EQ(stat(name.constData(), &before), 0);
        QFile f(dir.settingsPath());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        ASSERT_TRUE(bytes.contains(from));
        bytes.replace(from, to);
        ASSERT_TRUE(f.seek(0));
        ASSERT_EQ(f.write(bytes), bytes.size());
        f.close();
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, name.constData(), times, 0), 0);
    };
    rewriteInPlace("HaveScreen=Y", "HaveScreen=N");
    totalOf(12);
    rewriteInPlace("HaveScreen=N", "HaveScreen=Y");
    totalOf(61.5);
    // Only the second total reached the display.
    EXPECT_EQ(pty.read(14).toStdString(), "\x0C\x18TOTAL: 61.50");

    SerialDisplay::process().com_rest();
}

// A code page the system does not know never fails a sale: the total still
// goes to the display in plain characters, and the cashier hears of it once.
TEST_F(PoleDisplayBillTest, AnUnknownCodePageStillShowsTheTotalAndIsReportedOnce)
{
    start(false);
    PtyPair pty(dir.path());
    openDisplay(pty, "NO-SUCH-PAGE-7");
    for (const auto& [amount, shown] : {std::pair{61.5, "\x0C\x18TOTAL: 61.50"}, std::pair{70.0, "\x0C\x18TOTAL: 70.00"}}) {
        EXPECT_NO_THROW(totalOf(amount));
        EXPECT_EQ(pty.read(14).toStdString(), shown);
    }
    EXPECT_EQ(messages(), QStringList{QStringLiteral("The code page [NO-SUCH-PAGE-7] of HardWareSet.CodePage is not "
                                                     "known: the pole display shows plain characters only.")});

    SerialDisplay::process().com_rest();
}

} // namespace
