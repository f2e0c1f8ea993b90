// The plain-text receipt: its lines, the options that shape them, and the
// bytes that reach a port (a file standing in for the device).
#include "devices/PortError.h"
#include "devices/ReceiptBillKit.h"
#include "devices/TextCodec.h"
#include "devices/TextReceipt.h"
#include "settings/Settings.h"
#include "support/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace zarel;
using zarel::test::ProgramDir;
using zarel::test::ReceiptHeader;
using zarel::test::ReceiptLine;
using zarel::test::ReceiptLines;

namespace {

// Checks the text receipt on two levels. TextReceiptLines takes options, session and bill and
// returns plain lines, which are compared whole or searched; PrintTextReceipt also picks the port
// from the settings and sends the encoded lines out, and its bytes are compared in a file behind
// PortMap. The fixture holds one settings file and one session for the whole test, so an option
// stays in force until it is overwritten.
std::vector<std::string> Strings(const QStringList& l)
{
    // Plain std::string elements let a failed comparison print readable lines.
    std::vector<std::string> out;
    for (const QString& s : l) out.push_back(s.toStdString());
    return out;
}

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Month, day, minute and second are below 10 and show that the receipt pads them with zeros:
// 2024-03-05 and 18:04:09.
const QDateTime kSold(QDate(2024, 3, 5), QTime(18, 4, 9));

class TextReceiptTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }

    // The cashier, guide, card holder and receipt texts every case starts from.
    void reset()
    {
        // The paper type, the port and the Print options are not touched here, so a test that
        // changes them between steps has to put them back itself.
        dir.session.CashierName = "Tovali";
        dir.session.EmployeeName = "Mira";
        dir.session.CardHolderName = "Ada Lin";
        set("Options", "Header", "Zarel Downtown");
        set("Options", "HeaderExplain", "Open daily 9-21");
        set("Options", "Footer", "Thank you!");
        set("Options", "FooterExplain", "Exchange within 7 days");
    }

    void set(const char* section, const char* key, const QString& value)
    {
        WriteSetting(dir.settingsPath(), section, key, value);
    }
    void setAll(const std::map<std::string, QString>& options)
    {
        // PaperType belongs to the HardWareSet section and other keys go to Options, so a case can
        // list both in one map. A port key cannot be set this way: it would land in Options.
        for (const auto& [key, value] : options)
            set(key == "PaperType" ? "HardWareSet" : "Options", key.c_str(), value);
    }

    QStringList receipt(const BillBuffer& header, const BillBuffer& lines)
    {
        // The options are read from the file anew on each call, so a set made just before takes
        // effect.
        return TextReceiptLines(ReceiptOptions::fromSettings(dir.settingsPath()), dir.session, header, lines);
    }

    // The bill of the example: A1001, 2 at 59 with 90 % = 106.2, paid 120 of
    // which 6.2 from card 8800001.
    BillBuffer cardHeader() { return ReceiptHeader("0120240305001", kSold, 106.2, 13.8, "8800001", 100, 6.2); }
    BillBuffer exampleLines()
    {
        return ReceiptLines("0120240305001", {{"A1001", "6900000010019", "Classic Crew T-Shirt", 2, 59, 90, 106.2}});
    }

    ProgramDir dir;
};

TEST_F(TextReceiptTest, FortyCharactersWithCodeDiscountAndEveryOption)
{
    setAll({{"PaperType", "0"},
             {"PrintContent", "Code+Qty+Price+Amount"},
             {"PrintDiscount", "1"},
             {"PrintCardNo", "1"},
             {"PrintOrderNo", "1"},
             {"PrintDisAmount", "1"},
             {"PrintPOSEmployee", "1"}});
    const QStringList lines = receipt(cardHeader(), exampleLines());

    // The heading pieces add up to 8 + 11 + 4 + 2 + 5 + 4 + 2 + 7 = 43 characters, three more than
    // the paper, and are printed uncut.
    const QString heading = "  Code  " + QString(11, ' ') + " Qty" + "  " + "Price" + "Disc" + "  " + " Amount";
    // The columns take 19 characters for the code, 4 for the quantity, set to the left, then 6, 4
    // and 7 for price, discount and amount, set to the right: 40 together.
    const QString line = "A1001" + QString(14, ' ') + "2" + QString(3, ' ') + QString(4, ' ') + "59" + "  90"
                       + "  106.2";
    EXPECT_EQ(heading.size(), 43);
    EXPECT_EQ(line.size(), 40);
    const QString dashes(40, '-');
    // Titles are centred with the half space dropped: (40 - 14) / 2 = 13 and (40 - 15) / 2 = 12
    // blanks. Cashier and bill number join without a separator, as do the amounts further down.
    // The discount amount is 2 * 59 - 106.2 = 11.8 and the payment 106.2 + 13.8 = 120.
    const std::vector<std::string> expected = {
        "             Zarel Downtown",
        "            Open daily 9-21",
        "Cashier:TovaliBill No.:0120240305001",
        "Date:2024-03-05 Time:18:04:09",
        "Guide:Mira",
        "Cardholder:Ada Lin Card Id:8800001",
        dashes.toStdString(),
        heading.toStdString(),
        line.toStdString(),
        dashes.toStdString(),
        "Account Receivable: 106.2Discount amount: 11.8",
        "Client Payment: 120  Change: 13.8",
        "Cash Pay: 100Card Pay: 6.2",
        "Thank you!",
        "Exchange within 7 days",
        "", "", "", "", "", "", "",
    };
    EXPECT_EQ(Strings(lines), expected);
}

TEST_F(TextReceiptTest, ThirtyCharactersOfChineseNamesAndAReturnInGbkOnThePort)
{
    const QString port = dir.path() + "/lpt1.out";
    set("PortMap", "LPT1", port);
    set("HardWareSet", "PrintPort", "LPT1");
    set("HardWareSet", "PaperType", "1");
    set("Options", "PrintContent", "Name+Qty+Price+Amount");
    set("Options", "Header", "");
    set("Options", "HeaderExplain", "   ");
    set("Options", "Footer", "");
    set("Options", "FooterExplain", "");
    dir.session.CashierName = U("张三");

    const QString longName = U("纯棉圆领短袖T恤衫黑色加大码男款"); // 16 characters
    // A sale and a return: 59 - 12.5 = 46.5 is the amount in the header, and 46.5 + 3.5 = 50 the
    // payment.
    const BillBuffer lines = ReceiptLines("0120240305002", {{"A1001", "", longName, 1, 59, 100, 59},
                                                            {"T0005", "", U("帆布袋"), -1, 12.5, 100, -12.5}});
    PrintTextReceipt(dir.session, dir.prompter, ReceiptHeader("0120240305002", kSold, 46.5, 3.5), lines);
    EXPECT_TRUE(dir.prompter.entries.isEmpty());

    QFile f(port);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();

    // Without a discount column the name gets 30 - 4 - 6 - 7 = 13 characters. A longer name is cut
    // there and runs straight into the quantity.
    const QString cut = U("纯棉圆领短袖T恤衫黑色加大"); // the first 13 characters
    // The first title keeps its line even when empty, as 30 / 2 = 15 blanks, but a blank second
    // title is left out altogether. The empty footers keep their lines, so nine empty lines end
    // this receipt instead of seven.
    const QStringList expectedLines = {
        QString(15, ' '), // an empty title is still centred
        U("Cashier:张三"),
        "Date:2024-03-05 Time:18:04:09",
        QString(30, '-'),
        "  Name  " + QString(5, ' ') + " Qty  Price Amount", // 31 characters
        cut + "1   " + "    59" + "     59",
        U("帆布袋") + QString(10, ' ') + "-1  " + "  12.5" + "  -12.5",
        QString(30, '-'),
        "Account Receivable: 46.5",
        "Client Payment: 50  Change: 3.5",
        "", "", // the footers, empty
        "", "", "", "", "", "", "",
    };
    const TextCodec gbk("GBK");
    QByteArray expected;
    for (const QString& l : expectedLines) expected += gbk.encode(l) + "\r\n";
    EXPECT_EQ(bytes.toHex().toStdString(), expected.toHex().toStdString());
    // 张三 in GBK; the cut name's twelve Chinese characters take two bytes each.
    EXPECT_TRUE(bytes.contains("Cashier:\xD5\xC5\xC8\xFD\r\n"));
    EXPECT_TRUE(bytes.contains(gbk.encode(cut) + "1   " + "    59" + "     59\r\n"));
    // Widths count characters, not bytes: twelve two-byte characters and the single-byte T make 25
    // bytes in a 13-character column.
    EXPECT_EQ(gbk.encode(cut).size(), 25);
}

TEST_F(TextReceiptTest, OptionsAndEdgesShapeTheLines)
{
    using Options = std::map<std::string, QString>;
    // No card code is passed, so the column stays null, and the receipt must leave out both the
    // cardholder line and the split into cash and card pay.
    const BillBuffer noCard = ReceiptHeader("0120240305001", kSold, 106.2, 13.8);
    static const QString longHeader = "Zarel Downtown, 12 Harbour Street, Lakeside City"; // 48 characters
    // A case adds its options to a cleared set, picks the bill with or without a card, and states
    // lines to find and line starts to rule out. An empty list of bill lines stands for the
    // example line.
    const struct {
        const char* what;
        Options options;
        bool card;
        // With a discount column the first column gives up 4 characters, from 13 to 9 on the
        // narrow paper. Figures are not cut: 1000.5 fills six places in a column of four, and what
        // follows moves right.
        QList<ReceiptLine> lines;
        QStringList present;   // whole lines that must be there
        QStringList absentStarts; // no line may start so
    } cases[] = {
        {"all off, name column", {}, true, {}, {"Cashier:Tovali", "Account Receivable: 106.2", "Cash Pay: 100Card Pay: 6.2"},
         {"Guide:", "Cardholder:"}},
        {"PaperType 0 gives 40", {{"PaperType", "0"}}, false, {}, {QString(40, '-')}, {QString(41, '-')}},
        {"PaperType empty gives 30", {{"PaperType", ""}}, false, {}, {QString(30, '-')}, {QString(31, '-')}},
        {"PaperType 2 gives 30", {{"PaperType", "2"}}, false, {}, {QString(30, '-')}, {QString(31, '-')}},
        {"an option is on only for 1", {{"PrintOrderNo", "Y"}, {"PrintPOSEmployee", "True"}}, true, {}, {"Cashier:Tovali"},
         {"Guide:"}},
        {"bill number after the cashier", {{"PrintOrderNo", "1"}}, false, {}, {"Cashier:TovaliBill No.:0120240305001"}, {}},
        {"guide line", {{"PrintPOSEmployee", "1"}}, false, {}, {"Guide:Mira"}, {}},
        {"card holder with a card", {{"PrintCardNo", "1"}}, true, {}, {"Cardholder:Ada Lin Card Id:8800001"}, {}},
        {"card holder without a card", {{"PrintCardNo", "1"}}, false, {}, {"Client Payment: 120  Change: 13.8"},
         {"Cardholder:", "Cash Pay:"}},
        {"discount amount", {{"PrintDisAmount", "1"}}, false, {}, {"Account Receivable: 106.2Discount amount: 11.8"}, {}},
        {"a header longer than the paper", {{"Header", longHeader}}, false, {}, {longHeader}, {" " + longHeader}},
        {"a blank second title", {{"HeaderExplain", "  "}}, false, {}, {"Cashier:Tovali"}, {"  Open"}},
        {"bar code column",
         {{"PrintContent", "Bar Code+Qty+Price+Amount"}},
         false,
         {},
         {"Bar Code" + QString(5, ' ') + " Qty  Price Amount", "6900000010019" + QString("2   ") + "    59" + "  106.2"},
         {}},
        {"an unknown content is the name",
         {{"PrintContent", "Code"}, {"PaperType", "0"}},
         false,
         {},
         {"  Name  " + QString(15, ' ') + " Qty  Price Amount", "Classic Crew T-Shirt   2   " + QString("    59") + "  106.2"},
         {}},
        {"discount 100 is blank, 85.5 shown",
         {{"PrintDiscount", "1"}, {"PrintContent", "Code+Qty+Price+Amount"}},
         false,
         {{"B2", "", "Belt", 1, 129, 100, 129}, {"C3", "", "Cap", 1, 20, 85.5, 17.1}, {"D4", "", "Sock", 3, 12.5, 100, 37.5}},
         {"B2       1      129    " + QString("    129"), "C3       1       20" + QString("85.5") + "   17.1",
          "D4       3     12.5    " + QString("   37.5")},
         {}},
        {"a value wider than its column pushes the rest right",
         {{"PrintContent", "Code+Qty+Price+Amount"}},
         false,
         {{"E5", "", "Coat", 1000.5, 1234567, 100, 1235184283.5}},
         {"E5" + QString(11, ' ') + "1000.5" + "1234567" + "1235184283.5"},
         {}},
    };
    for (const auto& c : cases) {
        // The settings file outlives a case, so its texts, paper type and six print options are
        // put back first. setAll has to come after that, or its values would be overwritten.
        reset();
        set("HardWareSet", "PaperType", "1");
        for (const char* key : {"PrintContent", "PrintDiscount", "PrintCardNo", "PrintOrderNo", "PrintDisAmount",
                                "PrintPOSEmployee"})
            set("Options", key, "");
        setAll(c.options);
        const BillBuffer lines = c.lines.isEmpty() ? exampleLines() : ReceiptLines("0120240305001", c.lines);
        const QStringList out = receipt(c.card ? cardHeader() : noCard, lines);
        // The list's contains compares whole lines, so leading blanks and padding count too.
        for (const QString& want : c.present)
            EXPECT_TRUE(out.contains(want)) << c.what << ": no line \"" << want.toStdString() << "\" in\n"
                                            << out.join('\n').toStdString();
        for (const QString& start : c.absentStarts)
            for (const QString& l : out)
                EXPECT_FALSE(l.startsWith(start)) << c.what << ": line \"" << l.toStdString() << "\"";
        EXPECT_EQ(out.mid(out.size() - 7), QStringList(7, QString())) << c.what << ": seven empty lines end it";
    }
}

TEST_F(TextReceiptTest, PortsThatCannotTakeTheReceipt)
{
    const BillBuffer header = cardHeader(), lines = exampleLines();

    set("HardWareSet", "PrintPort", "");
    // An empty port is reported to the user and not thrown: the call returns normally after one
    // hint.
    PrintTextReceipt(dir.session, dir.prompter, header, lines);
    ASSERT_EQ(dir.prompter.entries.size(), 1);
    EXPECT_EQ(dir.prompter.entries[0].caption.toStdString(), "Hint!");
    EXPECT_EQ(dir.prompter.entries[0].text.toStdString(), "You have not set up the printer Port! ");
    // Cleared so that the check at the end sees just the prompts of the two ports that follow.
    dir.prompter.clear();

    const QString missing = dir.path() + "/no-such-dir/lp";
    set("PortMap", "LPT2", missing);
    set("HardWareSet", "PrintPort", "LPT2");
    try {
        PrintTextReceipt(dir.session, dir.prompter, header, lines);
        ADD_FAILURE() << "no error for a port that cannot be opened";
    } catch (const PortError& e) {
        EXPECT_TRUE(e.text().startsWith("Cannot open the printer port LPT2 (" + missing + "): ")) << e.text().toStdString();
    }

    // A print-system printer takes the text as a raw job; one that does not
    // exist is an error naming it.
    set("HardWareSet", "PrintPort", "USB|zarel-no-such-printer");
    try {
        PrintTextReceipt(dir.session, dir.prompter, header, lines);
        ADD_FAILURE() << "no error for a missing printer";
    } catch (const PortError& e) {
        // The message names the printer without the USB| prefix that marks the port as a
        // print-system one.
        EXPECT_TRUE(e.text().startsWith("Cannot print the receipt on the printer zarel-no-such-printer: "))
            << e.text().toStdString();
    }
    EXPECT_TRUE(dir.prompter.entries.isEmpty());
}

} // namespace
