#pragma once

#include "app/TfrmRootDialog.h"
#include "cards/CardMaintenance.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSqlRecord;

namespace zarel {

class Clock;
class TDMFM;

// The member card window ("Member Card"): the cashier types or scans a card
// code or the holder's telephone and presses Enter; the card is checked
// (stopped, expired, password), put on the bill through the session's card
// fields and shown. The window is left with OK ("OK [F12]", F12, Enter on
// OK) to take the card: exec() answers Accepted only with a card in the
// session. Esc and "Cancel [Esc]" answer Rejected, and the opener puts the
// session's card fields back as they were (SaleEntry::chooseMemberCard).
// blnSave tells that a lookup of this opening found a card. The card maintenance
// buttons F4 (points offsetting), F5 (top-up) and F9 (password change) act on
// the session's CardCode, online only, and leave the window open.
class TfrmSelectCards : public TfrmRootDialog {
    Q_OBJECT
public:
    // `dm` and `clock` must outlive the window; `clock` is the till's clock,
    // used for the expiry test while offline.
    TfrmSelectCards(TDMFM& dm, const Clock& clock, QWidget* parent = nullptr);

    // Set by a successful lookup; false on opening.
    bool blnSave = false;

    QLineEdit* suiEdtCardCode;   // card code or telephone
    QLabel* lblCardType;         // CardType
    QLabel* lblSalesType;        // concession method
    QLabel* lblHolderName;
    QLabel* lblSendOperator;     // issuing operator
    QLabel* lblSendDate;         // issue date, "yyyy-MM-dd"
    QLabel* lblBeginDate;        // valid date, "yyyy-MM-dd"
    QLabel* lblDiscount;         // the session's CardDiscount
    QLabel* lblAmountCaption;    // "Surplus money inside the card:"
    QLabel* lblAmount;           // balance, saving cards only
    QLabel* lblPointTotal;
    QPushButton* suiBtOK;        // "OK [F12]"
    QPushButton* suiBtCancel;    // "Cancel [Esc]"
    QPushButton* suiBtPoint;     // "Offsetting mark [F4]"
    QPushButton* suiBtAddMoney;  // "Add money to saving card [F5]"
    QPushButton* suiBtChangePSW; // "Change Password [F9]"

protected:
    bool commonKeyDown(QWidget* control, QKeyEvent* event) override;
    bool formKeyDown(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Enter in the code box: find, check and take the card, with the hints.
    void lookup();
    void lookupSteps();
    // "OK [F12]": closes once the session holds a card, else looks up.
    void confirm();
    // Empties the code box and the card's data, hides the balance line and
    // the F4/F5 buttons. The session keeps its card.
    void clearCard();
    void showCard(const QSqlRecord& card);
    // Focuses the code box and selects its text without emptying it.
    void selectCode();
    // A card maintenance button: the common guard, then the command.
    void runCardCommand(CardCommand command);
    void offsetPoints();
    void addMoney();

    TDMFM& dm_;
    const Clock& clock_;
    bool keepCode_ = false; // the code box is being focused to select its text
};

} // namespace zarel
