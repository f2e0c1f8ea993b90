// Holding and recalling bills on the sale screen, in both work modes: F10
// stores the bill in the local file and starts the next one, F11 brings a held
// bill back under its own number with its guide, and a bill is never both
// on the screen and still held.
#include "cards/TfrmSelectCards.h"
#include "checkout/TfrmQTXSPay.h"
#include "sales/Guides.h"
#include "sales/TfrmHaltSaleOrder.h"
#include "ui/PaymentFixture.h"

#include <QStandardItemModel>

using namespace zarel;
using namespace zarel::test;

namespace {

// Plays a cashier's work on the sale screen by key presses and compares the bill shown, the
// session and the two held-bill tables of the local database. hold answers F10's question with
// Yes, recall presses F11 and passes the open dialog to a lambda, and payCash settles the current
// bill through F12. The bill number ties the steps together: holding gives the screen a new
// number, so a test has to note orderNo() before hold() and use the noted one to find the bill
// again. F11 works on an empty screen, so a bill still shown must be paid or discarded before the
// next recall.
class HeldBillsTest : public PaymentFixture {
protected:
    void SetUp() override
    {
        PaymentFixture::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so it is tested here before
        // databases that may not be ready are used.
        if (HasFatalFailure()) return;
        // What a download brings: the goods joined for the held lines, the guides.
        if (online()) copyToLocal("JBGoods", "1=1");
        // Held bills are in the local file in both modes, so online that file needs the goods as
        // well in order to show their names.
        if (!online()) copyToLocal("JBEmployee", "1=1");
    }

    QString orderNo() const { return header("OrderNo"); }
    int held() { return scalar(dm.conClient(), "select count(*) from QTHalSaleOrder").toInt(); }
    int heldLines(const QString& no)
    {
        return scalar(dm.conClient(), "select count(*) from QTHalSaleOrderDetail where OrderNo=:No", {{"No", no}})
            .toInt();
    }
    // Read in screen order, so a comparison checks the sequence of the lines as well as their
    // numbers.
    std::vector<int> serials() const
    {
        std::vector<int> out;
        for (int i = 0; i < lineCount(); ++i) out.push_back(line(i, "SerialNo").toInt());
        return out;
    }

    // F10 answered Yes.
    void hold()
    {
        dir.prompter.answers = {true};
        press(Qt::Key_F10);
    }

    // F11 with the held bill dialog driven by `drive`; gives the bill numbers
    // the dialog listed.
    QStringList recall(const std::function<void(TfrmHaltSaleOrder&)>& drive)
    {
        Modals modals;
        QStringList listed;
        modals.on<TfrmHaltSaleOrder>([&](TfrmHaltSaleOrder& w) {
            // The bill numbers in column 0 are copied before drive runs, because drive ends by
            // closing the dialog.
            for (int r = 0; r < w.dbgMain->model()->rowCount(); ++r)
                listed << w.dbgMain->model()->index(r, 0).data().toString();
            drive(w);
        });
        press(Qt::Key_F11);
        reactivate();
        // Separates a dialog that listed nothing from one that never opened; both would give an
        // empty list.
        EXPECT_EQ(modals.driven, 1);
        EXPECT_EQ(modals.failSafes, 0);
        return listed;
    }
    // Chooses the held bill `no` in the dialog with Enter.
    static std::function<void(TfrmHaltSaleOrder&)> choosing(const QString& no)
    {
        // The number is captured by value because the returned function outlives the reference
        // passed in.
        return [no](TfrmHaltSaleOrder& w) {
            // When no row matches, the selection stays where it was and Enter acts on that row, so
            // callers also check the number of the bill that came back.
            for (int r = 0; r < w.dbgMain->model()->rowCount(); ++r)
                if (w.dbgMain->model()->index(r, 0).data().toString() == no)
                    w.dbgMain->setCurrentIndex(w.dbgMain->model()->index(r, 0));
            QTest::keyClick(w.dbgMain, Qt::Key_Return);
        };
    }

    void payCash()
    {
        Modals modals;
        modals.on<TfrmQTXSPay>([](TfrmQTXSPay& w) {
            QTest::keyClicks(w.suiEdtReciveAmount, QStringLiteral("500"));
            QTest::keyClick(w.suiEdtReciveAmount, Qt::Key_Return);
            // The first Enter confirms the amount in its field; the second goes to whichever
            // widget has the focus after that.
            QTest::keyClick(w.focusWidget() ? w.focusWidget() : &w, Qt::Key_Return);
        });
        press(Qt::Key_F12);
        reactivate();
        EXPECT_EQ(modals.driven, 1);
        EXPECT_EQ(modals.failSafes, 0);
    }
};

TEST_P(HeldBillsTest, HeldBillComesBackUnderItsNumberWithItsGuideAfterAnotherBillWasPaid)
{
    open();
    press(Qt::Key_F10); // an empty bill is not held
    EXPECT_TRUE(dir.prompter.entries.isEmpty());

    screen->showGuide(*QueryGuide(dm, GuideColumn::EmployeeCode, QStringLiteral("101")));
    scan(kTote);
    scan(kSocks);
    scan(kBelt);
    screen->bill.dtsDetail.setCurrent(0);
    // Removing the first line leaves serial numbers 2 and 3. Without this gap, the later check for
    // 1 and 2 could not show that a recall renumbers the lines.
    screen->entry.deleteLine(); // lines 2 and 3 are left
    const QString n1 = orderNo();

    dir.prompter.answers = {false};
    press(Qt::Key_F10);
    expectBoxes(dir.prompter, {questionBox("Hint", "Are you sure to halt the bill?")}, "F10 answered No");
    EXPECT_EQ(lineCount(), 2);
    EXPECT_EQ(held(), 0);

    dir.prompter.clear();
    hold();
    EXPECT_EQ(dir.prompter.entries.size(), 1) << s(dir.prompter.texts().join('|'));
    EXPECT_EQ(lineCount(), 0);
    EXPECT_EQ(held(), 1);
    EXPECT_EQ(heldLines(n1), 2);
    // Holding has already started the next bill, so this is a new number, and the guide and the
    // amount are blank again.
    const QString n2 = orderNo();
    EXPECT_NE(n2, n1);
    EXPECT_EQ(label(screen->lblOrderNo), s(n2));
    EXPECT_EQ(label(screen->lblEmployee), "");
    EXPECT_EQ(label(screen->lblAmount), "0");

    // Another bill is paid in between, so the recall has to restore the earlier number and not
    // carry on from the latest one.
    scan(kTote);
    payCash();
    ASSERT_FALSE(storedBill(billDb(), n2).isEmpty()) << mode();

    dir.prompter.clear();
    const QStringList listed = recall(choosing(n1));
    EXPECT_EQ(listed, QStringList{n1});
    expectBoxes(dir.prompter, {}, "recall" + mode());
    EXPECT_EQ(orderNo(), n1);
    EXPECT_EQ(label(screen->lblOrderNo), s(n1));
    EXPECT_EQ(serials(), (std::vector<int>{1, 2})) << "renumbered from 1";
    EXPECT_EQ(s(line(0, "GoodsNAme").toString()), "Cotton Socks") << "display columns joined again";
    EXPECT_EQ(number(1, "Amount"), 129);
    // The guide has to return in three places: the label, the bill's header and the session.
    EXPECT_EQ(label(screen->lblEmployee), "Anna Berg");
    EXPECT_EQ(s(header("EmployeeNo")), "0001");
    EXPECT_EQ(s(dir.session.EmployeeName), "Anna Berg");
    // The total is worked out again from the recalled lines: 12.5 for the socks and 129 for the
    // belt make 141.5.
    EXPECT_EQ(label(screen->lblAmount), "141.5");
    EXPECT_EQ(held(), 0);

    // The next line follows the recalled ones; the bill pays under N1.
    scan(kTote);
    EXPECT_EQ(line(2, "SerialNo").toInt(), 3);
    payCash();
    // Two recalled lines and the one scanned afterwards are stored together under the first
    // number.
    EXPECT_EQ(storedLines(billDb(), n1), 3) << mode();

    // Lines on the screen: no recall.
    scan(kTote);
    dir.prompter.clear();
    // Pressed directly and not through recall(), which would fail here because it expects the
    // dialog to open.
    press(Qt::Key_F11);
    expectBoxes(dir.prompter, {hintOf("It is selling, you can not get the halt bill!")}, "F11 with lines");
}

TEST_P(HeldBillsTest, TwoHeldBillsOneRecalledTheOtherStaysAndEscChoosesNothing)
{
    open();
    scan(kTote);
    const QString a = orderNo();
    hold();
    scan(kSocks);
    scan(kBelt);
    const QString b = orderNo();
    hold();
    ASSERT_EQ(held(), 2);

    // Esc: nothing comes back and the next line is number 1.
    QStringList listed = recall([](TfrmHaltSaleOrder& w) { QTest::keyClick(w.dbgMain, Qt::Key_Escape); });
    EXPECT_EQ(listed.size(), 2);
    EXPECT_EQ(lineCount(), 0);
    scan(kTote);
    EXPECT_EQ(line(0, "SerialNo").toInt(), 1);
    press(Qt::Key_Delete, Qt::ControlModifier); // answered Yes: a new empty bill
    ASSERT_EQ(lineCount(), 0);

    // The lower grid follows the selected bill.
    int linesOfB = -1;
    recall([&](TfrmHaltSaleOrder& w) {
        for (int r = 0; r < w.dbgMain->model()->rowCount(); ++r)
            if (w.dbgMain->model()->index(r, 0).data().toString() == b)
                w.dbgMain->setCurrentIndex(w.dbgMain->model()->index(r, 0));
        // Read before Enter closes the dialog. The other held bill has one line, so 2 can only be
        // the lines of b; the starting value -1 would show that the lambda never ran.
        linesOfB = w.dbgDetail->model()->rowCount();
        QTest::keyClick(w.dbgMain, Qt::Key_Return);
    });
    EXPECT_EQ(linesOfB, 2);
    EXPECT_EQ(orderNo(), b);
    EXPECT_EQ(lineCount(), 2);

    // Discards the recalled bill, which is no longer among the held ones, and so empties the
    // screen for the next recall.
    press(Qt::Key_Delete, Qt::ControlModifier);
    listed = recall(choosing(a));
    EXPECT_EQ(listed, QStringList{a}) << "the other held bill is still listed";
    EXPECT_EQ(orderNo(), a);
    EXPECT_EQ(held(), 0);
}

TEST_P(HeldBillsTest, RecallWhoseDeletionFailsLeavesTheBillHeldAndTheScreenEmpty)
{
    open();
    scan(kTote);
    scan(kSocks);
    const QString a = orderNo();
    hold();
    // Noted after holding: a failed recall must leave the screen on this new number and not on the
    // held bill's.
    const QString fresh = orderNo();
    // Blocks the deletion of the held bill's header row alone. Its lines are in another table, so
    // finding both of them afterwards shows that the two deletions succeed or fail together.
    dm.conClient().execDirect(QStringLiteral("create trigger keep_held before delete on QTHalSaleOrder "
                                             "begin select raise(abort,'held bill kept by the local file'); end"));
    dir.prompter.clear();
    recall(choosing(a));
    expectBoxes(dir.prompter,
                {{QString(), PromptIcon::Error,
                  QStringLiteral("The operation of getting halt bill failed!Reason: held bill kept by the local file")}},
                "failed recall");
    EXPECT_EQ(lineCount(), 0) << "nothing on the screen";
    EXPECT_EQ(orderNo(), fresh);
    EXPECT_EQ(held(), 1);
    EXPECT_EQ(heldLines(a), 2) << "the lines' deletion was rolled back";

    // With the trigger gone the same recall succeeds, so the failed attempt left the bill complete
    // and selectable.
    dm.conClient().execDirect(QStringLiteral("drop trigger keep_held"));
    recall(choosing(a));
    EXPECT_EQ(orderNo(), a);
    EXPECT_EQ(lineCount(), 2);
    EXPECT_EQ(held(), 0);
    press(Qt::Key_Delete, Qt::ControlModifier);
    // The dialog opens even with nothing to list, since recall() checks that it was driven; the
    // empty result means the bill is no longer held.
    EXPECT_TRUE(recall([](TfrmHaltSaleOrder& w) { QTest::keyClick(w.dbgMain, Qt::Key_Escape); }).isEmpty())
        << "recalled once only";
}

TEST_P(HeldBillsTest, HeldBillLosesItsMemberCardOnRecall)
{
    open();
    Modals modals;
    modals.on<TfrmSelectCards>([](TfrmSelectCards& w) {
        QTest::keyClicks(w.suiEdtCardCode, QStringLiteral("8800000003"));
        QTest::keyClick(w.suiEdtCardCode, Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&w] { return w.blnSave; }, 20000));
        QTest::keyClick(w.focusWidget() ? w.focusWidget() : &w, Qt::Key_Return); // on OK: takes the card
    });
    press(Qt::Key_F4);
    reactivate();
    ASSERT_EQ(modals.driven, 1);
    ASSERT_EQ(s(header("CardCode")), "8800000003");
    scan(kTote);
    const QString a = orderNo();
    hold();
    // The held row still has the card, so the blanks checked below arise from the recall and not
    // from the holding.
    EXPECT_EQ(s(scalar(dm.conClient(), "select CardCode from QTHalSaleOrder where OrderNo=:No", {{"No", a}})
                    .toString()),
              "8800000003")
        << "held with its card";

    recall(choosing(a));
    EXPECT_EQ(orderNo(), a);
    EXPECT_EQ(s(header("CardCode")), "");
    // The session is checked next to the header and the label, so that the card cannot linger
    // there for the recalled bill.
    EXPECT_EQ(s(dir.session.CardCode), "");
    EXPECT_EQ(label(screen->lblCardCode), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, HeldBillsTest, ::testing::Bool(), paymentModeName);

} // namespace
