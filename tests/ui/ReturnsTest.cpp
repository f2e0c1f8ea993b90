// Returns against earlier bills on the sale screen, in both work modes: Ctrl+T
// lists the warehouse's recent sales, takes a line within BackDays as a return
// line with the sold bill's guide, and refuses goods returned more often than
// they were sold.
#include "app/Startup.h"
#include "sales/Guides.h"
#include "sales/TfrmQTback.h"
#include "ui/PaymentFixture.h"

#include <QDateEdit>
#include <QPushButton>

using namespace zarel;
using namespace zarel::test;

namespace {

const char* const kToteNo = "00000005";
const char* const kSocksNo = "00000015";

struct Sale {
    QString orderNo;
    QDateTime date;
    const char* store = "01";
    const char* employee = "";
    const char* goods = kToteNo;
    double quantity = 1, price = 45, discount = 100;
    QString memo = {};
};

// What the dialog showed and what the test did there.
struct Dialog {
    QStringList listed;          // bill numbers, in list order
    QString begin, end;          // the dates it opened with
    bool openAfterEsc = false;
};

class ReturnsTest : public PaymentFixture {
protected:
    void SetUp() override
    {
        PaymentFixture::SetUp();
        if (HasFatalFailure()) return;
        if (!online()) copyToLocal("JBEmployee", "1=1");
        dir.session.BackDays = 7;
        // A whole second: the local file keeps seconds.
        const QDateTime t = QDateTime::currentDateTime();
        clock.set(QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second())));
        now = ServerNow(dm, clock);
    }

    void store(Connection& c, const Sale& sale)
    {
        const double amount = sale.price * sale.quantity * sale.discount / 100;
        c.exec(QStringLiteral("insert into QTSaleOrder(OrderNo,OrderDate,ShopNo,StoreNo,EmployeeNo,Amount,RealAmount,"
                              "BackAmount) values(:No,:Date,'01',:Store,:Employee,:Amount,:Amount,0)"),
               {{"No", sale.orderNo},
                {"Date", sale.date},
                {"Store", QString::fromLatin1(sale.store)},
                {"Employee", QString::fromLatin1(sale.employee)},
                {"Amount", amount}});
        c.exec(QStringLiteral("insert into QTSaleOrderDetail(OrderNo,SerialNo,GoodsNo,ColorNo,SizeNo,Quantity,"
                              "OrigPrice,Price,Discount,Amount,CKPrice,CKAmount,PriceFlag,Memo) values(:No,1,:Goods,"
                              "'001','001',:Qty,:Price,:Price,:Discount,:Amount,40,:CKAmount,0,:Memo)"),
               {{"No", sale.orderNo},
                {"Goods", QString::fromLatin1(sale.goods)},
                {"Qty", sale.quantity},
                {"Price", sale.price},
                {"Discount", sale.discount},
                {"Amount", amount},
                {"CKAmount", 40 * sale.quantity},
                {"Memo", sale.memo}});
    }
    void store(const Sale& sale) { store(billDb(), sale); }

    // Ctrl+T with the return dialog driven by `drive` after what it showed
    // was noted.
    Dialog returnGoods(const std::function<void(TfrmQTback&)>& drive)
    {
        Dialog seen;
        Modals modals;
        modals.on<TfrmQTback>([&](TfrmQTback& w) {
            for (const QSqlRecord& r : w.list().rows()) seen.listed << r.value(QStringLiteral("OrderNo")).toString();
            seen.begin = w.dtBeginDate->date().toString(Qt::ISODate);
            seen.end = w.dtEndDate->date().toString(Qt::ISODate);
            QTest::keyClick(w.dbgBill, Qt::Key_Escape);
            seen.openAfterEsc = w.isVisible();
            drive(w);
        });
        press(Qt::Key_T, Qt::ControlModifier);
        reactivate();
        EXPECT_EQ(modals.driven, 1);
        EXPECT_EQ(modals.failSafes, 0);
        return seen;
    }

    // Selects the listed line of bill `no` with "Select"; true when the dialog closed.
    static bool select(TfrmQTback& w, const QString& no)
    {
        const QList<QSqlRecord>& rows = w.list().rows();
        for (int r = 0; r < rows.size(); ++r)
            if (rows.at(r).value(QStringLiteral("OrderNo")).toString() == no)
                w.dbgBill->setCurrentIndex(w.dbgBill->model()->index(r, 0));
        w.btnSelect->click();
        return !w.isVisible();
    }
    static std::function<void(TfrmQTback&)> selecting(const QString& no)
    {
        return [no](TfrmQTback& w) { EXPECT_TRUE(select(w, no)) << s(no); };
    }

    QDateTime now;
};

TEST_P(ReturnsTest, SaleWithinBackDaysBecomesAReturnLineWithTheSoldBillsGuide)
{
    store({"S-LATER", now.addDays(-7).addSecs(3600), "01", "0002", kToteNo, 2, 100, 90});
    // The first moment of the list's first day: listed, yet more than seven
    // days old whatever the time of day the test runs at.
    store({"S-EARLIER", QDateTime(now.date().addDays(-7), QTime(0, 0)), "01", "", kSocksNo});
    store({"S-OLD", now.addDays(-9), "01", "", kSocksNo});
    store({"S-STORE2", now, "02", "", kSocksNo});
    store(otherDb(), {"S-ELSEWHERE", now, "01", "", kSocksNo}); // uploaded offline / not on the head office online
    store({"S-RETURN", now, "01", "", kSocksNo, -1, 12.5, 100, "Return:S-OLD"});
    open();
    screen->showGuide(*QueryGuide(dm, GuideColumn::EmployeeCode, QStringLiteral("101")));
    scan(kTote);

    bool stayedOpen = false;
    const Dialog seen = returnGoods([&](TfrmQTback& w) {
        stayedOpen = !select(w, "S-EARLIER");
        EXPECT_TRUE(select(w, "S-LATER"));
    });
    QStringList listed = seen.listed;
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"S-EARLIER", "S-LATER"})) << mode();
    EXPECT_EQ(s(seen.begin), s(now.date().addDays(-7).toString(Qt::ISODate)));
    EXPECT_EQ(s(seen.end), s(now.date().toString(Qt::ISODate)));
    EXPECT_TRUE(seen.openAfterEsc) << "Esc does nothing";
    EXPECT_TRUE(stayedOpen);
    expectBoxes(dir.prompter, {hintOf("After 7 day can not to back!")}, "older than BackDays");

    ASSERT_EQ(lineCount(), 2);
    EXPECT_EQ(number(1, "Quantity"), -2);
    EXPECT_EQ(number(1, "Amount"), -180);
    EXPECT_EQ(number(1, "CKAmount"), -80);
    EXPECT_EQ(s(line(1, "Memo").toString()), "Return:S-LATER");
    EXPECT_EQ(line(1, "SerialNo").toInt(), 2);
    EXPECT_EQ(s(line(1, "OrderNo").toString()), s(header("OrderNo")));
    EXPECT_EQ(label(screen->lblEmployee), "Jonas Holm") << "the sold bill's guide";
    EXPECT_EQ(s(header("EmployeeNo")), "0002");
    EXPECT_EQ(label(screen->lblAmount), "-135");

    // The same sold line again: refused, the bill unchanged.
    dir.prompter.clear();
    returnGoods(selecting("S-LATER"));
    expectBoxes(dir.prompter,
                {hintOf("Bill S-LATER sold 2 of these goods and 2 of them have been returned already: they can not "
                        "be returned again!")},
                "returned twice");
    EXPECT_EQ(lineCount(), 2);
}

TEST_P(ReturnsTest, ReturnStoredOnAnEarlierBillCountsAgainstTheSale)
{
    store({"S-SOLD", now.addDays(-1), "01", "", kToteNo, 3, 45});
    store({"S-FIRST-BACK", now.addSecs(-600), "01", "", kToteNo, -2, 45, 100, "Return:S-SOLD"});
    open();
    returnGoods(selecting("S-SOLD"));
    expectBoxes(dir.prompter,
                {hintOf("Bill S-SOLD sold 3 of these goods and 2 of them have been returned already: they can not "
                        "be returned again!")},
                "returned on a stored bill");
    EXPECT_EQ(lineCount(), 0);

    // A sale of other goods on the same bill is not counted against it.
    store({"S-SOCKS", now.addDays(-1), "01", "", kSocksNo, 1, 12.5});
    dir.prompter.clear();
    returnGoods(selecting("S-SOCKS"));
    expectBoxes(dir.prompter, {}, "other bill");
    EXPECT_EQ(lineCount(), 1);
}

TEST_P(ReturnsTest, FiltersAreTakenAsTextAndBackDaysZeroListsTodayOnly)
{
    dir.session.BackDays = 0;
    store({"Q'1%A", now.addSecs(-5), "01", "", kToteNo});
    store({"Q1XA", now.addSecs(-5), "01", "", kSocksNo});
    store({"Q-YESTERDAY", now.addDays(-1), "01", "", kSocksNo});
    open();
    QStringList byNumber, byPercent, byGoods;
    const Dialog seen = returnGoods([&](TfrmQTback& w) {
        auto listed = [&w] {
            QStringList out;
            for (const QSqlRecord& r : w.list().rows()) out << r.value(QStringLiteral("OrderNo")).toString();
            out.sort();
            return out;
        };
        w.edtORder->setText(QStringLiteral("'1%"));
        w.btnSearch->click();
        byNumber = listed();
        w.edtORder->setText(QStringLiteral("%"));
        w.btnSearch->click();
        byPercent = listed();
        w.edtORder->clear();
        w.suiEdtGoods->setText(QStringLiteral("zr000015"));
        w.btnSearch->click();
        byGoods = listed();
        EXPECT_FALSE(select(w, "Q1XA")) << "five seconds are more than 0 days";
        w.btnClose->click();
    });
    QStringList listed = seen.listed;
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"Q'1%A", "Q1XA"})) << "today's sales";
    EXPECT_EQ(byNumber, QStringList{"Q'1%A"});
    EXPECT_EQ(byPercent, QStringList{"Q'1%A"});
    EXPECT_EQ(byGoods, QStringList{"Q1XA"});
    expectBoxes(dir.prompter, {hintOf("After 0 day can not to back!")}, "BackDays 0");
    EXPECT_EQ(lineCount(), 0);

    if (online()) return;
    // Offline the clock stands still: a sale of this very moment passes.
    store({"Q-NOW", now, "01", "", kSocksNo});
    returnGoods(selecting("Q-NOW"));
    EXPECT_EQ(lineCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, ReturnsTest, ::testing::Bool(), paymentModeName);

} // namespace
