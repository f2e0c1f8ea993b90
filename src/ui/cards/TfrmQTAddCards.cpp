/*
 * Builds the entry form for one new member card and carries it from the boxes to storage. Opening
 * the window first asks MayIssueCards, then sets the starting values and puts the focus on the
 * card code. A press of OK or F5 leads to save(), which takes one snapshot of the boxes with
 * card(), has CheckNewCard judge it and hands the same snapshot to SaveNewCard. The window closes
 * as accepted, with blnSave set, only when that last call returns true; otherwise it stays open
 * with the focus on a box to correct.
 */
#include "cards/TfrmQTAddCards.h"

#include "app/Clock.h"
#include "app/PasswordEdit.h"
#include "app/PosSession.h"
#include "app/ReportErrors.h"
#include "cards/CardMaintenance.h"
#include "cards/Cards.h"
#include "data/DataHelpers.h"
#include "data/TDMFM.h"

#include <QComboBox>
#include <QDateEdit>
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

// Must match the second item of cbxSalesType letter for letter, since concessionChosen() compares
// the shown text with it.
const QString kUserDefine = QStringLiteral("User-define discount");
// A date box at this date shows blank: no date.
const QDate kNoDate(1900, 1, 1);

QLineEdit* textBox(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QComboBox* listBox(const char* name, std::initializer_list<const char*> items, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    for (const char* item : items) c->addItem(QLatin1String(item));
    // Adding the first item to an empty combo box selects it, so the choice is taken back here.
    // Until the user picks something, currentText() is empty and currentData() holds nothing.
    c->setCurrentIndex(-1);
    return c;
}

// With `mayBeBlank`, the box uses Qt's special value text, which is shown only while the date
// equals the minimum. That is why kNoDate is set both as the minimum and as the starting date. The
// text is one space because an empty one would switch the feature off and show 1900-01-01.
QDateEdit* dateBox(const char* name, bool mayBeBlank, QWidget* parent)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(QLatin1String(name));
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    if (mayBeBlank) {
        d->setMinimumDate(kNoDate);
        d->setSpecialValueText(QStringLiteral(" "));
        d->setDate(kNoDate);
    }
    return d;
}

// Turns the blank marker back into a null date: 1900-01-01 gives QDate(), while 2024-05-01 comes
// back unchanged.
QDate dateOf(const QDateEdit* d)
{
    return d->date() == kNoDate ? QDate() : d->date();
}

} // namespace

// The boxes are created in the order the header declares them, which Qt also takes as their tab
// order. Moving a member there changes where Enter and Up/Down lead. Each widget has the window as
// its parent and is deleted with it.
TfrmQTAddCards::TfrmQTAddCards(TDMFM& dm, const Clock& clock, QWidget* parent)
    : TfrmRootDialog(parent)
    , suiEdtCardsCode(textBox("suiEdtCardsCode", this))
    , suiEdtHolderName(textBox("suiEdtHolderName", this))
    , cbxCardType(listBox("cbxCardType", {"Common card", "Saving card"}, this))
    , cbxSalesType(listBox("cbxSalesType",
                           {"Consume at member price", "User-define discount", "Total consumption discount"}, this))
    , suiEdtPassword(textBox("suiEdtPassword", this))
    , cbxSex(listBox("cbxSex", {"Male", "Fmale"}, this))
    , dtSendDate(dateBox("dtSendDate", false, this))
    , dtBeginDate(dateBox("dtBeginDate", true, this))
    , dtBirhtDate(dateBox("dtBirhtDate", true, this))
    , suiEdtTelephone(textBox("suiEdtTelephone", this))
    , suiEdtPostNo(textBox("suiEdtPostNo", this))
    , suiEdtAddress(textBox("suiEdtAddress", this))
    , lblDiscount(new QLabel(QStringLiteral("Discount(%)"), this))
    , suiEdtDiscount(textBox("suiEdtDiscount", this))
    , lblAmount(new QLabel(QStringLiteral("Surplus money inside the card"), this))
    , suiEdtAmount(textBox("suiEdtAmount", this))
    , suiEdtSendOperator(textBox("suiEdtSendOperator", this))
    , cbxIDCardType(listBox("cbxIDCardType", {"Identification", "passport"}, this))
    , suiEdtIDCardNo(textBox("suiEdtIDCardNo", this))
    , suiBtOK(new QPushButton(QStringLiteral("OK[F5]"), this))
    , suiBtCancel(new QPushButton(QStringLiteral("Cancel[Esc]"), this))
    , dm_(dm)
    , clock_(clock)
{
    setObjectName(QStringLiteral("frmQTAddCards"));
    setWindowTitle(QStringLiteral("Add member cards"));
    // The list shows the kinds; the card gets the head office's type text,
    // under which the card list finds it.
    cbxCardType->setItemData(0, CardTypeText(CardTypeChoice::Common));
    // The indexes 0 and 1 rely on the order of the items given to listBox; change both together.
    cbxCardType->setItemData(1, CardTypeText(CardTypeChoice::Saving));
    MakePasswordEdit(suiEdtPassword);
    suiEdtSendOperator->setReadOnly(true);
    suiEdtIDCardNo->setReadOnly(true);
    suiBtOK->setObjectName(QStringLiteral("suiBtOK"));
    suiBtCancel->setObjectName(QStringLiteral("suiBtCancel"));
    suiBtOK->setAutoDefault(false);
    suiBtCancel->setAutoDefault(false);

    auto* grid = new QGridLayout;
    const struct {
        QWidget* caption;
        QWidget* value;
    } rows[] = {
        {new QLabel(QStringLiteral("Member card ID"), this), suiEdtCardsCode},
        {new QLabel(QStringLiteral("Cardholder name"), this), suiEdtHolderName},
        {new QLabel(QStringLiteral("Card type"), this), cbxCardType},
        {new QLabel(QStringLiteral("Concession method"), this), cbxSalesType},
        {new QLabel(QStringLiteral("Card password"), this), suiEdtPassword},
        {new QLabel(QStringLiteral("Sex"), this), cbxSex},
        {new QLabel(QStringLiteral("The date of delivering card"), this), dtSendDate},
        {new QLabel(QStringLiteral("Valid date"), this), dtBeginDate},
        {new QLabel(QStringLiteral("Date of birth"), this), dtBirhtDate},
        {new QLabel(QStringLiteral("Tel"), this), suiEdtTelephone},
        {new QLabel(QStringLiteral("postalcode"), this), suiEdtPostNo},
        {new QLabel(QStringLiteral("Address"), this), suiEdtAddress},
        {lblDiscount, suiEdtDiscount},
        {lblAmount, suiEdtAmount},
        {new QLabel(QStringLiteral("Delivering person"), this), suiEdtSendOperator},
        {new QLabel(QStringLiteral("Identification  type"), this), cbxIDCardType},
        {new QLabel(QStringLiteral("Identification  No."), this), suiEdtIDCardNo},
    };
    int row = 0;
    for (const auto& r : rows) {
        grid->addWidget(r.caption, row, 0);
        grid->addWidget(r.value, row++, 1);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(suiBtOK);
    buttons->addWidget(suiBtCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // The discount pair stays out of sight until concessionChosen() shows it.
    for (QWidget* w : {static_cast<QWidget*>(lblDiscount), static_cast<QWidget*>(suiEdtDiscount),
                       static_cast<QWidget*>(lblAmount), static_cast<QWidget*>(suiEdtAmount)})
        w->hide();

    // Connected after the lists are filled, so the index changes made while filling them do not
    // call concessionChosen().
    connect(cbxSalesType, &QComboBox::currentIndexChanged, this, [this] { concessionChosen(); });
    connect(suiBtOK, &QPushButton::clicked, this, [this] { save(); });
    connect(suiBtCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmQTAddCards::showEvent(QShowEvent* event)
{
    TfrmRootDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimised window. Going
    // on would wipe the password already typed and reset the date.
    if (event->spontaneous()) return;
    blnSave = false;
    if (!MayIssueCards(dm_)) {
        // exec() shows the window before it starts its event loop, so a direct reject() here would
        // come too early to end that loop. Queued, it runs once the loop is turning.
        QMetaObject::invokeMethod(this, [this] { reject(); }, Qt::QueuedConnection);
        return;
    }
    startCard();
    suiEdtCardsCode->setFocus();
}

void TfrmQTAddCards::startCard()
{
    dtSendDate->setDate(clock_.now().date());
    suiEdtAmount->setText(QStringLiteral("0"));
    suiEdtSendOperator->setText(dm_.session.CashierName);
    suiEdtPassword->clear();
}

// Leaving the user-defined discount also empties its box, so a hidden value cannot reach card().
// With 15 typed, switching to "Consume at member price" gives an empty discount.
void TfrmQTAddCards::concessionChosen()
{
    const bool userDefine = cbxSalesType->currentText().trimmed() == kUserDefine;
    lblDiscount->setVisible(userDefine);
    suiEdtDiscount->setVisible(userDefine);
    if (!userDefine) suiEdtDiscount->clear();
}

// Only the card code is trimmed; the other texts go as typed. The card type comes from the item's
// data, not its label, and a list without a choice gives an empty string.
NewCard TfrmQTAddCards::card() const
{
    NewCard c;
    c.cardsCode = suiEdtCardsCode->text().trimmed();
    c.holderName = suiEdtHolderName->text();
    c.cardType = cbxCardType->currentData().toString();
    c.salesType = cbxSalesType->currentText();
    c.password = suiEdtPassword->text();
    c.sex = cbxSex->currentText();
    c.sendDate = dtSendDate->date();
    c.beginDate = dateOf(dtBeginDate);
    c.birthDate = dateOf(dtBirhtDate);
    c.telephone = suiEdtTelephone->text();
    c.postNo = suiEdtPostNo->text();
    c.address = suiEdtAddress->text();
    c.discount = suiEdtDiscount->text();
    c.sendOperator = suiEdtSendOperator->text();
    c.idCardType = cbxIDCardType->currentText();
    c.idCardNo = suiEdtIDCardNo->text();
    return c;
}

void TfrmQTAddCards::save()
{
    ReportErrors([this] {
        const NewCard c = card();
        QWidget* focus = nullptr;
        // `focus` doubles as the verdict: it stays null only when the check found nothing to
        // refuse.
        switch (CheckNewCard(dm_, c)) {
        case NewCardField::None: break;
        case NewCardField::CardsCode: focus = suiEdtCardsCode; break;
        case NewCardField::CardType: focus = cbxCardType; break;
        case NewCardField::SalesType: focus = cbxSalesType; break;
        case NewCardField::BeginDate: focus = dtBeginDate; break;
        case NewCardField::Discount: focus = suiEdtDiscount; break;
        }
        if (!focus) {
            if (SaveNewCard(dm_, c)) {
                blnSave = true;
                accept();
                return;
            }
            // A card that passed the check but was not stored sends the user back to its code,
            // with all entries kept.
            focus = suiEdtCardsCode;
        }
        focus->setFocus();
    });
}

// Goes through click(), so F5 takes the same path as the button and does nothing while the button
// is disabled. Returning true keeps the key from the focused box.
bool TfrmQTAddCards::formKeyDown(QKeyEvent* event)
{
    if (event->key() != Qt::Key_F5) return false;
    suiBtOK->click();
    return true;
}

} // namespace zarel
