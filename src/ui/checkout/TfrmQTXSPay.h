#pragma once

#include "app/TfrmRootDialog.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace zarel {

class BillBuffer;
class Clock;
class SaleCommandLabel;
class SerialDisplay;
class TDMFM;

// The payment screen "Gathering": settles the bill being rung up. It shows the
// receivable, takes what the client hands over and shows the change; F2 splits
// the payment over the bill's saving card, F4 over bank card and voucher, F5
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

    // Set by the caller before exec().
    BillBuffer& dtsMain;
    BillBuffer& dtsDetail;
    double CardPayAmount = 0; // part paid from the saving card
    double CashAmount = 0;    // cash part known before saving; recomputed when saving

    QString BankCardNo;         // stored on the bill; the tenders leave it empty
    QString VoucherCode;        // the voucher tendered; emptied when the screen opens
    double BankCardAmount = 0;  // part paid by bank card
    double CashCardAmount = 0;  // part paid by voucher
    bool blnPrint = true;       // print the receipt; set on opening, F9 toggles it
    bool blnFinish = false;     // set once the bill is committed

    // The display line the amounts received and the change are sent to: the
    // process's line unless the caller names another before exec().
    SerialDisplay* poleLine;

    QLineEdit* suiEdtAmount;
    QLineEdit* suiEdtReciveAmount;
    QLineEdit* suiEdtBackAmount;
    QLabel* lblCardPay;
    SaleCommandLabel* Label6;
    SaleCommandLabel* Label4;
    QLabel* Label5;
    QPushButton* suiBtSave;
    QPushButton* suiBtCancel;

    // OK: saves the bill when the payment is complete (see the class note).
    void save();

protected:
    void showEvent(QShowEvent* event) override;
    bool formKeyDown(QKeyEvent* event) override;

private:
    void FormShow();
    void paymentChanged();
    void savingCardPayment();   // F2
    void bankCardPayment();     // F4
    void decimalDeduction();    // F5
    void togglePrint();         // F9
    void saveBill();
    void driveDevices();
    void showPayment(double amount);

    TDMFM& dm_;
    const Clock& clock_;
    bool shown_ = false;
};

} // namespace zarel
