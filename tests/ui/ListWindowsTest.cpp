// The bill list and the four lookups on both work modes (the demo head office
// online, the local file offline): opening conditions and filters taken as
// typed, the footers' sums against the database's, the bill lines, the
// promotion columns per type, the card type texts, the stock sort marks, each
// window's right, and the exports and the bill print.
#include "app/Clock.h"
#include "app/PosSession.h"
#include "data/Connection.h"
#include "data/TDMFM.h"
#include "queries/ListGrid.h"
#include "queries/TfrmQryCKCurrStore.h"
#include "queries/TfrmQryCards.h"
#include "queries/TfrmQryGoods.h"
#include "queries/TfrmQrySPGoods.h"
#include "queries/TfrmQrySaleDetail.h"
#include "settings/Settings.h"
#include "support/PdfText.h"
#include "support/TestEnv.h"
#include "support/TestHelpers.h"
#include "support/XlsRead.h"
#include "sync/OfflineTill.h"
#include "sync/Upload.h"
#include "ui/ModalDriver.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace zarel;
using zarel::test::expectBoxes;

namespace {

// The wording expected in the two refusal boxes: this one for a cashier without the right, the
// next for adding cards while offline.
const char* const kNotAuthorized = "You are not authorized to use this operation!";
const char* const kOnlineOnly = "This function will take affect only under the [linked-net sale] mode!";

// Waits until the grid's model has read everything asked of it.
bool settled(ListGrid* grid)
{
    // qWaitFor keeps the event loop running, so the reads can finish and deliver their rows. It
    // gives false after 30 seconds, and the tests assert on the result so that they do not go on
    // to check half-loaded rows.
    return QTest::qWaitFor([grid] { return !grid->model()->busy(); }, 30000);
}

// The values of `field` in the loaded rows, in grid order.
QStringList values(ListGrid* grid, const char* field)
{
    // Only rows already loaded are walked, so the grid has to be settled first. A null value comes
    // out as an empty string.
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->value(r, QString::fromLatin1(field)).toString();
    return out;
}

QStringList sorted(QStringList l)
{
    // The list is taken by value, so the caller's stays as it was. Used where the row order is not
    // part of the check.
    l.sort();
    return l;
}

int columnOf(ListGrid* grid, const char* field)
{
    // The position in the query is also the column index of the view, the footer and the sort
    // marks, so the tests pass the result to all of them.
    return grid->model()->query().columnOf(QString::fromLatin1(field));
}

QStringList shownCaptions(ListGrid* grid)
{
    // Hidden columns stay in the model and are only skipped here, so the captions come out in
    // model order.
    QStringList out;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->view()->isColumnHidden(c)) out << grid->model()->columns().at(c).caption;
    return out;
}

void click(QWidget& w, const char* button)
{
    // The assertion leaves only this helper, not the calling test, which goes on and fails at its
    // next check. The click runs the button's handler before it returns, but the reads it starts
    // may still be under way, so callers settle the grid next.
    auto* b = w.findChild<QPushButton*>(QLatin1String(button));
    ASSERT_NE(b, nullptr) << button;
    b->click();
}

// A till of shop 01, warehouse 77, with cashier L01 (rights 4, 7, 14) logged
// in, L02 without rights and L03, on the local file (false) or a copy of the
// demo head office (true); the rows below are in the database of the mode.
class ListTill : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // The local file is opened in both modes; online, the head office is connected on top of
        // it.
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        if (online()) {
            // Built only for the online run. The program directory has to point at the copy before
            // the connection is made, or the till would not reach this test's own database.
            db.emplace(QStringLiteral("lists"));
            dir.pointAt(*db);
            const test::HeadOffice& ho = test::HeadOffice::get();
            ASSERT_TRUE(dm.ConnectServer(ho.serverName(), ho.admin, ho.password)) << s(dm.lastError());
        }
        // The mode is confirmed before any row is added, because the parameter alone decides which
        // database receives the rows.
        ASSERT_EQ(dir.session.IsOnline, online());
        PosSession& ss = dir.session;
        ss.ShopNo = ss.ShopCode = QStringLiteral("01");
        ss.StoreNo = QStringLiteral("77");
        ss.StoreName = QStringLiteral("Test store room");
        ss.CashierNo = QStringLiteral("L01");
        ss.CashierName = QStringLiteral("Ann O'Hara");
        addRows();
    }

    // Where the test puts its rows: the local file, or the head office as
    // its administrator.
    Connection& c() { return online() ? db->book() : dm.current(); }

    // The rows are picked so that each filter has a near miss: a row that would appear, or go
    // missing, if the filter were slightly wrong.
    void addRows()
    {
        // One name has an apostrophe, and another holds both Like wildcards, so that a typed "%"
        // or "_" has exactly one cashier to find.
        for (const auto& [no, name] : {std::pair{"L01", "Ann O'Hara"}, std::pair{"L02", "No Rights"},
                                       std::pair{"L03", "Cash_100%"}})
            c().exec("Insert Into QTCashier (CashierNo,CashierCode,CashierName,ShopNo) Values (:No,:No,:Name,'01')",
                     {{"No", no}, {"Name", QString::fromUtf8(name)}});
        for (int right : {4, 7, 14})
            c().exec("Insert Into QTCashierRight (CashierNo,RightID) Values ('L01',:Right)", {{"Right", right}});
        c().exec("Insert Into JBEmployee (EmployeeNo,EmployeeCode,EmployeeName) Values ('E9','E9','Guide Lee')");

        // Nulls that still carry a type, so that the bound parameter is a date or a number even
        // when it has no value.
        const QVariant noDate(QMetaType(QMetaType::QDateTime));
        const QVariant noQty(QMetaType(QMetaType::Double));
        // PRM1 to PRM3 are complete promotions of types 1 to 3. PRM4 lacks its end date and PRM5
        // has a quantity of zero, and the promotion list is expected to leave both out. PRM6 and
        // PRM7 differ in their punctuation: as a pattern "10%_" would find both, as plain text
        // only PRM6.
        static const struct {
            const char* no;
            const char* code;
            const char* name;
            int salesType;
            bool begin, end;
            double qty; // -1: null
        } goods[] = {
            {"PRM1", "PRM-1", "Promo by time", 1, true, true, -1},
            {"PRM2", "PRM-2", "Promo by qty", 2, false, false, 5},
            {"PRM3", "PRM-3", "Promo by both", 3, true, true, 8},
            {"PRM4", "PRM-4", "Promo begin only", 1, true, false, -1},
            {"PRM5", "PRM-5", "Promo qty zero", 2, false, false, 0},
            {"PRM6", "PRM-6", "Q'T 10%_x", 0, false, false, -1},
            {"PRM7", "PRM-7", "Q T 10 x", 0, false, false, -1},
        };
        // The bar code is "69" followed by the goods number, such as 69PRM1, which keeps it
        // different for each row.
        for (const auto& g : goods)
            c().exec("Insert Into JBGoods (GoodsNo,GoodsCode,BarCode,GoodsName,Model,BaseUnit,SRefPrice,SalesType,"
                     "SalesPrice,SBeginDate,SEndDate,SalesQty,FinishSaleQty,StopFlag) Values (:No,:Code,:Bar,:Name,"
                     "'M1','pcs',10,:Type,8,:Begin,:End,:Qty,1,0)",
                     {{"No", g.no},
                      {"Code", g.code},
                      {"Bar", QStringLiteral("69%1").arg(g.no)},
                      {"Name", g.name},
                      {"Type", g.salesType},
                      {"Begin", g.begin ? QVariant(QDateTime(QDate(2024, 1, 1), QTime(8, 0))) : noDate},
                      {"End", g.end ? QVariant(QDateTime(QDate(2024, 2, 1), QTime(20, 0))) : noDate},
                      {"Qty", g.qty < 0 ? noQty : QVariant(g.qty)}});

        // The dates probe the edges of the opening range, 5 to 6 May. O'B-5 lies on midnight and
        // C-0001 on the last second of 6 May, so both belong to it. B-0003 is one second too
        // early, and B-0004 fits the dates but is another shop's.
        static const struct {
            const char* no;
            const char* shop;
            QDateTime date;
            const char* cashier;
            const char* guide;
            double amount, adjust;
            const char* memo;
        } bills[] = {
            {"B-0001", "01", QDateTime(QDate(2024, 5, 5), QTime(9, 0)), "L01", "E9", 25.5, 0.5, "10% off_x"},
            {"B-0002", "01", QDateTime(QDate(2024, 5, 6), QTime(18, 30)), "L01", "", 100, 0, ""},
            {"O'B-5", "01", QDateTime(QDate(2024, 5, 6), QTime(0, 0)), "L01", "", 30.3, 0.3, ""},
            {"C-0001", "01", QDateTime(QDate(2024, 5, 6), QTime(23, 59, 59)), "L03", "", 12.25, 0, ""},
            {"B-0003", "01", QDateTime(QDate(2024, 5, 4), QTime(23, 59, 59)), "L01", "", 7, 0, ""},
            {"B-0004", "02", QDateTime(QDate(2024, 5, 6), QTime(12, 0)), "L01", "", 9, 0, ""},
        };
        // The received amount is the amount less the adjustment: B-0001 gets 25.5 - 0.5 = 25.
        for (const auto& b : bills) {
            c().exec("Insert Into QTSaleOrder (OrderNo,OrderDate,ShopNo,StoreNo,CashierNo,EmployeeNo,Amount,"
                     "AdjustAmount,RealAmount,CardCode,Memo) Values (:No,:Date,:Shop,'77',:Cashier,:Guide,:Amount,"
                     ":Adjust,:Real,'',:Memo)",
                     {{"No", b.no},
                      {"Date", b.date},
                      {"Shop", b.shop},
                      {"Cashier", b.cashier},
                      {"Guide", b.guide},
                      {"Amount", b.amount},
                      {"Adjust", b.adjust},
                      {"Real", b.amount - b.adjust},
                      {"Memo", QString::fromUtf8(b.memo)}});
            // Two lines: 2 x PRM-1 and the rest as one PRM-6.
            const double first = 20;
            line(b.no, 1, "PRM1", 2, 10, first);
            // The second line takes what is left, so the lines add up to the bill. For B-0001 that
            // is 5.5; for C-0001 it is 12.25 - 20 = -7.75, so a bill under 20 gets a negative
            // line.
            line(b.no, 2, "PRM6", 1, b.amount - first, b.amount - first);
        }

        // The type text of C6 contains that of C1 and C2 without being equal to it, which tells an
        // exact match from a contained one. C4 and C5 have English type texts, which the Chinese
        // choices must not pick up.
        static const struct {
            const char* no;
            const char* code;
            const char* holder;
            const char* type;
        } cards[] = {
            {"C1", "CC-1", "Holder One", "普通会员卡"},
            {"C2", "CC-2", "Holder Two", "普通会员卡"},
            {"C3", "CC-3", "Holder Three", "储值卡"},
            {"C4", "CC-4", "Holder Four", "Common card"},
            {"C5", "CC-5", "Holder Five", "Saving card"},
            {"C6", "CC-6", "Holder Six", "高级普通会员卡"},
        };
        // Only these cards in the table, so the type lists show exactly them.
        c().exec("Delete From QTCards");
        for (const auto& k : cards)
            c().exec("Insert Into QTCards (CardNo,CardsCode,HolderNAme,CardType,SalesType,Amount,PointTotal,SendDate) "
                     "Values (:No,:Code,:Holder,:Type,'User-define discount',12.5,3,:Sent)",
                     {{"No", k.no},
                      {"Code", k.code},
                      {"Holder", k.holder},
                      {"Type", QString::fromUtf8(k.type)},
                      {"Sent", QDateTime(QDate(2024, 3, 1), QTime(0, 0))}});
    }

    // Colour and size are left empty, and the original price equals the price, so the discount is
    // stored as 100.
    void line(const char* bill, int serial, const char* goods, double qty, double price, double amount)
    {
        c().exec("Insert Into QTSaleOrderDetail (OrderNo,SerialNo,GoodsNo,ColorNo,SizeNo,Quantity,OrigPrice,Price,"
                 "Discount,Amount,Memo) Values (:No,:Serial,:Goods,'','',:Qty,:Price,:Price,100,:Amount,'')",
                 {{"No", bill}, {"Serial", serial}, {"Goods", goods}, {"Qty", qty}, {"Price", price}, {"Amount", amount}});
    }

    bool online() const { return GetParam(); }
    // Appended to failure messages, since the same test body runs in both modes.
    std::string mode() const { return online() ? " (online)" : " (offline)"; }

    // Declared first and so destroyed last: the data module, with its connections, is gone before
    // the database copy is.
    std::optional<test::PgTestDb> db;
    test::ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
    // Half past ten in the morning, so B-0002 at 18:30 and C-0001 at 23:59:59 are later than now.
    // They are listed only if the range runs to the end of the day.
    SettableClock clock{QDateTime(QDate(2024, 5, 6), QTime(10, 30))};
};

TEST_P(ListTill, BillListOpensOnYesterdayAndTodayWithTheDatabasesSums)
{
    TfrmQrySaleDetail w(dm, clock);
    w.show();
    ASSERT_TRUE(settled(w.dbgMain));
    EXPECT_EQ(s(w.windowTitle()), "Pos Bill list");
    // The colon is the full-width character U+FF1A. The capitals differ from those in the
    // promotion window, which is checked against its own wording.
    EXPECT_EQ(s(w.findChild<QLabel*>("lblMode")->text()),
              online() ? "Current work mode\uFF1ALinked-Net Sale" : "Current work mode\uFF1AOff-net sale");
    EXPECT_EQ(s(w.dtpBegin->text()), "2024-05-05");
    EXPECT_EQ(s(w.dtpEnd->text()), "2024-05-06");
    // The order is by bill number, not by date: O'B-5, at midnight, is earlier than B-0002 and yet
    // comes last.
    EXPECT_EQ(values(w.dbgMain, "OrderNo"), QStringList({"B-0001", "B-0002", "C-0001", "O'B-5"}));
    EXPECT_EQ(values(w.dbgMain, "CashierName"), QStringList({"Ann O'Hara", "Ann O'Hara", "Cash_100%", "Ann O'Hara"}));
    // No bill is selected on opening, so there are no lines to show.
    EXPECT_EQ(w.dbgDetail->model()->rowCount(), 0);

    // The footer: "Total", then the database's own sums of the listed bills.
    EXPECT_EQ(s(w.dbgMain->footerText(0)), "Total");
    // This tail completes each Select below. The apostrophe in O'B-5 is doubled because the text
    // is SQL, not a bound value.
    const QString listed = "From QTSaleOrder Where OrderNo In ('B-0001','B-0002','C-0001','O''B-5')";
    static const struct {
        const char* field;
        const char* sql;
    } sums[] = {{"Qty", "Select Sum(Quantity) From QTSaleOrderDetail Where OrderNo In (Select OrderNo "},
                {"Amount", "Select Sum(Amount) "},
                {"AdjustAmount", "Select Sum(AdjustAmount) "},
                {"RealAmount", "Select Sum(RealAmount) "}};
    for (const auto& sum : sums) {
        QString sql = QString::fromLatin1(sum.sql) + listed;
        // The quantity is summed over the lines through a nested Select, which needs its closing
        // bracket.
        if (QByteArray(sum.field) == "Qty") sql += ")";
        const double want = test::scalar(c(), sql).toDouble();
        // Fifteen significant digits drop the noise of binary fractions, so a sum reads 168.05 and
        // not a long tail of digits.
        EXPECT_EQ(s(w.dbgMain->footerText(columnOf(w.dbgMain, sum.field))), s(QString::number(want, 'g', 15)))
            << sum.field << mode();
    }
    // Worked out by hand as 25.5 + 100 + 30.3 + 12.25, so this check does not depend on the query
    // above.
    EXPECT_EQ(s(w.dbgMain->footerText(columnOf(w.dbgMain, "Amount"))), "168.05");

    // Moving to a bill lists its lines, with their own footer.
    w.dbgMain->view()->selectRow(0);
    ASSERT_TRUE(settled(w.dbgDetail));
    EXPECT_EQ(values(w.dbgDetail, "GoodsCode"), QStringList({"PRM-1", "PRM-6"}));
    EXPECT_EQ(s(w.dbgDetail->footerText(0)), "Total");
    // Two of PRM1 and one of PRM6; the amounts below are 20 + 5.5.
    EXPECT_EQ(s(w.dbgDetail->footerText(columnOf(w.dbgDetail, "Quantity"))), "3");
    EXPECT_EQ(s(w.dbgDetail->footerText(columnOf(w.dbgDetail, "Amount"))), "25.5");
    // The column is hidden in the view but still in the model, so its index stays valid. The
    // export test relies on the same column being left out.
    EXPECT_TRUE(w.dbgDetail->view()->isColumnHidden(columnOf(w.dbgDetail, "OrigPrice")));

    // A search selects no bill: the lines of B-0001 go with it, until the
    // selection moves to a bill of the new list.
    w.edtOrderNo->setText(QStringLiteral("C-"));
    click(w, "btnSearch");
    ASSERT_TRUE(settled(w.dbgMain));
    // Both grids are waited for, since the search refills the bills and also empties the lines.
    ASSERT_TRUE(settled(w.dbgDetail));
    EXPECT_EQ(values(w.dbgMain, "OrderNo"), QStringList({"C-0001"}));
    EXPECT_EQ(w.dbgDetail->model()->rowCount(), 0) << mode();
    // Emptying the lines must not take the columns away with them.
    EXPECT_FALSE(w.dbgDetail->view()->isColumnHidden(columnOf(w.dbgDetail, "GoodsCode")));
    w.dbgMain->view()->selectRow(0);
    ASSERT_TRUE(settled(w.dbgDetail));
    // The lines of C-0001 are 20 and -7.75, which add up to the bill's 12.25.
    EXPECT_EQ(s(w.dbgDetail->footerText(columnOf(w.dbgDetail, "Amount"))), "12.25") << mode();
    expectBoxes(dir.prompter, {}, "opening" + mode());
}

TEST_P(ListTill, BillListFiltersTakeTheTextAsTyped)
{
    // Only the cashier of C-0001 has "%" and "_" in the name; read as wildcards, either would list
    // all four bills of the two days. The quoted condition in the last case must be looked for as
    // a bill number, and so finds nothing. In "all three", "000" alone would fit three bills, and
    // the guide leaves one.
    static const struct {
        const char* what;
        QDate begin, end;
        const char* orderNo;
        const char* cashier;
        const char* guide;
        QStringList bills;
    } cases[] = {
        {"begin later than end", QDate(2024, 5, 6), QDate(2024, 5, 5), "", "", "", {}},
        {"one day", QDate(2024, 5, 4), QDate(2024, 5, 4), "", "", "", {"B-0003"}},
        {"quote in the bill number", QDate(2024, 5, 1), QDate(2024, 5, 6), "O'B", "", "", {"O'B-5"}},
        {"cashier, any case", QDate(2024, 5, 5), QDate(2024, 5, 6), "", "o'hara", "", {"B-0001", "B-0002", "O'B-5"}},
        {"percent", QDate(2024, 5, 5), QDate(2024, 5, 6), "", "%", "", {"C-0001"}},
        {"underscore", QDate(2024, 5, 5), QDate(2024, 5, 6), "", "_", "", {"C-0001"}},
        {"guide", QDate(2024, 5, 5), QDate(2024, 5, 6), "", "", "Lee", {"B-0001"}},
        {"all three", QDate(2024, 5, 5), QDate(2024, 5, 6), "000", "Ann", "Lee", {"B-0001"}},
        {"no match", QDate(2024, 5, 5), QDate(2024, 5, 6), "' Or '1'='1", "", "", {}},
    };
    TfrmQrySaleDetail w(dm, clock);
    w.show();
    // One window serves all the cases and keeps its inputs, so each case sets all five. A text
    // left over from the case before would narrow the next result.
    for (const auto& k : cases) {
        w.dtpBegin->setDate(k.begin);
        w.dtpEnd->setDate(k.end);
        w.edtOrderNo->setText(QString::fromUtf8(k.orderNo));
        w.edtCashier->setText(QString::fromUtf8(k.cashier));
        w.edtGuide->setText(QString::fromUtf8(k.guide));
        click(w, "btnSearch");
        ASSERT_TRUE(settled(w.dbgMain)) << k.what;
        EXPECT_EQ(values(w.dbgMain, "OrderNo"), k.bills) << k.what << mode();
        // The model's total is checked apart from the rows it has loaded, so the count must obey
        // the same filters as the list.
        EXPECT_EQ(w.dbgMain->model()->totalRows(), k.bills.size()) << k.what << mode();
    }
    expectBoxes(dir.prompter, {}, "filters" + mode());
}

TEST_P(ListTill, BillListExportsEitherGridAndPrintsTheSelectedBill)
{
    TfrmQrySaleDetail w(dm, clock);
    QTemporaryDir out;
    QString chosen;
    // Takes the place of the file dialog. The name is captured by reference, so each assignment to
    // it below decides where the next export goes.
    w.chooseExportFile = [&](QWidget*) { return chosen; };
    w.show();
    ASSERT_TRUE(settled(w.dbgMain));

    // No bill selected yet: the line grid is empty.
    chosen = out.filePath("lines");
    click(w, "btnExportDetail");
    expectBoxes(dir.prompter, {test::hintBox("No data can be export!")}, "empty grid" + mode());
    // The refusal must come before the file is created, so that no empty one is left behind.
    EXPECT_FALSE(QFileInfo::exists(chosen + ".xls"));

    // ".xls" is appended, also to a name that has it.
    chosen = out.filePath("bills.xls");
    click(w, "btnExportMain");
    // The file is read straight after the click with no waiting, so the export has to be finished
    // when the handler returns.
    const QJsonObject book = test::ReadXls(out.filePath("bills.xls.xls"));
    ASSERT_FALSE(book.contains("error")) << s(book.value("error").toString());
    const QJsonObject sheet = book.value("sheets").toArray().at(0).toObject();
    // One title row and the four bills; a footer row in the export would make it six.
    ASSERT_EQ(sheet.value("nrows").toInt(), 5);
    QStringList titles;
    // Rows are keyed by their number as text, and each cell is a pair of kind and value, so the
    // value is at index 1.
    for (const QJsonValue& v : sheet.value("rows").toObject().value("0").toArray()) titles << v.toArray().at(1).toString();
    EXPECT_EQ(titles, QStringList({"Bill No.", "Bill Date", "Cashier", "Guide", "Card Id", "Qty", "Amount",
                                   "Decimal deduction", "Received Amount", "Memo"}));
    const QJsonArray first = sheet.value("rows").toObject().value("1").toArray();
    EXPECT_EQ(s(first.at(0).toArray().at(1).toString()), "B-0001");
    // The kind is checked along with the value: a date or an amount written as plain text would
    // look the same but could not be sorted or summed as such in a spreadsheet.
    EXPECT_EQ(s(first.at(1).toArray().at(0).toString()), "date");
    EXPECT_EQ(s(first.at(1).toArray().at(1).toString()), "2024-05-05T09:00:00");
    EXPECT_EQ(s(first.at(3).toArray().at(1).toString()), "Guide Lee");
    EXPECT_EQ(s(first.at(6).toArray().at(0).toString()), "number");
    EXPECT_DOUBLE_EQ(first.at(6).toArray().at(1).toDouble(), 25.5);
    EXPECT_EQ(s(first.at(9).toArray().at(1).toString()), "10% off_x");

    // The selected bill's lines: exported without the hidden column, printed.
    w.dbgMain->view()->selectRow(0);
    ASSERT_TRUE(settled(w.dbgDetail));
    chosen = out.filePath("lines");
    // Drops what was recorded so far, so that the check at the end sees only the boxes of the
    // export and the print.
    dir.prompter.clear();
    click(w, "btnExportDetail");
    const QJsonObject lines = test::ReadXls(out.filePath("lines.xls")).value("sheets").toArray().at(0).toObject();
    // The titles and the two lines of B-0001. The ten columns do not include the hidden one.
    EXPECT_EQ(lines.value("nrows").toInt(), 3);
    EXPECT_EQ(lines.value("ncols").toInt(), 10);

    const QString pdf = out.filePath("bill.pdf");
    // Set before the click, as the print goes to the file named here, where its text can be read
    // back.
    WriteSetting(dir.settingsPath(), "HardWareSet", "TemplatePrintFile", pdf);
    click(w, "btnPrint");
    const QString text = test::PdfText(pdf);
    EXPECT_TRUE(text.contains("B-0001")) << s(text);
    EXPECT_TRUE(text.contains("PRM-1")) << s(text);
    // The apostrophe, percent sign and underscore have to reach the paper unchanged.
    EXPECT_TRUE(text.contains("Q'T 10%_x")) << s(text);
    expectBoxes(dir.prompter, {}, "export and print" + mode());
}

TEST_P(ListTill, PromotionColumnsFollowTheType)
{
    TfrmQrySPGoods w(dm);
    w.show();
    ASSERT_TRUE(settled(w.dbgGoods));
    const QStringList common{"Goods Code", "Bar Code", "Goods Name", "Model", "Unit", "Price", "Promote price"};
    const QStringList dates{"Beginning time", "Ending time"};
    const QStringList quantities{"promotion quantity", "Already sales promotion quantity"};
    EXPECT_EQ(s(w.findChild<QLabel*>("lblMode")->text()),
              online() ? "Current work mode\uFF1Alinked-net sale" : "Current work mode\uFF1Aoff-net sale");
    // The common start of the test's goods codes keeps other promotions in the head office copy
    // out of the results.
    w.edtGoodsCode->setText("PRM-");
    click(w, "btnSearch");
    ASSERT_TRUE(settled(w.dbgGoods));
    // The first choice stands for type 1. PRM-4 has that type too but no end date, so it is not
    // listed.
    EXPECT_EQ(values(w.dbgGoods, "GoodsCode"), QStringList({"PRM-1"}));
    EXPECT_EQ(shownCaptions(w.dbgGoods), common + dates);

    static const struct {
        int index;
        QStringList goods;
        // The choice is the goods' type less one: index 1 lists type 2. The order 1, 2, 0 makes
        // each step a real change, as Qt sends no signal for an index that is already set, and it
        // ends by taking the quantity columns away again.
        bool dates, quantities;
    } cases[] = {{1, {"PRM-2"}, false, true}, {2, {"PRM-3"}, true, true}, {0, {"PRM-1"}, true, false}};
    for (const auto& k : cases) {
        // Kept to show that the new choice alone leaves the rows as they were.
        const QStringList before = values(w.dbgGoods, "GoodsCode");
        w.cmbSalesType->setCurrentIndex(k.index);
        // The columns follow at once; the rows only on "Search".
        EXPECT_EQ(shownCaptions(w.dbgGoods), common + (k.dates ? dates : QStringList()) +
                                                 (k.quantities ? quantities : QStringList()))
            << k.index;
        EXPECT_EQ(values(w.dbgGoods, "GoodsCode"), before) << k.index;
        click(w, "btnSearch");
        ASSERT_TRUE(settled(w.dbgGoods));
        EXPECT_EQ(values(w.dbgGoods, "GoodsCode"), k.goods) << k.index << mode();
    }
}

TEST_P(ListTill, GoodsListShowsAllGoodsAndFiltersAsTyped)
{
    TfrmQryGoods w(dm);
    w.show();
    ASSERT_TRUE(settled(w.dbgGoods));
    EXPECT_EQ(s(w.windowTitle()), "Look Goods ");
    // The head office copy may hold other goods, so the number comes from the database and not
    // from the rows added here. The total is used because the grid may not have loaded every row.
    EXPECT_EQ(w.dbgGoods->model()->totalRows(), test::scalar(c(), "Select Count(*) From JBGoods").toLongLong());
    // "q t" finds PRM-7 in any case but not the name with an apostrophe. "promo b" fits "Promo by"
    // and "Promo begin" but not "Promo qty zero", so PRM-5 stays out even though its code matches.
    static const struct {
        const char* code;
        const char* name;
        QStringList goods;
    } cases[] = {
        {"", "Q'T", {"PRM-6"}},
        {"", "10%_", {"PRM-6"}},
        {"", "q t", {"PRM-7"}},
        {"prm-", "promo b", {"PRM-1", "PRM-2", "PRM-3", "PRM-4"}},
        {"", "%", {"PRM-6"}},
    };
    for (const auto& k : cases) {
        w.edtGoodsCode->setText(QString::fromUtf8(k.code));
        w.edtGoodsName->setText(QString::fromUtf8(k.name));
        click(w, "btnSearch");
        ASSERT_TRUE(settled(w.dbgGoods));
        EXPECT_EQ(values(w.dbgGoods, "GoodsCode"), k.goods) << k.name << mode();
    }
    // Typing alone searches once the typing pauses.
    w.edtGoodsName->clear();
    w.edtGoodsCode->clear();
    w.edtGoodsCode->setFocus();
    // Nothing is clicked here. The wait below has to ask for the expected row too, because the
    // model is also idle, with older rows, until the pause has passed.
    QTest::keyClicks(w.edtGoodsCode, "PRM-5");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.dbgGoods->model()->busy() && values(w.dbgGoods, "GoodsCode") ==
                                                                               QStringList({"PRM-5"}); },
                                10000))
        << s(values(w.dbgGoods, "GoodsCode").join(','));
}

TEST_P(ListTill, CardListChoosesTheHeadOfficesTypeTexts)
{
    int issued = 0;
    // Stands in for issuing a card. The window is captured by reference inside its own
    // declaration, which works because the function runs only on the button click, when the window
    // is complete.
    TfrmQryCards w(dm, [&](TDMFM& d, QWidget* parent) {
        ++issued;
        EXPECT_EQ(&d, &dm);
        EXPECT_EQ(parent, &w);
        // The new card has the type chosen in the list, so it shows up there as soon as the rows
        // are read again.
        d.current().exec("Insert Into QTCards (CardNo,CardsCode,HolderNAme,CardType) Values "
                         "('C9','CC-9','New Holder','普通会员卡')");
    });
    w.show();
    ASSERT_TRUE(settled(w.dbgCards));
    EXPECT_EQ(s(w.windowTitle()), "member cards data");
    // Opening: the type text exactly; "Search": the type text contained.
    EXPECT_EQ(values(w.dbgCards, "CardsCode"), QStringList({"CC-1", "CC-2"}));
    click(w, "btnSearch");
    ASSERT_TRUE(settled(w.dbgCards));
    // CC-6 joins because its type text contains the chosen one.
    EXPECT_EQ(values(w.dbgCards, "CardsCode"), QStringList({"CC-1", "CC-2", "CC-6"}));
    w.cmbCardType->setCurrentIndex(1);
    click(w, "btnSearch");
    ASSERT_TRUE(settled(w.dbgCards));
    // CC-5, whose type is written in English, is not found by this choice.
    EXPECT_EQ(values(w.dbgCards, "CardsCode"), QStringList({"CC-3"}));
    w.cmbCardType->setCurrentIndex(0);
    w.edtHolderName->setText("two");
    click(w, "btnSearch");
    ASSERT_TRUE(settled(w.dbgCards));
    EXPECT_EQ(values(w.dbgCards, "CardsCode"), QStringList({"CC-2"}));
    // The name filter is cleared first, since "two" would hide the card added next.
    w.edtHolderName->clear();
    click(w, "btnSearch");
    ASSERT_TRUE(settled(w.dbgCards));

    // No search follows: the window itself has to read the list again after a card is added.
    click(w, "btnAddCards");
    ASSERT_TRUE(settled(w.dbgCards));
    if (online()) {
        EXPECT_EQ(issued, 1);
        EXPECT_EQ(values(w.dbgCards, "CardsCode"), QStringList({"CC-1", "CC-2", "CC-6", "CC-9"}));
        expectBoxes(dir.prompter, {}, "add cards online");
    } else {
        // Offline the refusal comes first, so the function is not called and no card is written.
        EXPECT_EQ(issued, 0);
        expectBoxes(dir.prompter, {test::hintBox(kOnlineOnly)}, "add cards offline");
    }
}

// The stock exists only at the head office.
class StockList : public ListTill {};

TEST_P(StockList, ListsTheWarehouseAndSortsByTheMarks)
{
    c().exec("Insert Into JBColor (ColorNo,ColorCode,ColorName) Values ('C77','77','Sea')");
    // PRM3 has no stock and is left out, while the negative PRM2 stays. The 50 pieces of PRM1 in
    // warehouse 09 must not count, which leaves 4 - 2 + 7.5 + 1 = 10.5 for the footer.
    static const struct {
        const char* goods;
        const char* store;
        double qty;
    } stock[] = {{"PRM1", "77", 4}, {"PRM2", "77", -2}, {"PRM3", "77", 0}, {"PRM6", "77", 7.5},
                 {"PRM7", "77", 1}, {"PRM1", "09", 50}};
    for (const auto& k : stock)
        c().exec("Insert Into CKCurrStoreCS (StoreNo,GoodsNo,ColorNo,SizeNo,Quantity) Values (:Store,:Goods,'C77','001',:Qty)",
                 {{"Store", k.store}, {"Goods", k.goods}, {"Qty", k.qty}});
    // Two goods with one code, so that the second mark decides between them.
    c().exec("Update JBGoods Set GoodsCode='PRM-X' Where GoodsNo In ('PRM6','PRM7')");

    TfrmQryCKCurrStore w(dm);
    w.show();
    ASSERT_TRUE(settled(w.dbgStock));
    // This window's label shows the warehouse name where the others show the work mode.
    EXPECT_EQ(s(w.findChild<QLabel*>("lblMode")->text()), "Test store room");
    // No sort mark is set yet, so the rows are sorted here before they are compared.
    EXPECT_EQ(sorted(values(w.dbgStock, "GoodsNo")), QStringList({"PRM1", "PRM2", "PRM6", "PRM7"}));
    EXPECT_EQ(s(w.dbgStock->footerText(0)), "Total");
    EXPECT_EQ(s(w.dbgStock->footerText(columnOf(w.dbgStock, "Quantity"))), "10.5");
    EXPECT_TRUE(w.dbgStock->view()->isColumnHidden(columnOf(w.dbgStock, "Model")));

    // Code up, then Name down (Ctrl+click twice on "Name").
    w.dbgStock->markColumn(columnOf(w.dbgStock, "GoodsCode"), false);
    // True adds the column to the existing marks instead of replacing them. The first call puts
    // "Name" second in ascending order, the next one turns it to descending.
    w.dbgStock->markColumn(columnOf(w.dbgStock, "GoodsName"), true);
    w.dbgStock->markColumn(columnOf(w.dbgStock, "GoodsName"), true);
    ASSERT_TRUE(settled(w.dbgStock));
    // PRM-1 and PRM-2 are placed by code alone. The two goods sharing PRM-X tie there, and the
    // descending name puts Q'T ahead of Q T.
    EXPECT_EQ(values(w.dbgStock, "GoodsName"),
              QStringList({"Promo by time", "Promo by qty", "Q'T 10%_x", "Q T 10 x"}));
    // With two marks each arrow carries its rank.
    EXPECT_EQ(s(w.dbgStock->model()->headerData(0, Qt::Horizontal).toString()), "Code \u25B21");
    EXPECT_EQ(s(w.dbgStock->model()->headerData(1, Qt::Horizontal).toString()), "Name \u25BC2");
    // A plain click marks "Code" alone; a second one turns it.
    w.dbgStock->markColumn(columnOf(w.dbgStock, "GoodsCode"), false);
    // A single mark needs no rank, so the digit goes, and "Name" loses its arrow altogether.
    EXPECT_EQ(s(w.dbgStock->model()->headerData(0, Qt::Horizontal).toString()), "Code \u25B2");
    EXPECT_EQ(s(w.dbgStock->model()->headerData(1, Qt::Horizontal).toString()), "Name");
    w.dbgStock->markColumn(columnOf(w.dbgStock, "GoodsCode"), false);
    ASSERT_TRUE(settled(w.dbgStock));
    EXPECT_EQ(s(w.dbgStock->model()->headerData(0, Qt::Horizontal).toString()), "Code \u25BC");
    // PRM-X is the highest code and so leads. Only the first row is checked, because two goods
    // share that code and nothing decides between them now.
    EXPECT_EQ(values(w.dbgStock, "GoodsCode").first(), "PRM-X");

    w.edtGoodsName->setText("promo");
    click(w, "btnSearch");
    ASSERT_TRUE(settled(w.dbgStock));
    // The descending mark on "Code" outlives the search, so PRM2 comes before PRM1. PRM3 fits the
    // text but has no stock.
    EXPECT_EQ(values(w.dbgStock, "GoodsNo"), QStringList({"PRM2", "PRM1"}));
    // The footer follows the filter: 4 - 2 = 2.
    EXPECT_EQ(s(w.dbgStock->footerText(columnOf(w.dbgStock, "Quantity"))), "2");
    expectBoxes(dir.prompter, {}, "stock");
}

TEST_P(ListTill, EachListRefusesWithoutItsRight)
{
    // This cashier exists but was given no right at all, so each window has to refuse.
    dir.session.CashierNo = QStringLiteral("L02");
    // Makers rather than windows, so each one is built only when its turn comes and is gone before
    // the next. The card window gets no function for issuing cards, as the refusal comes long
    // before it could be used.
    const std::function<std::unique_ptr<ListWindow>()> windows[] = {
        [&] { return std::make_unique<TfrmQrySaleDetail>(dm, clock); },
        [&] { return std::make_unique<TfrmQryGoods>(dm); },
        [&] { return std::make_unique<TfrmQrySPGoods>(dm); },
        [&] { return std::make_unique<TfrmQryCards>(dm, nullptr); },
        [&] { return std::make_unique<TfrmQryCKCurrStore>(dm); },
    };
    for (const auto& make : windows) {
        std::unique_ptr<ListWindow> w = make();
        if (!online() && w->objectName() == "frmQryCKCurrStore") continue; // the menu refuses it offline
        dir.prompter.clear();
        // A refused window has to end exec by itself; one that opened would wait here for somebody
        // to close it.
        const int result = w->exec();
        EXPECT_EQ(result, QDialog::Rejected) << s(w->objectName());
        expectBoxes(dir.prompter, {test::hintBox(kNotAuthorized)}, s(w->objectName()) + mode());
        // The right has to be checked before the grids are given their queries, not merely before
        // the window appears.
        for (ListGrid* g : w->findChildren<ListGrid*>())
            EXPECT_FALSE(g->model()->hasQuery()) << s(w->objectName()) << ": nothing is read";
    }
}

// Off-net sale lists the bills made offline; once uploaded they are gone
// from the local file and so from the list.
TEST(BillListOffline, UploadedBillsLeaveTheList)
{
    // This test has its own till and goes through both modes itself, so it is not one of the
    // parameterised tests.
    test::OfflineTill till;
    till.start();
    till.dm.conClient().exec("Insert Into QTCashierRight (CashierNo,RightID) Values ('1111000001',4)");
    const QString bill = till.ringUp({{{"00000005", 45, 1}}});
    // Without a bill number both lists could be empty and prove nothing, so the test stops here.
    ASSERT_FALSE(bill.isEmpty());
    // A new window each time, so the list is read afresh. The check inside is an expectation
    // because a gtest assertion cannot leave a function that returns a value.
    auto listed = [&] {
        TfrmQrySaleDetail w(till.dm, till.clock);
        w.show();
        EXPECT_TRUE(settled(w.dbgMain));
        return values(w.dbgMain, "OrderNo");
    };
    EXPECT_EQ(listed(), QStringList({bill}));
    till.goOnline();
    EXPECT_EQ(UploadData(till.dm).billsSent, 1);
    // Back to the offline mode, so that the list is taken from the local file again and not from
    // the head office.
    till.dir.session.IsOnline = false;
    EXPECT_EQ(listed(), QStringList());
    // The bill left the list because it moved: it is at the head office, and only once.
    EXPECT_EQ(till.rows(till.dm.conServer(), "QTSaleOrder", bill), 1);
}

// Bool gives false and then true, so each ListTill test runs offline and online, with the mode as
// the end of its name.
INSTANTIATE_TEST_SUITE_P(Modes, ListTill, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Online" : "Offline"; });
// The derived fixture needs an instantiation of its own and runs only the tests declared for it,
// here with the online value alone.
INSTANTIATE_TEST_SUITE_P(Online, StockList, ::testing::Values(true),
                         [](const ::testing::TestParamInfo<bool>&) { return "Online"; });

} // namespace
