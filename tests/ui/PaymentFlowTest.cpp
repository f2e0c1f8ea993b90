// Paying from the sale screen, in both work modes: F12 opens the saving-card
// window for a saving card and then the payment screen; a paid bill is stored
// and the screen starts the next one, showing the last bill's figures.
#include "cards/TfrmSelectCards.h"
#include "checkout/TfrmCardPay.h"
#include "checkout/TfrmQTXSPay.h"
#include "ui/PaymentFixture.h"

#include <QPushButton>

using namespace zarel;
using namespace zarel::test;

namespace {

class PaymentFlowTest : public PaymentFixture {
protected:
    QString orderNo() const { return header("OrderNo"); }

    // Presses `k` in window `w` where its focus is (the window may not be
    // the active one yet when its driver runs).
    static void key(QWidget& w, Qt::Key k)
    {
        QWidget* f = w.focusWidget();
        QTest::keyClick(f ? f : &w, k);
    }

    std::string upBill() const
    {
        return label(screen->lblPRealAmount) + "|" + label(screen->lblPClientAmount) + "|" +
               label(screen->lblPChangeAmount);
    }
};

TEST_P(PaymentFlowTest, PaidCashBillIsStoredAndTheNextBillStarts)
{
    open();
    EXPECT_EQ(upBill(), "00.0|00.0|00.0");
    scan(kTote);
    scan(kSocks);
    const QString paidNo = orderNo();

    // Leaving the payment screen with Esc keeps the bill as it is.
    {
        Modals modals;
        modals.on<TfrmQTXSPay>([](TfrmQTXSPay& w) { key(w, Qt::Key_Escape); });
        press(Qt::Key_F12);
        reactivate();
        EXPECT_EQ(modals.driven, 1);
        EXPECT_EQ(modals.failSafes, 0);
    }
    EXPECT_EQ(lineCount(), 2);
    EXPECT_EQ(orderNo(), paidNo);
    EXPECT_EQ(upBill(), "00.0|00.0|00.0");
    EXPECT_EQ(storedBills(billDb()), 0);

    Modals modals;
    std::string opened;
    modals.on<TfrmQTXSPay>([&](TfrmQTXSPay& w) {
        opened = s(w.windowTitle() + "|" + w.suiEdtAmount->text() + "|" + w.focusWidget()->objectName());
        QTest::keyClicks(w.suiEdtReciveAmount, QStringLiteral("100"));
        key(w, Qt::Key_Return);
        key(w, Qt::Key_Return);
    });
    press(Qt::Key_F12);
    reactivate();
    EXPECT_EQ(modals.driven, 1);
    EXPECT_EQ(modals.failSafes, 0);
    EXPECT_EQ(opened, "Gathering|57.50  |suiEdtReciveAmount");
    expectBoxes(dir.prompter, {}, "cash bill" + mode());

    EXPECT_EQ(upBill(), "57.50|100|42.50") << "the payment as the cashier typed it";
    EXPECT_EQ(lineCount(), 0);
    EXPECT_NE(orderNo(), paidNo);
    EXPECT_EQ(label(screen->lblAmount), "0");
    const QSqlRecord stored = storedBill(billDb(), paidNo);
    ASSERT_FALSE(stored.isEmpty()) << mode();
    EXPECT_EQ(stored.value("RealAmount").toDouble(), 57.5);
    EXPECT_EQ(stored.value("CashAmount").toDouble(), 57.5);
    EXPECT_EQ(stored.value("BackAmount").toDouble(), 42.5);
    EXPECT_EQ(storedLines(billDb(), paidNo), 2);
    EXPECT_TRUE(storedBill(otherDb(), paidNo).isEmpty());
    EXPECT_EQ(shift().cash, 57.5);
}

// A saving-card bill of 250: the card window proposes what the balance
// covers, the payment screen takes its split, and the card pays its part.
TEST_P(PaymentFlowTest, SavingCardBillIsPaidFromTheCardFirst)
{
    static const struct {
        double balance;
        bool cardOk; // false: the card window is cancelled
        const char* proposed;
        const char* upBill;
        double cardAmount, cashAmount;
        const char* paymentBox; // the cash part
    } cases[] = {
        {300, true, "250.00|0.00", "250.00|0.00|0.00", 250, 0, "0.00   "},
        {100, true, "100.00|150.00", "250.00|150.00|0.00", 100, 150, "150.00 "},
        {300, false, "250.00|0.00", "00.0|00.0|00.0", 0, 0, ""},
    };
    for (const auto& c : cases) {
        const std::string ctx = std::to_string(c.balance) + (c.cardOk ? " paid" : " cancelled") + mode();
        SCOPED_TRACE(ctx);
        setBalance("8800000005", c.balance);
        open();
        {
            Modals modals;
            modals.on<TfrmSelectCards>([](TfrmSelectCards& w) {
                QTest::keyClicks(w.suiEdtCardCode, QStringLiteral("8800000005"));
                key(w, Qt::Key_Return);
                key(w, Qt::Key_Return); // on "OK [F12]": takes the card
            });
            press(Qt::Key_F4);
            reactivate();
            ASSERT_EQ(modals.driven, 1);
        }
        ASSERT_EQ(dir.session.CardKind, CardKind::Saving);
        press(Qt::Key_F6);
        enter("20");
        scan(kSocks);
        ASSERT_EQ(header("Amount").toDouble(), 250);
        const QString billNo = orderNo();

        Modals modals;
        std::string proposed;
        std::string payment;
        modals.on<TfrmCardPay>([&](TfrmCardPay& w) {
            proposed = s(w.suiEdtCardAmount->text().trimmed() + "|" + w.suiEdtCashAmount->text().trimmed());
            (c.cardOk ? w.suiBtOk : w.suiBtCancel)->click();
        });
        modals.on<TfrmQTXSPay>([&](TfrmQTXSPay& w) {
            payment = s(w.suiEdtReciveAmount->text()) + (w.suiEdtReciveAmount->isReadOnly() ? " read-only" : "");
            key(w, Qt::Key_F12);
        });
        press(Qt::Key_F12);
        reactivate();
        EXPECT_EQ(modals.failSafes, 0);
        EXPECT_EQ(modals.driven, c.cardOk ? 2 : 1);
        EXPECT_EQ(proposed, c.proposed);
        EXPECT_EQ(payment, c.paymentBox);
        expectBoxes(dir.prompter, {}, ctx);
        EXPECT_EQ(upBill(), c.upBill);
        EXPECT_EQ(lineCount(), c.cardOk ? 0 : 1);

        const QSqlRecord stored = storedBill(billDb(), billNo);
        EXPECT_EQ(stored.isEmpty(), !c.cardOk);
        if (c.cardOk) {
            EXPECT_EQ(stored.value("CardAmount").toDouble(), c.cardAmount);
            EXPECT_EQ(stored.value("CashAmount").toDouble(), c.cashAmount);
            EXPECT_EQ(s(stored.value("CardCode").toString()), "8800000005");
        }
        EXPECT_EQ(card(billDb(), "8800000005").amount, c.balance - c.cardAmount);
    }
}

// The database refuses the bill: the payment screen says so and stays open;
// left with Esc, the sale screen still holds the bill.
TEST_P(PaymentFlowTest, RefusedBillStaysOnTheSaleScreen)
{
    refuseBills();
    open();
    scan(kTote);
    const QString billNo = orderNo();
    Modals modals;
    bool openAfterRefusal = false;
    modals.on<TfrmQTXSPay>([&](TfrmQTXSPay& w) {
        QTest::keyClicks(w.suiEdtReciveAmount, QStringLiteral("50"));
        key(w, Qt::Key_F12);
        openAfterRefusal = w.isVisible() && !w.blnFinish();
        key(w, Qt::Key_Escape);
    });
    press(Qt::Key_F12);
    reactivate();
    EXPECT_EQ(modals.driven, 1);
    EXPECT_EQ(modals.failSafes, 0);
    EXPECT_TRUE(openAfterRefusal);
    ASSERT_EQ(dir.prompter.entries.size(), 2) << s(dir.prompter.texts().join('|'));
    EXPECT_TRUE(dir.prompter.entries.at(0).text.startsWith(commitFailurePrefix()));
    EXPECT_EQ(s(dir.prompter.entries.at(1).text), "Saving the bill has failed!");
    EXPECT_EQ(lineCount(), 1);
    EXPECT_EQ(orderNo(), billNo);
    EXPECT_EQ(upBill(), "00.0|00.0|00.0");
    EXPECT_EQ(storedBills(billDb()), 0) << mode();
    EXPECT_EQ(shift().sale, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, PaymentFlowTest, ::testing::Bool(), paymentModeName);

} // namespace
