// Report templates: the report variables, filling a template from variables
// and rows, and painting the page into a PDF file read back as text.
#include "devices/PortError.h"
#include "devices/ReceiptBillKit.h"
#include "devices/ReportData.h"
#include "devices/ReportPainter.h"
#include "devices/ReportTemplate.h"
#include "devices/ReportTemplateError.h"
#include "settings/Settings.h"
#include "support/PdfText.h"
#include "support/TestEnv.h"
#include "support/TestHelpers.h"

#include <QFile>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace zarel;
using zarel::test::PdfText;
using zarel::test::ProgramDir;

namespace {


// Exercises the report path from options and session to the page. SetReportVariables fills a
// ReportData with named texts, its rows come from bill records, ReportTemplate turns both into
// escaped HTML, and PaintReport lays HTML out on a paged device, here a PDF whose text is read
// back. Template and printing failures are expected as two separate exception types,
// ReportTemplateError and PortError.
TEST(ReportVariablesTest, TheThirteenVariablesFromTheOptionsAndTheSession)
{
    ProgramDir dir;
    PosSession& ss = dir.session;
    WriteSetting(dir.settingsPath(), "Options", "Header", "Zarel Downtown");
    WriteSetting(dir.settingsPath(), "Options", "HeaderExplain", "Open daily");
    WriteSetting(dir.settingsPath(), "Options", "Footer", "Thank you!");
    WriteSetting(dir.settingsPath(), "Options", "FooterExplain", "It's 'quoted'");
    ss.ShopCode = "01";
    ss.ShopName = "Zarel Downtown";
    ss.StoreName = "Back room";
    ss.CashierCode = "001";
    ss.CashierName = "Tovali";
    ss.EmployeeCode = "E07";
    ss.EmployeeName = "Mira";
    ss.CardHolderName = "Ada Lin";
    ss.CardPointTotal = 1234.50;

    ReportData report;
    // A value set beforehand shows that the call overwrites a variable of the same name: a second
    // Shop Name entry would make the list fourteen long and fail the comparison.
    report.setVariable("Shop Name", "replaced");
    SetReportVariables(ss, report);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Shop Name", "Zarel Downtown"},        {"Tab title 1", "Zarel Downtown"}, {"Tab title 2", "Open daily"},
        {"Tab footnote 1", "Thank you!"},       {"Tab footnote 2", "It's 'quoted'"}, {"Shop Code", "01"},
        {"Warehouse name", "Back room"},        {"Cashier code", "001"},           {"Cashier name", "Tovali"},
        {"Guide code", "E07"},                  {"Guide name", "Mira"},            {"Cardholder name", "Ada Lin"},
        {"Consumption marks", "1234.5"},
    };
    std::vector<std::pair<std::string, std::string>> got;
    // The comparison is of sequences, so the order in which the variables are stored counts as
    // well as their texts.
    for (const auto& [name, text] : report.variables) got.emplace_back(s(name), s(text));
    EXPECT_EQ(got, expected);

    ss.CardPointTotal = 0; // no card: 0
    SetReportVariables(ss, report);
    EXPECT_EQ(s(report.variable("Consumption marks")), "0");
}

// Two bill lines and a few variables, as a receipt template gets them.
ReportData SampleData()
{
    ReportData data;
    data.setVariable("Shop Name", "Zarel <Downtown> & Co");
    data.setVariable("Cashier name", "Tovali");
    // Set but empty, which a template section treats as absent: the guide part is dropped and its
    // inverse printed.
    data.setVariable("Guide name", "");
    // The second line is a return with negative quantity and amount, so the sums must subtract: 2
    // - 1 = 1 piece and 106.2 - 12.5 = 93.7.
    const BillBuffer lines = test::ReceiptLines(
        "0120240305001", {{"A1001", "690001", "Tee <b>bold</b> \"1\"", 2, 59, 90, 106.2},
                          {"T0005", "690005", QString::fromUtf8("帆布袋 & 'bag'"), -1, 12.5, 100, -12.5}});
    data.rows = lines.records();
    return data;
}

TEST(ReportTemplateTest, FillsVariablesAndRowsWithoutRegardToCase)
{
    // The tags cover a comment, a name in another case, spaces inside the braces, a section with
    // its inverse, an unknown name that yields nothing, and the row loop. The suffix _2 asks for
    // two decimals, so 59 prints as 59.00 and 106.2 as 106.20.
    const ReportTemplate t(
        "{{! a comment }}<h1>{{SHOP NAME}}</h1>{{ Cashier name }}|{{#Guide name}}guide {{Guide name}}{{/Guide name}}"
        "{{^Guide name}}no guide{{/Guide name}}|{{No such}}|"
        "{{#rows}}[{{RowNo}} {{GoodsCode}} {{goodsname}} {{Quantity}} x {{Price_2}} = {{Amount}} / {{Amount_2}}]{{/rows}}"
        "|bill {{first.OrderNo}} lines {{RowCount}} qty {{sum.Quantity}} total {{sum.Amount}} {{sum.Amount_2}}");
    const QString html = t.renderHtml(SampleData());
    // Inside the row loop names resolve to columns, goodsname matching GoodsNAme. Outside it, the
    // prefix first. reads the first row and sum. adds a column up over the rows.
    EXPECT_EQ(s(html),
              "<h1>Zarel &lt;Downtown&gt; &amp; Co</h1>Tovali|no guide||"
              "[1 A1001 Tee &lt;b&gt;bold&lt;/b&gt; &quot;1&quot; 2 x 59.00 = 106.2 / 106.20]"
              "[2 T0005 \xE5\xB8\x86\xE5\xB8\x83\xE8\xA2\x8B &amp; &apos;bag&apos; -1 x 12.50 = -12.5 / -12.50]"
              "|bill 0120240305001 lines 2 qty 1 total 93.7 93.70");
}

TEST(ReportTemplateTest, EscapedValuesPrintAsTypedAndCannotAddMarkup)
{
    const QString html = ReportTemplate("<p>{{Shop Name}}</p>{{#rows}}<p>{{GoodsName}}</p>{{/rows}}").renderHtml(SampleData());
    // Loading the HTML into a document shows that the entities turn back into the typed
    // characters, with a newline between paragraphs.
    QTextDocument doc;
    SetReportHtml(doc, html);
    EXPECT_EQ(s(doc.toPlainText()),
              "Zarel <Downtown> & Co\nTee <b>bold</b> \"1\"\n" + std::string("\xE5\xB8\x86\xE5\xB8\x83\xE8\xA2\x8B") + " & 'bag'");
    // The goods name's tags stayed text: nothing in the page is bold.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            EXPECT_LT(it.fragment().charFormat().fontWeight(), int(QFont::Bold)) << s(it.fragment().text());
}

TEST(ReportTemplateTest, BrokenOrMissingTemplatesAreErrors)
{
    // A section without its end, an end without its start and a tag without closing braces.
    // Constructor and rendering share the try block, so the test accepts the error from either
    // step.
    for (const char* text : {"{{#rows}} never closed", "{{/rows}}", "{{ unclosed"}) {
        try {
            ReportTemplate(text).renderHtml(SampleData());
            ADD_FAILURE() << text << ": no error";
        } catch (const ReportTemplateError& e) {
            EXPECT_TRUE(e.text().startsWith("The report template is not valid: ")) << text << ": " << s(e.text());
        }
    }
    QTemporaryDir tmp;
    const QString missing = tmp.filePath("QTPrint.frf");
    try {
        ReportTemplate::load(missing);
        ADD_FAILURE() << "no error for a missing file";
    } catch (const ReportTemplateError& e) {
        EXPECT_TRUE(e.text().startsWith("Cannot read the report template " + missing + ": ")) << s(e.text());
    }
}

TEST(ReportPainterTest, PaintsEveryPageIntoAPdf)
{
    QTemporaryDir tmp;
    QString html = "<h2>Zarel Downtown</h2><table>";
    for (int i = 1; i <= 120; ++i) html += QStringLiteral("<tr><td>Line %1</td><td>%2</td></tr>").arg(i).arg(i * 1.5);
    html += "</table><p>The end</p>";
    const QString path = tmp.filePath("report.pdf");
    {
        // The block ends the writer's life before PdfText opens the file, so the PDF is finished
        // when it is read.
        QPdfWriter pdf(path);
        PaintReport(html, pdf, "the file " + path);
    }
    const QString text = PdfText(path);
    EXPECT_TRUE(text.contains("Zarel Downtown")) << s(text);
    for (const char* want : {"Line 1 ", "Line 60 ", "Line 120 ", "The end"})
        EXPECT_TRUE(text.contains(want)) << want;
    EXPECT_GE(text.count('\f'), 2) << "120 lines take more than one page";
    EXPECT_EQ(text.count("Line 60 "), 1) << "each line printed once";

    // The writer cannot create a file in a directory that does not exist. The third argument of
    // PaintReport names the target and comes back in the error text.
    const QString bad = tmp.filePath("no-such-dir/report.pdf");
    QPdfWriter pdf(bad);
    try {
        PaintReport(html, pdf, "the file " + bad);
        ADD_FAILURE() << "no error for an unwritable file";
    } catch (const PortError& e) {
        EXPECT_EQ(s(e.text()), s("Cannot print the report on the file " + bad));
    }
}

} // namespace
