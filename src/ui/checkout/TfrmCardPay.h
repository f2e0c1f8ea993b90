#pragma once

#include "app/TfrmRootDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace zarel {

class TDMFM;

// The saving-card tender ("Saving Card Payment"): splits fltRealAmount between
// the stored-value card of the bill (CardCode of the session, its balance read
// afresh on the work mode's database) and make-up cash. Only "OK" with a card
// part the balance covers and a total within 100 of the amount sets blnOK;
// "Cancel" leaves it false and Esc does not close the window. Writes nothing
// to the database.
class TfrmCardPay : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmCardPay(TDMFM& dm, QWidget* parent = nullptr);

    // The amount to pay; set by the caller before exec().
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
    double balance_ = 0;
};

} // namespace zarel
