// The cash drawer: command bytes, the three wirings against a port file, a
// socat pseudo-terminal pair and a small drawer program, and the raw print job.
#include "app/PosError.h"
#include "data/TDMFM.h"
#include "devices/CashDrawer.h"
#include "devices/DrawerPortFixture.h"
#include "devices/SerialDisplay.h"
#include "devices/PortError.h"
#include "devices/RawPrinter.h"
#include "devices/TextCodec.h"
#include "settings/Settings.h"
#include "settings/SystemSetForm.h"
#include "support/PtyPair.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace zarel;

namespace {

// Checks the way from cash drawer settings to the bytes sent or the program started. The first two
// tests call DrawerCommandBytes directly. The fixture tests write settings into their own program
// folder, call open(), then look at its result, the messages gathered in dir.prompter and what
// reached the port file, the pseudo-terminal or a marker file. The display and card wirings derive
// from CashDrawerTest and replace its CashBoxPort after the base SetUp(). Messages pile up across
// calls, so loops that count them per case clear the prompter first.
const QString kNoCommand = "You have not set up the instruction of opening cashbox!";
// The trailing space belongs to the prefix: the spooler test cuts off exactly this length and
// expects a number to begin right there.
const QString kDrawerError = QString::fromUtf8("\xE6\x89\x93\xE5\xBC\x80\xE9\x92\xB1\xE7\xAE\xB1\xE9\x94\x99\xE8\xAF\xAF "); // 打开钱箱错误

// Turns bytes into spaced upper-case hex, so 0x1B 0x70 reads "1B 70". Zero bytes stay visible as
// "00" and no bytes at all give "".
std::string Hex(const QByteArray& bytes) { return bytes.toHex(' ').toUpper().toStdString(); }

// Polls every 20 ms. The condition is checked before the clock, so one that already holds succeeds
// at once, even with a limit of 0; a failing wait can run slightly past ms because of the last
// sleep.
bool WaitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QThread::msleep(20);
    }
    return true;
}

TEST(DrawerCommandBytesTest, NumbersBecomeBytesAndOtherPartsTheirCharacters)
{
    // The command is split at "+". A part that is a whole number from 0 to 255 becomes one byte,
    // with leading zeros and "-0" allowed: "0255" gives FF. Any other part is written as its
    // characters, so "3a" gives 33 61. Spaces around a part are dropped but inner ones stay ("A B"
    // gives 41 20 42), and empty parts add nothing.
    static const struct {
        const char* command;
        const char* hex;
    } cases[] = {
        {"27+112+0+50+250", "1B 70 00 32 FA"},
        {"27+112+0+60+255", "1B 70 00 3C FF"},
        {"27+112+07", "1B 70 07"},
        {"2+77", "02 4D"},
        {"27+A", "1B 41"},
        {"27+3a", "1B 33 61"},
        {"27+A B", "1B 41 20 42"},
        {" 27 + 112 ", "1B 70"},
        {"27++112+", "1B 70"},
        {"+ ++", ""},
        {"0255+-0+000", "FF 00 00"},
        {"27+\xE5\xBC\x80", "1B BF AA"}, // 开 in GBK
    };
    const TextCodec gbk("GBK");
    for (const auto& c : cases) {
        QString error;
        const std::optional<QByteArray> bytes = DrawerCommandBytes(QString::fromUtf8(c.command), gbk, &error);
        ASSERT_TRUE(bytes.has_value()) << c.command << ": " << error.toStdString();
        EXPECT_EQ(Hex(*bytes), c.hex) << c.command;
        // A command of empty parts alone is still a success with zero bytes, so success is told by
        // the optional and the untouched error text, not by the length.
        EXPECT_TRUE(error.isEmpty()) << c.command;
    }
}

TEST(DrawerCommandBytesTest, NumbersOutsideAByteRefuseTheWholeCommand)
{
    // One bad number refuses everything, including the valid 27 before it. The value is quoted
    // trimmed (" 1000 " becomes "1000"), and a number too long for an integer type is still
    // treated as a number and quoted in full, not sent as characters.
    static const struct {
        const char* command;
        const char* value;
    } cases[] = {
        {"27+112+0+50+256", "256"},
        {"27+-1", "-1"},
        {"27+ 1000 +0", "1000"},
        {"99999999999999999999", "99999999999999999999"},
    };
    const TextCodec gbk("GBK");
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(DrawerCommandBytes(c.command, gbk, &error).has_value()) << c.command;
        EXPECT_EQ(error.toStdString(), QString("The instruction of opening cashbox \"%1\" holds the value %2: each "
                                               "number in it must be from 0 to 255. The cash drawer is not opened.")
                                           .arg(c.command, c.value)
                                           .toStdString())
            << c.command;
    }
}

using CashDrawerTest = zarel::test::DrawerPortFixture;

TEST_F(CashDrawerTest, ThroughThePrinterPortTheBytesAndCrLfAreWritten)
{
    // This wiring adds 0D 0A after the command's own bytes: "27+A" gives 1B 41 and then 0D 0A. The
    // display wiring below adds nothing.
    static const char* const commands[][2] = {
        {"27+112+0+50+250", "1B 70 00 32 FA 0D 0A"},
        {"27+112+0+60+255", "1B 70 00 3C FF 0D 0A"},
        {"27+112+07", "1B 70 07 0D 0A"},
        {"27+A", "1B 41 0D 0A"},
    };
    for (const auto& c : commands) {
        // written() reads whatever the file holds, so a leftover from the previous command could
        // hide an open that wrote nothing.
        QFile::remove(port);
        set("CashBoxCommand", c[0]);
        EXPECT_TRUE(open()) << c[0];
        EXPECT_EQ(Hex(written()), c[1]) << c[0];
    }
    EXPECT_TRUE(dir.prompter.entries.isEmpty()) << dir.prompter.texts().join(" | ").toStdString();
}

TEST_F(CashDrawerTest, NothingHappensWithoutADrawerOrAWiring)
{
    // Only an upper-case "Y" counts as having a drawer, and an empty wiring is refused without a
    // message. "3" comes twice with "Y" to show that the second attempt adds no message, and once
    // with "N", where the wiring does not matter.
    static const struct {
        const char* haveCashBox;
        const char* wiring;
    } cases[] = {{"N", "0"}, {"", "0"}, {"y", "0"}, {"Y", ""}, {"Y", "3"}, {"Y", "3"}, {"N", "3"}};
    for (const auto& c : cases) {
        set("HaveCashBox", c.haveCashBox);
        set("CashBoxPort", c.wiring);
        EXPECT_FALSE(open()) << c.haveCashBox << "/" << c.wiring;
        EXPECT_FALSE(QFile::exists(port)) << c.haveCashBox << "/" << c.wiring;
    }
    // A wiring that is none of the three is told, once per start.
    ASSERT_EQ(dir.prompter.entries.size(), 1) << dir.prompter.texts().join(" | ").toStdString();
    EXPECT_EQ(dir.prompter.entries.first().text.toStdString(),
              "The setting HardWareSet.CashBoxPort holds \"3\", which is no way of connecting the cash drawer: give 0 "
              "(printer), 1 (cash drawer card) or 2 (client display). The drawer is not opened.");
}

TEST_F(CashDrawerTest, RefusalsShowTheirMessageAndSendNothing)
{
    struct Box {
        const char* caption;
        PromptIcon icon;
        QString text;
    };
    static const struct {
        const char* context;
        const char* key;
        const char* value;
        Box box;
    } cases[] = {
        {"no command", "CashBoxCommand", "", {"Error!", PromptIcon::Information, kNoCommand}},
        {"no printer", "HavePrinter", "N", {"Hint", PromptIcon::Information, "You have not set up the connection port of printer!"}},
        {"no printer port", "PrintPort", "", {"Hint", PromptIcon::Information, "You have not set up the connection port of printer!"}},
        {"value above 255", "CashBoxCommand", "27+112+0+50+300",
         {"Error!", PromptIcon::Information,
          "The instruction of opening cashbox \"27+112+0+50+300\" holds the value 300: each number in it must be "
          "from 0 to 255. The cash drawer is not opened."}},
    };
    for (const auto& c : cases) {
        // Run again for each case because the settings file lasts for the whole test: without it,
        // HavePrinter "N" from the second case would still hold in the third. SetUp() does not
        // write CashBoxCommand, so a valid one is set next, before the case's own value, which may
        // replace it.
        SetUp();
        set("CashBoxCommand", "27+112+0+50+250");
        set(c.key, c.value);
        dir.prompter.clear();
        EXPECT_FALSE(open()) << c.context;
        EXPECT_FALSE(QFile::exists(port)) << c.context;
        ASSERT_EQ(dir.prompter.entries.size(), 1) << c.context;
        const auto& e = dir.prompter.entries.front();
        EXPECT_EQ(e.caption.toStdString(), c.box.caption) << c.context;
        EXPECT_EQ(e.icon, c.box.icon) << c.context;
        EXPECT_EQ(e.text.toStdString(), c.box.text.toStdString()) << c.context;
    }
}

TEST_F(CashDrawerTest, APrinterPortThatCannotBeOpenedIsAnErrorToTheCaller)
{
    // The folder does not exist, so the port file cannot be created by opening it.
    WriteSetting(dir.settingsPath(), "PortMap", "LPT1", dir.path() + "/no-such-dir/lp");
    try {
        open();
        ADD_FAILURE() << "no error";
    } catch (const PortError& e) {
        // Only the start is compared, because the text after the colon is the reason for the
        // failed open.
        EXPECT_TRUE(e.text().startsWith("Cannot open the printer port LPT1 (" + dir.path() + "/no-such-dir/lp): "))
            << e.text().toStdString();
    }
}

// A code page iconv does not know stops the drawer with an error of the
// till's own; the settings screen's drawer test tells it, then "Testing has
// failed!", as it does a port that cannot be opened.
TEST_F(CashDrawerTest, TheDrawerTestTellsWhyItFailed)
{
    static const struct {
        const char* name;
        const char* codePage;
        bool portMissing;
        const char* reasonStart;
    } cases[] = {
        {"unknown code page", "NO-SUCH-PAGE",  false,
         "The setting HardWareSet.CodePage has the value \"NO-SUCH-PAGE\", which is not a known code page."},
        {"port missing", "GBK", true, "Cannot open the printer port LPT1 ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.prompter.clear();
        set("CodePage", c.codePage);
        set("CashBoxCommand", "27+112+0+50+250");
        // Written in both cases, so that each one sets its own mapping and does not depend on the
        // order of the table.
        WriteSetting(dir.settingsPath(), "PortMap", "LPT1", c.portMissing ? dir.path() + "/no-such-dir/lp" : port);
        // Both failures arrive as PosError, so a caller can catch that one type. TestCashDrawer
        // below turns the same failures into messages and returns false.
        EXPECT_THROW(open(), PosError);
        // Loaded after the case's settings are written, so that the form is filled from them.
        const SystemSetForm form = SystemSetForm::Load(dir.settingsPath());
        EXPECT_FALSE(TestCashDrawer(dir.session, form, dir.prompter));
        ASSERT_EQ(dir.prompter.entries.size(), 2) << dir.prompter.texts().join(" | ").toStdString();
        EXPECT_EQ(dir.prompter.entries.at(0).caption.toStdString(), "Error!");
        EXPECT_TRUE(dir.prompter.entries.at(0).text.startsWith(QString::fromUtf8(c.reasonStart)))
            << dir.prompter.entries.at(0).text.toStdString();
        EXPECT_EQ(dir.prompter.entries.at(1).caption.toStdString(), "Error!");
        EXPECT_EQ(dir.prompter.entries.at(1).text.toStdString(), "Testing has failed!");
        EXPECT_EQ(written(), "<not written>");
    }
}

TEST_F(CashDrawerTest, AnUnknownSpoolerPrinterGivesTheDrawerErrorAndNoCrash)
{
    set("PrintPort", "USB|zarel-no-such-printer");
    EXPECT_FALSE(open());
    ASSERT_EQ(dir.prompter.entries.size(), 1);
    const auto& e = dir.prompter.entries.front();
    EXPECT_EQ(e.caption, "");
    EXPECT_TRUE(e.text.startsWith(kDrawerError)) << e.text.toStdString();
    // The first word after the prefix must be a positive error number. toInt() gives 0 for text
    // that is no number, so this also fails when the number is missing.
    EXPECT_GT(e.text.mid(kDrawerError.size()).section(' ', 0, 0).toInt(), 0) << e.text.toStdString();

    // The same failure seen one level lower: PrintRawJob hands the status and reason back to its
    // caller.
    const std::optional<RawJobFailure> failure = PrintRawJob("zarel-no-such-printer", "test", "\x1b\x70", 2000);
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->status, 0);
    EXPECT_FALSE(failure->reason.isEmpty());
    EXPECT_FALSE(InstalledPrinters().contains("zarel-no-such-printer"));
}

// Wiring "2": a socat pseudo-terminal pair stands in for the display's serial
// line; the drawer writes to one end, the test reads the other.
class CashDrawerDisplayTest : public CashDrawerTest {
protected:
    // The base SetUp() must come first, since it sets CashBoxPort to "0" and would undo the "2"
    // written here.
    void SetUp() override
    {
        CashDrawerTest::SetUp();
        set("CashBoxPort", "2");
        set("HaveScreen", "Y");
        set("CashBoxCommand", "2+77");
        ASSERT_TRUE(pty.start(dir.path()));
    }
    QByteArray received(int expected, int waitMs = 3000) { return pty.received(expected, waitMs); }

    test::PtyPair pty;
    // A reference, so it follows whatever value deviceEnd has once the pair is started. It must
    // stay declared after pty, because members are initialised in order of declaration.
    const QString& drawerEnd = pty.deviceEnd;
};

TEST_F(CashDrawerDisplayTest, TheBytesGoToTheMappedDisplayPort)
{
    // The drawer ignores the case of the port name, so "COM3" means Com3, and takes names outside
    // Com1 to Com4 as Com1. The pole display differs: there "COM3" falls back to Com1.
    static const struct {
        const char* screenPort;
        const char* mappedAs;
    } cases[] = {{"Com2", "Com2"}, {"COM3", "Com3"}, {"Com7", "Com1"}, {"LPT1", "Com1"}};
    for (const auto& c : cases) {
        // All four ports first point to a missing device, then one gets the live end. A wrong
        // choice of port thus fails to open instead of passing by chance.
        for (const char* name : {"Com1", "Com2", "Com3", "Com4"})
            WriteSetting(dir.settingsPath(), "PortMap", name, dir.path() + "/no-such-port");
        WriteSetting(dir.settingsPath(), "PortMap", c.mappedAs, drawerEnd);
        set("ScreenPort", c.screenPort);
        EXPECT_TRUE(open()) << c.screenPort;
        EXPECT_EQ(Hex(received(2)), "02 4D") << c.screenPort;
    }
    EXPECT_TRUE(dir.prompter.entries.isEmpty()) << dir.prompter.texts().join(" | ").toStdString();
}

TEST_F(CashDrawerDisplayTest, AnOpenDisplayLineOnThePortIsLentToTheDrawerAndReopened)
{
    WriteSetting(dir.settingsPath(), "PortMap", "Com2", drawerEnd);
    set("ScreenPort", "Com2");
    // OpenCashDrawer is given no display line, so the test has to open the process-wide one for
    // the drawer to meet it.
    SerialDisplay& line = SerialDisplay::process();
    ASSERT_TRUE(line.com_init(dir.settingsPath(), 2, 9600));
    EXPECT_TRUE(open());
    EXPECT_EQ(Hex(received(2)), "02 4D");
    EXPECT_TRUE(dir.prompter.entries.isEmpty()) << dir.prompter.texts().join(" | ").toStdString();
    // The display goes on at its own speed on the same port.
    EXPECT_EQ(line.openPath(), drawerEnd);
    EXPECT_EQ(line.lineSpeed(), 9600);
    EXPECT_TRUE(line.com_send("\x0c"));
    EXPECT_EQ(Hex(received(1)), "0C");
    // The process-wide line outlives this test, so it is closed here; otherwise later tests would
    // find it open on a device that is gone.
    line.com_rest();
}

TEST_F(CashDrawerDisplayTest, WithoutADisplayOrAPortNothingIsSent)
{
    // The port leads to the live end, so any byte sent by mistake would show up in the final read.
    WriteSetting(dir.settingsPath(), "PortMap", "Com1", drawerEnd);
    // Each round first restores both settings, then spoils one, so every refusal has a single
    // cause.
    for (const auto& [key, value] : {std::pair{"HaveScreen", "N"}, std::pair{"ScreenPort", ""}}) {
        set("HaveScreen", "Y");
        set("ScreenPort", "Com1");
        set(key, value);
        dir.prompter.clear();
        EXPECT_FALSE(open()) << key;
        ASSERT_EQ(dir.prompter.entries.size(), 1) << key;
        EXPECT_EQ(dir.prompter.entries.front().caption, "Hint");
        EXPECT_EQ(dir.prompter.entries.front().text, "You have not set up the connection port of the client's display screen!");
    }
    // Nothing should come, so the wait is cut to 300 ms from the usual 3 s.
    EXPECT_EQ(Hex(received(1, 300)), "");
}

// Wiring "1": the drawer card's program, a script that leaves a marker file.
class CashDrawerCardTest : public CashDrawerTest {
protected:
    void SetUp() override
    {
        CashDrawerTest::SetUp();
        set("CashBoxPort", "1");
        ASSERT_TRUE(QDir(dir.path()).mkpath("prog/a"));
        // The program folder is moved one level down so that "../x" names a real script outside
        // it.
        dir.session.ProgramDir = dir.path() + "/prog";
        writeScript(dir.path() + "/prog/Open1.com", "opened-1");
        // This script and x really exist, so the refusal test shows that the name itself is
        // rejected, not that a file was missing.
        writeScript(dir.path() + "/prog/a/b", "opened-ab");
        writeScript(dir.path() + "/x", "opened-x");
    }
    void writeScript(const QString& path, const QString& marker)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QString("#!/bin/sh\necho started > '%1/%2'\n").arg(dir.path(), marker).toUtf8());
        f.close();
        // The new file has no execute permission by default, and without it the script could not
        // be started as a program.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool marked(const char* marker) const { return QFile::exists(dir.path() + "/" + marker); }
};

TEST_F(CashDrawerCardTest, TheNamedProgramInTheProgramFolderIsStarted)
{
    set("CashBoxCommand", "Open1.com");
    EXPECT_TRUE(open());
    // The program runs as its own process, so the marker may appear only after open() has
    // returned.
    EXPECT_TRUE(WaitFor([&] { return marked("opened-1"); }, 5000));

    set("CashBoxCommand", "Open9.com");
    // A well-formed name with no such file just gives false and no message, unlike the refused
    // names in the next test.
    EXPECT_FALSE(open());
    EXPECT_TRUE(dir.prompter.entries.isEmpty()) << dir.prompter.texts().join(" | ").toStdString();
}

TEST_F(CashDrawerCardTest, ANameWithAFolderOrDotsIsRefused)
{
    for (const char* name : {"../x", "/bin/sh", "a/b", "a\\b", ".."}) {
        dir.prompter.clear();
        set("CashBoxCommand", name);
        EXPECT_FALSE(open()) << name;
        ASSERT_EQ(dir.prompter.entries.size(), 1) << name;
        EXPECT_EQ(dir.prompter.entries.front().caption, "Error!");
        EXPECT_EQ(dir.prompter.entries.front().text.toStdString(),
                  QString("The cash drawer program \"%1\" is not started: the instruction of opening cashbox must be "
                          "the name of a file in the program's folder, without a folder or \"..\".")
                      .arg(name)
                      .toStdString());
    }
    // An absent marker cannot be waited for, so a wrongly started script gets 300 ms to leave one
    // before the check.
    QThread::msleep(300);
    EXPECT_FALSE(marked("opened-x"));
    EXPECT_FALSE(marked("opened-ab"));
}

} // namespace
