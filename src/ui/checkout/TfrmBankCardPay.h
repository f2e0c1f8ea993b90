#pragma once

#include "app/TfrmRootDialog.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace zarel {

class PaymentSession;
class TDMFM;

// The bank card and voucher tender ("Bank Card Payment/Voucher"): splits the
// amount due between bank card, voucher and cash. With the shop's Voucher
// option a voucher enters only through its code ("Code[F6]", F6); without it
// the voucher box takes any amount. Enter in a box checks it as the cashier
// goes; "OK[F5]"/F5 hands the three boxes to the payment's checked entry
// (PaymentSession::takeBankCardAndVoucher) and sets blnOK only when it takes
// them; "Cancel[Esc]", Esc or closing leaves blnOK false and VoucherNo empty.
// Writes nothing to the database.
class TfrmBankCardPay : public TfrmRootDialog {
    Q_OBJECT
public:
    // `payment` (opened on the bill) must outlive the window.
    TfrmBankCardPay(TDMFM& dm, PaymentSession& payment, QWidget* parent = nullptr);

    // The amount to pay: the payment's amount due, set when the window shows.
    double fltRealAmount = 0;
    // True when the window was left with "OK[F5]".
    bool blnOK = false;
    // The bank card number; the window has no entry for it and returns it empty.
    QString strBankNo;
    // The code of the voucher found with "Code[F6]"; empty otherwise.
    QString VoucherNo;
    // "Bank Card:".
    double fltBankCardAmount = 0;
    // "Cash:".
    double fltCashAmount = 0;
    // "Voucher:" (the voucher's amount).
    double fltCardCashAmount = 0;

    QLabel* lblRealAmount;
    QLabel* lblTotalReceived;
    QLineEdit* suiEdtBankCard;
    QLineEdit* suiEdtVoucher;
    QLineEdit* suiEdtCash;
    QPushButton* suiBtCode;
    QPushButton* suiBtOk;
    QPushButton* suiBtCancel;

    // Closes the window as "Cancel[Esc]" does: VoucherNo empty, blnOK false.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool commonKeyDown(QWidget* control, QKeyEvent* event) override;
    bool formKeyDown(QKeyEvent* event) override;

private:
    void initPayment();
    // Enter in the bank card or the voucher box: checks that box against the
    // amount and proposes the rest as cash.
    void splitEntered(QLineEdit* box);
    void cashEntered();
    void fillEmptyBoxes();
    void findVoucher();
    void confirm();

    TDMFM& dm_;
    PaymentSession& payment_;
};

} // namespace zarel
