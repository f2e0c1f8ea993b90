// The payment screen on a bill of its own, in both work modes: the boxes and
// their checks, the two-step OK, the tenders, the decimal deduction, the
// print toggle, the devices after the commit and a commit the database
// refuses.
#include "checkout/TfrmBankCardPay.h"
#include "checkout/TfrmCardPay.h"
#include "checkout/PaymentSession.h"
#include "checkout/TfrmQTXSPay.h"
#include "checkout/TfrmVoucherCode.h"
#include "devices/PoleDisplay.h"
#include "devices/SerialDisplay.h"
#include "sales/BillRules.h"
#include "sales/SaleCommandLabel.h"
#include "sales/TfrmRootInput.h"
#include "settings/Settings.h"
#include "support/PtyPair.h"
#include "ui/PaymentFixture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <poll.h>
#include <unistd.h>

using namespace zarel;
using namespace zarel::test;

namespace {

class PaymentScreenTest : public PaymentFixture {
protected:
    void SetUp() override
    {
        PaymentFixture::SetUp();
        if (HasFatalFailure()) return;
        previousHook_ = PosApplication::setErrorHook([this](const QString& text) { topErrors << text; });
        OpenBillBuffers(dm, bill);
        ASSERT_TRUE(SetdtsMainValue(dm, bill, clock));
    }

    void TearDown() override
    {
        pay.reset();
        PosApplication::setErrorHook(previousHook_);
        PaymentFixture::TearDown();
    }

    QString orderNo() const { return bill.dtsMain.value(0, QStringLiteral("OrderNo")).toString(); }
    double headerValue(const char* field) const { return bill.dtsMain.value(0, QLatin1String(field)).toDouble(); }

    // A priced line on the bill, and the bill totalled again.
    void addLine(const char* goodsNo, double price, double quantity, int priceFlag = 0)
    {
        BillBuffer& l = bill.dtsDetail;
        const int row = l.append();
        l.setValue(row, QStringLiteral("OrderNo"), orderNo());
        l.setValue(row, QStringLiteral("SerialNo"), bill.intSerialNo++);
        l.setValue(row, QStringLiteral("GoodsNo"), QString::fromLatin1(goodsNo));
        l.setValue(row, QStringLiteral("ColorNo"), QStringLiteral("001"));
        l.setValue(row, QStringLiteral("SizeNo"), QStringLiteral("001"));
        l.setValue(row, QStringLiteral("Price"), price);
        l.setValue(row, QStringLiteral("Quantity"), quantity);
        l.setValue(row, QStringLiteral("Discount"), 100.0);
        l.setValue(row, QStringLiteral("PriceFlag"), priceFlag);
        SumBill(dm, bill);
    }

    // The bill's member card, as the card lookup leaves it.
    void putCard(const char* code, int kind)
    {
        dir.session.CardCode = QString::fromLatin1(code);
        dir.session.CardKind = static_cast<CardKind>(kind);
        bill.dtsMain.setValue(0, QStringLiteral("CardCode"), dir.session.CardCode);
    }

    // Opens the payment screen (not modal, so that the test drives it key by
    // key) and waits until its payment box has the focus.
    void openPay(double cardPay = 0, double cash = 0, SerialDisplay* line = nullptr)
    {
        pay = std::make_unique<TfrmQTXSPay>(dm, clock, bill.dtsMain, bill.dtsDetail);
        // A saving card's split, as the saving card window agrees it first.
        PaymentSession& payment = pay->openPayment();
        if (cardPay != 0 || cash != 0) {
            ASSERT_TRUE(payment.takeSavingCard(cardPay, cash));
        }
        if (line) pay->poleLine = line;
        pay->show();
        ASSERT_TRUE(test::activated(pay.get()));
        QApplication::processEvents();
        ASSERT_EQ(focusName(), "suiEdtReciveAmount");
    }
    bool payOpen() const { return pay && pay->isVisible(); }
    // The offscreen platform activates no window when a modal one closes:
    // the payment screen is activated again, its focus where it was.
    void backToPay()
    {
        pay->activateWindow();
        ASSERT_TRUE(test::activated(pay.get()));
    }
    std::string boxText(QLineEdit* box) const { return s(box->text()); }

    QStringList topErrors; // errors that reached the program's error display
    SaleBill bill;
    std::unique_ptr<TfrmQTXSPay> pay;

private:
    PosApplication::ErrorHook previousHook_;
};

TEST_P(PaymentScreenTest, CashBillWithChangeIsStoredAndClosesTheScreen)
{
    addLine("00000005", 45, 1);
    addLine("00000015", 12.5, 2);
    openPay();
    EXPECT_EQ(s(pay->windowTitle()), "Gathering");
    EXPECT_EQ(boxText(pay->suiEdtAmount), "70.00  ") << "two decimals, padded to seven";
    EXPECT_EQ(boxText(pay->suiEdtReciveAmount), "");
    EXPECT_EQ(boxText(pay->suiEdtBackAmount), "");
    EXPECT_TRUE(pay->lblCardPay->isHidden());
    EXPECT_FALSE(pay->suiEdtReciveAmount->isReadOnly());
    EXPECT_EQ(s(pay->lblPrintReceipt->text()), "No Print Receipt[F9]");

    type(QStringLiteral("100"));
    EXPECT_EQ(boxText(pay->suiEdtBackAmount), "30.00  ");
    EXPECT_EQ(dir.session.ReceivedAmount, 100);
    EXPECT_EQ(dir.session.ChangeAmount, 30);
    press(Qt::Key_Return);
    EXPECT_EQ(focusName(), "suiBtSave") << "Enter in the payment box moves to OK";
    EXPECT_EQ(storedBills(billDb()), 0);
    press(Qt::Key_Return);

    expectBoxes(dir.prompter, {}, "cash bill" + mode());
    EXPECT_FALSE(payOpen());
    EXPECT_TRUE(pay->blnFinish());
    EXPECT_EQ(headerValue("RealAmount"), 70);
    EXPECT_EQ(headerValue("CashAmount"), 70) << "the cash kept, net of change";
    EXPECT_EQ(headerValue("BackAmount"), 30);
    EXPECT_EQ(headerValue("AdjustAmount"), 0);
    EXPECT_EQ(headerValue("BankCardAmount") + headerValue("Card1Amount") + headerValue("CardAmount"), 0);

    const QSqlRecord stored = storedBill(billDb(), orderNo());
    ASSERT_FALSE(stored.isEmpty()) << mode();
    EXPECT_EQ(stored.value("RealAmount").toDouble(), 70);
    EXPECT_EQ(stored.value("CashAmount").toDouble(), 70);
    EXPECT_EQ(stored.value("BackAmount").toDouble(), 30);
    EXPECT_EQ(stored.value("OnOverOrderNo").toString(), dir.session.OnOverOrderNo);
    EXPECT_TRUE(stored.value("OrderDate").toDateTime().isValid());
    EXPECT_EQ(storedLines(billDb(), orderNo()), 2);
    EXPECT_TRUE(storedBill(otherDb(), orderNo()).isEmpty());
    const ShiftFigures sh = shift();
    EXPECT_EQ(sh.cash, 70);
    EXPECT_EQ(sh.sale, 70);
    EXPECT_EQ(dir.session.ReceivedAmount, 100);
    EXPECT_EQ(dir.session.ChangeAmount, 30);
    EXPECT_TRUE(topErrors.isEmpty()) << s(topErrors.join('|'));
}

TEST_P(PaymentScreenTest, FirstOkProposesTheExactAmountAndTheSecondSaves)
{
    addLine("00000005", 45, 1);
    openPay();
    press(Qt::Key_F12);
    EXPECT_TRUE(payOpen());
    EXPECT_EQ(boxText(pay->suiEdtReciveAmount), "45.00  ");
    EXPECT_EQ(s(pay->suiEdtReciveAmount->selectedText()), "45.00  ");
    EXPECT_EQ(boxText(pay->suiEdtBackAmount), "0.00   ");
    EXPECT_EQ(storedBills(billDb()), 0) << "the first OK saves nothing";
    EXPECT_FALSE(pay->blnFinish());

    press(Qt::Key_F12);
    EXPECT_FALSE(payOpen());
    EXPECT_TRUE(pay->blnFinish());
    EXPECT_EQ(headerValue("BackAmount"), 0);
    EXPECT_EQ(storedBill(billDb(), orderNo()).value("CashAmount").toDouble(), 45) << mode();
    expectBoxes(dir.prompter, {}, "two-step OK");
}

// Refused payments keep the screen open and store nothing.
TEST_P(PaymentScreenTest, PaymentsThatAreNoFigureOrTooLittleAreRefused)
{
    const char* const kShort = "The amount of client payment input can not be less than the account receivable!";
    const struct {
        const char* typed;
        bool ok; // OK pressed after typing
        const char* hint;
        const char* boxAfter;
        const char* changeAfter;
    } cases[] = {
        {"12x", false, "The client's payment: of you input is not a figure!", "", ""},
        {"44.99", true, kShort, "44.99", "-0.01  "},
        {"5", true, kShort, "5", "-40.00 "},
    };
    addLine("00000005", 45, 1);
    openPay();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        pay->suiEdtReciveAmount->clear();
        dir.prompter.clear();
        type(QString::fromLatin1(c.typed));
        if (c.ok) press(Qt::Key_F12);
        expectBoxes(dir.prompter, {hintOf(c.hint)}, c.typed + mode());
        EXPECT_TRUE(payOpen());
        EXPECT_EQ(boxText(pay->suiEdtReciveAmount), c.boxAfter);
        EXPECT_EQ(boxText(pay->suiEdtBackAmount), c.changeAfter);
        EXPECT_EQ(focusName(), "suiEdtReciveAmount");
        if (*c.boxAfter) {
            EXPECT_EQ(s(pay->suiEdtReciveAmount->selectedText()), c.boxAfter);
        }
    }
    EXPECT_EQ(storedBills(billDb()), 0);
    EXPECT_EQ(shift().sale, 0);
    EXPECT_FALSE(pay->blnFinish());
    press(Qt::Key_Escape);
    EXPECT_FALSE(payOpen());
    EXPECT_FALSE(pay->blnFinish());
}

// Each deduction starts again from the bill's amount; zero and Cancel change
// nothing. The deduction is stored as the adjustment.
TEST_P(PaymentScreenTest, DecimalDeductionStartsFromTheBillAmountEachTime)
{
    static const struct {
        const char* typed; // nullptr: Cancel
        const char* receivable;
    } steps[] = {{"0.3", "100.00 "}, {"0.5", "99.80  "}, {"0", "99.80  "}, {nullptr, "99.80  "}};
    addLine("00000005", 100.3, 1);
    openPay();
    EXPECT_EQ(boxText(pay->suiEdtAmount), "100.30 ");
    type(QStringLiteral("100"));
    for (const auto& step : steps) {
        const std::string ctx = step.typed ? step.typed : "Cancel";
        Modals modals;
        std::string seen;
        modals.on<TfrmRootInput>([&](TfrmRootInput& w) {
            seen = s(w.windowTitle() + "|" + w.lblMsg->text() + "|" + w.suiEdtInput->text() + "|" +
                     QString::number(w.intDataType));
            if (!step.typed) {
                w.suiBtCancel->click();
                return;
            }
            w.suiEdtInput->setText(QString::fromLatin1(step.typed));
            w.suiBtOk->click();
        });
        press(Qt::Key_F5);
        backToPay();
        EXPECT_EQ(modals.driven, 1) << ctx;
        EXPECT_EQ(modals.failSafes, 0) << ctx;
        EXPECT_EQ(seen, "decimal deduction|Amount|0|3") << ctx;
        EXPECT_EQ(boxText(pay->suiEdtAmount), step.receivable) << ctx;
    }
    EXPECT_EQ(boxText(pay->suiEdtBackAmount), "0.20   ");

    // The label acts as F5.
    Modals modals;
    modals.on<TfrmRootInput>([](TfrmRootInput& w) {
        w.suiEdtInput->setText(QStringLiteral("1.3"));
        w.suiBtOk->click();
    });
    QTest::mouseClick(pay->lblDecimalDeduction, Qt::LeftButton);
    backToPay();
    EXPECT_EQ(modals.driven, 1);
    EXPECT_EQ(boxText(pay->suiEdtAmount), "99.00  ");
    EXPECT_EQ(boxText(pay->suiEdtBackAmount), "1.00   ");

    press(Qt::Key_F12);
    expectBoxes(dir.prompter, {}, "deduction" + mode());
    ASSERT_TRUE(pay->blnFinish());
    const QSqlRecord stored = storedBill(billDb(), orderNo());
    EXPECT_DOUBLE_EQ(stored.value("RealAmount").toDouble(), 99);
    EXPECT_NEAR(stored.value("AdjustAmount").toDouble(), 1.3, 1e-9);
    EXPECT_DOUBLE_EQ(stored.value("BackAmount").toDouble(), 1);
    EXPECT_DOUBLE_EQ(stored.value("CashAmount").toDouble(), 99);
    EXPECT_DOUBLE_EQ(shift().sale, 99);
}

TEST_P(PaymentScreenTest, DecimalDeductionNeedsItsRight)
{
    login("004"); // rights 1 to 3 only
    addLine("00000005", 100.3, 1);
    openPay();
    Modals modals;
    press(Qt::Key_F5);
    backToPay();
    expectBoxes(dir.prompter, {hintOf("Sorry, You are not authorized to decimal deduction!")}, "F5" + mode());
    EXPECT_EQ(modals.driven + modals.failSafes, 0);
    EXPECT_EQ(boxText(pay->suiEdtAmount), "100.30 ");
}

// A saving-card bill: the payment is the card part and the make-up cash;
// the box shows the cash part; F2 splits it anew. A deduction touches
// neither the adjustment nor the change column.
TEST_P(PaymentScreenTest, SavingCardPaymentIsSplitOverCardAndCash)
{
    setBalance("8800000005", 400);
    addLine("00000005", 250, 1);
    putCard("8800000005", 2);
    openPay(100, 100);
    EXPECT_FALSE(pay->lblCardPay->isHidden());
    EXPECT_EQ(s(pay->lblCardPay->text()), "Saving Card Payment   [F2]");
    EXPECT_FALSE(pay->suiEdtReciveAmount->isReadOnly());
    EXPECT_EQ(boxText(pay->suiEdtReciveAmount), "100.00 ") << "the make-up cash";
    EXPECT_EQ(boxText(pay->suiEdtBackAmount), "-50.00 ");
    press(Qt::Key_F12);
    expectBoxes(dir.prompter,
                {hintOf("The amount of client payment input can not be less than the account receivable!")},
                "short saving-card payment");
    EXPECT_EQ(storedBills(billDb()), 0);

    Modals modals;
    double offered = 0;
    modals.on<TfrmCardPay>([&](TfrmCardPay& w) {
        offered = w.fltRealAmount;
        w.suiEdtCardAmount->setText(QStringLiteral("100"));
        w.suiEdtCashAmount->setText(QStringLiteral("150"));
        w.suiBtOk->click();
    });
    press(Qt::Key_F2);
    backToPay();
    EXPECT_EQ(modals.driven, 1);
    EXPECT_EQ(modals.failSafes, 0);
    EXPECT_EQ(offered, 250);
    EXPECT_EQ(boxText(pay->suiEdtReciveAmount), "150.00 ");
    EXPECT_EQ(boxText(pay->suiEdtBackAmount), "0.00   ");

    modals.on<TfrmRootInput>([](TfrmRootInput& w) {
        w.suiEdtInput->setText(QStringLiteral("0.3"));
        w.suiBtOk->click();
    });
    press(Qt::Key_F5);
    backToPay();
    EXPECT_EQ(boxText(pay->suiEdtBackAmount), "0.30   ");
    dir.prompter.clear();
    press(Qt::Key_F12);
    expectBoxes(dir.prompter, {}, "saving card" + mode());
    ASSERT_TRUE(pay->blnFinish());

    const QSqlRecord stored = storedBill(billDb(), orderNo());
    EXPECT_DOUBLE_EQ(stored.value("RealAmount").toDouble(), 249.7);
    EXPECT_DOUBLE_EQ(stored.value("CardAmount").toDouble(), 100);
    EXPECT_DOUBLE_EQ(stored.value("CashAmount").toDouble(), 149.7);
    EXPECT_DOUBLE_EQ(pay->payment().cashAmount(), 149.7);
    EXPECT_EQ(stored.value("AdjustAmount").toDouble(), 0);
    EXPECT_EQ(stored.value("BackAmount").toDouble(), 0);
    EXPECT_EQ(card(billDb(), "8800000005").amount, 300);
    // An online bill's spending reaches the local copy at once; an offline
    // one reaches the head office with the upload.
    EXPECT_EQ(card(otherDb(), "8800000005").amount, online() ? 300 : 400);
    const ShiftFigures sh = shift();
    EXPECT_DOUBLE_EQ(sh.card, 100);
    EXPECT_DOUBLE_EQ(sh.cash, 149.7);
}

// Card 60 and make-up cash 41.50 on a bill of 101.50: the client hands over
// 50 in cash, and the screen shows the change on the cash, 8.50.
TEST_P(PaymentScreenTest, SavingCardBillGivesTheChangeOnTheCashHandedOver)
{
    setBalance("8800000005", 60);
    addLine("00000005", 101.5, 1);
    putCard("8800000005", 2);
    openPay(60, 41.5);
    EXPECT_EQ(boxText(pay->suiEdtReciveAmount), "41.50  ");
    EXPECT_EQ(boxText(pay->suiEdtBackAmount), "0.00   ");
    pay->suiEdtReciveAmount->selectAll();
    type(QStringLiteral("50"));
    EXPECT_EQ(boxText(pay->suiEdtBackAmount), "8.50   ");
    EXPECT_EQ(dir.session.ChangeAmount, 8.5);
    pay->suiEdtReciveAmount->selectAll();
    type(QStringLiteral("40"));
    EXPECT_EQ(boxText(pay->suiEdtBackAmount), "-1.50  ");
    press(Qt::Key_F12);
    expectBoxes(dir.prompter,
                {hintOf("The amount of client payment input can not be less than the account receivable!")},
                "40 for 41.50" + mode());
    EXPECT_EQ(storedBills(billDb()), 0);
    dir.prompter.clear();
    pay->suiEdtReciveAmount->selectAll();
    type(QStringLiteral("50"));
    press(Qt::Key_F12);
    expectBoxes(dir.prompter, {}, "50 for 41.50" + mode());
    ASSERT_TRUE(pay->blnFinish());
    EXPECT_EQ(boxText(pay->suiEdtBackAmount), "8.50   ");
    const QSqlRecord stored = storedBill(billDb(), orderNo());
    EXPECT_DOUBLE_EQ(stored.value("CardAmount").toDouble(), 60);
    EXPECT_DOUBLE_EQ(stored.value("CashAmount").toDouble(), 41.5);
}

// Bank card, voucher and cash on one bill; the voucher is used up by it and
// cannot be tendered again.
TEST_P(PaymentScreenTest, BankCardVoucherAndCashAddUpToTheReceivable)
{
    dir.session.Voucher = true;
    addLine("00000005", 100, 1);
    openPay();

    Modals modals;
    double offered = 0;
    modals.on<TfrmBankCardPay>([&](TfrmBankCardPay& w) {
        offered = w.fltRealAmount;
        w.suiEdtBankCard->setText(QStringLiteral("50"));
        QTest::keyClick(&w, Qt::Key_F6);
        w.suiEdtCash->setText(QStringLiteral("40"));
        QTest::keyClick(&w, Qt::Key_F5);
    });
    modals.on<TfrmVoucherCode>([](TfrmVoucherCode& w) {
        w.suiEdtInput->setText(QStringLiteral("VC000006"));
        w.suiBtOk->click();
    });
    press(Qt::Key_F4);
    backToPay();
    EXPECT_EQ(modals.driven, 2);
    EXPECT_EQ(modals.failSafes, 0);
    EXPECT_EQ(offered, 100);
    EXPECT_EQ(s(pay->payment().tenders().voucherCode), "VC000006");
    EXPECT_EQ(boxText(pay->suiEdtReciveAmount), "110.00 ");
    EXPECT_EQ(boxText(pay->suiEdtBackAmount), "10.00  ");
    press(Qt::Key_F12);
    expectBoxes(dir.prompter, {}, "bank card and voucher" + mode());
    ASSERT_TRUE(pay->blnFinish());

    const QSqlRecord stored = storedBill(billDb(), orderNo());
    EXPECT_EQ(stored.value("BankCardAmount").toDouble(), 50);
    EXPECT_EQ(stored.value("Card1Amount").toDouble(), 20);
    EXPECT_EQ(stored.value("CashAmount").toDouble(), 30);
    EXPECT_EQ(stored.value("BackAmount").toDouble(), 10);
    EXPECT_EQ(s(stored.value("CardNo1").toString()), "VC000006");
    EXPECT_EQ(s(stored.value("BankCardNo").toString()), "");
    const ShiftFigures sh = shift();
    EXPECT_EQ(sh.bankCard, 50);
    EXPECT_EQ(sh.card1, 20);
    EXPECT_EQ(sh.cash, 30);
    EXPECT_EQ(sh.sale, 100);
    const char* isBack = "select IsBack from QTVoucher where VoucherCode='VC000006'";
    EXPECT_EQ(scalar(billDb(), isBack).toInt(), 1);
    EXPECT_EQ(scalar(otherDb(), isBack).toInt() == 1, online()) << "the local copy follows an online bill";

    // The next bill cannot tender it again; the label acts as F4.
    ASSERT_TRUE(SetdtsMainValue(dm, bill, clock));
    bill.dtsDetail.clear();
    addLine("00000005", 100, 1);
    openPay();
    dir.prompter.clear();
    modals.on<TfrmBankCardPay>([](TfrmBankCardPay& w) {
        QTest::keyClick(&w, Qt::Key_F6);
        w.suiBtCancel->click();
    });
    modals.on<TfrmVoucherCode>([](TfrmVoucherCode& w) {
        w.suiEdtInput->setText(QStringLiteral("VC000006"));
        w.suiBtOk->click();
        w.suiBtCancel->click();
    });
    QTest::mouseClick(pay->lblBankCardPay, Qt::LeftButton);
    backToPay();
    EXPECT_EQ(modals.driven, 4);
    EXPECT_EQ(modals.failSafes, 0);
    expectBoxes(dir.prompter, {hintOf("The voucher can not  be found !")}, "voucher again" + mode());
    EXPECT_EQ(s(pay->payment().tenders().voucherCode), "");
    EXPECT_EQ(boxText(pay->suiEdtReciveAmount), "");
}

// A common card earns points on the part of the bill that bears them, on the
// database of the work mode.
TEST_P(PaymentScreenTest, CardTotalsAndPointsRiseOnTheWorkModesDatabase)
{
    const CardFigures before = card(billDb(), "8800000001");
    const CardFigures otherBefore = card(otherDb(), "8800000001");
    dir.session.PerJFAmount = 0;
    dir.session.SPNotDiscount = true; // promotion lines earn no points
    putCard("8800000001", 1);
    addLine("00000005", 100, 1, 0);
    addLine("00000006", 20, 1, 1); // a promotion line earns no points
    ASSERT_EQ(dir.session.NoPointAmount, 20);
    openPay();
    type(QStringLiteral("120"));
    press(Qt::Key_F12);
    expectBoxes(dir.prompter, {}, "common card" + mode());
    ASSERT_TRUE(pay->blnFinish());

    const CardFigures after = card(billDb(), "8800000001");
    EXPECT_EQ(after.pointTotal, before.pointTotal + 100);
    EXPECT_EQ(after.totalSaleAmount, before.totalSaleAmount + 120);
    EXPECT_EQ(after.totalSaleCount, before.totalSaleCount + 1);
    EXPECT_EQ(after.amount, before.amount);
    const CardFigures other = card(otherDb(), "8800000001");
    EXPECT_EQ(other.pointTotal, otherBefore.pointTotal + (online() ? 100 : 0)) << "the local copy follows an online bill";
    EXPECT_EQ(other.totalSaleCount, otherBefore.totalSaleCount + (online() ? 1 : 0));
    EXPECT_EQ(dir.session.PerJFAmount, 1);
}

// The database refuses the bill: the commit's own message, then the screen's;
// nothing is stored, the shift is untouched and the screen stays open for
// another try.
TEST_P(PaymentScreenTest, RefusedCommitKeepsTheScreenOpen)
{
    refuseBills();
    addLine("00000005", 45, 1);
    openPay();
    type(QStringLiteral("50"));
    press(Qt::Key_F12);

    ASSERT_EQ(dir.prompter.entries.size(), 2) << s(dir.prompter.texts().join('|'));
    const auto& commit = dir.prompter.entries.at(0);
    EXPECT_EQ(s(commit.caption), "");
    EXPECT_EQ(commit.icon, PromptIcon::Error);
    EXPECT_TRUE(commit.text.startsWith(commitFailurePrefix())) << s(commit.text);
    EXPECT_TRUE(commit.text.contains(QLatin1String("bill refused by the"))) << s(commit.text);
    const auto& screen = dir.prompter.entries.at(1);
    EXPECT_EQ(s(screen.caption), "Error!");
    EXPECT_EQ(s(screen.text), "Saving the bill has failed!");
    EXPECT_TRUE(payOpen());
    EXPECT_FALSE(pay->blnFinish());
    EXPECT_EQ(storedBills(billDb()), 0) << mode();
    EXPECT_EQ(storedLines(billDb(), orderNo()), 0);
    const ShiftFigures sh = shift();
    EXPECT_EQ(sh.cash + sh.sale, 0) << "no shift amount";

    // Once the database takes bills again, OK stores it.
    acceptBills();
    dir.prompter.clear();
    press(Qt::Key_F12);
    expectBoxes(dir.prompter, {}, "second try");
    EXPECT_FALSE(payOpen());
    EXPECT_EQ(storedBills(billDb()), 1);
    EXPECT_EQ(shift().sale, 45);
}

INSTANTIATE_TEST_SUITE_P(Modes, PaymentScreenTest, ::testing::Bool(), paymentModeName);

// The devices after a stored bill: the pole display on one end of a socat
// pseudo-terminal pair; the receipt printer's port, which the cash drawer is
// wired through as well, a named pipe the test reads. At each of its sends
// the display line takes in what the printer port had received by then,
// which shows the order of the steps.
class OrderNotingLine : public SerialDisplay {
public:
    bool com_send(const QByteArray& bytes) override
    {
        takePrinted();
        printedAtSend.push_back(printed.size());
        return SerialDisplay::com_send(bytes);
    }
    // Reads what is waiting in the printer port's pipe.
    void takePrinted()
    {
        char buf[512];
        ssize_t n;
        while (printerFd >= 0 && (n = ::read(printerFd, buf, sizeof buf)) > 0) printed.append(buf, int(n));
    }

    int printerFd = -1;
    QByteArray printed;                // everything the printer port received
    std::vector<qsizetype> printedAtSend; // its size at each display send
};

class PaymentDevicesTest : public PaymentScreenTest {
protected:
    void SetUp() override
    {
        PaymentScreenTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(pty.start(dir.path()));
        ASSERT_EQ(::mkfifo(QFile::encodeName(printerPipe).constData(), 0600), 0);
        line.printerFd = ::open(QFile::encodeName(printerPipe).constData(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(line.printerFd, 0);

        const QString ini = dir.settingsPath();
        set("HaveScreen", "Y");
        set("ScreenType", "DIY-PDLED8");
        set("ScreenPort", "Com1");
        set("HaveCashBox", "Y");
        set("CashBoxPort", "0");
        set("CashBoxCommand", "27+112+0+50+250");
        set("HavePrinter", "Y");
        set("PrintModel", "0");
        set("PrintPort", "LPT1");
        WriteSetting(ini, QStringLiteral("PortMap"), QStringLiteral("Com1"), displayEnd);
        WriteSetting(ini, QStringLiteral("PortMap"), QStringLiteral("LPT1"), printerPipe);
        OpenPoleDisplay(ini, line);
        ASSERT_EQ(s(line.openPath()), s(displayEnd));
    }
    void TearDown() override
    {
        line.com_rest();
        if (line.printerFd >= 0) ::close(line.printerFd);
        PaymentScreenTest::TearDown();
    }

    void set(const char* key, const char* value)
    {
        WriteSetting(dir.settingsPath(), QStringLiteral("HardWareSet"), QLatin1String(key), QLatin1String(value));
    }

    // What reached the display within a short while, as spaced hex.
    std::string displayed(int expected) { return pty.received(expected).toHex(' ').toStdString(); }

    test::PtyPair pty;
    const QString& displayEnd = pty.deviceEnd;
    QString printerPipe = dir.path() + QStringLiteral("/printer");
    OrderNotingLine line;
};

// "Gathering" 100 (lamp 3) and "change" 30 (lamp 4) as the display shows
// them; the drawer's command bytes as the printer port gets them.
const char* const kReceived100 = "1b 73 33 1b 51 41 31 30 30 2e 30 30 0d";
const char* const kChange30 = "1b 73 34 1b 51 41 33 30 2e 30 30 0d";
const QByteArray kDrawerOpen = QByteArray::fromHex("1b700032fa0d0a");

// The amount received shows before the drawer opens and the receipt prints,
// the change after them; with F9 the receipt is left out and the rest works.
TEST_P(PaymentDevicesTest, DisplayDrawerReceiptDisplayInOrderAndF9LeavesOutTheReceipt)
{
    for (const bool receipt : {true, false}) {
        const std::string ctx = (receipt ? "with receipt" : "F9: no receipt") + mode();
        SCOPED_TRACE(ctx);
        ASSERT_TRUE(SetdtsMainValue(dm, bill, clock));
        bill.dtsDetail.clear();
        addLine("00000005", 70, 1);
        openPay(0, 0, &line);
        line.takePrinted();
        line.printed.clear();
        line.printedAtSend.clear();
        if (!receipt) {
            press(Qt::Key_F9);
            EXPECT_EQ(s(pay->lblPrintReceipt->text()), "Print Receipt[F9]");
            EXPECT_FALSE(pay->payment().printReceipt());
            press(Qt::Key_F9);
            EXPECT_EQ(s(pay->lblPrintReceipt->text()), "No Print Receipt[F9]");
            EXPECT_TRUE(pay->payment().printReceipt());
            press(Qt::Key_F9);
        }
        type(QStringLiteral("100"));
        press(Qt::Key_F12);
        expectBoxes(dir.prompter, {}, ctx);
        EXPECT_TRUE(topErrors.isEmpty()) << s(topErrors.join('|'));
        EXPECT_FALSE(payOpen());
        EXPECT_EQ(displayed(25), std::string(kReceived100) + " " + kChange30);

        line.takePrinted();
        ASSERT_EQ(line.printedAtSend.size(), 4u);
        EXPECT_EQ(line.printedAtSend[0], 0) << "nothing printed before the amount received shows";
        EXPECT_EQ(line.printedAtSend[1], 0);
        EXPECT_EQ(line.printedAtSend[2], line.printed.size()) << "all printed before the change shows";
        EXPECT_EQ(line.printedAtSend[3], line.printed.size());
        EXPECT_TRUE(line.printed.startsWith(kDrawerOpen)) << line.printed.toHex(' ').toStdString();
        if (receipt) {
            EXPECT_GT(line.printed.size(), kDrawerOpen.size()) << "the receipt follows the drawer";
            // The receipt shows the payment the screen published before it.
            const QByteArray text = line.printed.mid(kDrawerOpen.size());
            EXPECT_TRUE(text.contains("Account Receivable: 70")) << text.toStdString();
            EXPECT_TRUE(text.contains("Client Payment: 100  Change: 30")) << text.toStdString();
        } else {
            EXPECT_EQ(line.printed, kDrawerOpen) << "no receipt";
        }
    }
}

// A device that fails does not stop the others: the display still shows the
// change, the failures of the bill are told in one box, the bill stays
// stored and the screen closes as after any paid bill.
TEST_P(PaymentDevicesTest, AFailingDrawerIsToldOnceAndTheBillIsKept)
{
    WriteSetting(dir.settingsPath(), QStringLiteral("PortMap"), QStringLiteral("LPT1"), dir.path());
    addLine("00000005", 70, 1);
    openPay(0, 0, &line);
    type(QStringLiteral("100"));
    press(Qt::Key_F12);

    EXPECT_TRUE(topErrors.isEmpty()) << s(topErrors.join('|'));
    ASSERT_EQ(dir.prompter.entries.size(), 1) << s(dir.prompter.texts().join('|'));
    const QString report = dir.prompter.entries.first().text;
    EXPECT_EQ(s(dir.prompter.entries.first().caption), "Error!");
    EXPECT_TRUE(report.startsWith(QStringLiteral("The bill is stored, but a device did not work:\r\nCash drawer: "
                                                 "Cannot open the printer port LPT1 (")))
        << s(report);
    EXPECT_TRUE(report.contains(QStringLiteral("\r\nReceipt printer: Cannot open the printer port LPT1 (")))
        << s(report);
    EXPECT_EQ(displayed(25), std::string(kReceived100) + " " + kChange30) << "the change is shown all the same";
    EXPECT_TRUE(pay->blnFinish());
    EXPECT_FALSE(storedBill(billDb(), orderNo()).isEmpty()) << mode();
    EXPECT_EQ(shift().sale, 70);
    EXPECT_FALSE(payOpen());
    EXPECT_EQ(storedBills(billDb()), 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, PaymentDevicesTest, ::testing::Bool(), paymentModeName);

} // namespace
