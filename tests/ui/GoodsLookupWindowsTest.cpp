// The goods lookup as the cashier meets it: the goods choice dialog, the
// colour and size dialogs driven by keys, the messages, and the row handed on
// to line pricing, offline on the local file and online on the demo head
// office.
#include "app/Clock.h"
#include "data/Connection.h"
#include "data/TDMFM.h"
#include "sales/BillBuffer.h"
#include "sales/BillRules.h"
#include "sales/GoodsLookupFlow.h"
#include "sales/TfrmSelectColorSize.h"
#include "sales/TfrmSelectGoods.h"
#include "support/TestEnv.h"
#include "DialogTestKit.h"
#include "support/TestHelpers.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

#include <functional>

using namespace zarel;
using namespace zarel::test;

namespace {


// What was handed on to line pricing.
struct Handed {
    // The row as the lookup left it. It must carry ColorNo, ColorName, SizeNo and SizeName,
    // because colourSize reads those fields from it.
    QSqlRecord found;
    double discount = 0, price = 0, quantity = 0;
};

// Headers of a grid, joined by "|".
std::string headers(QTableView* grid)
{
    QStringList out;
    // Titles are taken unchanged from the model, so a blank inside a title counts: the goods
    // dialog's "Price " keeps its trailing space in the joined text.
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        out << grid->model()->headerData(c, Qt::Horizontal).toString();
    return s(out.join(QLatin1Char('|')));
}

// Texts of the first column of a grid, joined by ",".
std::string firstColumn(QTableView* grid)
{
    QStringList out;
    // rowCount() gives the rows the model holds at this moment. For a list that reads in pages
    // that can be fewer than the rows found.
    for (int r = 0; r < grid->model()->rowCount(); ++r) out << grid->model()->index(r, 0).data().toString();
    return s(out.join(QLatin1Char(',')));
}

// "ColorNo ColorName / SizeNo SizeName" of a handed-on row.
std::string colourSize(const QSqlRecord& r)
{
    // QSqlRecord gives an invalid value for a field it does not have, which becomes empty text
    // here. A row lacking its colour or size therefore shows up as a gap in the comparison and
    // does not stop the test.
    return s(r.value("ColorNo").toString() + QLatin1Char(' ') + r.value("ColorName").toString() + QStringLiteral(" / ")
             + r.value("SizeNo").toString() + QLatin1Char(' ') + r.value("SizeName").toString());
}

// The script steps are tied to a window by these names, and the callbacks then static_cast the
// dialog to the class that goes with the name. Name and class have to be changed together.
const char* const kGoodsDialog = "frmSelectGoods";
const char* const kColorSize = "frmSelectColorSize";

// A lookup with its dialogs scripted and the hand-over recorded.
class LookupFixture : public ::testing::Test {
protected:
    // Runs the lookup of the current mode over `text` with the windows of
    // `script` (started here). The fail-safe counts as a failure.
    void lookup(const QString& text, ModalScript& script, const std::string& ctx)
    {
        // Hand-overs and messages of the previous call are dropped first, so a table-driven test
        // can call this once per case and check for exactly one hand-over or one box.
        handed.clear();
        dir.prompter.clear();
        // The script has to be running before FindGoods is called: that call returns only after
        // its modal dialogs have been closed, so code placed after it could not drive them.
        script.start();
        // Takes the place of line pricing. It ignores the bill and the clock and keeps just the
        // row and the three numbers, so these tests need no opened bill buffers.
        const GoodsHandOver record = [this](TDMFM&, SaleBill&, const QSqlRecord& found, double discount,
                                            double price, double quantity, const Clock&) {
            handed.append({found, discount, price, quantity});
        };
        // The numbers are discount 90, price 0 and quantity 2, in the order in which the hand-over
        // receives them.
        FindGoods(entry, text, 90, 0, 2, nullptr, record);
        // These are EXPECTs, so the caller's own checks still run after a failure here. Together
        // they demand that each scripted window opened, that no other did, and that the steps
        // closed them without the fail-safe.
        EXPECT_FALSE(script.failSafeFired) << ctx;
        EXPECT_TRUE(script.missing().isEmpty()) << ctx << ": never opened " << s(script.missing().join(','));
        EXPECT_TRUE(script.unexpected.isEmpty()) << ctx << ": opened out of turn " << s(script.unexpected.join(','));
    }

    // Members are built in this order and the later ones hold on to the earlier: dm uses the
    // session and prompter of dir, entry uses dm and clock, and bill is a reference into entry.
    // Moving one above what it depends on would hand out an object that is not yet constructed.
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
    SettableClock clock{QDateTime(QDate(2024, 5, 6), QTime(10, 0))};
    SaleEntry entry{dm, clock};
    SaleBill& bill = entry.bill;
    QList<Handed> handed;
};

// ------------------------------------------------------------ offline

class OfflineLookupTest : public LookupFixture {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps googletest from running the test body, so the tests can
        // rely on an open local file and on being offline.
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        ASSERT_FALSE(dir.session.IsOnline);
        // Group C1 holds Black and White, group S1 holds S and M; the dialogs are expected to list
        // exactly these. The 001 Non-Color and 001 Non-Size entries that some tests expect are not
        // among the rows inserted here.
        const char* const rows[] = {
            "insert into JBColor values ('002', '02', 'Black')",
            "insert into JBColor values ('003', '03', 'White')",
            "insert into JBSize values ('003', '03', 'S')",
            "insert into JBSize values ('004', '04', 'M')",
            "insert into JBCGroupDetail values ('C1', '002')",
            "insert into JBCGroupDetail values ('C1', '003')",
            "insert into JBSGroupDetail values ('S1', '003')",
            "insert into JBSGroupDetail values ('S1', '004')",
        };
        for (const char* sql : rows) dm.conClient().execDirect(QLatin1String(sql));
        // The number after the name is CSOptions, which decides the dialogs: with 0 none opens,
        // with 2 only the size is asked, with 3 the colour and then the size. L1, L2 and W1 all
        // match "linen", but W1 carries StopFlag 1 and must stay out of the list.
        goods("L1", "LIN01", "Linen shirt", 0, "", "");
        goods("L2", "LIN02", "Linen trousers", 0, "", "");
        goods("R1", "RAIN01", "Rain coat", 3, "C1", "S1");
        goods("P1", "PLEAT01", "Pleated skirt", 3, "C9", "S1"); // colour group without colours
        goods("J1", "JEANS01", "Jeans", 2, "C1", "S1");
        // Both groups are filled although CSOptions is 0, so a lookup that went by the groups
        // would open a dialog here. The empty QVariant stores StopFlag as null, which has to count
        // as not withdrawn.
        goods("T1", "TIE01", "Silk tie", 0, "C1", "S1", QVariant());
        goods("W1", "WITHDRAWN01", "Withdrawn linen", 0, "", "", 1);
    }

    void goods(const char* no, const char* code, const char* name, int csOptions, const char* cGroup,
               const char* sGroup, const QVariant& stopFlag = 0)
    {
        // The values are bound, not pasted into the statement. The bar code is "69" plus the goods
        // number, such as 69L1, and the price is 59 for each row, which is the price the bill line
        // test expects.
        dm.conClient().exec(QStringLiteral("insert into JBGoods (GoodsNo, GoodsCode, BarCode, GoodsName, Model, "
                                         "BaseUnit, SRefPrice, CSOptions, CGroupNo, SGroupNo, StopFlag, Clolor) "
                                         "values (:No, :Code, :Bar, :Name, 'M1', 'pcs', 59, :CS, :CG, :SG, :Stop, '')"),
                          {{"No", QLatin1String(no)},
                           {"Code", QLatin1String(code)},
                           {"Bar", QStringLiteral("69") + QLatin1String(no)},
                           {"Name", QLatin1String(name)},
                           {"CS", csOptions},
                           {"CG", QLatin1String(cGroup)},
                           {"SG", QLatin1String(sGroup)},
                           {"Stop", stopFlag}});
    }
};

TEST_F(OfflineLookupTest, GoodsChoiceDialog)
{
    using Drive = std::function<void(TfrmSelectGoods&)>;
    // The key is captured by value because the step runs later, when the script reaches the dialog
    // and this call has long returned.
    const auto key = [](Qt::Key k) { return [k](TfrmSelectGoods& w) { press(w, k); }; };
    static const Drive down = [](TfrmSelectGoods& w) { press(w, Qt::Key_Down); };
    // Each case is one way to leave the dialog. The list opens on its first row, so Enter alone
    // gives L1 and one Down before it gives L2; leaving without a choice must hand on nothing,
    // even after the selection was moved.
    const struct {
        const char* how;
        std::vector<Drive> steps;
        const char* chosen; // GoodsNo handed on, "" none
    } cases[] = {
        {"Esc", {key(Qt::Key_Escape)}, ""},
        {"Exit(Esc)", {[](TfrmSelectGoods& w) { w.btnExit->click(); }}, ""},
        {"window closed", {[](TfrmSelectGoods& w) { w.close(); }}, ""},
        {"Down, Esc", {down, key(Qt::Key_Escape)}, ""},
        {"Enter", {key(Qt::Key_Return)}, "L1"},
        {"Down, Enter", {down, key(Qt::Key_Enter)}, "L2"},
        {"Down, Choose(Enter)", {down, [](TfrmSelectGoods& w) { w.btnChoose->click(); }}, "L2"},
        {"double click", {[](TfrmSelectGoods& w) {
             // Row 1, column 2 is the goods name of the second row. visualRect() answers in
             // viewport coordinates, so the clicks have to go to the viewport and not to the table
             // itself.
             const QRect cell = w.dbgGoods->visualRect(w.dbgGoods->model()->index(1, 2));
             // A double click arrives after the first click of the pair.
             QTest::mouseClick(w.dbgGoods->viewport(), Qt::LeftButton, {}, cell.center());
             QTest::mouseDClick(w.dbgGoods->viewport(), Qt::LeftButton, {}, cell.center());
         }},
         "L2"},
    };
    for (const auto& c : cases) {
        ModalScript script(5000);
        // The starting values are the wrong answers on purpose: if the dialog did not open, true
        // and -1 would make the checks below fail instead of passing by accident.
        bool selectedOnOpening = true;
        std::string title, columns, buttons, grid;
        int current = -1;
        // Everything to be checked is copied into locals before the first step runs, because the
        // steps close the window and the checks come after lookup() has returned.
        script.then(QLatin1String(kGoodsDialog), [&](QDialog& d) {
            auto& w = static_cast<TfrmSelectGoods&>(d);
            selectedOnOpening = w.blnSelectGoods;
            title = s(w.windowTitle());
            columns = headers(w.dbgGoods);
            grid = firstColumn(w.dbgGoods);
            buttons = s(w.btnChoose->text() + QLatin1Char('|') + w.btnExit->text());
            current = w.currentRow();
            for (const Drive& step : c.steps) step(w);
        });
        // Lower case on purpose: the goods are named "Linen shirt" and "Linen trousers" and their
        // codes do not contain "linen", so the match has to come from the name and disregard case.
        lookup(QStringLiteral("linen"), script, c.how);
        EXPECT_EQ(title, "Select Goods") << c.how;
        EXPECT_EQ(columns, "Goods Code|Bar Code|Goods Name|Model|Unit|Price ") << c.how;
        EXPECT_EQ(grid, "LIN01,LIN02") << c.how << ": the withdrawn goods are not offered";
        EXPECT_EQ(buttons, "Choose(Enter)|Exit(Esc)") << c.how;
        EXPECT_FALSE(selectedOnOpening) << c.how;
        EXPECT_EQ(current, 0) << c.how;
        EXPECT_TRUE(dir.prompter.entries.isEmpty()) << c.how << ": " << s(dir.prompter.texts().join('|'));
        // An empty string has the terminating zero as its first character, so this is false for ""
        // and the case then expects no hand-over.
        if (*c.chosen) {
            // ASSERT and not EXPECT, because handed[0] is read next and must exist.
            ASSERT_EQ(handed.size(), 1) << c.how;
            EXPECT_EQ(s(handed[0].found.value("GoodsNo").toString()), c.chosen) << c.how;
            EXPECT_EQ(colourSize(handed[0].found), "001 Non-Color / 001 Non-Size") << c.how;
        } else {
            EXPECT_TRUE(handed.isEmpty()) << c.how;
        }
    }
}

// Many goods found: the list opens with its first rows and reads more as the
// cashier moves down past them; the row chosen far down is the one handed on.
TEST_F(OfflineLookupTest, LongChoiceListReadsMoreAsTheCashierScrolls)
{
    // The statement counts from 1 to 450 and turns each number into one row, V001 to V450. The
    // zero padding makes text order equal number order, so VEL450 comes last, and CSOptions 0
    // keeps a colour or size dialog from following the choice.
    dm.conClient().execDirect(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i+1 from n where i<450) "
        "insert into JBGoods (GoodsNo, GoodsCode, BarCode, GoodsName, Model, BaseUnit, SRefPrice, CSOptions, "
        "StopFlag, Clolor) select printf('V%03d', i), printf('VEL%03d', i), printf('VB%03d', i), "
        "'Velvet blazer ' || i, 'M1', 'pcs', 59, 0, 0, '' from n"));
    int opened = -1, afterEnd = -1, afterMore = -1;
    ModalScript script(10000);
    script.then(QLatin1String(kGoodsDialog), [&](QDialog& d) {
        auto& w = static_cast<TfrmSelectGoods&>(d);
        opened = w.dbgGoods->model()->rowCount();
        // Ctrl+End can go no further than the last row loaded so far, and getting there makes the
        // list read more. The count therefore has to exceed the first page after a single press.
        press(w, Qt::Key_End, Qt::ControlModifier);
        afterEnd = w.dbgGoods->model()->rowCount();
        // The end moves away as more rows come in, so the key is repeated until the whole 450 are
        // loaded. The current row is then the real last one, which Enter chooses.
        for (int i = 0; i < 12; ++i) press(w, Qt::Key_End, Qt::ControlModifier);
        afterMore = w.dbgGoods->model()->rowCount();
        press(w, Qt::Key_Return);
    });
    lookup(QStringLiteral("velvet"), script, "velvet");
    EXPECT_EQ(opened, kFoundGoodsPage);
    EXPECT_GT(afterEnd, kFoundGoodsPage);
    EXPECT_EQ(afterMore, 450);
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(s(handed[0].found.value("GoodsCode").toString()), "VEL450");
}

TEST_F(OfflineLookupTest, OneRowNeedsNoChoiceAndNoneIsAHint)
{
    // The entry with the quote, the percent sign and the underscore must be searched for as plain
    // text: the quote may not end the SQL string, and the other two may not act as LIKE wildcards
    // and find unrelated goods.
    static const struct {
        const char* text;
        const char* goods;   // handed on, "" none
        const char* colourSize;
        const char* message; // "" none
    } cases[] = {
        {"TIE01", "T1", "001 Non-Color / 001 Non-Size", ""}, // StopFlag without value, CSOptions 0
        {"  TIE01  ", "T1", "001 Non-Color / 001 Non-Size", ""}, // the entry is trimmed
        {"WITHDRAWN01", "", "", "The goods can not be found!"},
        {"O'Brien 100%_", "", "", "The goods can not be found!"},
    };
    for (const auto& c : cases) {
        // A script without steps: any window that opens counts as unexpected in lookup(), which is
        // how the test shows that no choice was asked for.
        ModalScript script(5000);
        lookup(QString::fromUtf8(c.text), script, c.text);
        if (*c.goods) {
            ASSERT_EQ(handed.size(), 1) << c.text;
            EXPECT_EQ(s(handed[0].found.value("GoodsNo").toString()), c.goods) << c.text;
            EXPECT_EQ(colourSize(handed[0].found), c.colourSize) << c.text;
            EXPECT_EQ(handed[0].discount, 90) << c.text;
            // The price is still the 0 given to FindGoods and not the 59 stored with the goods;
            // filling it in is left to the line pricing that the recorder replaces.
            EXPECT_EQ(handed[0].price, 0) << c.text;
            EXPECT_EQ(handed[0].quantity, 2) << c.text;
        } else {
            EXPECT_TRUE(handed.isEmpty()) << c.text;
        }
        // The whole list of boxes is compared, so a second message or another caption or icon
        // fails as well as a wrong text.
        if (*c.message)
            EXPECT_EQ(boxes(dir.prompter), std::vector<std::string>{box("Hint!", PromptIcon::Information,
                                                                        QString::fromUtf8(c.message))})
                << c.text;
        else
            EXPECT_TRUE(dir.prompter.entries.isEmpty()) << c.text;
    }
}

TEST_F(OfflineLookupTest, ColourAndSizeDialogs)
{
    using Drive = std::function<void(TfrmSelectColorSize&)>;
    const Drive enter = [](TfrmSelectColorSize& w) { press(w, Qt::Key_Return); };
    // One Down moves from the first row to the second: White in the colour dialog, M in the size
    // dialog, hence "003 White / 004 M" when it is used twice.
    const Drive downEnter = [](TfrmSelectColorSize& w) {
        press(w, Qt::Key_Down);
        press(w, Qt::Key_Return);
    };
    // Esc must leave the dialog open; Enter then chooses.
    const Drive escThenEnter = [](TfrmSelectColorSize& w) {
        // The events are processed before the check so that a close which Esc had merely queued
        // would have taken effect by then.
        press(w, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.isVisible()) << "Esc closed the colour/size dialog";
        press(w, Qt::Key_Return);
    };
    const Drive closeIt = [](TfrmSelectColorSize& w) { w.close(); };
    // The dialogs come colour first, then size. Closing the colour window ends the lookup, so that
    // case lists a single dialog. PLEAT01 lists none, because its colour group C9 has no colours,
    // and it ends with the same message as a colour not chosen. The double blank in the size
    // message is compared literally.
    const struct {
        const char* how;
        const char* text;
        std::vector<Drive> dialogs; // one per dialog expected, in order
        const char* colourSize;     // handed on, "" none
        const char* message;        // box "Hint", information, "" none
    } cases[] = {
        {"Enter, Enter", "RAIN01", {enter, enter}, "002 Black / 003 S", ""},
        {"Down Enter twice", "RAIN01", {downEnter, downEnter}, "003 White / 004 M", ""},
        {"Esc does nothing", "RAIN01", {escThenEnter, escThenEnter}, "002 Black / 003 S", ""},
        {"colour window closed", "RAIN01", {closeIt}, "", "you didn't choose the color!"},
        {"size window closed", "RAIN01", {downEnter, closeIt}, "", "you didn't choose  the size!"},
        {"size only", "JEANS01", {downEnter}, "001 Non-Color / 004 M", ""},
        {"size only, closed", "JEANS01", {closeIt}, "", "you didn't choose  the size!"},
        {"empty colour group", "PLEAT01", {}, "", "you didn't choose the color!"},
    };
    for (const auto& c : cases) {
        ModalScript script(5000);
        QStringList titles, columns, rows;
        for (const Drive& drive : c.dialogs) {
            // drive is captured by value and the rest by reference: the loop variable is gone when
            // the step runs inside lookup(), while titles, columns and rows live until the end of
            // the case.
            script.then(QLatin1String(kColorSize), [&, drive](QDialog& d) {
                auto& w = static_cast<TfrmSelectColorSize&>(d);
                titles << w.windowTitle();
                columns << QString::fromStdString(headers(w.dbgColorSize));
                rows << QString::fromStdString(firstColumn(w.dbgColorSize));
                drive(w);
            });
        }
        lookup(QString::fromUtf8(c.text), script, c.how);
        const bool rain = QLatin1String(c.text) == QLatin1String("RAIN01");
        // The captions are compared only for the rain coat, whose two dialogs show all the colours
        // and sizes set up. The second block runs only if a size dialog opened, since titles[1]
        // does not exist otherwise.
        if (rain && !titles.isEmpty()) {
            EXPECT_EQ(s(titles[0]), "Choose Color［Rain coat］") << c.how;
            EXPECT_EQ(s(columns[0]), "Color") << c.how;
            EXPECT_EQ(s(rows[0]), "Black,White") << c.how;
        }
        if (rain && titles.size() > 1) {
            EXPECT_EQ(s(titles[1]), "Choose Size［Rain coat］") << c.how;
            EXPECT_EQ(s(columns[1]), "Size") << c.how;
            EXPECT_EQ(s(rows[1]), "S,M") << c.how;
        }
        if (*c.colourSize) {
            ASSERT_EQ(handed.size(), 1) << c.how;
            EXPECT_EQ(colourSize(handed[0].found), c.colourSize) << c.how;
        } else {
            EXPECT_TRUE(handed.isEmpty()) << c.how;
        }
        if (*c.message)
            EXPECT_EQ(boxes(dir.prompter), std::vector<std::string>{box("Hint", PromptIcon::Information,
                                                                        QString::fromUtf8(c.message))})
                << c.how;
        else
            EXPECT_TRUE(dir.prompter.entries.isEmpty()) << c.how << ": " << s(dir.prompter.texts().join('|'));
    }
}

// The dialog on its own: Esc is ignored until the fail-safe closes the
// window, which chooses nothing.
TEST_F(OfflineLookupTest, ColourDialogIgnoresEscUntilClosed)
{
    TfrmSelectColorSize dlg(dm);
    // Type 1 is paired with a colour group, so the dialog lists the colours of C1 as in the full
    // lookup.
    dlg.intType = 1;
    dlg.strGroupNo = QStringLiteral("C1");
    dlg.strGoodsName = QStringLiteral("Rain coat");
    // Filled beforehand so that the checks at the end show the dialog emptying its results when
    // nothing is chosen; fields that began empty would prove nothing.
    dlg.strCSNo = QStringLiteral("stale");
    dlg.strColorSizeName = QStringLiteral("stale");
    ModalScript script(1500);
    bool openAfterEsc = false;
    script.then(QLatin1String(kColorSize), [&](QDialog& d) {
        press(d, Qt::Key_Escape);
        press(d, Qt::Key_Escape);
        openAfterEsc = d.isVisible();
    });
    // exec() blocks until the window is closed, so the script has to be started first. Its only
    // step sends Esc twice and leaves the window open, which makes the fail-safe the expected way
    // out here.
    script.start();
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_TRUE(openAfterEsc);
    EXPECT_TRUE(script.failSafeFired) << "only the fail-safe may close it";
    EXPECT_TRUE(dlg.strCSNo.isEmpty());
    EXPECT_TRUE(dlg.strColorSizeName.isEmpty());
}

// Without a hand-over of its own the lookup ends in line pricing: the chosen
// colour and size reach the bill line.
TEST_F(OfflineLookupTest, ChosenRowBecomesABillLine)
{
    // Unlike the tests with a recorder, this one lets line pricing write to the bill, so the
    // buffers must be open and the header filled before FindGoods runs.
    OpenBillBuffers(dm, bill);
    ASSERT_TRUE(SetdtsMainValue(dm, bill, clock)) << s(dir.prompter.texts().join('|'));
    // Drops whatever filling the header may have reported, so that the later check for no messages
    // speaks of the lookup alone.
    dir.prompter.clear();
    ModalScript script(5000);
    const auto downEnter = [](QDialog& d) {
        press(d, Qt::Key_Down);
        press(d, Qt::Key_Return);
    };
    script.then(QLatin1String(kColorSize), downEnter).then(QLatin1String(kColorSize), downEnter);
    script.start();
    // Without the last argument the default hand-over is used. Price 0 goes in and the line comes
    // out at 59, the SRefPrice of R1, with the second colour and second size chosen by the two
    // steps.
    FindGoods(entry, QStringLiteral("RAIN01"), 100, 0, 1, nullptr);
    EXPECT_FALSE(script.failSafeFired);
    EXPECT_TRUE(script.missing().isEmpty());
    EXPECT_TRUE(dir.prompter.entries.isEmpty()) << s(dir.prompter.texts().join('|'));
    ASSERT_EQ(bill.dtsDetail.size(), 1);
    static const struct {
        const char* field;
        const char* value;
    } expected[] = {
        {"GoodsNo", "R1"}, {"ColorNo", "003"}, {"ColorName", "White"}, {"SizeNo", "004"}, {"SizeName", "M"},
        {"Quantity", "1"}, {"Price", "59"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(s(bill.dtsDetail.value(0, QLatin1String(e.field)).toString()), e.value) << e.field;
}

// ------------------------------------------------------------ online

class OnlineLookupTest : public LookupFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        // The program directory is pointed at this test's database before ConnectServer is called;
        // the other way round, the connection would be made with the earlier settings.
        dir.pointAt(db);
        const HeadOffice& ho = HeadOffice::get();
        ASSERT_TRUE(dm.ConnectServer(ho.serverName(), ho.admin, ho.password)) << s(dm.lastError());
        ASSERT_TRUE(dir.session.IsOnline);
    }

    // Constructed before SetUp runs, so pointAt() already has a database to refer to.
    PgTestDb db{QStringLiteral("lookupwindows")};
};

TEST_F(OnlineLookupTest, DemoGoodsThroughTheHeadOffice)
{
    using Drive = std::function<void(TfrmSelectColorSize&)>;
    // Gives a step that chooses row n, counted from 0: downs(2) ends on the third size, L, and
    // downs(3) on the fourth colour of "Beige,Olive,Brown,Khaki".
    const auto downs = [](int n) {
        return Drive([n](TfrmSelectColorSize& w) {
            for (int i = 0; i < n; ++i) press(w, Qt::Key_Down);
            press(w, Qt::Key_Return);
        });
    };
    const Drive closeIt = [](TfrmSelectColorSize& w) { w.close(); };
    // Message and caption are listed per case because they are not uniform: the size message is
    // worded differently from the offline one, and goods not found come under "Hint!" while a
    // missing choice comes under "Hint".
    const struct {
        const char* text;
        std::vector<Drive> dialogs;
        const char* goods;      // handed on, "" none
        const char* colourSize;
        const char* firstList;  // rows of the first dialog
        const char* message;    // "" none
        const char* caption;
    } cases[] = {
        {"ZR000001", {downs(1), downs(2)}, "00000001", "003 White / 005 L", "Black,White,Navy,Grey", "", ""},
        {"20000010204", {}, "00000001", "002 Black / 004 M", "", "", ""}, // colour/size bar code: no dialog
        {"ZR000003", {downs(3)}, "00000003", "013 Khaki / 001 Non-Size", "Beige,Olive,Brown,Khaki", "", ""},
        {"ZR000002", {closeIt}, "", "", "28,29,30,31,32,33,34",
         "you did not choose the size", "Hint"},
        {"ZR000013", {}, "", "", "", "you didn't choose the color!", "Hint"}, // empty colour group
        {"ZR000011", {}, "", "", "", "The goods can not be found!", "Hint!"}, // withdrawn
    };
    for (const auto& c : cases) {
        ModalScript script(5000);
        QStringList lists;
        for (const Drive& drive : c.dialogs) {
            script.then(QLatin1String(kColorSize), [&, drive](QDialog& d) {
                auto& w = static_cast<TfrmSelectColorSize&>(d);
                lists << QString::fromStdString(firstColumn(w.dbgColorSize));
                drive(w);
            });
        }
        lookup(QString::fromUtf8(c.text), script, c.text);
        // Only the first dialog's rows are compared; the second is covered by the colour and size
        // handed on. A case that expects no dialog leaves the list empty and skips this.
        if (!lists.isEmpty()) {
            EXPECT_EQ(s(lists[0]), c.firstList) << c.text;
        }
        if (*c.goods) {
            ASSERT_EQ(handed.size(), 1) << c.text;
            EXPECT_EQ(s(handed[0].found.value("GoodsNo").toString()), c.goods) << c.text;
            EXPECT_EQ(colourSize(handed[0].found), c.colourSize) << c.text;
            EXPECT_EQ(handed[0].found.value("UnitRate").toDouble(), 1.0) << c.text;
        } else {
            EXPECT_TRUE(handed.isEmpty()) << c.text;
        }
        if (*c.message)
            EXPECT_EQ(boxes(dir.prompter), std::vector<std::string>{box(QLatin1String(c.caption),
                                                                        PromptIcon::Information,
                                                                        QString::fromUtf8(c.message))})
                << c.text;
        else
            EXPECT_TRUE(dir.prompter.entries.isEmpty()) << c.text << ": " << s(dir.prompter.texts().join('|'));
    }
}

} // namespace
