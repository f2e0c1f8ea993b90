#pragma once

#include "app/TfrmRootDialog.h"

#include <QString>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace zarel {

class BillBuffer;
class Clock;
class PaymentSession;
class SaleCommandLabel;
class SerialDisplay;
class TDMFM;

// The payment screen "Gathering": settles the bill being rung up. It shows the
// receivable, takes what the client hands over and shows the change; F2 splits
// the payment over the bill's saving card (the box then takes the cash handed
// over for the cash part, and the change is given on it), F4 over bank card
// and voucher, F5
// deducts an odd amount (right 15), F9 turns the receipt off. OK writes the
// payment columns into the header, commits the bill with the shift totals and
// drives pole display, cash drawer and receipt printer. The screen handles its
// keys itself; the common dialog keys do not apply. Open it with exec() and
// read blnFinish afterwards: set only when the bill was committed.
class TfrmQTXSPay : public TfrmRootDialog {
    Q_OBJECT
public:
    // `dm`, `clock` and both buffers must outlive the screen; the header gets
    // the payment columns written into its first row.
    TfrmQTXSPay(TDMFM& dm, const Clock& clock, BillBuffer& header, BillBuffer& lines, QWidget* parent = nullptr);
    ~TfrmQTXSPay() override;

    // Opens the payment of the bill (once: showing the screen later keeps
    // what was agreed), so that the saving card window can take the card
    // part and make-up cash before the screen opens.
    PaymentSession& openPayment();

    // The payment's steps and figures.
    PaymentSession& payment() { return *payment_; }
    const PaymentSession& payment() const { return *payment_; }
    // Set once the bill is committed.
    bool blnFinish() const;

    // The display line the amounts received and the change are sent to: the
    // process's line unless the caller names another before exec().
    SerialDisplay* poleLine;

    QLineEdit* suiEdtAmount;
    QLineEdit* suiEdtReciveAmount;
    QLineEdit* suiEdtBackAmount;
    QLabel* lblCardPay;
    SaleCommandLabel* lblBankCardPay;      // "Label6"
    SaleCommandLabel* lblDecimalDeduction; // "Label4"
    QLabel* lblPrintReceipt;               // "Label5"
    QPushButton* suiBtSave;
    QPushButton* suiBtCancel;

    // OK: saves the bill when the payment is complete (see the class note).
    void save();

protected:
    void showEvent(QShowEvent* event) override;
    bool formKeyDown(QKeyEvent* event) override;

private:
    void FormShow();
    void paymentTyped();
    // What the payment box holds: the client's payment, or on a saving-card
    // bill the cash handed over for the cash part (PaymentSession::cashHanded).
    std::optional<double> boxPayment() const;
    void setBoxPayment(std::optional<double> amount);
    void showFigures();
    void savingCardPayment();   // F2
    void bankCardPayment();     // F4
    void decimalDeduction();    // F5
    void togglePrint();         // F9
    void saveBill();

    TDMFM& dm_;
    const Clock& clock_;
    std::unique_ptr<PaymentSession> payment_;
    bool opened_ = false;
    bool shown_ = false;
};

} // namespace zarel
