// The saving-card, bank card/voucher and voucher code windows, driven by keys
// on both work modes: the demo head office online, the local file offline.
#include "cards/CardTestRows.h"

#include "app/PosApplication.h"
#include "app/PosSession.h"
#include "app/Startup.h"
#include "checkout/PaymentSession.h"
#include "checkout/TfrmBankCardPay.h"
#include "checkout/TfrmCardPay.h"
#include "checkout/TfrmVoucherCode.h"
#include "sales/BillBuffer.h"
#include "ui/DialogTestKit.h"
#include "ui/ModalDriver.h"
#include "support/TestHelpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <functional>

using namespace zarel;
using zarel::test::Box;
using zarel::test::expectBoxes;
using zarel::test::Modals;

namespace {

Box hint(const char* text) { return test::hintBox(text); }

const char* const kNotEnough = "The balance in the card is not enough!";
const char* const kNegativeCard = "The card payment can not be negative!";
const char* const kTooLittle = "You input too little amount!";
const char* const kTooBig = "You input too big a amount!";
// The doubled blanks and the spelling here and in the next constants belong to the expected text;
// tidying them up changes what the tests demand of the windows.
const char* const kVoucherAbove = "The Voucher  amount can not be greater than Account receivable!";
const char* const kBankAbove = "The banck card  amount can not be greater than Account receivable!";
// The limit itself is already refused: the cases below expect this hint when the payment is
// exactly 100 short, and none when it is 99.99 short.
const char* const kPayShort =
    "Payment is not enough! The account receivable minus total received can not be greater than 100!";
const char* const kPayOver =
    "Payment is too big!  The total received  minus account receivable can not be greater than 100!";
const char* const kNoVoucher = "The voucher can not  be found !";

const char* const kSavingCard = "8800000004"; // a saving card of the demo data

// Shows `window` modally and runs `drive` on it once it is active; the
// fail-safe of Modals must not have been needed.
template <class W>
int runModal(W& window, const std::function<void(W&)>& drive, Modals& modals, const std::string& ctx)
{
    // Registration comes before exec(), which does not return until the window closes. The Modals
    // object is the caller's, so a driver can register handlers for windows opened from this one.
    modals.on<W>([&](W& w) {
        // The drivers check focus and press keys, and both are only meaningful once the window is
        // active.
        EXPECT_TRUE(test::activated(&w)) << ctx;
        drive(w);
    });
    const int result = window.exec();
    EXPECT_EQ(modals.failSafes, 0) << ctx;
    return result;
}

// For windows that open no other window: the handlers live in a local Modals and end with this
// call.
template <class W>
int runModal(W& window, const std::function<void(W&)>& drive, const std::string& ctx)
{
    Modals modals;
    return runModal(window, drive, modals, ctx);
}

// Gives `box` the focus and presses Enter in it.
void enterIn(QLineEdit* box)
{
    // keyClick delivers the key to the box whether or not it has the focus. The focus is set first
    // so that a later check of focusWidget() sees where the window moved it from this box.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);
}

// The focused box with its whole text selected, as a refusal leaves it.
void expectSelected(QWidget& window, QLineEdit* box, const std::string& ctx)
{
    EXPECT_EQ(window.focusWidget(), box) << ctx;
    // For an empty box both sides are empty, so there only the focus check above says anything.
    EXPECT_EQ(s(box->selectedText()), s(box->text())) << ctx;
}

// Runs each test once per work mode, the mode being the test parameter. Tests arrange a card
// balance or vouchers, build a bill with billOf(), show a tender window on the resulting payment,
// and check the window's results, the hint boxes and, for some, the payment itself.
class TenderWindowsTest : public test::CardTill {
protected:
    void SetUp() override
    {
        test::CardTill::SetUp();
        // A fatal failure inside the base SetUp only returns from that function, so it has to be
        // asked for here before the session is used.
        if (HasFatalFailure()) return;
        dir.session.CardCode = QString::fromLatin1(kSavingCard);
        // The discount is only displayed by these tests: the card window must show "95", while the
        // card and cash parts add up to the full bill.
        dir.session.CardDiscount = 95;
        // The day vouchers are valid on: the head office's online (the
        // till's clock is years away from it there), the till's offline.
        day = ServerNow(dm, clock).date();
        // These checks guard the setup itself. If both clocks showed the same day online, a window
        // that took the till's date instead of the server's would pass the voucher tests
        // unnoticed.
        if (online()) {
            EXPECT_NE(day, clock.now().date());
        } else {
            EXPECT_EQ(day, clock.now().date());
        }
        // Boxes recorded during the setup are dropped, so that a test compares only what its own
        // window prompted.
        dir.prompter.clear();
    }

    void setBalance(const char* code, double amount)
    {
        // The update goes to the database in use for the current mode. It can also be called from
        // a driver while a window is open, which is how a balance changing under the cashier is
        // played.
        dm.current().exec(QStringLiteral("update QTCards set Amount=:Amount where CardsCode=:Code"),
                          {{QStringLiteral("Amount"), amount}, {QStringLiteral("Code"), QString::fromLatin1(code)}});
    }

    // A voucher valid from `begin` to `end` (days from the voucher day, at
    // the given times).
    void addVoucher(const char* code, double amount, int beginDay, QTime beginTime, int endDay, QTime endTime,
                    QVariant isBack)
    {
        // Vouchers are the head office's to issue.
        (online() ? db->book() : dm.current()).exec(QStringLiteral("insert into QTVoucher (VoucherNo,VoucherCode,Amount,BeginDate,EndDate,"
                                         "IsBack,DownLogNo) values (:No,:Code,:Amount,:Begin,:End,:IsBack,1)"),
                          {{QStringLiteral("No"), QStringLiteral("T-") + QString::fromLatin1(code)},
                           {QStringLiteral("Code"), QString::fromLatin1(code)},
                           {QStringLiteral("Amount"), amount},
                           {QStringLiteral("Begin"), QDateTime(day.addDays(beginDay), beginTime)},
                           {QStringLiteral("End"), QDateTime(day.addDays(endDay), endTime)},
                           {QStringLiteral("IsBack"), isBack}});
    }

    // Five vouchers around the edges of validity, two usable today and three not. Their amounts
    // all differ, so an amount found also tells which voucher it came from.
    void addVouchers()
    {
        const QTime midnight(0, 0), late(23, 0);
        // A null of type int, bound to store NULL in IsBack. Such a voucher must count as unused,
        // just like one with 0.
        const QVariant nullFlag(QMetaType(QMetaType::Int));
        // It ends today at 00:00, a moment that is already past during the day. It is found only
        // if whole days are compared and not times.
        addVoucher("VC-END-TODAY", 50, -10, midnight, 0, midnight, 0);
        // The opposite edge: it begins today at 23:00 and still has to be accepted earlier in the
        // day.
        addVoucher("VC-BEGIN-TONIGHT", 30, 0, late, 5, midnight, nullFlag);
        addVoucher("VC-TOMORROW", 40, 1, midnight, 10, midnight, 0);
        // Its dates run from yesterday to tomorrow, so nothing but the IsBack value 1 can be the
        // reason for refusing it.
        addVoucher("VC-USED", 60, -1, midnight, 1, midnight, 1);
        addVoucher("VC-ENDED", 70, -10, midnight, -1, late, 0);
    }

    // A bill of `amount` (its Amount and RealAmount) and its payment, opened:
    // what the tender windows split and hand their parts to.
    PaymentSession& billOf(double amount)
    {
        // The previous payment was built on header and lines, so it is ended before the two
        // buffers are replaced.
        payment.reset();
        // The condition 1=2 matches no row: the query supplies only the columns, and append()
        // below then adds the single bill row that is filled in.
        header = BillBuffer::fromQuery(dm.conClient(), QStringLiteral("Select * From QTSaleOrder Where 1=2"));
        lines = BillBuffer::fromQuery(dm.conClient(), QStringLiteral("Select * From QTSaleOrderDetail Where 1=2"));
        header.append();
        header.setValue(0, QStringLiteral("Amount"), amount);
        header.setValue(0, QStringLiteral("RealAmount"), amount);
        payment.emplace(dm, clock, header, lines);
        payment->open();
        // The reference stays good until the next call of billOf(), which destroys this payment.
        // Loops therefore build a new window for each bill.
        return *payment;
    }

    QDate day;
    BillBuffer header, lines;
    // Declared after the buffers it is built on, so it is destroyed before them. It is optional
    // because there is no bill to pay until billOf() is called.
    std::optional<PaymentSession> payment;
};

// ---- saving card ---------------------------------------------------------

TEST_P(TenderWindowsTest, CardPayOpensWithTheCardPartTheFreshBalanceAllows)
{
    // The card part is the smaller of balance and amount, and cash takes the rest: 77.25 on a bill
    // of 100.30 leaves 23.05. Computed texts are padded with blanks to seven characters, as in
    // "77.25  ", while the cash box shows a bare "0.00" when the card covers everything. The
    // blanks are part of what is compared.
    static const struct {
        const char* code;
        double balance;
        double amount;
        const char* card;
        const char* cash;
        const char* total;
        const char* balanceShown;
        const char* realShown;
    } cases[] = {
        {kSavingCard, 300, 250, "250.00 ", "0.00", "250.00 ", "300", "250.00 "},
        {kSavingCard, 100, 250, "100.00 ", "150.00 ", "250.00 ", "100", "250.00 "},
        {kSavingCard, 250, 250, "250.00 ", "0.00", "250.00 ", "250", "250.00 "},
        {kSavingCard, 77.25, 100.3, "77.25  ", "23.05  ", "100.30 ", "77.25", "100.30 "},
        {"NO-SUCH-CARD", 300, 250, "0.00   ", "250.00 ", "250.00 ", "0", "250.00 "},
    };
    for (const auto& c : cases) {
        const std::string ctx = std::string(c.code) + " balance " + std::to_string(c.balance) + mode();
        // The known card gets the balance even in the row with the unknown code. The "0" expected
        // there must come from the card not being found, since the only balance set is 300.
        setBalance(kSavingCard, c.balance);
        dir.session.CardCode = QString::fromLatin1(c.code);
        dir.prompter.clear();
        TfrmCardPay window(dm, billOf(c.amount));
        window.blnOK = true; // left over from an earlier use: the window resets it
        QString real, code, discount, balance, card, cash, total;
        bool openAfterEsc = false;
        const int result = runModal<TfrmCardPay>(window, [&](TfrmCardPay& w) {
            real = w.lblRealAmount->text();
            code = w.lblCardCode->text();
            discount = w.lblDiscount->text();
            balance = w.lblBalance->text();
            card = w.suiEdtCardAmount->text();
            cash = w.suiEdtCashAmount->text();
            total = w.lblTotal->text();
            EXPECT_EQ(w.windowTitle(), QStringLiteral("Saving Card Payment")) << ctx;
            expectSelected(w, w.suiEdtCardAmount, ctx);
            test::press(w, Qt::Key_Escape); // not a key of this window
            // A QDialog rejects itself on Escape by default. The result alone could not tell that
            // from the click on Cancel, so whether the window is still open is noted in between.
            openAfterEsc = w.isVisible();
            w.suiBtCancel->click();
        }, ctx);
        EXPECT_EQ(result, QDialog::Rejected) << ctx;
        EXPECT_FALSE(window.blnOK) << ctx;
        EXPECT_TRUE(openAfterEsc) << ctx;
        EXPECT_EQ(s(real), c.realShown) << ctx;
        EXPECT_EQ(s(code), c.code) << ctx;
        EXPECT_EQ(s(discount), "95") << ctx;
        EXPECT_EQ(s(balance), c.balanceShown) << ctx;
        EXPECT_EQ(s(card), c.card) << ctx;
        EXPECT_EQ(s(cash), c.cash) << ctx;
        EXPECT_EQ(s(total), c.total) << ctx;
        expectBoxes(dir.prompter, {}, ctx);
    }
}

TEST_P(TenderWindowsTest, CardPayEnterAndOkCheckBalanceAndTolerance)
{
    enum Action { EnterCard, EnterCash, Ok };
    // Closed is also the start value and stands for a focus on none of the three widgets.
    enum Focus { CardBox, CashBox, OkButton, Closed };
    // The bill is 250 and the balance 300. Enter in the card box puts 250 minus the card part into
    // cash, so 200 gives 50.00 and 300 gives -50.00. The tolerance looks at the sum: 100 + 50.01
    // is 99.99 short and passes, 300 + 50 is 100 over and does not. The rows 400 / -150 and -50 /
    // 300 both add up to exactly 250, so only the checks on the card part can refuse them.
    static const struct {
        const char* card;
        const char* cash;
        Action action;
        const char* hint; // nullptr: none
        // Enter turns an empty box it is pressed in into "0", whereas OK leaves the empty text as
        // it is; the rows with "" rely on this difference.
        const char* cardAfter;
        const char* cashAfter;
        Focus focus;
    } cases[] = {
        // Enter in "This Payment:" proposes the rest as cash, within the balance.
        {"200", "", EnterCard, nullptr, "200", "50.00  ", CashBox},
        {"300", "", EnterCard, nullptr, "300", "-50.00 ", CashBox},
        {"", "7", EnterCard, nullptr, "0", "250.00 ", CashBox},
        {"300.01", "", EnterCard, kNotEnough, "300.01", "", CardBox},
        // Enter in "Make-up Cash:": 100 below or above is refused, 99.99 is not.
        {"100", "50", EnterCash, kTooLittle, "100", "50", CashBox},
        {"100", "50.01", EnterCash, nullptr, "100", "50.01", OkButton},
        {"300", "50", EnterCash, kTooBig, "300", "50", CashBox},
        {"300", "49.99", EnterCash, nullptr, "300", "49.99", OkButton},
        {"100", "", EnterCash, kTooLittle, "100", "0", CashBox},
        // OK repeats the tolerance check and also guards the card part.
        {"100", "50.01", Ok, nullptr, "100", "50.01", Closed},
        {"", "250", Ok, nullptr, "", "250", Closed},
        {"100", "50", Ok, kTooLittle, "100", "50", CashBox},
        {"300", "50", Ok, kTooBig, "300", "50", CashBox},
        {"400", "-150", Ok, kNotEnough, "400", "-150", CardBox},
        {"-50", "300", Ok, kNegativeCard, "-50", "300", CardBox},
    };
    setBalance(kSavingCard, 300);
    for (const auto& c : cases) {
        const std::string ctx = std::string("card \"") + c.card + "\" cash \"" + c.cash + "\" action "
            + std::to_string(c.action) + mode();
        dir.prompter.clear();
        TfrmCardPay window(dm, billOf(250));
        bool open = false;
        Focus focus = Closed;
        QString cardAfter, cashAfter, selected;
        const int result = runModal<TfrmCardPay>(window, [&](TfrmCardPay& w) {
            // Both boxes are overwritten because the window opens with its own proposal, here
            // 250.00 from the card. Each row must start from exactly the texts it names.
            w.suiEdtCardAmount->setText(QString::fromLatin1(c.card));
            w.suiEdtCashAmount->setText(QString::fromLatin1(c.cash));
            if (c.action == EnterCard) enterIn(w.suiEdtCardAmount);
            if (c.action == EnterCash) enterIn(w.suiEdtCashAmount);
            if (c.action == Ok) w.suiBtOk->click();
            open = w.isVisible();
            cardAfter = w.suiEdtCardAmount->text();
            cashAfter = w.suiEdtCashAmount->text();
            QWidget* f = w.focusWidget();
            // An open window with the focus on some other widget also yields Closed. It does not
            // slip through, because the check for an open window compares with a row that names a
            // real widget.
            focus = f == w.suiEdtCardAmount ? CardBox : f == w.suiEdtCashAmount ? CashBox : f == w.suiBtOk ? OkButton : Closed;
            // This checks the selection in the box that was found focused; whether it was the
            // right box is checked after the window has closed.
            if (c.hint) expectSelected(w, focus == CardBox ? w.suiEdtCardAmount : w.suiEdtCashAmount, ctx);
            if (open) w.suiBtCancel->click();
        }, ctx);
        if (c.hint) {
            expectBoxes(dir.prompter, {hint(c.hint)}, ctx);
        } else {
            expectBoxes(dir.prompter, {}, ctx);
        }
        EXPECT_EQ(s(cardAfter), c.cardAfter) << ctx;
        EXPECT_EQ(s(cashAfter), c.cashAfter) << ctx;
        if (c.focus == Closed) {
            EXPECT_FALSE(open) << ctx;
            EXPECT_EQ(result, QDialog::Accepted) << ctx;
            EXPECT_TRUE(window.blnOK) << ctx;
            // An empty text converts to 0, so the row with no card part and 250 in cash expects 0
            // and 250 here.
            EXPECT_DOUBLE_EQ(window.fltCardAmount, QString::fromLatin1(c.card).toDouble()) << ctx;
            EXPECT_DOUBLE_EQ(window.fltCashAmount, QString::fromLatin1(c.cash).toDouble()) << ctx;
        } else {
            EXPECT_TRUE(open) << ctx;
            EXPECT_EQ(focus, c.focus) << ctx;
            EXPECT_FALSE(window.blnOK) << ctx;
        }
    }
}

// OK hands the split to the payment, which reads the balance afresh: a card
// another till spent from while the window was open is not overdrawn.
TEST_P(TenderWindowsTest, CardPayOkChecksTheBalanceAsItIsNow)
{
    setBalance(kSavingCard, 300);
    TfrmCardPay window(dm, billOf(250));
    bool open = false;
    const int result = runModal<TfrmCardPay>(window, [&](TfrmCardPay& w) {
        EXPECT_EQ(s(w.suiEdtCardAmount->text()), "250.00 ");
        // The proposal of 250 was covered when the window opened with a balance of 300. Now it is
        // not, and only a fresh reading of the card at OK can notice that.
        setBalance(kSavingCard, 100);
        w.suiBtOk->click();
        open = w.isVisible();
        expectSelected(w, w.suiEdtCardAmount, mode());
        w.suiBtCancel->click();
    }, mode());
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(open);
    EXPECT_FALSE(window.blnOK);
    expectBoxes(dir.prompter, {hint(kNotEnough)}, mode());
    // The refused split must leave no trace in the payment, otherwise a later tender would be
    // added to a card part that was never taken.
    EXPECT_EQ(payment->tenders().cardPayAmount, 0);
}

TEST_P(TenderWindowsTest, CardPayByKeysAlone)
{
    // Balance 100 on 250: the cashier takes 80 from the card, the rest in
    // cash, and confirms with Enter on OK. Letters and blanks are dropped.
    setBalance(kSavingCard, 100);
    TfrmCardPay window(dm, billOf(250));
    QString cash, totalWhileTyping;
    const int result = runModal<TfrmCardPay>(window, [&](TfrmCardPay& w) {
        // The proposal is selected when the window opens, so the first digit replaces it. The
        // letters and the blank are dropped one by one, leaving 80.
        QTest::keyClicks(w.suiEdtCardAmount, QStringLiteral("a8 x0"));
        totalWhileTyping = w.lblTotal->text();
        // Until this Enter the cash box still holds the opening proposal of 150.00; the key
        // recomputes it as 250 - 80 = 170 and moves the focus there.
        test::press(w, Qt::Key_Return);
        cash = w.suiEdtCashAmount->text();
        test::press(w, Qt::Key_Return); // in the cash box
        test::press(w, Qt::Key_Return); // on OK
    }, mode());
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(window.blnOK);
    EXPECT_EQ(s(totalWhileTyping), "230.00 "); // 80 + the 150.00 proposed on opening
    EXPECT_EQ(s(cash), "170.00 ");
    EXPECT_DOUBLE_EQ(window.fltCardAmount, 80);
    EXPECT_DOUBLE_EQ(window.fltCashAmount, 170);
    expectBoxes(dir.prompter, {}, mode());
}

// A paste by key obeys the rule of the typed keys: the clipboard's text goes
// in only when it is made of an amount's characters.
TEST_P(TenderWindowsTest, CardPayRefusesPastedTextThatIsNoAmount)
{
    setBalance(kSavingCard, 100);
    TfrmCardPay window(dm, billOf(250));
    QString refused, taken;
    runModal<TfrmCardPay>(window, [&](TfrmCardPay& w) {
        w.suiEdtCardAmount->setFocus();
        // The proposed amount is removed first, so that a refused paste is seen as an empty box.
        w.suiEdtCardAmount->clear();
        // Typed key by key, this text would be reduced to 80. A paste is taken or refused as a
        // whole, so nothing of it may arrive.
        QGuiApplication::clipboard()->setText(QStringLiteral("8x0"));
        QTest::keyClick(w.suiEdtCardAmount, Qt::Key_V, Qt::ControlModifier);
        refused = w.suiEdtCardAmount->text();
        // The same keystroke with a proper amount is the counter-check: it shows that pasting
        // works, and that the empty box before was a refusal.
        QGuiApplication::clipboard()->setText(QStringLiteral("80"));
        QTest::keyClick(w.suiEdtCardAmount, Qt::Key_V, Qt::ControlModifier);
        taken = w.suiEdtCardAmount->text();
        w.suiBtCancel->click();
    }, mode());
    EXPECT_EQ(s(refused), "");
    EXPECT_EQ(s(taken), "80");
}

// The total has to follow each change of a box and cope with text that is not yet a number, such
// as a lone minus sign.
TEST_P(TenderWindowsTest, CardPayTotalCountsEmptyAndHalfTypedBoxesAsNothing)
{
    setBalance(kSavingCard, 300);
    TfrmCardPay window(dm, billOf(250));
    QStringList totals;
    runModal<TfrmCardPay>(window, [&](TfrmCardPay& w) {
        // The card box holds 250.00 here, so the total becomes 262.50. With the card box empty or
        // just "-" it is 12.50, and with "-2" it is 12.5 - 2 = 10.50.
        w.suiEdtCashAmount->setText(QStringLiteral("12.5"));
        totals << w.lblTotal->text();
        w.suiEdtCardAmount->clear();
        totals << w.lblTotal->text();
        w.suiEdtCardAmount->setText(QStringLiteral("-"));
        totals << w.lblTotal->text();
        w.suiEdtCardAmount->setText(QStringLiteral("-2"));
        totals << w.lblTotal->text();
        w.suiBtCancel->click();
    }, mode());
    EXPECT_EQ(totals, QStringList({"262.50 ", "12.50  ", "12.50  ", "10.50  "}));
}

TEST_P(TenderWindowsTest, CardPayReportsATextThatIsNoNumber)
{
    setBalance(kSavingCard, 300);
    QStringList errors;
    // The hook refers to the local list of errors, so the previous one is kept and put back before
    // this test returns; a hook left in place would point to a list that is gone.
    const auto previous = PosApplication::setErrorHook([&](const QString& text) { errors << text; });
    TfrmCardPay window(dm, billOf(250));
    bool open = false;
    runModal<TfrmCardPay>(window, [&](TfrmCardPay& w) {
        // Every character is one that an amount may contain, so the key filter lets the text
        // through and only the conversion to a number finds it wrong.
        QTest::keyClicks(w.suiEdtCardAmount, QStringLiteral("1.2.3"));
        test::press(w, Qt::Key_Return);
        open = w.isVisible();
        w.suiBtOk->click();
        if (w.isVisible()) w.suiBtCancel->click();
    }, mode());
    PosApplication::setErrorHook(previous);
    EXPECT_TRUE(open);
    EXPECT_FALSE(window.blnOK);
    // One error for Enter and one for OK. The total, which is updated while typing, must not add
    // errors of its own.
    EXPECT_EQ(errors, QStringList({"'1.2.3' is not a valid floating point value",
                                   "'1.2.3' is not a valid floating point value"}));
    expectBoxes(dir.prompter, {}, mode());
}

// ---- bank card and voucher -------------------------------------------------

TEST_P(TenderWindowsTest, BankCardPayEnterSplitsAndChecks)
{
    // The values index the array of boxes in the driver below, so both must keep the same order.
    enum Field { Bank, Voucher, Cash };
    // The bill is 100. Enter in the first two boxes sets cash to 100 minus both parts: 60 and 20
    // leave 20.00, 10 and 150 give -60.00. Enter in the cash box checks the sum: 0.01 is 99.99
    // short and passes, 100 + 100 is 100 over and is refused, 60 + 20 + 119.99 is 99.99 over and
    // passes.
    static const struct {
        const char* bank;
        const char* voucher;
        const char* cash;
        Field enterIn;
        const char* hint;
        const char* cashAfter;
        Field focus;            // the box focused with its text selected...
        bool okFocused = false; // ...unless the OK button has the focus
    } cases[] = {
        {"60", "20", "0", Bank, nullptr, "20.00  ", Cash},
        {"60", "20", "0", Voucher, nullptr, "20.00  ", Cash},
        {"100", "", "", Bank, nullptr, "0.00   ", Cash},
        {"", "", "5", Voucher, nullptr, "100.00 ", Cash},
        // Each box is held against the amount only on Enter in it.
        {"10", "150", "0", Bank, nullptr, "-60.00 ", Cash},
        {"100.01", "0", "0", Bank, kBankAbove, "0", Bank},
        {"0", "100.01", "0", Voucher, kVoucherAbove, "0", Voucher},
        // Enter in the cash box: 100 short or over is refused, 99.99 is not.
        {"0", "0", "0", Cash, kPayShort, "0", Cash},
        {"0", "0.01", "", Cash, nullptr, "0", Cash, true},
        {"100", "0", "100", Cash, kPayOver, "100", Cash},
        {"60", "20", "119.99", Cash, nullptr, "119.99", Cash, true},
    };
    for (const auto& c : cases) {
        const std::string ctx = std::string("bank \"") + c.bank + "\" voucher \"" + c.voucher + "\" cash \""
            + c.cash + "\" Enter in " + std::to_string(c.enterIn) + mode();
        // With the voucher option on, the voucher box is disabled and filled only by a code, so
        // these rows need it off.
        dir.session.Voucher = false;
        dir.prompter.clear();
        TfrmBankCardPay window(dm, billOf(100));
        bool open = false, okFocused = false;
        QString cashAfter;
        runModal<TfrmBankCardPay>(window, [&](TfrmBankCardPay& w) {
            QLineEdit* boxes[] = {w.suiEdtBankCard, w.suiEdtVoucher, w.suiEdtCash};
            w.suiEdtBankCard->setText(QString::fromLatin1(c.bank));
            w.suiEdtVoucher->setText(QString::fromLatin1(c.voucher));
            w.suiEdtCash->setText(QString::fromLatin1(c.cash));
            enterIn(boxes[c.enterIn]);
            open = w.isVisible();
            cashAfter = w.suiEdtCash->text();
            okFocused = w.focusWidget() == w.suiBtOk;
            if (!c.okFocused) expectSelected(w, boxes[c.focus], ctx);
            // An empty box became "0" on Enter.
            for (QLineEdit* b : boxes) EXPECT_FALSE(b->text().isEmpty()) << ctx;
            w.suiBtCancel->click();
        }, ctx);
        if (c.hint) {
            expectBoxes(dir.prompter, {hint(c.hint)}, ctx);
        } else {
            expectBoxes(dir.prompter, {}, ctx);
        }
        EXPECT_TRUE(open) << ctx;
        EXPECT_EQ(s(cashAfter), c.cashAfter) << ctx;
        EXPECT_EQ(okFocused, c.okFocused) << ctx;
        EXPECT_FALSE(window.blnOK) << ctx;
    }
}

TEST_P(TenderWindowsTest, BankCardPayWithoutVoucherOptionTakesATypedVoucherAmount)
{
    dir.session.Voucher = false;
    TfrmBankCardPay window(dm, billOf(100));
    window.VoucherNo = QStringLiteral("OLD"); // left over: the window empties it
    Modals modals;
    // Both start with the opposite of what is expected, so the checks fail if the driver never
    // sets them.
    bool codeShown = true, voucherUsable = false;
    QString real, received;
    bool openAfterF6 = false;
    const int result = runModal<TfrmBankCardPay>(window, [&](TfrmBankCardPay& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Bank Card Payment/Voucher"));
        real = w.lblRealAmount->text();
        received = w.lblTotalReceived->text();
        codeShown = w.suiBtCode->isVisible();
        voucherUsable = w.suiEdtVoucher->isEnabled() && !w.suiEdtVoucher->isReadOnly();
        expectSelected(w, w.suiEdtBankCard, "opening");
        EXPECT_EQ(s(w.suiEdtBankCard->text()), "0");
        QTest::keyClicks(w.suiEdtBankCard, QStringLiteral("6 0"));
        test::press(w, Qt::Key_F6); // no code entry without the option
        // Visibility alone is not enough, since this window would stay visible beneath a code
        // window. It must also still be the active modal one.
        openAfterF6 = w.isVisible() && QApplication::activeModalWidget() == &w;
        w.suiEdtVoucher->setFocus();
        // The box holds "0"; selecting it lets the typed digits replace it. The x is dropped,
        // which leaves 20, and Enter then sets cash to 100 - 60 - 20 = 20.
        w.suiEdtVoucher->selectAll();
        QTest::keyClicks(w.suiEdtVoucher, QStringLiteral("2x0"));
        test::press(w, Qt::Key_Return);
        test::press(w, Qt::Key_F5);
    }, modals, mode());
    EXPECT_EQ(modals.driven, 1) << "only the bank card window";
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_FALSE(codeShown);
    EXPECT_TRUE(voucherUsable);
    EXPECT_TRUE(openAfterF6);
    EXPECT_EQ(s(real), "100.00 ");
    EXPECT_EQ(s(received), "100.00 ");
    EXPECT_TRUE(window.blnOK);
    EXPECT_DOUBLE_EQ(window.fltBankCardAmount, 60);
    EXPECT_DOUBLE_EQ(window.fltCardCashAmount, 20);
    EXPECT_DOUBLE_EQ(window.fltCashAmount, 20);
    EXPECT_EQ(s(window.VoucherNo), "");
    EXPECT_EQ(s(window.strBankNo), "");
    expectBoxes(dir.prompter, {}, mode());
}

TEST_P(TenderWindowsTest, BankCardPayOkHandsTheBoxesToThePaymentsCheckedEntry)
{
    // OK[F5] and its button hand the boxes (empty counts as 0) to the
    // payment, which refuses what Enter in the boxes refuses: the window
    // stays open on the box to correct, and the payment keeps none of it.
    static const struct {
        const char* bank;
        const char* voucher;
        const char* cash;
        const char* hint; // nullptr: taken
        const char* box;  // the box focused after a refusal
    } cases[] = {
        {" 500 ", "", "-1.5", kBankAbove, "suiEdtBankCard"},
        {"0", "100.01", "0", kVoucherAbove, "suiEdtVoucher"},
        {"0", "0", "0", kPayShort, "suiEdtCash"},
        {"50", "", "150", kPayOver, "suiEdtCash"},
        {" 60 ", "", "40", nullptr, nullptr},
    };
    // The key and the button must lead to the same checks, so every row is run through both.
    for (const bool byButton : {false, true}) {
        for (const auto& c : cases) {
            const std::string ctx = std::string(byButton ? "button " : "F5 ") + c.bank + "/" + c.voucher + "/" + c.cash + mode();
            dir.session.Voucher = false;
            dir.prompter.clear();
            TfrmBankCardPay window(dm, billOf(100));
            bool open = false;
            QString focused, selected;
            const int result = runModal<TfrmBankCardPay>(window, [&](TfrmBankCardPay& w) {
                w.suiEdtBankCard->setText(QString::fromLatin1(c.bank));
                w.suiEdtVoucher->setText(QString::fromLatin1(c.voucher));
                w.suiEdtCash->setText(QString::fromLatin1(c.cash));
                if (byButton)
                    w.suiBtOk->click();
                else
                    test::press(w, Qt::Key_F5);
                open = w.isVisible();
                if (!open) return;
                // The focused box is noted by its object name because the table is written before
                // any window exists and cannot hold pointers to widgets.
                focused = w.focusWidget() ? w.focusWidget()->objectName() : QString();
                selected = w.focusWidget() == w.suiEdtBankCard ? w.suiEdtBankCard->selectedText() : QString();
                w.suiBtCancel->click();
            }, ctx);
            EXPECT_EQ(open, c.hint != nullptr) << ctx;
            if (c.hint) {
                EXPECT_EQ(result, QDialog::Rejected) << ctx;
                EXPECT_FALSE(window.blnOK) << ctx;
                expectBoxes(dir.prompter, {hint(c.hint)}, ctx);
                EXPECT_EQ(s(focused), c.box) << ctx;
                if (QByteArray(c.box) == "suiEdtBankCard") {
                    // The selected text still has its blanks, as in " 500 ": a refusal leaves the
                    // box as the cashier typed it.
                    EXPECT_EQ(s(selected), c.bank) << ctx;
                }
                EXPECT_FALSE(payment->payment().has_value()) << ctx;
            } else {
                EXPECT_EQ(result, QDialog::Accepted) << ctx;
                EXPECT_TRUE(window.blnOK) << ctx;
                expectBoxes(dir.prompter, {}, ctx);
                EXPECT_DOUBLE_EQ(window.fltBankCardAmount, 60) << ctx;
                EXPECT_DOUBLE_EQ(window.fltCardCashAmount, 0) << ctx;
                EXPECT_DOUBLE_EQ(window.fltCashAmount, 40) << ctx;
                EXPECT_DOUBLE_EQ(payment->tenders().bankCardAmount, 60) << ctx;
                // If the payment held no sum, -1 would be compared and the check would fail with a
                // message instead of throwing an exception.
                EXPECT_DOUBLE_EQ(payment->payment().value_or(-1), 100) << ctx;
            }
        }
    }
}

// With the option on, the amount cannot be typed. The code window has to supply it, and leaving
// that window without a code must change nothing.
TEST_P(TenderWindowsTest, BankCardPayTakesAVoucherOnlyByItsCode)
{
    addVouchers();
    dir.session.Voucher = true;
    TfrmBankCardPay window(dm, billOf(100));
    Modals modals;
    bool codeShown = false, voucherEnabled = true, voucherReadOnly = false;
    QString voucherAfterCancel, voucherAfterCode, cashAfterCode, cashAfterEnter;
    int codeWindows = 0;
    // This handler serves the first opening of the code window. It is registered before the main
    // window is shown, so it is ready when the driver clicks the button.
    modals.on<TfrmVoucherCode>([&](TfrmVoucherCode& v) {
        ++codeWindows;
        v.suiBtCancel->click(); // the first code window is left without a code
    });
    const int result = runModal<TfrmBankCardPay>(window, [&](TfrmBankCardPay& w) {
        codeShown = w.suiBtCode->isVisible();
        voucherEnabled = w.suiEdtVoucher->isEnabled();
        voucherReadOnly = w.suiEdtVoucher->isReadOnly();
        // The code window is modal, so the click returns only after that window has closed. The
        // voucher box can then be read at once.
        w.suiBtCode->click();
        voucherAfterCancel = w.suiEdtVoucher->text();
        // Registering again for the same window type gives the second opening another behaviour:
        // this time a code is typed. The shared counter must end at 2, one for each opening.
        modals.on<TfrmVoucherCode>([&](TfrmVoucherCode& v) {
            ++codeWindows;
            EXPECT_TRUE(test::activated(&v));
            QTest::keyClicks(v.suiEdtInput, QStringLiteral("VC-END-TODAY"));
            QTest::keyClick(v.suiEdtInput, Qt::Key_Return);
        });
        w.suiEdtBankCard->setFocus();
        test::press(w, Qt::Key_F6);
        voucherAfterCode = w.suiEdtVoucher->text();
        cashAfterCode = w.suiEdtCash->text();
        w.suiEdtBankCard->setText(QStringLiteral("30"));
        // The voucher's 50 is in its box by now, so Enter computes cash as 100 - 30 - 50 = 20.
        enterIn(w.suiEdtBankCard);
        cashAfterEnter = w.suiEdtCash->text();
        test::press(w, Qt::Key_F5);
    }, modals, mode());
    EXPECT_EQ(codeWindows, 2);
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(codeShown);
    EXPECT_FALSE(voucherEnabled);
    EXPECT_TRUE(voucherReadOnly);
    EXPECT_EQ(s(voucherAfterCancel), "0");
    EXPECT_EQ(s(voucherAfterCode), "50");
    EXPECT_EQ(s(cashAfterCode), "0") << "cash waits for Enter in the bank card box";
    EXPECT_EQ(s(cashAfterEnter), "20.00  ");
    EXPECT_TRUE(window.blnOK);
    EXPECT_EQ(s(window.VoucherNo), "VC-END-TODAY");
    // The three parts are 50, 30 and 20, all different, so the checks show which field carries
    // which. The voucher's amount comes back in this one.
    EXPECT_DOUBLE_EQ(window.fltCardCashAmount, 50);
    EXPECT_DOUBLE_EQ(window.fltBankCardAmount, 30);
    EXPECT_DOUBLE_EQ(window.fltCashAmount, 20);
    expectBoxes(dir.prompter, {}, mode());
}

TEST_P(TenderWindowsTest, BankCardPayCancelForgetsTheVoucherFound)
{
    addVouchers();
    dir.session.Voucher = true;
    // Both ways out are tried, since the key and the button each have to drop the voucher.
    for (const bool byEsc : {false, true}) {
        const std::string ctx = std::string(byEsc ? "Esc" : "Cancel[Esc]") + mode();
        TfrmBankCardPay window(dm, billOf(100));
        Modals modals;
        QString found;
        const int result = runModal<TfrmBankCardPay>(window, [&](TfrmBankCardPay& w) {
            modals.on<TfrmVoucherCode>([&](TfrmVoucherCode& v) {
                EXPECT_TRUE(test::activated(&v));
                QTest::keyClicks(v.suiEdtInput, QStringLiteral("VC-BEGIN-TONIGHT"));
                v.suiBtOk->click();
            });
            test::press(w, Qt::Key_F6);
            // Read before leaving, to prove that a voucher had been found. Without it, the empty
            // number checked after the window has closed could just mean that the code was never
            // accepted.
            found = w.VoucherNo;
            if (byEsc)
                test::press(w, Qt::Key_Escape);
            else
                w.suiBtCancel->click();
        }, modals, ctx);
        EXPECT_EQ(result, QDialog::Rejected) << ctx;
        EXPECT_EQ(s(found), "VC-BEGIN-TONIGHT") << ctx;
        EXPECT_EQ(s(window.VoucherNo), "") << ctx;
        EXPECT_FALSE(window.blnOK) << ctx;
    }
}

// ---- voucher code -------------------------------------------------------------

TEST_P(TenderWindowsTest, VoucherCodeFindsOnlyUnusedVouchersValidToday)
{
    addVouchers();
    // Blanks around a code are ignored for the search, and the code returned has none. The last
    // row contains quotes and must be treated as plain text that matches no voucher.
    static const struct {
        const char* typed;
        const char* found; // nullptr: not found
        double amount;
    } cases[] = {
        {"VC-END-TODAY", "VC-END-TODAY", 50},         // its last day, though that began at midnight
        {"VC-BEGIN-TONIGHT", "VC-BEGIN-TONIGHT", 30}, // its first day, though that starts at 23:00; IsBack null
        {" VC-END-TODAY ", "VC-END-TODAY", 50},
        {"VC-TOMORROW", nullptr, 0},
        {"VC-USED", nullptr, 0},
        {"VC-ENDED", nullptr, 0},
        {"' or '1'='1", nullptr, 0},
    };
    for (const auto& c : cases) {
        const std::string ctx = std::string("\"") + c.typed + "\"" + mode();
        dir.prompter.clear();
        TfrmVoucherCode window(dm, billOf(100));
        bool open = false;
        QString selected;
        const int result = runModal<TfrmVoucherCode>(window, [&](TfrmVoucherCode& w) {
            EXPECT_EQ(w.windowTitle(), QStringLiteral("Code Input")) << ctx;
            EXPECT_EQ(w.lblMsg->text(), QStringLiteral("Voucher Code")) << ctx;
            QTest::keyClicks(w.suiEdtInput, QString::fromLatin1(c.typed));
            QTest::keyClick(w.suiEdtInput, Qt::Key_Return);
            open = w.isVisible();
            // After a failed search the whole text is expected to be selected exactly as typed, so
            // that the next code replaces it.
            selected = w.suiEdtInput->selectedText();
            if (open) w.suiBtCancel->click();
        }, ctx);
        if (c.found) {
            EXPECT_EQ(result, QDialog::Accepted) << ctx;
            EXPECT_FALSE(open) << ctx;
            EXPECT_EQ(s(window.strVoucherCode), c.found) << ctx;
            EXPECT_DOUBLE_EQ(window.fltVoucherAmount, c.amount) << ctx;
            expectBoxes(dir.prompter, {}, ctx);
        } else {
            EXPECT_TRUE(open) << ctx;
            EXPECT_EQ(s(selected), c.typed) << ctx;
            EXPECT_EQ(result, QDialog::Rejected) << ctx;
            EXPECT_EQ(s(window.strVoucherCode), "") << ctx;
            expectBoxes(dir.prompter, {hint(kNoVoucher)}, ctx);
        }
    }
}

TEST_P(TenderWindowsTest, VoucherCodeRefusesAnEmptyCodeAndCancelReturnsNone)
{
    addVouchers();
    // A code made only of blanks counts as empty. It must get the hint about an empty code, not
    // the one about a voucher that was not found.
    for (const char* typed : {"", "   "}) {
        const std::string ctx = std::string("\"") + typed + "\"" + mode();
        dir.prompter.clear();
        TfrmVoucherCode window(dm, billOf(100));
        bool open = false;
        const int result = runModal<TfrmVoucherCode>(window, [&](TfrmVoucherCode& w) {
            QTest::keyClicks(w.suiEdtInput, QString::fromLatin1(typed));
            // The Enter key is covered by the test above, so here the button is used.
            w.suiBtOk->click();
            open = w.isVisible();
            expectSelected(w, w.suiEdtInput, ctx);
            w.suiBtCancel->click();
        }, ctx);
        EXPECT_TRUE(open) << ctx;
        EXPECT_EQ(result, QDialog::Rejected) << ctx;
        // Cancelling must return no code, so a caller that looks at the code sees that there is
        // none.
        EXPECT_EQ(s(window.strVoucherCode), "") << ctx;
        expectBoxes(dir.prompter,
                    {{QStringLiteral("hint"), PromptIcon::Information, QStringLiteral("The code can not be empty!")}},
                    ctx);
    }
}

} // namespace

// Supplies the two work modes to every TEST_P above and names them through modeName. Without it,
// GoogleTest would have no parameter to run these tests with.
INSTANTIATE_TEST_SUITE_P(WorkModes, TenderWindowsTest, ::testing::Values(false, true), zarel::test::modeName);
