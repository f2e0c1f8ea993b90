// Printing a stored bill's receipt as the device settings say, the template
// print into a PDF file read back as text, and the report designer.
#include "data/TDMFM.h"
#include "devices/PortError.h"
#include "devices/ReceiptBillKit.h"
#include "devices/ReceiptPrinting.h"
#include "devices/ReportData.h"
#include "devices/ReportTemplateError.h"
#include "devices/TemplatePrinting.h"
#include "devices/TextReceipt.h"
#include "devices/TextPortPrinter.h"
#include "devices/TfrmReportDesigner.h"
#include "settings/Settings.h"
#include "support/PdfText.h"
#include "support/TestEnv.h"
#include "ui/ModalDriver.h"
#include "support/TestHelpers.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

using namespace zarel;
using test::Box;
using test::expectBoxes;
using test::Modals;
using test::PdfText;
using test::ProgramDir;

namespace {


// Prints a two-line bill under different device settings and compares what arrives in two files,
// one standing for the printer port and one taking the template print as a PDF. A test writes
// settings with set(), calls PrintReceipt(), which goes by the settings in force at that call, and
// then checks the files and the messages recorded in dir.prompter. The designer tests build on the
// same fixture and register a callback with Modals before the dialog opens, as exec() blocks until
// the callback has closed it. ReadAll() returns "<missing>" for a file it cannot open, so that an
// absent file is not taken for an empty one.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

const QDateTime kSold(QDate(2024, 3, 5), QTime(18, 4, 9));

// The member order matters: dir comes first because dm, port and pdf are initialized from it, and
// it is destroyed after them. The settings written in SetUp() leave HavePrinter and PrintModel to
// the tests.
class ReceiptPrintingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PosSession& ss = dir.session;
        ss.ShopCode = "01";
        ss.ShopName = "Zarel Downtown";
        ss.StoreName = "Downtown store room";
        ss.CashierCode = "001";
        ss.CashierName = "Tovali";
        set("Options", "Header", "Zarel Downtown");
        set("Options", "HeaderExplain", "Open daily 9-21");
        set("Options", "Footer", "Thank you!");
        set("Options", "FooterExplain", "Exchange within 7 days");
        set("PortMap", "LPT1", port);
        QFile(port).open(QIODevice::WriteOnly); // the device is there, empty
        set("HardWareSet", "TemplatePrintFile", pdf);
    }

    void set(const char* section, const char* key, const QString& value)
    {
        WriteSetting(dir.settingsPath(), section, key, value);
    }

    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
    QString port = dir.path() + "/lpt1.out";
    QString pdf = dir.path() + "/template.pdf";
    BillBuffer header = test::ReceiptHeader("0120240305001", kSold, 93.7, 6.3);
    // The amounts agree with the header: 2 x 59 at 90 percent is 106.2, one returned bag at 12.5
    // is -12.5, and together they make 93.7. The quantities 2 and -1 add up to 1.
    BillBuffer lines = test::ReceiptLines(
        "0120240305001", {{"A1001", "6900000010019", "Classic Crew T-Shirt", 2, 59, 90, 106.2},
                          {"T0005", "690000000005", QString::fromUtf8("帆布袋 <Tote> & Co"), -1, 12.5, 100, -12.5}});
};

TEST_F(ReceiptPrintingTest, PrintsAsTheDeviceSettingsSay)
{
    enum Outcome { Nothing, Text, Template, UnknownModel, NoPort };
    // Just a capital "Y" counts as having a printer; "y" and an empty value print nothing and say
    // nothing. Model "0" needs a port, while model "1" prints without one. An empty model is
    // treated as unknown, like "2", and not as "0".
    static const struct {
        const char* havePrinter;
        const char* printModel;
        const char* printPort;
        Outcome outcome;
    } cases[] = {
        {"N", "0", "LPT1", Nothing}, {"y", "1", "LPT1", Nothing},    {"", "0", "LPT1", Nothing},
        {"Y", "0", "LPT1", Text},    {"Y", "1", "LPT1", Template},   {"Y", "1", "", Template},
        {"Y", "2", "LPT1", UnknownModel}, {"Y", "", "LPT1", UnknownModel}, {"Y", "0", "", NoPort},
    };
    for (const auto& c : cases) {
        const std::string ctx = std::string("HavePrinter=") + c.havePrinter + " PrintModel=" + c.printModel
                              + " PrintPort=" + c.printPort;
        // Leftovers of the previous row would hide a missing print. The PDF is removed because its
        // existence is checked, but the port file is just emptied, since it stands for a device
        // that has to be present.
        QFile::remove(pdf);
        QFile(port).open(QIODevice::WriteOnly | QIODevice::Truncate);
        dir.prompter.clear();
        set("HardWareSet", "HavePrinter", c.havePrinter);
        set("HardWareSet", "PrintModel", c.printModel);
        set("HardWareSet", "PrintPort", c.printPort);
        set("HardWareSet", "PaperType", "0");

        PrintReceipt(dm, header, lines);

        const QByteArray onPort = ReadAll(port);
        switch (c.outcome) {
        case Text: {
            // The expected bytes come from the same formatting and encoding classes, which shows
            // that the port gets their result unchanged. The literal line below then pins the
            // layout itself: columns, amounts without padding zeros (106.2) and CR LF line ends.
            const QStringList text = TextReceiptLines(ReceiptOptions::fromSettings(dir.settingsPath()), dir.session,
                                                      header, lines);
            EXPECT_EQ(onPort, TextPortPrinter(dir.settingsPath()).encode(text)) << ctx;
            EXPECT_TRUE(onPort.contains("Classic Crew T-Shirt   2       59  106.2\r\n")) << ctx;
            break;
        }
        case Template:
            EXPECT_TRUE(PdfText(pdf).contains("Classic Crew T-Shirt")) << ctx << ": " << s(PdfText(pdf));
            EXPECT_TRUE(onPort.isEmpty()) << ctx;
            break;
        // Covers Nothing, UnknownModel and NoPort: neither output may be touched.
        default:
            EXPECT_TRUE(onPort.isEmpty()) << ctx;
            EXPECT_FALSE(QFile::exists(pdf)) << ctx;
        }
        // Stays empty for the other outcomes, where no message is expected.
        QList<Box> boxes;
        if (c.outcome == UnknownModel) boxes << test::hintBox("Unkonw print type,unable to print!");
        if (c.outcome == NoPort) boxes << test::hintBox("You have not set up the printer Port! ");
        expectBoxes(dir.prompter, boxes, ctx);
    }
}

TEST_F(ReceiptPrintingTest, TheShippedReceiptTemplatePrintsTheBillLinesAndVariables)
{
    set("HardWareSet", "HavePrinter", "Y");
    set("HardWareSet", "PrintModel", "1");
    // Set after the fixture has built dm from the session; the "Guide" line checked below shows
    // that the print takes in the later change.
    dir.session.EmployeeName = "Mira";
    dir.session.EmployeeCode = "E07";
    PrintReceipt(dm, header, lines);
    EXPECT_TRUE(dir.prompter.entries.isEmpty()) << s(dir.prompter.texts().join('|'));

    const QString text = PdfText(pdf);
    // Text read from a PDF has gaps and breaks that depend on the layout. Reducing them to single
    // spaces lets a table row be checked as one string, such as "2 59.00 90 106.20".
    const QString flat = text.simplified();
    // "<Tote> & Co" proves that goods names are escaped: put into the template as markup, the tag
    // would vanish from the page. The total row is worked out from the lines, 2 - 1 = 1 piece and
    // 106.20 - 12.50 = 93.70.
    for (const char* want : {"Zarel Downtown", "Open daily 9-21", "Bill No.: 0120240305001", "Cashier: Tovali (001)",
                             "Guide: Mira (E07)", "Classic Crew T-Shirt", "A1001", "2 59.00 90 106.20",
                             "<Tote> & Co", "T0005", "-1 12.50 100 -12.50", "Total 1 93.70", "Thank you!",
                             "Exchange within 7 days"})
        EXPECT_TRUE(flat.contains(QString::fromUtf8(want))) << want << "\n" << s(text);
    EXPECT_TRUE(flat.contains(QString::fromUtf8("帆布袋"))) << s(text);
    EXPECT_FALSE(flat.contains("Cardholder")) << "no card on the bill";
}

TEST_F(ReceiptPrintingTest, TemplateFaultsGoToTheCaller)
{
    set("HardWareSet", "HavePrinter", "Y");
    set("HardWareSet", "PrintModel", "1");
    const QString receiptTemplate = TemplatePath(dir.session, "QTPrint.frf");
    QFile::remove(receiptTemplate);
    try {
        PrintReceipt(dm, header, lines);
        ADD_FAILURE() << "no error for a missing template";
    } catch (const ReportTemplateError& e) {
        // Compares just the beginning, so the wording after the path is left open.
        EXPECT_TRUE(e.text().startsWith("Cannot read the report template " + receiptTemplate)) << s(e.text());
    }

    // A PDF file that cannot be written is a printer fault.
    QFile t(receiptTemplate);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("<p>{{Shop Name}}</p>");
    // Closing writes the buffered text to disk before the print reads the template. With a
    // readable template in place, the next error can come from the output file.
    t.close();
    const QString bad = dir.path() + "/no-such-dir/out.pdf";
    set("HardWareSet", "TemplatePrintFile", bad);
    try {
        PrintReceipt(dm, header, lines);
        ADD_FAILURE() << "no error for an unwritable file";
    } catch (const PortError& e) {
        EXPECT_EQ(s(e.text()), s("Cannot print the report on the file " + bad));
    }
    // Both faults left PrintReceipt() as exceptions and none was shown as a message, so reporting
    // them is up to the caller.
    EXPECT_TRUE(dir.prompter.entries.isEmpty());
}

TEST_F(ReceiptPrintingTest, WithoutAnyPrinterTheTemplatePrintIsAnError)
{
    // With an empty TemplatePrintFile the print goes to the default printer, so on a machine that
    // has one this test would use real paper.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has printers; the test would print on the default one";
    set("HardWareSet", "TemplatePrintFile", "");
    ReportData data;
    try {
        PrintTemplate(dir.session, TemplatePath(dir.session, "QTPrint.frf"), data);
        ADD_FAILURE() << "no error without a printer";
    } catch (const PortError& e) {
        EXPECT_EQ(s(e.text()), "Cannot print the report on the default printer (none is installed)");
    }
}

// ------------------------------------------------------------ designer

class ReportDesignerTest : public ReceiptPrintingTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, as it fills the session and the settings. The preview data
        // is then one variable and the two bill lines as rows.
        ReceiptPrintingTest::SetUp();
        data.setVariable("Shop Name", "Zarel Downtown");
        data.rows = lines.records();
        writeTemplate("<p>{{Shop Name}}</p>");
    }
    void writeTemplate(const QByteArray& text)
    {
        QFile f(path);
        // A fatal failure leaves just this helper, not the test that called it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // Puts the text cursor at the end of the template text.
    static void toEnd(TfrmReportDesigner& w)
    {
        // textCursor() returns a copy, so moving it has no effect on the editor until it is set
        // back.
        QTextCursor c = w.memTemplate->textCursor();
        c.movePosition(QTextCursor::End);
        w.memTemplate->setTextCursor(c);
        w.memTemplate->setFocus();
    }

    QString path = dir.path() + "/SysFile/QTTest.frf";
    ReportData data;
};

TEST_F(ReportDesignerTest, EditsWithALivePreviewAndSavesTheTemplate)
{
    TfrmReportDesigner designer(dir.prompter, path, data);
    Modals modals;
    QString title, before, typed, afterBroken, status, afterSave;
    // Starts with the failing value, so the check at the end also fails if the callback never
    // runs.
    bool modifiedAfterSave = true;
    modals.on<TfrmReportDesigner>([&](TfrmReportDesigner& w) {
        title = w.windowTitle();
        before = w.txtPreview->toPlainText();
        toEnd(w);
        // Typed key by key, so the template is incomplete for most of the way; the preview is read
        // once the section is closed again.
        QTest::keyClicks(w.memTemplate, "{{#rows}}<p>{{GoodsName}} {{Amount_2}}</p>{{/rows}}");
        typed = w.txtPreview->toPlainText();
        // Typed singly, the first brace could pass as plain text and alter the preview. As one
        // insertion the template goes straight from valid to broken, and the preview must equal
        // the earlier one exactly.
        w.memTemplate->insertPlainText("{{#rows}}"); // a section never closed, in one change
        afterBroken = w.txtPreview->toPlainText();
        status = w.lblStatus->text();
        // Saving is not tied to validity: the file read back below ends with the unclosed section.
        // It is read before the dialog closes, which shows that the shortcut wrote it and not the
        // closing.
        QTest::keyClick(w.memTemplate, Qt::Key_S, Qt::ControlModifier);
        modifiedAfterSave = w.isModified();
        afterSave = QString::fromUtf8(ReadAll(path));
        w.btClose->click();
    });
    designer.exec();
    EXPECT_EQ(modals.failSafes, 0);
    EXPECT_EQ(s(title), "Report designer - QTTest.frf");
    EXPECT_EQ(s(before), "Zarel Downtown");
    // The section repeats for each row, and Amount_2 gives two decimals: 106.2 becomes 106.20 and
    // -12.5 becomes -12.50.
    EXPECT_EQ(s(typed), s("Zarel Downtown\nClassic Crew T-Shirt 106.20\n" + QString::fromUtf8("帆布袋 <Tote> & Co -12.50")));
    EXPECT_EQ(s(afterBroken), s(typed)) << "a broken template keeps the last preview";
    EXPECT_TRUE(status.startsWith("The report template is not valid: ")) << s(status);
    EXPECT_EQ(s(afterSave), "<p>{{Shop Name}}</p>{{#rows}}<p>{{GoodsName}} {{Amount_2}}</p>{{/rows}}{{#rows}}");
    EXPECT_FALSE(modifiedAfterSave);
    EXPECT_TRUE(dir.prompter.entries.isEmpty()) << "closing after saving asks nothing";
}

TEST_F(ReportDesignerTest, ClosingWithChangesAsksWhetherToSave)
{
    // Answering no leaves the file as it was and answering yes writes the edit; the dialog closes
    // in both cases.
    static const struct {
        bool yes;
        const char* file;
    } cases[] = {{false, "<p>{{Shop Name}}</p>"}, {true, "<p>{{Shop Name}}</p><p>edited</p>"}};
    for (const auto& c : cases) {
        // Each pass starts from the same file, whatever the pass before it saved.
        writeTemplate("<p>{{Shop Name}}</p>");
        dir.prompter.clear();
        dir.prompter.answers = {c.yes};
        TfrmReportDesigner designer(dir.prompter, path, data);
        Modals modals;
        modals.on<TfrmReportDesigner>([&](TfrmReportDesigner& w) {
            toEnd(w);
            QTest::keyClicks(w.memTemplate, "<p>edited</p>");
            // Pressed inside the editor, Escape must still close the dialog by way of the question
            // instead of dropping the edit.
            QTest::keyClick(w.memTemplate, Qt::Key_Escape);
        });
        designer.exec();
        EXPECT_EQ(modals.failSafes, 0) << "yes " << c.yes;
        expectBoxes(dir.prompter, {{"Hint", PromptIcon::Question, "Save the changes to the template?"}},
                    c.yes ? "yes" : "no");
        EXPECT_EQ(s(QString::fromUtf8(ReadAll(path))), c.file) << "yes " << c.yes;
    }
}

TEST_F(ReportDesignerTest, ASaveThatFailsKeepsTheDesignerOpen)
{
    // The directory does not exist, so the template can be neither read on opening nor written on
    // saving.
    const QString unwritable = dir.path() + "/no-such-dir/QTPrint.frf";
    TfrmReportDesigner designer(dir.prompter, unwritable, data);
    dir.prompter.answers = {true, false}; // save on closing: fails; then leave without saving
    Modals modals;
    // False until the callback sees the window still visible after the first close, so a callback
    // that never ran fails the test.
    bool openAfterFailedSave = false;
    QString text;
    modals.on<TfrmReportDesigner>([&](TfrmReportDesigner& w) {
        text = w.memTemplate->toPlainText();
        QTest::keyClicks(w.memTemplate, "<p>new</p>");
        w.btClose->click();
        openAfterFailedSave = w.isVisible();
        w.btClose->click();
    });
    designer.exec();
    EXPECT_EQ(modals.failSafes, 0);
    EXPECT_TRUE(text.isEmpty()) << "a missing template opens as an empty page";
    EXPECT_TRUE(openAfterFailedSave);
    // The three entries are the question answered yes, the error of the failed save, and the
    // question again, answered no. Entry 1 is therefore the error. The second question shows that
    // the failed save left the text marked as changed.
    ASSERT_EQ(dir.prompter.entries.size(), 3) << s(dir.prompter.texts().join('|'));
    EXPECT_EQ(s(dir.prompter.entries[1].caption), "Error!");
    EXPECT_TRUE(dir.prompter.entries[1].text.startsWith("Cannot save the template " + unwritable + ": "))
        << s(dir.prompter.entries[1].text);
    EXPECT_FALSE(QFile::exists(unwritable));
}

TEST_F(ReportDesignerTest, TheReceiptDesignerOpensTheReceiptTemplateWithTheBillLines)
{
    Modals modals;
    QString title, preview;
    modals.on<TfrmReportDesigner>([&](TfrmReportDesigner& w) {
        title = w.windowTitle();
        preview = w.txtPreview->toPlainText();
        w.btClose->click();
    });
    // Gets the bill lines without the header, so the bill number and the total 93.70 in the
    // preview have to come from the lines: 106.2 - 12.5. The call returns once the callback has
    // closed the dialog.
    DesignReceiptTemplate(dm, lines, nullptr);
    EXPECT_EQ(modals.failSafes, 0);
    EXPECT_EQ(s(title), "Report designer - QTPrint.frf");
    for (const char* want : {"Zarel Downtown", "Bill No.: 0120240305001", "Classic Crew T-Shirt", "106.20", "93.70"})
        EXPECT_TRUE(preview.contains(QString::fromUtf8(want))) << want << "\n" << s(preview);
    EXPECT_TRUE(dir.prompter.entries.isEmpty());
}

} // namespace
