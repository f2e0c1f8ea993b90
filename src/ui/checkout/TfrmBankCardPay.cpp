/*
 * Runs the window that splits the amount due between bank card, voucher and cash, then offers the
 * split to the payment. Each fresh show resets boxes and results through initPayment. Enter in the
 * bank card or voucher box leads to splitEntered, which fills in the cash remainder, and Enter in
 * the cash box leads to cashEntered, which moves on to OK. Those checks only guide the cashier:
 * confirm reads the boxes again and the payment decides, so callers may use the amounts only when
 * blnOK is true.
 */
#include "checkout/TfrmBankCardPay.h"

#include "app/PosSession.h"
#include "app/ReportErrors.h"
#include "checkout/PaymentSession.h"
#include "checkout/TenderBoxes.h"
#include "checkout/TenderRules.h"
#include "checkout/TfrmVoucherCode.h"
#include "data/DataHelpers.h"
#include "data/TDMFM.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace zarel {

TfrmBankCardPay::TfrmBankCardPay(TDMFM& dm, PaymentSession& payment, QWidget* parent)
    : TfrmRootDialog(parent)
    , lblRealAmount(new QLabel(this))
    , lblTotalReceived(new QLabel(this))
    , suiEdtBankCard(new QLineEdit(this))
    , suiEdtVoucher(new QLineEdit(this))
    , suiEdtCash(new QLineEdit(this))
    , suiBtCode(new QPushButton(QStringLiteral("Code[F6]"), this))
    , suiBtOk(new QPushButton(QStringLiteral("OK[F5]"), this))
    , suiBtCancel(new QPushButton(QStringLiteral("Cancel[Esc]"), this))
    , dm_(dm)
    , payment_(payment)
{
    setObjectName(QStringLiteral("frmBankCardPay"));
    // formKeyDown sees keys only, so the boxes themselves must also refuse text that is pasted
    // from the menu or dropped.
    for (QLineEdit* box : {suiEdtBankCard, suiEdtVoucher, suiEdtCash}) KeepAmountCharacters(box);
    setWindowTitle(QStringLiteral("Bank Card Payment/Voucher"));
    lblRealAmount->setObjectName(QStringLiteral("lblRealAmount"));
    lblTotalReceived->setObjectName(QStringLiteral("lblTotalReceived"));
    suiEdtBankCard->setObjectName(QStringLiteral("suiEdtBankCard"));
    suiEdtVoucher->setObjectName(QStringLiteral("suiEdtVoucher"));
    suiEdtCash->setObjectName(QStringLiteral("suiEdtCash"));
    suiBtCode->setObjectName(QStringLiteral("suiBtCode"));
    suiBtOk->setObjectName(QStringLiteral("suiBtOk"));
    suiBtCancel->setObjectName(QStringLiteral("suiBtCancel"));
    // QDialog presses an auto-default button on Enter; with that off, Enter stays free for the box
    // checks.
    for (QPushButton* b : {suiBtCode, suiBtOk, suiBtCancel}) b->setAutoDefault(false);

    auto* voucherRow = new QHBoxLayout;
    voucherRow->addWidget(suiEdtVoucher, 1);
    voucherRow->addWidget(suiBtCode);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Account receivable:"), lblRealAmount);
    form->addRow(QStringLiteral("Bank Card:"), suiEdtBankCard);
    form->addRow(QStringLiteral("Voucher:"), voucherRow);
    form->addRow(QStringLiteral("Cash:"), suiEdtCash);
    form->addRow(QStringLiteral("Total received:"), lblTotalReceived);
    LayOutTenderWindow(this, form, suiBtOk, suiBtCancel, {suiEdtBankCard, suiEdtVoucher, suiBtCode, suiEdtCash});

    connect(suiBtCode, &QPushButton::clicked, this, [this] { ReportErrors([this] { findVoucher(); }); });
    connect(suiBtOk, &QPushButton::clicked, this, [this] { ReportErrors([this] { confirm(); }); });
    connect(suiBtCancel, &QPushButton::clicked, this, [this] { reject(); });
}

void TfrmBankCardPay::showEvent(QShowEvent* event)
{
    TfrmRootDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. Resetting then would wipe what the cashier has typed.
    if (!event->spontaneous()) initPayment();
}

void TfrmBankCardPay::initPayment()
{
    blnOK = false;
    VoucherNo.clear();
    strBankNo.clear();
    fltRealAmount = payment_.amountDue();
    lblRealAmount->setText(PayAmountText(fltRealAmount));
    lblTotalReceived->setText(PayAmountText(fltRealAmount));
    for (QLineEdit* box : {suiEdtBankCard, suiEdtVoucher, suiEdtCash}) box->setText(QStringLiteral("0"));
    // With the Voucher option a voucher is tendered only as found by its code.
    const bool byCode = dm_.session.Voucher;
    suiBtCode->setVisible(byCode);
    suiEdtVoucher->setReadOnly(byCode);
    // A disabled box cannot take the focus, so Enter never starts splitEntered for it, and confirm
    // uses the same state to choose where to put the cashier after a refusal.
    suiEdtVoucher->setEnabled(!byCode);
    SelectBox(suiEdtBankCard);
}

bool TfrmBankCardPay::commonKeyDown(QWidget* control, QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (control == suiEdtBankCard || control == suiEdtVoucher || control == suiEdtCash)) {
        ReportErrors([this, control] {
            if (control == suiEdtCash)
                cashEntered();
            else
                splitEntered(static_cast<QLineEdit*>(control));
        });
        // Enter counts as used even when the check refuses the box, so the base class does not act
        // on it after the focus has been set here.
        return true;
    }
    return TfrmRootDialog::commonKeyDown(control, event);
}

bool TfrmBankCardPay::formKeyDown(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5) {
        suiBtOk->click();
        return true;
    }
    if (event->key() == Qt::Key_F6) {
        // F6 is used up even while the button is hidden, and then does nothing.
        if (suiBtCode->isVisible()) suiBtCode->click();
        return true;
    }
    QWidget* focused = focusWidget();
    // A refused character is reported as used, just like F5 and F6; false lets the key go on to
    // the box.
    if (focused == suiEdtBankCard || focused == suiEdtVoucher || focused == suiEdtCash)
        return AmountKeyRefused(*event);
    return false;
}

void TfrmBankCardPay::fillEmptyBoxes()
{
    for (QLineEdit* box : {suiEdtBankCard, suiEdtVoucher, suiEdtCash})
        if (box->text().trimmed().isEmpty()) box->setText(QStringLiteral("0"));
}

void TfrmBankCardPay::splitEntered(QLineEdit* box)
{
    fillEmptyBoxes();
    const double voucher = BoxAmount(suiEdtVoucher->text());
    const double bank = BoxAmount(suiEdtBankCard->text());
    // Only the box in which Enter was pressed is checked, so the cashier gets no hint about a box
    // not yet reached.
    if ((box == suiEdtVoucher && !VoucherPartAcceptable(dm_.prompter, voucher, fltRealAmount))
        || (box == suiEdtBankCard && !BankCardPartAcceptable(dm_.prompter, bank, fltRealAmount))) {
        SelectBox(box);
        return;
    }
    // Both parts are taken off whichever box was entered: with 100 due, 30 as voucher and 50 on
    // the bank card, the cash box gets 20.
    suiEdtCash->setText(PayAmountText(fltRealAmount - voucher - bank));
    SelectBox(suiEdtCash);
}

// Success only moves the focus to OK; nothing reaches the payment until confirm runs.
void TfrmBankCardPay::cashEntered()
{
    fillEmptyBoxes();
    const double total = BoxAmount(suiEdtVoucher->text()) + BoxAmount(suiEdtBankCard->text())
        + BoxAmount(suiEdtCash->text());
    if (BankCardTotalAcceptable(dm_.prompter, fltRealAmount, total))
        suiBtOk->setFocus();
    else
        SelectBox(suiEdtCash);
}

void TfrmBankCardPay::findVoucher()
{
    if (!dm_.session.Voucher) return;
    TfrmVoucherCode code(dm_, payment_, this);
    code.exec();
    // An empty code leaves an earlier voucher in place, number and amount together.
    if (code.strVoucherCode.isEmpty()) return;
    VoucherNo = code.strVoucherCode;
    // The default of six significant digits would turn 12345.67 into 12345.7; fifteen keep the
    // cents.
    suiEdtVoucher->setText(QString::number(code.fltVoucherAmount, 'g', 15));
}

void TfrmBankCardPay::confirm()
{
    const double bank = BoxAmount(suiEdtBankCard->text());
    const double cash = BoxAmount(suiEdtCash->text());
    const double voucher = BoxAmount(suiEdtVoucher->text());
    // These are written before the payment answers, so after a refusal they hold the refused
    // split.
    fltBankCardAmount = bank;
    fltCashAmount = cash;
    fltCardCashAmount = voucher;
    PaymentSession::TenderBox refused = PaymentSession::TenderBox::None;
    if (!payment_.takeBankCardAndVoucher(bank, VoucherNo, voucher, cash, &refused)) {
        switch (refused) {
        // With vouchers taken by code the voucher box is disabled and cannot be selected, so the
        // bank card box stands in for it.
        case PaymentSession::TenderBox::Voucher: SelectBox(suiEdtVoucher->isEnabled() ? suiEdtVoucher : suiEdtBankCard); break;
        case PaymentSession::TenderBox::BankCard: SelectBox(suiEdtBankCard); break;
        default: SelectBox(suiEdtCash); break;
        }
        return;
    }
    blnOK = true;
    accept();
}

// The results are reset before the base call ends exec(), so the caller never reads a voucher
// number from a cancelled window.
void TfrmBankCardPay::reject()
{
    VoucherNo.clear();
    blnOK = false;
    TfrmRootDialog::reject();
}

} // namespace zarel
