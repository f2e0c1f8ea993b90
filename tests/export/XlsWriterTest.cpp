// The .xls writer, read back by xlrd: titles, numbers as numbers, dates as
// dates, Chinese text, empty cells, strings that span records, tables longer
// than one sheet (with a file big enough to need the extended allocation
// table), and a file that cannot be written.
#include "export/XlsWriter.h"

#include "support/TestHelpers.h"
#include "support/XlsRead.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zarel;

namespace {

// Tables are built in memory with XlsWriter, saved under a temporary directory and judged by what
// another program finds in the file: test::ReadXls returns the workbook as JSON, and one test has
// LibreOffice convert it to CSV. In that JSON a book holds sheets, and a sheet holds rows keyed by
// their zero-based number as text, so row 0 is the title row and data starts at 1. row() and
// cell() unwrap this into short strings such as "number:2.5", so that one comparison covers both
// the kind of a cell and its value.
QJsonArray row(const QJsonObject& sheet, int r)
{
    return sheet.value("rows").toObject().value(QString::number(r)).toArray();
}

// A cell is a pair of kind and value, joined here by a colon. A null value turns into no text,
// which gives "empty:", while a column the row does not have gives a bare ":" and so never passes
// for an empty cell.
std::string cell(const QJsonArray& row, int c)
{
    const QJsonArray v = row.at(c).toArray();
    const QJsonValue value = v.at(1);
    // Fifteen significant digits keep 1234567890123 whole; the default of six would print it as
    // 1.23457e+12.
    const QString text = value.isDouble() ? QString::number(value.toDouble(), 'g', 15) : value.toString();
    return s(v.at(0).toString() + QStringLiteral(":") + text);
}

// googletest makes a new fixture for each test, so each one writes into its own directory, which
// QTemporaryDir deletes afterwards.
class XlsWriterTest : public ::testing::Test {
protected:
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

TEST_F(XlsWriterTest, KeepsTitlesNumbersDatesAndText)
{
    XlsWriter w({QStringLiteral("Bill No."), QStringLiteral("规格"), QStringLiteral("Qty"),
                 QStringLiteral("Bill Date"), QStringLiteral("Beginning time"), QStringLiteral("Memo")});
    // "0012" must stay text to keep its zeros. The plain QDate has no time and reads back as
    // midnight, 2024-02-29T00:00:00.
    w.addRow({QStringLiteral("0012"), QStringLiteral("普通会员卡"), 2.5, QDateTime(QDate(2024, 5, 6), QTime(9, 30, 15)),
              QDate(2024, 2, 29), QStringLiteral("O'Brien 10% _x_")});
    // An invalid QVariant, a date-time variant without a value and a null QString must all come
    // back as empty cells, not as a zero date or an empty text.
    w.addRow({QStringLiteral("0013"), QVariant(), -1, QVariant(QMetaType(QMetaType::QDateTime)), QVariant(),
              QString()});
    // The number needs more than 32 bits. The seventh value has no title above it and is dropped,
    // which the column count of 6 below confirms.
    w.addRow({QStringLiteral("0014"), QStringLiteral("储值卡"), qlonglong(1234567890123), QVariant(), QVariant(),
              QStringLiteral("two\nlines"), QStringLiteral("past the last title")});
    // rowCount() counts data rows alone; the sheet read back has one row more, its title.
    ASSERT_EQ(w.rowCount(), 3);
    ASSERT_EQ(w.sheetCount(), 1);
    w.save(file("bills.xls"));

    const QJsonObject book = test::ReadXls(file("bills.xls"));
    // This has to stop the test first: a book with an error would otherwise show up as puzzling
    // differences in sheets and cells.
    ASSERT_FALSE(book.contains("error")) << s(book.value("error").toString());
    const QJsonArray sheets = book.value("sheets").toArray();
    ASSERT_EQ(sheets.size(), 1);
    const QJsonObject sheet = sheets.at(0).toObject();
    EXPECT_EQ(s(sheet.value("name").toString()), "Sheet1");
    ASSERT_EQ(sheet.value("nrows").toInt(), 4);
    ASSERT_EQ(sheet.value("ncols").toInt(), 6);

    static const struct {
        int row;
        const char* cells[6];
    } expected[] = {
        {0, {"text:Bill No.", "text:规格", "text:Qty", "text:Bill Date", "text:Beginning time", "text:Memo"}},
        {1,
         {"text:0012", "text:普通会员卡", "number:2.5", "date:2024-05-06T09:30:15", "date:2024-02-29T00:00:00",
          "text:O'Brien 10% _x_"}},
        {2, {"text:0013", "empty:", "number:-1", "empty:", "empty:", "empty:"}},
        {3, {"text:0014", "text:储值卡", "number:1234567890123", "empty:", "empty:", "text:two\nlines"}},
    };
    for (const auto& e : expected) {
        const QJsonArray r = row(sheet, e.row);
        for (int c = 0; c < 6; ++c) EXPECT_EQ(cell(r, c), e.cells[c]) << "row " << e.row << " column " << c;
    }
}

TEST_F(XlsWriterTest, AnEmptyTableKeepsItsTitleRow)
{
    // Saved without a single addRow(), so the sheet has to exist on the strength of its titles
    // alone.
    XlsWriter w({QStringLiteral("Code"), QStringLiteral("Name")});
    w.save(file("empty.xls"));
    const QJsonObject sheet = test::ReadXls(file("empty.xls")).value("sheets").toArray().at(0).toObject();
    ASSERT_EQ(sheet.value("nrows").toInt(), 1);
    EXPECT_EQ(cell(row(sheet, 0), 1), "text:Name");
}

TEST_F(XlsWriterTest, ManyAndLongStringsCrossRecordBoundaries)
{
    // 3,000 distinct names fill several CONTINUE records; the long texts split
    // inside their characters, the longest at Excel's cell limit.
    const QString longText = QString(20000, QChar(0x4E2D)) + QStringLiteral("end");
    // Longer than a cell may be: the writer cuts it to kMaxCellText characters instead of
    // throwing, as the comparison with tooLong.left() shows.
    const QString tooLong = QString(40000, QLatin1Char('x'));
    XlsWriter w({QStringLiteral("Name")});
    for (int i = 0; i < 3000; ++i) w.addRow({QStringLiteral("货品 %1 goods").arg(i)});
    w.addRow({longText});
    w.addRow({tooLong});
    w.addRow({QStringLiteral("货品 7 goods")}); // shared with row 8
    w.save(file("names.xls"));

    const QJsonObject book = test::ReadXls(file("names.xls"));
    ASSERT_FALSE(book.contains("error")) << s(book.value("error").toString());
    const QJsonObject sheet = book.value("sheets").toArray().at(0).toObject();
    // One title, 3,000 names, two long texts and the repeated name make 3,004 rows.
    ASSERT_EQ(sheet.value("nrows").toInt(), 3004);
    for (int i = 0; i < 3000; ++i) {
        const std::string want = s(QStringLiteral("text:货品 %1 goods").arg(i));
        ASSERT_EQ(cell(row(sheet, i + 1), 0), want) << "row " << i + 1;
    }
    // Row 3001 follows the title and the 3,000 names. Element 1 of the cell is its value, compared
    // here without the kind in front.
    EXPECT_EQ(row(sheet, 3001).at(0).toArray().at(1).toString(), longText);
    EXPECT_EQ(row(sheet, 3002).at(0).toArray().at(1).toString(), tooLong.left(XlsWriter::kMaxCellText));
    EXPECT_EQ(cell(row(sheet, 3003), 0), "text:货品 7 goods");
}

TEST_F(XlsWriterTest, ATextSeenAgainIsOneSharedStringAlsoAfterTheTableGrew)
{
    // More distinct texts than the shared strings' first table holds, then
    // each of them again in another order: every cell reads back its own
    // text, and the second time a text costs its cell record alone.
    const int distinct = 34000;
    const auto text = [](int i) { return QStringLiteral("货品 %1 goods").arg(i); };
    XlsWriter once({QStringLiteral("Name")});
    XlsWriter twice({QStringLiteral("Name")});
    for (int i = 0; i < distinct; ++i) {
        once.addRow({text(i)});
        twice.addRow({text(i)});
    }
    // 7919 is a prime that does not divide 34,000, so the products modulo 34,000 hit each text
    // exactly once, in scattered order: i = 1 gives text 7919, i = 5 gives 39,595 - 34,000 = 5595.
    for (int i = 0; i < distinct; ++i) twice.addRow({text(int(qint64(i) * 7919 % distinct))});
    once.save(file("once.xls"));
    twice.save(file("twice.xls"));
    // A LABELSST record has a 4-byte header, then row, column and format at 2 bytes each and a
    // 4-byte index into the shared strings.
    constexpr qint64 kLabelSstBytes = 14;
    // The limit is 34,000 * 14 + 8192 = 484,192 bytes. A second copy of even the shortest text,
    // ten UTF-16 characters, would add 20 bytes per row, 680,000 in all, and break it; the 8192
    // leave room for overhead such as the second sheet.
    EXPECT_LT(QFileInfo(file("twice.xls")).size() - QFileInfo(file("once.xls")).size(),
              distinct * kLabelSstBytes + 8192);

    const QJsonObject book = test::ReadXls(file("twice.xls"));
    ASSERT_FALSE(book.contains("error")) << s(book.value("error").toString());
    const QJsonArray sheets = book.value("sheets").toArray();
    // 68,000 data rows split into 65,535 and 2,465.
    ASSERT_EQ(sheets.size(), 2);
    int r = 0;
    for (const QJsonValue& v : sheets) {
        const QJsonObject sheet = v.toObject();
        // r counts data rows across both sheets, while i starts at 1 in each to pass over the
        // repeated title row.
        for (int i = 1; i < sheet.value("nrows").toInt(); ++i, ++r) {
            // Must mirror the order in which the rows were added: the first 34,000 in sequence,
            // then the scattered pass, so data row 34,001 expects text 7919.
            const int want = r < distinct ? r : int(qint64(r - distinct) * 7919 % distinct);
            ASSERT_EQ(cell(row(sheet, i), 0), s(QStringLiteral("text:") + text(want))) << "data row " << r;
        }
    }
    // Without this total, a sheet that came back short would simply be checked less and still
    // pass.
    EXPECT_EQ(r, 2 * distinct);
}

TEST_F(XlsWriterTest, RowsBeyondOneSheetGoOnInFurtherSheets)
{
    // 200,000 rows: four sheets of at most 65,535 data rows under a title
    // row, and a file of over 13 MB whose allocation table needs more
    // sectors than the header lists.
    const int rows = 200000;
    XlsWriter w({QStringLiteral("Code"), QStringLiteral("Quantity"), QStringLiteral("Price"),
                 QStringLiteral("Color Name")});
    // Quantity equals the overall row number, which lets the checks below tell exactly which row
    // landed where.
    for (int i = 0; i < rows; ++i)
        w.addRow({QStringLiteral("G%1").arg(i % 50), i, i * 0.5, i % 2 ? QStringLiteral("红") : QStringLiteral("Blue")});
    EXPECT_EQ(w.sheetCount(), 4);
    w.save(file("stock.xls"));
    // A compound file's header lists 109 allocation sectors, each with 128 entries for sectors of
    // 512 bytes, so it covers 7,143,424 bytes. Only a larger file makes the writer use the
    // extended table.
    EXPECT_GT(QFileInfo(file("stock.xls")).size(), 109 * 128 * 512);

    const QJsonObject book = test::ReadXls(file("stock.xls"), true);
    ASSERT_FALSE(book.contains("error")) << s(book.value("error").toString());
    const QJsonArray sheets = book.value("sheets").toArray();
    ASSERT_EQ(sheets.size(), 4);
    int total = 0;
    for (int n = 0; n < 4; ++n) {
        const QJsonObject sheet = sheets.at(n).toObject();
        const int dataRows = sheet.value("nrows").toInt() - 1;
        EXPECT_EQ(s(sheet.value("name").toString()), s(QStringLiteral("Sheet%1").arg(n + 1)));
        // The last sheet takes the rest: 200,000 - 3 * 65,535 = 3,395 rows.
        EXPECT_EQ(dataRows, n < 3 ? 65535 : rows - 3 * 65535) << "sheet " << n;
        EXPECT_EQ(cell(row(sheet, 0), 3), "text:Color Name") << "sheet " << n;
        const int first = total;
        const int last = total + dataRows - 1;
        // Numbering goes on without gap or overlap: the second sheet starts with 65535, the row
        // after the first sheet's last, 65534.
        EXPECT_EQ(cell(row(sheet, 1), 1), "number:" + std::to_string(first)) << "sheet " << n;
        EXPECT_EQ(cell(row(sheet, dataRows), 1), "number:" + std::to_string(last)) << "sheet " << n;
        // The last rows are 65534, 131069, 196604 and 199999, so both colours are met.
        EXPECT_EQ(cell(row(sheet, dataRows), 3), last % 2 ? "text:红" : "text:Blue") << "sheet " << n;
        total += dataRows;
    }
    EXPECT_EQ(total, rows);
}

TEST_F(XlsWriterTest, AFileThatCannotBeWrittenThrowsAndReplacesNothing)
{
    XlsWriter w({QStringLiteral("Code")});
    w.addRow({QStringLiteral("A1")});
    // save() does not create the folders in the path, and the next check makes sure that it left
    // none behind.
    EXPECT_THROW(w.save(dir.filePath(QStringLiteral("missing/folder/list.xls"))), XlsError);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));

    // A failed save leaves the writer usable: the next one has every row.
    w.addRow({QStringLiteral("A2")});
    w.save(file("after.xls"));
    const QJsonObject sheet = test::ReadXls(file("after.xls")).value("sheets").toArray().at(0).toObject();
    ASSERT_EQ(sheet.value("nrows").toInt(), 3);
    EXPECT_EQ(cell(row(sheet, 2), 0), "text:A2");
}

// LibreOffice (libreoffice-calc-nogui) opens the workbook as well: its CSV
// of the sheet has every title and value, dates in the cells' date format.
TEST_F(XlsWriterTest, LibreOfficeReadsTheWorkbook)
{
    XlsWriter w({QStringLiteral("Code"), QStringLiteral("名称"), QStringLiteral("Qty"), QStringLiteral("Bill Date"),
                 QStringLiteral("Birth of date")});
    w.addRow({QStringLiteral("0012"), QStringLiteral("普通会员卡"), 2.5, QDateTime(QDate(2024, 5, 6), QTime(9, 30, 15)),
              QDate(1985, 1, 31)});
    w.addRow({QStringLiteral("A'1"), QVariant(), -3, QVariant(), QVariant()});
    w.save(file("lo.xls"));

    // A profile of its own keeps the user's LibreOffice settings, or an instance already running,
    // from affecting the conversion.
    QTemporaryDir profile;
    QProcess lo;
    // 44 and 34 are the character codes of the comma and the double quote, the separator and the
    // text mark in the expected CSV below.
    lo.start(QStringLiteral("libreoffice"),
             {QStringLiteral("-env:UserInstallation=file://") + profile.path(), QStringLiteral("--headless"),
              QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1"),
              QStringLiteral("--outdir"), dir.path(), file("lo.xls")});
    // Waits up to three minutes. It also returns false when the program could not be started, so a
    // machine without LibreOffice fails here with the process's error text.
    ASSERT_TRUE(lo.waitForFinished(180000)) << s(lo.errorString());
    ASSERT_EQ(lo.exitCode(), 0) << s(QString::fromUtf8(lo.readAllStandardError()));
    // The converter names its output after the input, lo.xls to lo.csv. The file is checked
    // separately from the exit code, with the program's output shown if it is absent.
    QFile csv(file("lo.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << s(QString::fromUtf8(lo.readAllStandardOutput()));
    // Texts quoted, numbers and dates not.
    EXPECT_EQ(s(QString::fromUtf8(csv.readAll())), "\"Code\",\"名称\",\"Qty\",\"Bill Date\",\"Birth of date\"\n"
                                                   "\"0012\",\"普通会员卡\",2.5,2024-05-06 09:30:15,1985-01-31\n"
                                                   "\"A'1\",,-3,,\n");
}

TEST(XlsWriterLimits, MoreColumnsThanASheetHoldsAreRefused)
{
    QStringList titles;
    // The <= makes kMaxColumns + 1 titles, the smallest number that is too many.
    for (int i = 0; i <= XlsWriter::kMaxColumns; ++i) titles << QString::number(i);
    // The constructor itself refuses, before any row or save. The braces matter: XlsWriter(titles)
    // as a statement would declare a new variable called titles.
    EXPECT_THROW(XlsWriter{titles}, XlsError);
}

} // namespace
