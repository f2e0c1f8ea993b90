#pragma once

#include "checkout/PaymentFields.h"
#include "checkout/Vouchers.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zarel {

class BillBuffer;
class Clock;
class SerialDisplay;
class TDMFM;
struct PosSession;

// True when the bill being rung up carries a saving card: its payment is the
// card part and make-up cash, agreed in the saving card window first.
bool PaidFromSavingCard(const PosSession& session);

// The balance of the bill's saving card (the session's CardCode) as it is now
// on the work mode's database; 0 when the card is not found. Throws DbError.
double SavingCardBalance(TDMFM& dm);

// The payment of one bill, from the amount due to the commit and the devices:
// what the payment screen does in order, without its widgets. The screen and
// the till simulator both drive it. Figures are numbers, to the cent as the
// payment windows show them ("%-7.2f"); a box is parsed once, where the
// cashier types, and handed over as a number. Messages go through the data
// module's prompter.
class PaymentSession {
public:
    // What follows a successful commit, in this order: the pole display shows
    // the amount received, the cash drawer opens, the receipt prints, the pole
    // display shows the change.
    struct Devices {
        SerialDisplay* poleLine = nullptr; // the process's display line when null
        // Prints the receipt of the stored bill; empty: no receipt printer.
        std::function<void(TDMFM& dm, const BillBuffer& header, const BillBuffer& lines)> printReceipt;
    };

    // `dm`, `clock` and both buffers must outlive the session; the header's
    // first row gets the payment columns.
    PaymentSession(TDMFM& dm, const Clock& clock, BillBuffer& header, BillBuffer& lines);

    // Starts the payment: the amount due is the bill's RealAmount; no payment
    // yet, no voucher, the receipt on. With a saving card on the bill the
    // payment is the card part plus make-up cash agreed before.
    void open(double cardPayAmount = 0, double cashAmount = 0);

    bool savingCard() const;
    // The bill's Amount before any deduction: what the saving card window
    // splits.
    double billAmount() const;
    double amountDue() const { return amountDue_; }
    // The client's payment; empty while the box is empty.
    const std::optional<double>& payment() const { return payment_; }
    // Payment minus the amount due, to the cent; 0 without a payment.
    double change() const;
    // The client's payment as typed (empty: none). Also kept in the
    // session's ReceivedAmount and ChangeAmount.
    void setPayment(std::optional<double> amount);

    // A bill on a saving card: the cash part of the amount due (amount due
    // minus the card part), and the cash the client hands over for it (the
    // payment minus the card part; empty while there is no payment). The
    // cashier types the cash handed over: the payment becomes the card part
    // plus that cash, so change() is the change on the cash. Empty: none yet
    // (OK then proposes the exact amount).
    double cashDue() const;
    std::optional<double> cashHanded() const;
    void setCashHanded(std::optional<double> cash);

    // The box of a tender window a refused split is to be corrected in.
    enum class TenderBox { None, Card, Cash, Voucher, BankCard };

    // F2 and the saving card window before the payment screen: the card's
    // balance as it is now on the work mode's database (0 without the card).
    double savingCardBalance();
    // The saving card window's OK (and the simulator's): takes a card part
    // and make-up cash after the checks (balance read afresh, not negative,
    // total within 100 of the bill's Amount); false after the refusal's
    // hint, with the box to correct in `refused` when given. The payment
    // becomes their sum.
    bool takeSavingCard(double card, double cash, TenderBox* refused = nullptr);
    // The same without the checks, for a payment taken back to cash after
    // the commit refused the card part.
    void setSavingCard(double card, double cash);

    // F4 is refused while the bill carries a saving card: its payment is the
    // card part and make-up cash only (hint shown).
    bool mayTakeBankCardOrVoucher();
    // F4, the bank card window's OK (and the simulator's): bank card,
    // voucher (its code, empty for none) and cash, after the checks (voucher
    // and bank card parts not above the amount due, total within 100 of it);
    // false after the refusal's hint, with the box to correct in `refused`
    // when given. The payment becomes their sum.
    bool takeBankCardAndVoucher(double bankCard, const QString& voucherCode, double voucher, double cash,
                                TenderBox* refused = nullptr);
    // The same without the checks, for a payment taken back to bank card
    // and cash after the commit refused the voucher.
    void setBankCardAndVoucher(const QString& bankCardNo, double bankCard, const QString& voucherCode,
                               double voucher, double cash);
    // "Code[F6]": the voucher whose code is `typed` (blanks around it
    // ignored), unused and valid on the bill's day (FindVoucher). An empty
    // code says "The code can not be empty!" (caption "hint"), a voucher
    // not found "The voucher can not  be found !"; nullopt then.
    std::optional<FoundVoucher> findVoucher(const QString& typed);

    // F5: false after "Sorry, You are not authorized to decimal deduction!"
    // without right 15.
    bool mayDeduct();
    // The amount due becomes the bill's Amount minus `deduction` (each
    // deduction starts again from Amount); 0 changes nothing.
    void deduct(double deduction);

    // F9.
    bool printReceipt() const { return printReceipt_; }
    void togglePrint() { printReceipt_ = !printReceipt_; }

    enum class OkResult {
        ProposedExact, // no payment yet: the exact amount is proposed, the next OK saves
        Refused,       // the payment is short of the amount due (hint shown)
        Failed,        // the commit failed (its messages shown); nothing stored
        Committed,     // the bill is stored with the shift totals
    };
    // OK: see OkResult. After Committed the session is finished and OK does
    // nothing more.
    OkResult ok();
    bool finished() const { return finished_; }
    // The last OK failed because the head office stopped answering (the
    // network fault road has run): OK again stores the bill under its number.
    bool failedOnLink() const { return failedOnLink_; }

    // The device steps after the commit: display (amount received), drawer,
    // receipt, display (change). Never throws for a device and never waits
    // on one longer than the port time-out: a device that fails is skipped
    // for the rest of the bill and all failures of the bill are told in one
    // error box (DeviceFailureText); the bill stays stored. A display line
    // given up on before is opened again first.
    void driveDevices(const Devices& devices);

    const PaymentTenders& tenders() const { return tenders_; }
    // The cash part as stored on the bill (known after the commit) or as
    // agreed with the saving card window before.
    double cashAmount() const { return cashAmount_; }

private:
    TDMFM& dm_;
    const Clock& clock_;
    BillBuffer& header_;
    BillBuffer& lines_;
    double amountDue_ = 0;
    std::optional<double> payment_;
    PaymentTenders tenders_;
    double cashAmount_ = 0;
    bool printReceipt_ = true;
    bool finished_ = false;
    bool failedOnLink_ = false;
    QDateTime linkAttemptAt_; // the bill's time at the attempt the link broke under
};

// The one message of a stored bill whose devices failed: "The bill is
// stored, but a device did not work:" and a line per failure.
QString DeviceFailureText(const QStringList& failures);

} // namespace zarel
