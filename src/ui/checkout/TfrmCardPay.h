#pragma once

#include "app/TfrmRootDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace zarel {

class PaymentSession;
class TDMFM;

// The saving-card tender ("Saving Card Payment"): splits the bill's Amount
// between the stored-value card of the bill (CardCode of the session, its
// balance read afresh on the work mode's database) and make-up cash. Enter in
// a box checks it as the cashier goes; "OK" hands both parts to the payment's
// checked entry (PaymentSession::takeSavingCard) and sets blnOK only when it
// takes them. "Cancel" leaves it false and Esc does not close the window.
// Writes nothing to the database.
class TfrmCardPay : public TfrmRootDialog {
    Q_OBJECT
public:
    // `payment` (opened on the bill) must outlive the window.
    TfrmCardPay(TDMFM& dm, PaymentSession& payment, QWidget* parent = nullptr);

    // The amount to pay: the bill's Amount, set when the window shows.
    double fltRealAmount = 0;
    // True when the window was left with an accepted "OK".
    bool blnOK = false;
    // The part paid from the card ("This Payment:").
    double fltCardAmount = 0;
    // The make-up cash ("Make-up Cash:").
    double fltCashAmount = 0;

    QLabel* lblRealAmount;
    QLabel* lblCardCode;
    QLabel* lblDiscount;
    QLabel* lblBalance;
    QLabel* lblTotal;
    QLineEdit* suiEdtCardAmount;
    QLineEdit* suiEdtCashAmount;
    QPushButton* suiBtOk;
    QPushButton* suiBtCancel;

protected:
    void showEvent(QShowEvent* event) override;
    bool formKeyDown(QKeyEvent* event) override;

private:
    void initPayment();
    void showTotal();
    void cardEntered();
    void cashEntered();
    void confirm();
    // Shows the hint and selects the box when the card part is negative or
    // above the balance; true when it is acceptable.
    bool cardPartAcceptable(double card);
    // Shows the hint and selects the cash box when card part plus cash is 100
    // or more away from the amount; true when it is within.
    bool totalAcceptable(double card, double cash);

    TDMFM& dm_;
    PaymentSession& payment_;
    double balance_ = 0;
};

} // namespace zarel
