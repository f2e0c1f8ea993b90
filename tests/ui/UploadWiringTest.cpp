// The upload where the till runs it: the sale screen's Ctrl+S after a network
// fault turned the screen to off-net sale, and the main menu's hand-over.
#include "app/TfrmMain.h"
#include "data/DbError.h"
#include "shifts/TfrmShowOverMsg.h"

#include "support/MasterData.h"
#include "sync/TillBills.h"
#include "ui/SaleScreenFixture.h"

#include <QPushButton>

namespace zarel::test {
namespace {

const char* const kSavingCard = "8800000004"; // balance 500

class UploadWiringTest : public SaleScreenTest {
protected:
    void SetUp() override
    {
        SaleScreenTest::SetUp();
        // What the offline bills and the offline hand-over read.
        CopyMasterDataToLocal(dm);
        dir.session.PerJFAmount = 10;
        ASSERT_TRUE(entry.open());
        dm.progress.show = [this](const QString& text) { progress << text; };
        dm.progress.hide = [this] { progress << QStringLiteral("hidden"); };
    }

    void TearDown() override
    {
        db.allowConnections();
        SaleScreenTest::TearDown();
    }

    int serverBills(const QStringList& orderNos)
    {
        int n = 0;
        for (const QString& no : orderNos) {
            QSqlQuery q = dm.conServer().exec("select count(*) from QTSaleOrder where OrderNo=:No", {{"No", no}});
            q.next();
            n += q.value(0).toInt();
        }
        return n;
    }
    int local(const char* table)
    {
        QSqlQuery q = dm.conClient().execDirect(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)));
        q.next();
        return q.value(0).toInt();
    }
    double serverCardAmount()
    {
        QSqlQuery q = dm.conServer().exec("select Amount from QTCards where CardsCode=:Code",
                                        {{"Code", QString::fromLatin1(kSavingCard)}});
        return q.next() ? q.value(0).toDouble() : -1;
    }

    SaleEntry entry{dm, clock};
    QStringList progress;
};

// Online, the link to the head office breaks; the error that follows reaches
// the screen's hook, which turns the till to off-net sale. Bills are sold on
// the local file, the link comes back, the cashier switches to linked-net sale
// and presses Ctrl+S: every bill reaches the server with its card payment.
TEST_F(UploadWiringTest, BillsSoldAfterANetworkFaultGoUpWithCtrlS)
{
    const double cardBefore = serverCardAmount();
    open();
    db.dropConnections(true);
    try {
        dm.conServer().execDirect("Select GoodsNo From JBGoods");
        FAIL() << "the cut link still answers";
    } catch (const DbError& e) {
        PosApplication::reportError(e.text());
    }
    expectBoxes(dir.prompter,
                {{QStringLiteral("Hint"), PromptIcon::Information,
                  QStringLiteral("Network fault! The system will switch to [off-net sale] automatically!")}},
                "fault");
    ASSERT_FALSE(dir.session.IsOnline);
    EXPECT_EQ(label(screen->lblConnectSever), "off-net sale");

    QStringList sold;
    sold << RingUpBill(entry, {{{"00000001", 59, 2}}});
    sold << RingUpBill(entry, {{{"00000002", 199, 1}}, kSavingCard, 80});
    sold << RingUpBill(entry, {{{"00000005", 45, 1}, {"00000015", 12.5, 2}}, "", 0, "", 0, 20});
    ASSERT_FALSE(sold.contains(QString())) << s(dir.prompter.texts().join('|'));
    EXPECT_EQ(local("QTSaleOrder"), 3);

    db.allowConnections();
    dir.prompter.clear();
    press(Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(dir.session.IsOnline) << s(dir.prompter.texts().join('|'));
    press(Qt::Key_S, Qt::ControlModifier);

    EXPECT_TRUE(dir.prompter.entries.isEmpty()) << s(dir.prompter.texts().join('|'));
    EXPECT_EQ(progress.filter(QStringLiteral("Up-sending")),
              QStringList(QStringLiteral(
                  "Up-sending local data to server, Please wait... \r\n Total: (3)Pos Bill,(0)Shift msg")));
    EXPECT_EQ(progress.last(), QStringLiteral("hidden"));
    EXPECT_EQ(serverBills(sold), 3);
    EXPECT_EQ(local("QTSaleOrder"), 0);
    EXPECT_EQ(local("QTSaleOrderDetail"), 0);
    EXPECT_EQ(serverCardAmount(), cardBefore - 80);
}

// Online the hand-over sends the bills and the shift just closed; offline it
// leaves them for later.
TEST_F(UploadWiringTest, HandOverUploadsOnlyOnline)
{
    for (bool online : {false, true}) {
        SCOPED_TRACE(online ? "online" : "offline");
        dir.session.IsOnline = false;
        if (online) {
            ASSERT_TRUE(OpenShift(dm, 0, clock)); // the offline round handed the first one over
            ASSERT_TRUE(entry.open());            // and the sale screen is opened anew
        }
        const QString shiftNo = dir.session.OnOverOrderNo;
        const QString orderNo = RingUpBill(entry, {{{"00000005", 45, 1}}});
        ASSERT_FALSE(orderNo.isEmpty());
        dir.session.IsOnline = online;
        dir.prompter.clear();
        progress.clear();

        TfrmMain menu{dm, clock};
        menu.setCashierLogin([](TDMFM&, QWidget*) { return true; });
        menu.show();
        Modals modals;
        modals.on<TfrmShowOverMsg>([](TfrmShowOverMsg& w) { w.findChild<QPushButton*>("suiBtExit")->click(); });
        QTest::keyClick(&menu, Qt::Key_F7);
        EXPECT_EQ(modals.driven, 1);
        EXPECT_EQ(modals.failSafes, 0);
        EXPECT_EQ(dir.session.OverFlag, 1);

        if (online) {
            EXPECT_EQ(s(progress.value(0)),
                      "Up-sending local data to server, Please wait... \r\n Total: (2)Pos Bill,(2)Shift msg");
            EXPECT_EQ(serverBills({orderNo}), 1);
            QSqlQuery q = dm.conServer().exec("select OverFlag from QTOnOverOrder where OrderNo=:No", {{"No", shiftNo}});
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toInt(), 1);
            EXPECT_EQ(local("QTSaleOrder"), 0);
            EXPECT_EQ(local("QTOnOverOrder"), 0);
        } else {
            EXPECT_TRUE(progress.filter(QStringLiteral("Up-sending")).isEmpty());
            EXPECT_EQ(local("QTSaleOrder"), 1);
            EXPECT_EQ(local("QTOnOverOrder"), 1);
            EXPECT_EQ(serverBills({orderNo}), 0);
        }
    }
}

} // namespace
} // namespace zarel::test
