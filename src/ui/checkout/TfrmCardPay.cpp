/*
 * Splits the bill amount between its saving card and make-up cash, and offers both parts to the
 * payment. initPayment loads the balance into balance_, proposes a split from it and fills the
 * boxes; any change of their text runs showTotal. Enter in the card box recomputes the cash, and
 * Enter in the cash box checks the sum and moves to OK. confirm then reads both boxes once more
 * and leaves the decision to the payment, closing the window only when it accepts.
 */
#include "checkout/TfrmCardPay.h"

#include "app/PosSession.h"
#include "app/ReportErrors.h"
#include "cards/Cards.h"
#include "checkout/TenderBoxes.h"
#include "checkout/PaymentSession.h"
#include "checkout/TenderRules.h"
#include "data/DataHelpers.h"
#include "data/TDMFM.h"
#include "sales/BillRules.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace zarel {

namespace {

// Creates and names a label in one expression, so that the constructor can use it in its
// initialiser list.
QLabel* valueLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

TfrmCardPay::TfrmCardPay(TDMFM& dm, PaymentSession& payment, QWidget* parent)
    : TfrmRootDialog(parent)
    , lblRealAmount(valueLabel(this, "lblRealAmount"))
    , lblCardCode(valueLabel(this, "lblCardCode"))
    , lblDiscount(valueLabel(this, "lblDiscount"))
    , lblBalance(valueLabel(this, "lblBalance"))
    , lblTotal(valueLabel(this, "lblTotal"))
    , suiEdtCardAmount(new QLineEdit(this))
    , suiEdtCashAmount(new QLineEdit(this))
    , suiBtOk(new QPushButton(QStringLiteral("OK"), this))
    , suiBtCancel(new QPushButton(QStringLiteral("Cancel"), this))
    , dm_(dm)
    , payment_(payment)
{
    setObjectName(QStringLiteral("frmCardPay"));
    // Typed keys are filtered in formKeyDown as well, but text from the context menu or a drop is
    // stopped only by the box itself.
    for (QLineEdit* box : {suiEdtCardAmount, suiEdtCashAmount}) KeepAmountCharacters(box);
    setWindowTitle(QStringLiteral("Saving Card Payment"));
    // Only Enter in the two boxes and the buttons act here: no Enter to move
    // on, no Esc to leave.
    setCommonKeysEnabled(false);
    suiEdtCardAmount->setObjectName(QStringLiteral("suiEdtCardAmount"));
    suiEdtCashAmount->setObjectName(QStringLiteral("suiEdtCashAmount"));
    suiBtOk->setObjectName(QStringLiteral("suiBtOk"));
    suiBtCancel->setObjectName(QStringLiteral("suiBtCancel"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Account receivable:"), lblRealAmount);
    form->addRow(QStringLiteral("Card Id:"), lblCardCode);
    form->addRow(QStringLiteral("Discount:"), lblDiscount);
    form->addRow(QStringLiteral("Card Balance:"), lblBalance);
    form->addRow(QStringLiteral("This Payment:"), suiEdtCardAmount);
    form->addRow(QStringLiteral("Make-up Cash:"), suiEdtCashAmount);
    form->addRow(QStringLiteral("Total Payment："), lblTotal);
    LayOutTenderWindow(this, form, suiBtOk, suiBtCancel, {suiEdtCardAmount, suiEdtCashAmount});

    // textChanged also fires on setText, unlike textEdited, so the total follows the amounts
    // proposed by initPayment and cardEntered as well as typing.
    connect(suiEdtCardAmount, &QLineEdit::textChanged, this, [this] { showTotal(); });
    connect(suiEdtCashAmount, &QLineEdit::textChanged, this, [this] { showTotal(); });
    connect(suiBtOk, &QPushButton::clicked, this, [this] { ReportErrors([this] { confirm(); }); });
    connect(suiBtCancel, &QPushButton::clicked, this, [this] {
        blnOK = false;
        reject();
    });
}

void TfrmCardPay::showEvent(QShowEvent* event)
{
    TfrmRootDialog::showEvent(event);
    // initPayment asks the payment for the card balance, so an error raised there is reported here
    // instead of escaping from a Qt event handler.
    if (!event->spontaneous()) ReportErrors([this] { initPayment(); });
}

void TfrmCardPay::initPayment()
{
    blnOK = false;
    fltCardAmount = 0;
    fltCashAmount = 0;
    // The split starts from billAmount, whereas the bank card window starts from amountDue.
    fltRealAmount = payment_.billAmount();
    const PosSession& s = dm_.session;
    lblRealAmount->setText(PayAmountText(fltRealAmount));
    lblCardCode->setText(s.CardCode);
    lblDiscount->setText(ShortestDecimal(s.CardDiscount));
    // Balance and boxes are emptied before the balance is read. If savingCardBalance throws, the
    // window then shows a zero balance and empty boxes, not the figures of an earlier show, and
    // the card check works with 0.
    balance_ = 0;
    lblBalance->setText(ShortestDecimal(balance_));
    suiEdtCardAmount->clear();
    suiEdtCashAmount->clear();
    balance_ = payment_.savingCardBalance();
    lblBalance->setText(ShortestDecimal(balance_));
    const SavingCardSplit split = ProposeSavingCardSplit(fltRealAmount, balance_);
    suiEdtCardAmount->setText(PayAmountText(split.card));
    suiEdtCashAmount->setText(split.cash == 0 ? QStringLiteral("0.00") : PayAmountText(split.cash));
    SelectBox(suiEdtCardAmount);
}

// Works for half-typed text too: 80 in the card box and "-" in the cash box give a total of 80.
void TfrmCardPay::showTotal()
{
    // While a box is being typed in it may hold no number yet ("-"); it then
    // counts as 0 here and is refused only when the cashier goes on.
    const double card = ParseBoxAmount(suiEdtCardAmount->text()).value_or(0.0);
    const double cash = ParseBoxAmount(suiEdtCashAmount->text()).value_or(0.0);
    lblTotal->setText(PayAmountText(card + cash));
}

// Keys are examined only while an amount box has the focus. Enter has to be handled here because
// the common dialog keys are switched off in the constructor.
bool TfrmCardPay::formKeyDown(QKeyEvent* event)
{
    QWidget* focused = focusWidget();
    const bool amountBox = focused == suiEdtCardAmount || focused == suiEdtCashAmount;
    if (!amountBox) return false;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        ReportErrors([this, focused] {
            if (focused == suiEdtCardAmount)
                cardEntered();
            else
                cashEntered();
        });
        // Enter is used up whether or not the check passed; the check has already placed the
        // focus.
        return true;
    }
    return AmountKeyRefused(*event);
}

// An empty box counts as 0, which puts the whole amount on cash. Otherwise cash becomes the
// remainder: 100 to pay with 80 from the card proposes 20.
void TfrmCardPay::cardEntered()
{
    if (suiEdtCardAmount->text().trimmed().isEmpty()) suiEdtCardAmount->setText(QStringLiteral("0"));
    const double card = BoxAmount(suiEdtCardAmount->text());
    // The check comes before the cash box is written, so a refused card part leaves the cash as it
    // was.
    if (!cardPartAcceptable(card)) return;
    suiEdtCashAmount->setText(PayAmountText(fltRealAmount - card));
    SelectBox(suiEdtCashAmount);
}

// The card box is read again because it may have been edited since its own Enter. Only the sum is
// checked here; the card part is not compared with the balance again until confirm.
void TfrmCardPay::cashEntered()
{
    if (suiEdtCashAmount->text().trimmed().isEmpty()) suiEdtCashAmount->setText(QStringLiteral("0"));
    const double card = BoxAmount(suiEdtCardAmount->text());
    const double cash = BoxAmount(suiEdtCashAmount->text());
    if (!totalAcceptable(card, cash)) return;
    suiBtOk->setFocus();
}

void TfrmCardPay::confirm()
{
    fltCardAmount = BoxAmount(suiEdtCardAmount->text());
    fltCashAmount = BoxAmount(suiEdtCashAmount->text());
    // The payment checks both parts again, with the balance as it is now: a
    // part typed and confirmed without Enter must not overdraw the card.
    PaymentSession::TenderBox refused = PaymentSession::TenderBox::None;
    if (!payment_.takeSavingCard(fltCardAmount, fltCashAmount, &refused)) {
        // Any answer other than Card, None included, selects the cash box.
        SelectBox(refused == PaymentSession::TenderBox::Card ? suiEdtCardAmount : suiEdtCashAmount);
        return;
    }
    blnOK = true;
    accept();
}

// Compares with balance_, the figure read when the window was shown. It may be out of date by the
// time of OK, which is why confirm does not rely on this result.
bool TfrmCardPay::cardPartAcceptable(double card)
{
    if (SavingCardPartAcceptable(dm_.prompter, card, balance_)) return true;
    SelectBox(suiEdtCardAmount);
    return false;
}

// On refusal the cash box is selected, since cash is the part that makes up the difference.
bool TfrmCardPay::totalAcceptable(double card, double cash)
{
    if (SavingCardTotalAcceptable(dm_.prompter, fltRealAmount, card, cash)) return true;
    SelectBox(suiEdtCashAmount);
    return false;
}

} // namespace zarel
