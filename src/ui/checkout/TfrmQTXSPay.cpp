#include "checkout/TfrmQTXSPay.h"

#include "app/PosSession.h"
#include "app/ReportErrors.h"
#include "app/Startup.h"
#include "checkout/BillCommit.h"
#include "checkout/PaymentFields.h"
#include "checkout/TenderRules.h"
#include "checkout/TfrmBankCardPay.h"
#include "checkout/TfrmCardPay.h"
#include "data/DataHelpers.h"
#include "data/TDMFM.h"
#include "devices/CashDrawer.h"
#include "devices/PoleDisplay.h"
#include "devices/ReceiptPrinting.h"
#include "devices/SerialDisplay.h"
#include "operators/Operators.h"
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
#include <QVBoxLayout>

namespace zarel {

namespace {

const QString kPrintOn = QStringLiteral("No Print Receipt[F9]");
const QString kPrintOff = QStringLiteral("Print Receipt[F9]");

QLineEdit* amountBox(const char* name, bool readOnly, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(readOnly);
    QFont f = e->font();
    f.setPointSize(f.pointSize() * 2);
    e->setFont(f);
    e->setMinimumWidth(220);
    return e;
}

// The value of an amount box; an empty box counts as 0.
double boxValue(const QLineEdit* box)
{
    return BoxAmount(box->text());
}

} // namespace

TfrmQTXSPay::TfrmQTXSPay(TDMFM& dm, const Clock& clock, BillBuffer& header, BillBuffer& lines, QWidget* parent)
    : TfrmRootDialog(parent)
    , dtsMain(header)
    , dtsDetail(lines)
    , poleLine(&SerialDisplay::process())
    , dm_(dm)
    , clock_(clock)
{
    setObjectName(QStringLiteral("frmQTXSPay"));
    setWindowTitle(QStringLiteral("Gathering"));
    // The screen's own keys replace the common dialog keys.
    setCommonKeysEnabled(false);

    suiEdtAmount = amountBox("suiEdtAmount", true, this);
    suiEdtReciveAmount = amountBox("suiEdtReciveAmount", false, this);
    suiEdtBackAmount = amountBox("suiEdtBackAmount", true, this);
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

    lblCardPay = new QLabel(QStringLiteral("Saving Card Payment   [F2]"), this);
    lblCardPay->setObjectName(QStringLiteral("lblCardPay"));
    Label6 = new SaleCommandLabel(QStringLiteral("Bank Card Payment/Voucher      [F4]"), QStringLiteral("Label6"), this);
    Label4 = new SaleCommandLabel(QStringLiteral("Decimal Deduction       [F5]"), QStringLiteral("Label4"), this);
    Label5 = new QLabel(kPrintOn, this);
    Label5->setObjectName(QStringLiteral("Label5"));

    suiBtSave = new QPushButton(QStringLiteral("OK [F12]"), this);
    suiBtSave->setObjectName(QStringLiteral("suiBtSave"));
    suiBtCancel = new QPushButton(QStringLiteral("Cance [Esc]"), this);
    suiBtCancel->setObjectName(QStringLiteral("suiBtCancel"));
    for (QPushButton* b : {suiBtSave, suiBtCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    for (QLabel* l : {lblCardPay, static_cast<QLabel*>(Label6), static_cast<QLabel*>(Label4), Label5})
        layout->addWidget(l);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(suiBtSave);
    buttons->addWidget(suiBtCancel);
    layout->addLayout(buttons);

    connect(suiEdtReciveAmount, &QLineEdit::textChanged, this, [this] { ReportErrors([this] { paymentChanged(); }); });
    connect(Label6, &SaleCommandLabel::clicked, this, [this] { ReportErrors([this] { bankCardPayment(); }); });
    connect(Label4, &SaleCommandLabel::clicked, this, [this] { ReportErrors([this] { decimalDeduction(); }); });
    connect(suiBtSave, &QPushButton::clicked, this, [this] { save(); });
    connect(suiBtCancel, &QPushButton::clicked, this, [this] { reject(); });
}

void TfrmQTXSPay::showEvent(QShowEvent* event)
{
    TfrmRootDialog::showEvent(event);
    if (event->spontaneous() || shown_) return;
    shown_ = true;
    ReportErrors([this] { FormShow(); });
}

void TfrmQTXSPay::FormShow()
{
    blnFinish = false;
    blnPrint = true;
    VoucherCode.clear();
    Label5->setText(kPrintOn);
    suiEdtAmount->setText(PayAmountText(dtsMain.value(0, QStringLiteral("RealAmount")).toDouble()));
    const bool savingCard = dm_.session.CardKind == 2;
    suiEdtReciveAmount->setReadOnly(savingCard);
    lblCardPay->setVisible(savingCard);
    if (savingCard)
        showPayment(CardPayAmount + CashAmount);
    else
        suiEdtReciveAmount->clear();
    suiEdtReciveAmount->setFocus();
}

void TfrmQTXSPay::paymentChanged()
{
    const QString text = suiEdtReciveAmount->text();
    if (text.trimmed().isEmpty()) {
        suiEdtBackAmount->clear();
        return;
    }
    const std::optional<double> payment = ParseBoxAmount(text);
    if (!payment) {
        ShowHint(dm_, QStringLiteral("The client's payment: of you input is not a figure!"));
        suiEdtReciveAmount->clear();
        suiEdtReciveAmount->setFocus();
        return;
    }
    const double change = *payment - boxValue(suiEdtAmount);
    dm_.session.ReceivedAmount = *payment;
    dm_.session.ChangeAmount = change;
    suiEdtBackAmount->setText(PayAmountText(change));
}

void TfrmQTXSPay::showPayment(double amount)
{
    const QString text = PayAmountText(amount);
    if (suiEdtReciveAmount->text() == text)
        paymentChanged(); // the receivable may have moved since
    else
        suiEdtReciveAmount->setText(text);
}

bool TfrmQTXSPay::formKeyDown(QKeyEvent* event)
{
    bool used = false;
    ReportErrors([&] {
        if (blnFinish) {
            used = true;
            accept();
            return;
        }
        switch (event->key()) {
        case Qt::Key_F2:
            used = true;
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
    TfrmCardPay w(dm_, this);
    w.fltRealAmount = dtsMain.value(0, QStringLiteral("Amount")).toDouble();
    w.exec();
    if (!w.blnOK) return;
    CardPayAmount = w.fltCardAmount;
    CashAmount = w.fltCashAmount;
    showPayment(CardPayAmount + CashAmount);
}

void TfrmQTXSPay::bankCardPayment()
{
    TfrmBankCardPay w(dm_, clock_, this);
    w.fltRealAmount = boxValue(suiEdtAmount);
    w.exec();
    if (!w.blnOK) return;
    BankCardNo = w.strBankNo;
    VoucherCode = w.VoucherNo;
    CashCardAmount = w.fltCardCashAmount;
    BankCardAmount = w.fltBankCardAmount;
    CashAmount = w.fltCashAmount;
    showPayment(BankCardAmount + CashAmount + CashCardAmount);
}

void TfrmQTXSPay::decimalDeduction()
{
    if (!CheckRight(dm_, Right::DecimalDeduction)) {
        ShowHint(dm_, QStringLiteral("Sorry, You are not authorized to decimal deduction!"));
        return;
    }
    TfrmRootInput input(dm_.prompter, this);
    input.setWindowTitle(QStringLiteral("decimal deduction"));
    input.lblMsg->setText(QStringLiteral("Amount"));
    input.intDataType = 3;
    input.exec();
    if (!input.blnSave) return;
    const double deduction = BoxAmount(input.strResult);
    if (deduction == 0) return;
    // Each deduction starts again from the bill's amount.
    suiEdtAmount->setText(PayAmountText(dtsMain.value(0, QStringLiteral("Amount")).toDouble() - deduction));
    paymentChanged();
}

void TfrmQTXSPay::togglePrint()
{
    blnPrint = !blnPrint;
    Label5->setText(blnPrint ? kPrintOn : kPrintOff);
}

void TfrmQTXSPay::save()
{
    ReportErrors([this] { saveBill(); });
}

void TfrmQTXSPay::saveBill()
{
    if (blnFinish) {
        accept();
        return;
    }
    if (suiEdtReciveAmount->text().trimmed().isEmpty()) {
        // The first OK proposes the exact amount; the next one saves.
        suiEdtReciveAmount->setText(suiEdtAmount->text());
        suiEdtReciveAmount->selectAll();
        return;
    }
    const double receivable = boxValue(suiEdtAmount);
    const double change = boxValue(suiEdtBackAmount);
    if (change < 0) {
        ShowHint(dm_, QStringLiteral("The amount of client payment input can not be less than the account receivable!"));
        suiEdtReciveAmount->setFocus();
        suiEdtReciveAmount->selectAll();
        return;
    }

    PosSession& session = dm_.session;
    PaymentTenders tenders;
    tenders.cardKind = session.CardKind;
    tenders.cardPayAmount = CardPayAmount;
    tenders.bankCardNo = BankCardNo;
    tenders.voucherCode = VoucherCode;
    tenders.bankCardAmount = BankCardAmount;
    tenders.voucherAmount = CashCardAmount;
    WritePaymentFields(dtsMain, receivable, change, tenders, ServerNow(dm_, clock_));
    CashAmount = dtsMain.value(0, QStringLiteral("CashAmount")).toDouble();

    if (!SavePosBill(dm_, dtsMain, dtsDetail, true)) {
        ShowError(dm_, QStringLiteral("Saving the bill has failed!"));
        return;
    }
    session.ReceivedAmount = change + receivable;
    session.ChangeAmount = change;
    blnFinish = true;

    // The bill is stored whatever the devices do. A device that fails stops
    // the ones after it; its error goes to the program's error display and
    // the next key closes the screen.
    bool devicesDone = false;
    ReportErrors([&] {
        driveDevices();
        devicesDone = true;
    });
    if (devicesDone) accept();
}

void TfrmQTXSPay::driveDevices()
{
    // Each device call reads its own "present" key (HaveScreen, HaveCashBox,
    // HavePrinter) and does nothing without it.
    const QString& settings = dm_.session.SettingsPath;
    ShowOnPoleDisplay(settings, PoleAmountReceived, boxValue(suiEdtReciveAmount), *poleLine);
    OpenCashDrawer(dm_.session, dm_.prompter);
    if (blnPrint) PrintReceipt(dm_, dtsMain, dtsDetail);
    ShowOnPoleDisplay(settings, PoleChange, dm_.session.ChangeAmount, *poleLine);
}

} // namespace zarel
