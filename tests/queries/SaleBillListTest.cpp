// The bill list's two lists without its window, on the local file: the lines
// shown are always those of the selected bill, or none, across searches.
#include "queries/SaleBillList.h"

#include "app/PosSession.h"
#include "data/Connection.h"
#include "data/TDMFM.h"
#include "queries/ListModel.h"
#include "support/TestEnv.h"
#include "support/TestHelpers.h"

#include <QTest>

#include <gtest/gtest.h>

namespace zarel::test {
namespace {

class SaleBillListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        dir.session.ShopNo = QStringLiteral("01");
        // Three bills of 6 May, each with lines that name their bill.
        static const struct {
            const char* no;
            int lines;
        } bills[] = {{"B-0001", 2}, {"B-0002", 1}, {"C-0003", 3}};
        for (const auto& b : bills) {
            dm.current().exec("Insert Into QTSaleOrder (OrderNo,OrderDate,ShopNo,StoreNo,CashierNo,Amount) Values "
                              "(:No,:Date,'01','77','L01',10)",
                              {{"No", b.no}, {"Date", QDateTime(QDate(2024, 5, 6), QTime(9, 0))}});
            for (int serial = 1; serial <= b.lines; ++serial)
                dm.current().exec("Insert Into QTSaleOrderDetail (OrderNo,SerialNo,GoodsNo,ColorNo,SizeNo,Quantity,"
                                  "Price,Discount,Amount,Memo) Values (:No,:Serial,'G1','','',1,10,100,10,:No)",
                                  {{"No", b.no}, {"Serial", serial}});
        }
    }

    bool settled(const ListModel& m)
    {
        return QTest::qWaitFor([&] { return !m.busy(); }, 30000);
    }
    void search(const char* orderNo)
    {
        list.search(dm.current(), dir.session.ShopNo,
                    {QDate(2024, 5, 6), QDate(2024, 5, 6), QString::fromLatin1(orderNo), {}, {}});
        ASSERT_TRUE(settled(bills));
    }
    int rowOf(const char* orderNo) const
    {
        for (int r = 0; r < bills.rowCount(); ++r)
            if (bills.value(r, QStringLiteral("OrderNo")).toString() == QLatin1String(orderNo)) return r;
        return -1;
    }
    // The bills the shown lines belong to, one per line.
    QStringList linesOf()
    {
        EXPECT_TRUE(settled(lines));
        QStringList out;
        for (int r = 0; r < lines.rowCount(); ++r) out << lines.value(r, QStringLiteral("Memo")).toString();
        return out;
    }

    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
    ListModel bills, lines;
    SaleBillList list{bills, lines};
};

TEST_F(SaleBillListTest, TheLinesAreThoseOfTheSelectedBillOrNone)
{
    const int lineColumns = int(SaleBillLinesQuery(QString()).columns.size());
    EXPECT_EQ(lines.columnCount(), lineColumns) << "no bill yet: the columns without lines";
    EXPECT_EQ(lines.rowCount(), 0);

    search("");
    ASSERT_EQ(bills.rowCount(), 3);
    EXPECT_TRUE(list.selectedOrderNo().isEmpty()) << "a search selects no bill";
    list.select(dm.current(), rowOf("B-0001"));
    EXPECT_EQ(s(list.selectedOrderNo()), "B-0001");
    EXPECT_EQ(linesOf(), QStringList({"B-0001", "B-0001"}));

    // A filter that leaves B-0001 out: no bill selected, no lines.
    search("C-");
    ASSERT_EQ(bills.rowCount(), 1);
    EXPECT_TRUE(list.selectedOrderNo().isEmpty());
    EXPECT_EQ(linesOf(), QStringList());
    EXPECT_EQ(lines.columnCount(), lineColumns);
    list.select(dm.current(), rowOf("C-0003"));
    EXPECT_EQ(linesOf(), QStringList({"C-0003", "C-0003", "C-0003"}));

    // Searching again, even with the same bill in the result, starts with none.
    search("");
    EXPECT_TRUE(list.selectedOrderNo().isEmpty());
    EXPECT_EQ(linesOf(), QStringList());
    list.select(dm.current(), rowOf("B-0002"));
    EXPECT_EQ(linesOf(), QStringList({"B-0002"}));
    // The selection leaving every row.
    list.select(dm.current(), -1);
    EXPECT_TRUE(list.selectedOrderNo().isEmpty());
    EXPECT_EQ(linesOf(), QStringList());
}

} // namespace
} // namespace zarel::test
