// The list windows' sizes and columns, on the local file: each can be resized
// and maximised, opens as wide as its columns need within the screen, and
// sizes every column to its title and values, so that a bill number such as
// "XS012026120400001" and a title such as "Minmum selling price" read in full.
#include "app/Clock.h"
#include "app/PosSession.h"
#include "data/Connection.h"
#include "data/TDMFM.h"
#include "queries/ListGrid.h"
#include "queries/TfrmQryGoods.h"
#include "queries/TfrmQrySaleDetail.h"
#include "sales/SaleEntry.h"
#include "sales/TfrmHaltSaleOrder.h"
#include "sales/TfrmQTback.h"
#include "support/TestEnv.h"
#include "support/TestHelpers.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace zarel;

namespace {

// The same number is stored as a finished bill and as a halted one, so the bill number columns are
// measured against its full 17 characters.
const char* const kBillNo = "XS012026120400001";

// Member order matters here: the data module takes its session and prompter from the program
// directory, and the sale entry takes the data module and the clock. Each is therefore declared
// after what it refers to, and is destroyed before it.
class ListColumnsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        PosSession& ss = dir.session;
        ss.ShopNo = ss.ShopCode = QStringLiteral("01");
        ss.StoreNo = QStringLiteral("77");
        ss.CashierNo = QStringLiteral("L01");
        ss.BackDays = 7;
        // The current connection is taken after the local database is open, so every row below
        // lands in the local file.
        Connection& c = dm.current();
        c.exec("Insert Into QTCashier (CashierNo,CashierCode,CashierName,ShopNo) Values ('L01','L01','Ann','01')");
        for (int right : {4, 7})
            c.exec("Insert Into QTCashierRight (CashierNo,RightID) Values ('L01',:Right)", {{"Right", right}});
        c.exec("Insert Into JBGoods (GoodsNo,GoodsCode,BarCode,GoodsName,Model,BaseUnit,SRefPrice,MinSPrice,"
               "MemberPrice,StopFlag) Values ('G1','ZR000001','690000000001','Classic Crew T-Shirt','ZR-0001','pcs',"
               "59,35.4,49,0)");
        // The bill goes into both tables, because an empty grid would stop the test. It is dated
        // one hour before the clock, 14:00 on 4 December 2026, so it falls on the clock's own day.
        // A table name cannot be a bound parameter, so it is put into the text while the values
        // stay bound.
        for (const char* table : {"QTSaleOrder", "QTHalSaleOrder"})
            c.exec(QStringLiteral("Insert Into %1 (OrderNo,OrderDate,ShopNo,StoreNo,CashierNo,Amount,RealAmount) "
                                  "Values (:No,:Date,'01','77','L01',59,59)")
                       .arg(QLatin1String(table)),
                   {{"No", kBillNo}, {"Date", clock.now().addSecs(-3600)}});
        // One line per bill, on the goods row added above. The bill list case below waits for
        // exactly this one row in its line grid.
        for (const char* table : {"QTSaleOrderDetail", "QTHalSaleOrderDetail"})
            c.exec(QStringLiteral("Insert Into %1 (OrderNo,SerialNo,GoodsNo,ColorNo,SizeNo,Quantity,OrigPrice,Price,"
                                  "Discount,Amount,Memo) Values (:No,1,'G1','','',1,59,59,100,59,'')")
                       .arg(QLatin1String(table)),
                   {{"No", kBillNo}});
    }

    test::ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
    SettableClock clock{QDateTime(QDate(2026, 12, 4), QTime(15, 0))};
    SaleEntry entry{dm, clock};
};

// The width column `c` of `view` needs for its title and its values.
int needed(QTableView* view, int c)
{
    // QTableView makes sizeHintForColumn protected while QAbstractItemView has it public, so the
    // call goes through the base pointer. It is virtual and still runs the table's own version.
    const QAbstractItemView* cells = view;
    // The wider of the two decides: a title needing 90 pixels over values needing 130 gives 130.
    return std::max(view->horizontalHeader()->sectionSizeHint(c), cells->sizeHintForColumn(c));
}

TEST_F(ListColumnsTest, ListsOpenToTheirColumnsAndCanBeResized)
{
    // Each list window, opened; its grids once their rows are in.
    const struct {
        const char* caption;
        // One signature serves all the windows, so most cases ignore the clock. The return bill
        // window ignores both arguments and takes the fixture's sale entry through the captured
        // this.
        std::function<std::unique_ptr<QDialog>(TDMFM&, const Clock&)> make;
        // Called after the window is shown, since it waits for rows and may select one before it
        // returns the views to measure.
        std::function<QList<QTableView*>(QDialog&)> grids;
    } cases[] = {
        {"Pos Bill list", [](TDMFM& dm, const Clock& c) { return std::make_unique<TfrmQrySaleDetail>(dm, c); },
         [](QDialog& d) {
             // The cast holds because the maker in this same case creates exactly this type.
             auto& w = static_cast<TfrmQrySaleDetail&>(d);
             EXPECT_TRUE(QTest::qWaitFor([&] { return !w.dbgMain->model()->busy(); }, 30000));
             // Selecting the bill is what makes its lines load. The wait that follows asks for the
             // row as well as for an idle model, because the model is also idle, with no rows,
             // before that read starts.
             w.dbgMain->view()->selectRow(0);
             EXPECT_TRUE(QTest::qWaitFor([&] { return w.dbgDetail->model()->rowCount() == 1 && !w.dbgDetail->model()->busy(); }, 30000));
             return QList<QTableView*>{w.dbgMain->view(), w.dbgDetail->view()};
         }},
        {"Look Goods ", [](TDMFM& dm, const Clock&) { return std::make_unique<TfrmQryGoods>(dm); },
         [](QDialog& d) {
             auto* grid = d.findChild<ListGrid*>();
             EXPECT_TRUE(QTest::qWaitFor([&] { return grid->model()->rowCount() == 1 && !grid->model()->busy(); }, 30000));
             return QList<QTableView*>{grid->view()};
         }},
        {"Get halt bill", [](TDMFM& dm, const Clock&) { return std::make_unique<TfrmHaltSaleOrder>(dm); },
         [](QDialog& d) {
             // These two grids are plain table views and nothing is waited for: the row check in
             // the loop fails if the rows are not there once the window is shown.
             auto& w = static_cast<TfrmHaltSaleOrder&>(d);
             return QList<QTableView*>{w.dbgMain, w.dbgDetail};
         }},
        {"Choose the return bill", [this](TDMFM&, const Clock&) { return std::make_unique<TfrmQTback>(entry); },
         [](QDialog& d) { return QList<QTableView*>{static_cast<TfrmQTback&>(d).dbgBill}; }},
    };
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    for (const auto& k : cases) {
        std::unique_ptr<QDialog> w = k.make(dm, clock);
        w->show();
        EXPECT_EQ(s(w->windowTitle()), k.caption);
        for (QTableView* view : k.grids(*w)) {
            // Without rows only the titles would be measured, and a column too narrow for its
            // values would pass unseen.
            ASSERT_GT(view->model()->rowCount(), 0) << k.caption << " " << s(view->objectName());
            const QHeaderView* header = view->horizontalHeader();
            // The total is compared with the viewport. For 800 pixels of columns a viewport of 800
            // passes, while one of 760 passes only if the framed window comes within 20 pixels of
            // the screen's free width.
            int columnsWidth = 0;
            for (int c = 0; c < header->count(); ++c) {
                // A hidden section reports size 0, which would fail the comparison with the width
                // its title needs.
                if (header->isSectionHidden(c)) continue;
                const QString title = view->model()->headerData(c, Qt::Horizontal).toString();
                EXPECT_GE(header->sectionSize(c), needed(view, c)) << k.caption << ": " << s(title);
                columnsWidth += header->sectionSize(c);
            }
            // Every column in sight, or the window as wide as the screen.
            EXPECT_TRUE(view->viewport()->width() >= columnsWidth || w->frameGeometry().width() >= free.width() - 20)
                << k.caption << " " << w->width() << " wide for " << columnsWidth;
        }
        // The frame is checked, not just the client area, so the title bar and borders must lie on
        // the free part of the screen too.
        EXPECT_TRUE(free.contains(w->frameGeometry())) << k.caption;
        // Equal minimum and maximum sizes would mean a fixed window.
        EXPECT_NE(w->minimumSize(), w->maximumSize()) << k.caption << " can be resized";
        EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint)) << k.caption << " can be maximised";
        const QSize opened = w->size();
        // Growing from the opened size shows that no maximum is set at that size, as Qt would cut
        // the resize back to it.
        w->resize(opened + QSize(40, 30));
        EXPECT_EQ(w->size(), opened + QSize(40, 30)) << k.caption;
    }
    // No window may have raised a message box on the way; if one did, its text is shown in the
    // failure.
    EXPECT_TRUE(dir.prompter.entries.isEmpty()) << s(dir.prompter.texts().join('|'));
}

} // namespace
