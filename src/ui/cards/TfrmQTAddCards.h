#pragma once

#include "app/TfrmRootDialog.h"
#include "cards/CardMaintenance.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace zarel {

class Clock;
class TDMFM;

// "Add member cards": issues one member card on the head office (linked-net
// sale only; offline it refuses with its hint and closes as it opens). "OK[F5]"
// checks the card (each refusal puts the focus on its field) and stores it;
// stored, it says so and closes, refused by the head office it keeps the
// card open for correction. "Cancel[Esc]" and Esc close without a card. The
// card reaches the till with the next download of cards.
//   TfrmQTAddCards w(dm, clock, parent); w.exec(); // w.blnSave: a card was stored
class TfrmQTAddCards : public TfrmRootDialog {
    Q_OBJECT
public:
    // `dm` and `clock` must outlive the window; `clock` gives the delivering date.
    TfrmQTAddCards(TDMFM& dm, const Clock& clock, QWidget* parent = nullptr);

    // True once a card was stored.
    bool blnSave = false;

    QLineEdit* suiEdtCardsCode;    // "Member card ID"
    QLineEdit* suiEdtHolderName;   // "Cardholder name"
    QComboBox* cbxCardType;        // "Card type": "Common card" stores 普通会员卡, "Saving card" 储值卡
    QComboBox* cbxSalesType;       // "Concession method"
    QLineEdit* suiEdtPassword;     // "Card password"
    QComboBox* cbxSex;             // "Sex"
    QDateEdit* dtSendDate;         // "The date of delivering card"
    QDateEdit* dtBeginDate;        // "Valid date" (blank: none)
    QDateEdit* dtBirhtDate;        // "Date of birth" (blank: none)
    QLineEdit* suiEdtTelephone;    // "Tel"
    QLineEdit* suiEdtPostNo;       // "postalcode"
    QLineEdit* suiEdtAddress;      // "Address"
    QLabel* lblDiscount;           // "Discount(%)"
    QLineEdit* suiEdtDiscount;
    QLabel* lblAmount;             // "Surplus money inside the card", hidden
    QLineEdit* suiEdtAmount;
    QLineEdit* suiEdtSendOperator; // "Delivering person", read-only
    QComboBox* cbxIDCardType;      // "Identification  type"
    QLineEdit* suiEdtIDCardNo;     // "Identification  No.", read-only
    QPushButton* suiBtOK;          // "OK[F5]"
    QPushButton* suiBtCancel;      // "Cancel[Esc]"

    // The card as the boxes hold it.
    NewCard card() const;

protected:
    bool formKeyDown(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void startCard();
    void concessionChosen();
    void save();

    TDMFM& dm_;
    const Clock& clock_;
};

} // namespace zarel
