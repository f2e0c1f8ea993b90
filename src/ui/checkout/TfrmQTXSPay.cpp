/*
 * Runs the payment screen on top of one PaymentSession, which holds the figures that the boxes
 * mirror. Typed text goes through paymentTyped and setBoxPayment into the payment, and the change
 * comes back from it. The tender windows and the deduction alter the payment directly, after which
 * showFigures brings the boxes into line. The payment must be opened before it is used: FormShow
 * does so, unless the caller already has through openPayment. saveBill commits, drives the devices
 * and then closes; after the commit, the screen's keys can only close it.
 */
#include "checkout/TfrmQTXSPay.h"

#include "app/PosSession.h"
#include "app/ReportErrors.h"
#include "checkout/PaymentSession.h"
#include "checkout/TenderRules.h"
#include "checkout/TfrmBankCardPay.h"
#include "checkout/TfrmCardPay.h"
#include "data/DataHelpers.h"
#include "data/TDMFM.h"
#include "devices/ReceiptPrinting.h"
#include "devices/SerialDisplay.h"
#include "sales/EntryLimits.h"
#include "sales/BillBuffer.h"
#include "sales/SaleCommandLabel.h"
#include "sales/TfrmRootInput.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace zarel {

namespace {

// Each caption names what F9 would do next, so kPrintOn, shown while a receipt will be printed,
// reads "No Print Receipt".
const QString kPrintOn = QStringLiteral("No Print Receipt[F9]");
const QString kPrintOff = QStringLiteral("Print Receipt[F9]");

// Only the length is limited here. Unlike the boxes of the tender windows, these take any
// character, and paymentTyped turns away text that is not a number.
QLineEdit* amountBox(const char* name, bool readOnly, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(readOnly);
    e->setMaxLength(limits::kNumberLength);
    QFont f = e->font();
    f.setPointSize(f.pointSize() * 2);
    e->setFont(f);
    e->setMinimumWidth(220);
    return e;
}

} // namespace

// The payment is created here but not opened, so a caller can open it early for the saving card
// window and show the screen afterwards.
TfrmQTXSPay::TfrmQTXSPay(TDMFM& dm, const Clock& clock, BillBuffer& header, BillBuffer& lines, QWidget* parent)
    : TfrmRootDialog(parent)
    , poleLine(&SerialDisplay::process())
    , dm_(dm)
    , clock_(clock)
    , payment_(std::make_unique<PaymentSession>(dm, clock, header, lines))
{
    setObjectName(QStringLiteral("frmQTXSPay"));
    setWindowTitle(QStringLiteral("Gathering"));
    // The screen's own keys replace the common dialog keys.
    setCommonKeysEnabled(false);

    suiEdtAmount = amountBox("suiEdtAmount", true, this);
    suiEdtReciveAmount = amountBox("suiEdtReciveAmount", false, this);
    suiEdtBackAmount = amountBox("suiEdtBackAmount", true, this);
    // Without focus on the two display boxes, Tab goes straight between the payment box and the
    // buttons, the places formKeyDown tests for Enter.
    suiEdtAmount->setFocusPolicy(Qt::NoFocus);
    suiEdtBackAmount->setFocusPolicy(Qt::NoFocus);

    auto* boxes = new QGridLayout;
    const struct {
        const char* caption;
        QLineEdit* box;
    } rows[] = {{"  Account Receivable:", suiEdtAmount},
                {"   Client's Payment:", suiEdtReciveAmount},
                {"Change:", suiEdtBackAmount}};
    int r = 0;
    for (const auto& row : rows) {
        boxes->addWidget(new QLabel(QString::fromLatin1(row.caption), this), r, 0, Qt::AlignRight);
        boxes->addWidget(row.box, r, 1);
        ++r;
    }

    // A plain label with no click handler: the saving card window opens by F2 only, while the two
    // command labels below also react to clicks.
    lblCardPay = new QLabel(QStringLiteral("Saving Card Payment   [F2]"), this);
    lblCardPay->setObjectName(QStringLiteral("lblCardPay"));
    lblBankCardPay =
        new SaleCommandLabel(QStringLiteral("Bank Card Payment/Voucher      [F4]"), QStringLiteral("Label6"), this);
    lblDecimalDeduction =
        new SaleCommandLabel(QStringLiteral("Decimal Deduction       [F5]"), QStringLiteral("Label4"), this);
    lblPrintReceipt = new QLabel(kPrintOn, this);
    lblPrintReceipt->setObjectName(QStringLiteral("Label5"));

    suiBtSave = new QPushButton(QStringLiteral("OK [F12]"), this);
    suiBtSave->setObjectName(QStringLiteral("suiBtSave"));
    suiBtCancel = new QPushButton(QStringLiteral("Cance [Esc]"), this);
    suiBtCancel->setObjectName(QStringLiteral("suiBtCancel"));
    // Otherwise QDialog could press OK on an Enter in the payment box, while formKeyDown wants
    // that Enter only to move the focus.
    for (QPushButton* b : {suiBtSave, suiBtCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    // A braced list in a range-for needs one element type, hence the casts to the common base
    // QLabel.
    for (QLabel* l : {lblCardPay, static_cast<QLabel*>(lblBankCardPay), static_cast<QLabel*>(lblDecimalDeduction),
                      lblPrintReceipt})
        layout->addWidget(l);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(suiBtSave);
    buttons->addWidget(suiBtCancel);
    layout->addLayout(buttons);

    connect(suiEdtReciveAmount, &QLineEdit::textChanged, this, [this] { ReportErrors([this] { paymentTyped(); }); });
    connect(lblBankCardPay, &SaleCommandLabel::clicked, this, [this] { ReportErrors([this] { bankCardPayment(); }); });
    connect(lblDecimalDeduction, &SaleCommandLabel::clicked, this,
            [this] { ReportErrors([this] { decimalDeduction(); }); });
    connect(suiBtSave, &QPushButton::clicked, this, [this] { save(); });
    connect(suiBtCancel, &QPushButton::clicked, this, [this] { reject(); });
}

// Defined here because the header only forward-declares PaymentSession, and unique_ptr needs the
// complete type to delete it.
TfrmQTXSPay::~TfrmQTXSPay() = default;

// opened_ is set only after open() returns, so if it throws, the next call tries again.
PaymentSession& TfrmQTXSPay::openPayment()
{
    if (!opened_) payment_->open();
    opened_ = true;
    return *payment_;
}

bool TfrmQTXSPay::blnFinish() const
{
    return payment_->finished();
}

void TfrmQTXSPay::showEvent(QShowEvent* event)
{
    TfrmRootDialog::showEvent(event);
    // FormShow runs once in the life of the screen. Showing it again must not reset the caption or
    // the figures already agreed.
    if (event->spontaneous() || shown_) return;
    shown_ = true;
    ReportErrors([this] { FormShow(); });
}

void TfrmQTXSPay::FormShow()
{
    openPayment();
    lblPrintReceipt->setText(kPrintOn);
    // On a saving-card bill the box takes the cash handed over for the cash
    // part, and the change is given on it.
    lblCardPay->setVisible(payment_->savingCard());
    showFigures();
    suiEdtReciveAmount->setFocus();
}

void TfrmQTXSPay::showFigures()
{
    // Without the blocker, setText and clear would run paymentTyped and write the displayed text
    // back into the payment as though the cashier had typed it.
    const QSignalBlocker quiet(suiEdtReciveAmount);
    suiEdtAmount->setText(PayAmountText(payment_->amountDue()));
    const std::optional<double> paid = boxPayment();
    if (!paid) {
        suiEdtReciveAmount->clear();
        suiEdtBackAmount->clear();
        return;
    }
    // What the cashier typed stays as typed; a payment set by a tender
    // window or by OK is shown as an amount.
    const std::optional<double> typed = ParseBoxAmount(suiEdtReciveAmount->text());
    // Testing AmountAbove in both directions asks whether the two amounts differ. A typed "50"
    // stays as it is while the payment is 50, but is replaced once a tender window sets 80.
    if (suiEdtReciveAmount->text().trimmed().isEmpty() || !typed || AmountAbove(*typed, *paid)
        || AmountAbove(*paid, *typed))
        suiEdtReciveAmount->setText(PayAmountText(*paid));
    suiEdtBackAmount->setText(PayAmountText(payment_->change()));
}

void TfrmQTXSPay::paymentTyped()
{
    const QString text = suiEdtReciveAmount->text();
    if (text.trimmed().isEmpty()) {
        // An empty box means that no payment has been stated, which is kept apart from a payment
        // of 0.
        setBoxPayment(std::nullopt);
        suiEdtBackAmount->clear();
        return;
    }
    const std::optional<double> paid = ParseBoxAmount(text);
    if (!paid) {
        ShowHint(dm_, QStringLiteral("The client's payment: of you input is not a figure!"));
        // Signals are not blocked here, so clear() runs this method again with empty text, and
        // that inner run resets both the payment and the change.
        suiEdtReciveAmount->clear();
        suiEdtReciveAmount->setFocus();
        return;
    }
    setBoxPayment(*paid);
    suiEdtBackAmount->setText(PayAmountText(payment_->change()));
}

// Must choose by the same test as setBoxPayment, or the box would show one figure and change
// another.
std::optional<double> TfrmQTXSPay::boxPayment() const
{
    return payment_->savingCard() ? payment_->cashHanded() : payment_->payment();
}

void TfrmQTXSPay::setBoxPayment(std::optional<double> amount)
{
    if (payment_->savingCard())
        payment_->setCashHanded(amount);
    else
        payment_->setPayment(amount);
}

bool TfrmQTXSPay::formKeyDown(QKeyEvent* event)
{
    // Each case sets this before it acts, so a key whose action throws still counts as used and is
    // not handled a second time elsewhere.
    bool used = false;
    ReportErrors([&] {
        // Once the bill is committed, whatever key arrives just closes the screen, so none can
        // alter a stored payment.
        if (payment_->finished()) {
            used = true;
            accept();
            return;
        }
        switch (event->key()) {
        case Qt::Key_F2:
            used = true;
            // FormShow hides the label on bills without a saving card; F2 is then used up without
            // effect.
            if (!lblCardPay->isHidden()) savingCardPayment();
            return;
        case Qt::Key_F4:
            used = true;
            bankCardPayment();
            return;
        case Qt::Key_F5:
            used = true;
            decimalDeduction();
            return;
        case Qt::Key_F9:
            used = true;
            togglePrint();
            return;
        case Qt::Key_F12:
            used = true;
            saveBill();
            return;
        case Qt::Key_Escape:
            used = true;
            reject();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Saving from the payment box takes two presses of Enter: the first moves to OK, the
            // second saves. With the focus elsewhere, Enter is left unused.
            if (focusWidget() == suiEdtReciveAmount) {
                used = true;
                suiBtSave->setFocus();
            } else if (focusWidget() == suiBtSave) {
                used = true;
                saveBill();
            }
            return;
        default:
            return;
        }
    });
    return used;
}

void TfrmQTXSPay::savingCardPayment()
{
    TfrmCardPay w(dm_, *payment_, this);
    w.exec();
    // The window has already passed its split to the payment, so only the boxes need refreshing.
    // When it was cancelled nothing has changed.
    if (w.blnOK) showFigures();
}

void TfrmQTXSPay::bankCardPayment()
{
    // The payment is asked first, so the cashier does not fill in a window whose tender is not
    // allowed.
    if (!payment_->mayTakeBankCardOrVoucher()) return;
    TfrmBankCardPay w(dm_, *payment_, this);
    w.exec();
    if (w.blnOK) showFigures();
}

// Permission is asked before the input opens, and leaving the input without saving changes
// nothing. After a deduction the receivable and the change are both shown anew.
void TfrmQTXSPay::decimalDeduction()
{
    if (!payment_->mayDeduct()) return;
    TfrmRootInput input(dm_.prompter, this);
    input.setWindowTitle(QStringLiteral("decimal deduction"));
    input.lblMsg->setText(QStringLiteral("Amount"));
    input.intDataType = 3;
    input.exec();
    if (!input.blnSave) return;
    payment_->deduct(BoxAmount(input.strResult));
    showFigures();
}

void TfrmQTXSPay::togglePrint()
{
    payment_->togglePrint();
    // The caption is taken from the payment's own state after the switch, so the two cannot drift
    // apart.
    lblPrintReceipt->setText(payment_->printReceipt() ? kPrintOn : kPrintOff);
}

// Entry for the OK button and for callers, adding the error reporting. formKeyDown calls saveBill
// directly because it already runs inside ReportErrors.
void TfrmQTXSPay::save()
{
    ReportErrors([this] { saveBill(); });
}

void TfrmQTXSPay::saveBill()
{
    // ok() must not run again on a committed bill; another OK merely closes the screen.
    if (payment_->finished()) {
        accept();
        return;
    }
    switch (payment_->ok()) {
    case PaymentSession::OkResult::ProposedExact:
        // The payment has filled in a figure itself. It is shown selected, so the cashier can type
        // over it or press OK again to go on.
        showFigures();
        suiEdtReciveAmount->selectAll();
        return;
    case PaymentSession::OkResult::Refused:
        suiEdtReciveAmount->setFocus();
        suiEdtReciveAmount->selectAll();
        return;
    // The screen stays open with its figures unchanged, so OK can be tried again.
    case PaymentSession::OkResult::Failed:
        return;
    case PaymentSession::OkResult::Committed:
        break;
    }
    // The bill is stored whatever the devices do: each device gives up
    // within the port time-out and their failures are told in one box.
    // Anything else that goes wrong goes to the program's error display and
    // the next key closes the screen.
    bool devicesDone = false;
    ReportErrors([&] {
        PaymentSession::Devices devices;
        devices.poleLine = poleLine;
        devices.printReceipt = [](TDMFM& dm, const BillBuffer& header, const BillBuffer& lines) {
            PrintReceipt(dm, header, lines);
        };
        payment_->driveDevices(devices);
        // Reached only when driveDevices returns normally. After an exception the screen stays
        // open with the payment finished, the state in which formKeyDown and saveBill do nothing
        // but accept.
        devicesDone = true;
    });
    if (devicesDone) accept();
}

} // namespace zarel
