// Ports that do not take their bytes and port settings that name no port:
// a FIFO without a reader, a FIFO whose reader never reads, garbage names.
#include "devices/CashDrawer.h"
#include "devices/DevicePort.h"
#include "devices/PortError.h"
#include "devices/PortPath.h"
#include "devices/TextReceipt.h"
#include "sales/BillBuffer.h"
#include "settings/Settings.h"
#include "support/StuckFifo.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace zarel;

namespace {

// Checks that bad ports fail quickly, with a clear text and without leaving files behind. The
// tests go from the parts to the whole: the time-out setting, one write to a device, the mapping
// from name to path, and finally drawer and receipt together on a garbage port. Each test has its
// own ProgramDir, whose settings file it fills before the calls. Errors of a device arrive as
// PortError, while a name that is no port is refused with a text.
std::string s(const QString& t) { return t.toStdString(); }

// Every file under `dir`, recursively.
QSet<QString> FilesUnder(const QString& dir)
{
    QSet<QString> files;
    // Hidden brings in dot files, and System brings in FIFOs and broken links, which QDir::Files
    // alone would pass over. A set makes the later comparison independent of the order of the
    // walk.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files.insert(it.next());
    return files;
}

TEST(DevicePortTest, TheTimeOutIsASettingWithinItsRange)
{
    test::ProgramDir dir;
    // The limits 100 and 30000 are themselves allowed. A value outside them is not clamped but
    // replaced by the default, so "99" gives 2000 and not 100. The nullptr row writes nothing and
    // must stay first, since later rows leave a value in the same file.
    static const struct {
        const char* value;
        int ms;
    } cases[] = {{nullptr, 2000}, {"", 2000},     {"500", 500},   {" 750 ", 750}, {"100", 100},
                 {"30000", 30000}, {"99", 2000}, {"30001", 2000}, {"-5", 2000},  {"2 s", 2000}};
    for (const auto& c : cases) {
        if (c.value) WriteSetting(dir.settingsPath(), "HardWareSet", "PortTimeout", QString::fromLatin1(c.value));
        EXPECT_EQ(PortTimeoutMs(dir.settingsPath()), c.ms) << (c.value ? c.value : "(missing)");
    }
}

TEST(DevicePortTest, APortThatDoesNotTakeItsBytesIsGivenUpWithinTheTime)
{
    test::ProgramDir dir;
    const QString noReader = dir.path() + "/no-reader";
    // A blocking open for writing on a FIFO without a reader would wait until one appears, so this
    // row would hang if the port were opened that way.
    ASSERT_EQ(::mkfifo(QFile::encodeName(noReader).constData(), 0600), 0);
    const QString stuckPath = dir.path() + "/stuck";
    test::StuckFifo stuck(stuckPath);
    ASSERT_TRUE(stuck.ready());

    // The open failures have no lower bound, as they may come at once. The stuck row must really
    // wait for its time: 350 leaves some slack under the 400 ms passed below.
    static const struct {
        const char* file;
        const char* reason;
        int atLeastMs;
    } cases[] = {{"/no-reader", "Cannot open the printer port LPT1", 0},
                 {"/stuck", "it took no bytes for 400 ms", 350},
                 {"/no-such-dir/lp", "Cannot open the printer port LPT1", 0}};
    for (const auto& c : cases) {
        const QString path = dir.path() + QLatin1String(c.file);
        QElapsedTimer t;
        t.start();
        try {
            // The 400 is the time limit in ms. The final false forbids creating the file, which
            // the checks on a plain file below depend on.
            WriteToDevice("printer", "LPT1", path, QByteArray(100, 'r'), 400, false);
            ADD_FAILURE() << c.file << ": no error";
        } catch (const PortError& e) {
            EXPECT_TRUE(e.text().contains(QLatin1String(c.reason))) << c.file << ": " << s(e.text());
            EXPECT_TRUE(e.text().contains(path)) << s(e.text());
        }
        EXPECT_GE(t.elapsed(), c.atLeastMs) << c.file;
        // The upper bound is far above 400 ms to allow for a busy machine, yet still catches a
        // write that hangs.
        EXPECT_LT(t.elapsed(), 1500) << c.file;
    }
    EXPECT_FALSE(QFile::exists(dir.path() + "/no-such-dir")) << "nothing is created";

    // A plain file is a port only where [PortMap] may create it.
    const QString plain = dir.path() + "/lp.out";
    // The same path is tried twice: with false it throws and leaves no file, with true the file is
    // created and holds just the bytes given.
    EXPECT_THROW(WriteToDevice("printer", "LPT1", plain, "x", 400, false), PortError);
    EXPECT_FALSE(QFile::exists(plain));
    WriteToDevice("printer", "LPT1", plain, "abc", 400, true);
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "abc");
}

TEST(DevicePortTest, OnlyPortNamesAreTakenForPorts)
{
    test::ProgramDir dir;
    const QString ini = dir.settingsPath();
    // One mapping gives a full device path and is accepted under its own name; the other gives a
    // bare name and must be refused, with both names in the text.
    WriteSetting(ini, "PortMap", "Receipt", "/dev/usb/lp0");
    WriteSetting(ini, "PortMap", "Pole", "ttyUSB0");
    // Port numbers count from 1 and device numbers from 0, so LPT1 is lp0, com2 is ttyS1 and LPT0
    // is refused. "USB|Kitchen" and the empty name have no path but are no error either, so an
    // empty path alone does not mean a refusal.
    static const struct {
        const char* name;
        const char* path;     // PortPath
        const char* refusal;  // a part of PortRefusal's text; empty: none
    } cases[] = {
        {"LPT1", "/dev/lp0", ""},
        {"com2", "/dev/ttyS1", ""},
        {"/dev/usb/lp1", "/dev/usb/lp1", ""},
        {"Receipt", "/dev/usb/lp0", ""},
        {"USB|Kitchen", "", ""},
        {"", "", ""},
        {";;,,:", "", "The setting HardWareSet.PrintPort holds \";;,,:\", which is no port"},
        {"LPT0", "", "which is no port"},
        {"lp0", "", "which is no port"},
        {"../lp0", "", "which is no port"},
        {"Pole", "", "is mapped in [PortMap] to \"ttyUSB0\", which is not the full path of a device"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s(PortPath(ini, c.name)), c.path) << c.name;
        const QString refusal = PortRefusal(ini, "PrintPort", c.name);
        // An empty expectation needs its own branch: contains("") is true for any text, so an
        // unwanted refusal would slip through.
        if (*c.refusal == 0) EXPECT_TRUE(refusal.isEmpty()) << c.name << ": " << s(refusal);
        else EXPECT_TRUE(refusal.contains(QLatin1String(c.refusal))) << c.name << ": " << s(refusal);
    }
}

// A garbage port is told once per start, whichever device meets it and how
// often, and nothing is written anywhere.
TEST(DevicePortTest, AGarbagePrintPortIsToldOnceAndCreatesNoFile)
{
    test::ProgramDir dir;
    const QString ini = dir.settingsPath();
    const QString garbage = ";;,,:";
    for (const auto& [key, value] :
         {std::pair{"HavePrinter", "Y"}, std::pair{"PrintModel", "0"}, std::pair{"PrintPort", ";;,,:"},
          std::pair{"HaveCashBox", "Y"}, std::pair{"CashBoxPort", "0"}, std::pair{"CashBoxCommand", "27+112+0+50+250"}})
        WriteSetting(ini, "HardWareSet", key, QString::fromLatin1(value));

    // Started from the program folder, where the name would become a file.
    const QString startedIn = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // Taken after the settings are written, so the settings file is part of both snapshots.
    const QSet<QString> before = FilesUnder(dir.path());
    BillBuffer header, lines;
    // Three rounds with two devices make six meetings with the bad port, against the single prompt
    // allowed below.
    for (int bill = 0; bill < 3; ++bill) {
        EXPECT_FALSE(OpenCashDrawer(dir.session, dir.prompter));
        EXPECT_NO_THROW(PrintTextReceipt(dir.session, dir.prompter, header, lines));
    }
    // Restored before the checks, because a failed ASSERT returns at once and would leave later
    // tests in this folder.
    QDir::setCurrent(startedIn);

    ASSERT_EQ(dir.prompter.entries.size(), 1) << s(dir.prompter.texts().join(" | "));
    EXPECT_EQ(s(dir.prompter.entries.first().caption), "Error!");
    EXPECT_TRUE(dir.prompter.entries.first().text.contains("HardWareSet.PrintPort holds \"" + garbage + "\""))
        << s(dir.prompter.entries.first().text);
    EXPECT_EQ(FilesUnder(dir.path()), before) << "no file is created";
    // The starting folder lies outside the snapshot, so it is looked at separately.
    EXPECT_FALSE(QFile::exists(startedIn + "/" + garbage));
}

} // namespace
