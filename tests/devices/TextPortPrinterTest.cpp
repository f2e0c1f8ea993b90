// Plain text to a printer port, with a file standing in for the device.
#include "devices/PortError.h"
#include "devices/TextPortPrinter.h"
#include "settings/Settings.h"
#include "shifts/Shifts.h"
#include "support/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace zarel;

namespace {

// Prints text lines to a port that PortMap redirects to a file in the test's program directory,
// then compares the file's bytes. SetUp makes the mapping before each test, so print finds LPT1
// there, and written reads back what arrived. Names that lead to no usable device are expected to
// throw PortError.
class TextPortPrinterTest : public ::testing::Test {
protected:
    void SetUp() override { WriteSetting(dir.settingsPath(), "PortMap", "LPT1", port); }

    QByteArray written()
    {
        QFile f(port);
        // A marker text keeps a file that was never created apart from an empty one.
        if (!f.open(QIODevice::ReadOnly)) return "<not written>";
        return f.readAll();
    }

    zarel::test::ProgramDir dir;
    // Built from dir, so it has to stay declared after it: members are initialised in declaration
    // order.
    QString port = dir.path() + "/lpt1.out";
};

TEST_F(TextPortPrinterTest, HandOverTextGoesOutInGbkWithCrLf)
{
    // The figures are not in print order. The third, 50, prints after the payment kinds, the
    // seventh is the empty Saving Card and the eighth, 80, the Bank Card.
    const QStringList figures = {"500", "200", "50", "570", "8Hour 5Minute", "120", "", "80", "12.5"};
    const QString cashier = QString::fromUtf8("\xE5\xBC\xA0\xE4\xB8\x89"); // 张三
    TextPortPrinter(dir.settingsPath()).print("lpt1", HandOverLines(cashier, figures, "2024-03-05 17:05:31"));

    const QByteArray colon = QByteArray::fromHex("A3BA");
    // Two empty lines lead, one follows each text line but the date, and five close the slip.
    QByteArray expected;
    expected += "\r\n\r\n";
    expected += "                         Cashier: " + QByteArray::fromHex("D5C5C8FD") + "\r\n\r\n";
    expected += "Cashbox amount while taking over: 500\r\n\r\n";
    expected += "              Total sales amount: 200\r\n\r\n";
    expected += "                            Cash:120\r\n\r\n";
    expected += "                       Bank Card" + colon + "80\r\n\r\n";
    expected += "                     Saving Card" + colon + "\r\n\r\n";
    expected += "                         Voucher" + colon + "12.5\r\n\r\n";
    expected += "                Amount by taking:50\r\n\r\n";
    expected += "cashbox amount while handing over:570\r\n\r\n";
    expected += "                 Total sales time: 8Hour 5Minute\r\n\r\n";
    expected += "2024-03-05 17:05:31\r\n";
    expected += "\r\n\r\n\r\n\r\n\r\n";
    EXPECT_EQ(written().toHex().toStdString(), expected.toHex().toStdString());
}

TEST_F(TextPortPrinterTest, EachPrintReplacesTheOldTextAndLacksBecomeQuestionMarks)
{
    TextPortPrinter printer(dir.settingsPath());
    printer.print("LPT1", {"first print, a longer line"});
    // Shorter than the first print, so leftover bytes would show if the file were not cut back.
    // The empty string still puts out its own CR LF.
    printer.print("LPT1", {QString::fromUtf8("x\xF0\x9F\x98\x80y"), ""});
    EXPECT_EQ(written().toStdString(), "x?y\r\n\r\n");
}

TEST_F(TextPortPrinterTest, APortThatCannotBeOpenedIsAClearError)
{
    WriteSetting(dir.settingsPath(), "PortMap", "LPT2", dir.path() + "/no-such-dir/lp");
    TextPortPrinter printer(dir.settingsPath());
    try {
        printer.print("LPT2", {"x"});
        ADD_FAILURE() << "no error";
    } catch (const PortError& e) {
        EXPECT_TRUE(e.text().startsWith("Cannot open the printer port LPT2 (" + dir.path() + "/no-such-dir/lp): "))
            << e.text().toStdString();
    }
    // Neither name has a device path, so the message has to quote the name itself; for the empty
    // one that is a bare pair of quotes.
    for (const char* name : {"USB|Receipt printer", ""}) {
        try {
            printer.print(name, {"x"});
            ADD_FAILURE() << '"' << name << "\": no error";
        } catch (const PortError& e) {
            EXPECT_TRUE(e.text().contains(QString("\"%1\"").arg(name))) << e.text().toStdString();
        }
    }
}

} // namespace
