/*
 * Runs the card window as a cycle: Enter in the code box goes through lookup() to
 * TakeMemberCard(), and a card that comes back is shown and the focus moved to the OK button. What
 * is shown comes partly from the returned record and partly from dm_.session, which also decides
 * what OK and the maintenance buttons act on. Focus drives the reset: entering the code box
 * empties the window through eventFilter(), so code that wants to keep the typed text has to go
 * through selectCode(). Lookups and maintenance commands run inside ReportErrors().
 */
#include "cards/TfrmSelectCards.h"

#include "app/PosSession.h"
#include "app/ReportErrors.h"
#include "cards/Cards.h"
#include "cards/TfrmCardPSWInput.h"
#include "cards/TfrmChangeCardPSW.h"
#include "data/DataHelpers.h"
#include "data/TDMFM.h"
#include "sales/BillRules.h"
#include "sales/TfrmRootInput.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace zarel {

namespace {

// Compared with the session's CardPriceType in showCard(). The match is exact, so this spelling
// decides whether the points button appears.
const QString kTotalConsumption = QStringLiteral("Total consumption discount");

QString text(const QSqlRecord& r, const char* column)
{
    // An unknown column gives an invalid QVariant, which also counts as null, so it shows as empty
    // text just as a NULL does.
    const QVariant v = r.value(QLatin1String(column));
    return v.isNull() ? QString() : v.toString();
}

// A figure as a plain number of 15 significant digits at most: 95, 1200.5,
// 0, and 0.3 for points summed to 0.30000000000000004.
QString figure(double v)
{
    return ShortestDecimal(v);
}

QString figure(const QSqlRecord& r, const char* column)
{
    // NULL shows as 0, unlike in text(), which leaves the label empty. offsetPoints() therefore
    // finds a number in the points label even for a card with no points recorded.
    const QVariant v = r.value(QLatin1String(column));
    return figure(v.isNull() ? 0.0 : v.toDouble());
}

QString date(const QSqlRecord& r, const char* column)
{
    // A column that yields no valid date leaves its label empty.
    const QDateTime d = CardDateTime(r, QLatin1String(column));
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QLabel* valueLabel(const char* name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    // Holds the value column open while the labels are empty, as they are until a card is found.
    l->setMinimumWidth(160);
    return l;
}

QPushButton* button(const char* caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(QLatin1String(caption), parent);
    b->setObjectName(QLatin1String(name));
    // In a QDialog, Enter pressed in another control can click an autoDefault button. With this
    // off, Enter is left to commonKeyDown().
    b->setAutoDefault(false);
    return b;
}

// Keeps the widget's place in the layout while it is hidden, so that the
// fixed-size window does not squeeze when it shows up.
void keepPlace(QWidget* w)
{
    QSizePolicy p = w->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    w->setSizePolicy(p);
}

} // namespace

TfrmSelectCards::TfrmSelectCards(TDMFM& dm, const Clock& clock, QWidget* parent)
    : TfrmRootDialog(parent)
    , suiEdtCardCode(new QLineEdit(this))
    , lblCardType(valueLabel("lblCardType", this))
    , lblSalesType(valueLabel("lblSalesType", this))
    , lblHolderName(valueLabel("lblHolderName", this))
    , lblSendOperator(valueLabel("lblSendOperator", this))
    , lblSendDate(valueLabel("lblSendDate", this))
    , lblBeginDate(valueLabel("lblBeginDate", this))
    , lblDiscount(valueLabel("lblDiscount", this))
    , lblAmountCaption(new QLabel(QStringLiteral("Surplus money inside the card:"), this))
    , lblAmount(valueLabel("lblAmount", this))
    , lblPointTotal(valueLabel("lblPointTotal", this))
    , suiBtOK(button("OK [F12]", "suiBtOK", this))
    , suiBtCancel(button("Cancel [Esc]", "suiBtCancel", this))
    , suiBtPoint(button("Offsetting mark [F4]", "suiBtPoint", this))
    , suiBtAddMoney(button("Add money to saving card [F5]", "suiBtAddMoney", this))
    , suiBtChangePSW(button("Change Password [F9]", "suiBtChangePSW", this))
    , dm_(dm)
    , clock_(clock)
{
    setObjectName(QStringLiteral("frmSelectCards"));
    setWindowTitle(QStringLiteral("Member Card"));
    suiEdtCardCode->setObjectName(QStringLiteral("suiEdtCardCode"));
    lblAmountCaption->setObjectName(QStringLiteral("lblAmountCaption"));
    // These four are the widgets clearCard() hides and showCard() brings back according to the
    // card.
    for (QWidget* w : {static_cast<QWidget*>(lblAmountCaption), static_cast<QWidget*>(lblAmount),
                       static_cast<QWidget*>(suiBtPoint), static_cast<QWidget*>(suiBtAddMoney)})
        keepPlace(w);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Laid out from top to bottom in this order. The balance row has no caption text here because
    // its caption is the member lblAmountCaption, which must be hidden and shown together with
    // lblAmount.
    const struct {
        const char* caption;
        QWidget* value;
    } rows[] = {
        {"Member card ID:", suiEdtCardCode},
        {"Card type:", lblCardType},
        {"Concession method:", lblSalesType},
        {"Cardholder name:", lblHolderName},
        {"Delivering person:", lblSendOperator},
        {"The date of delivering card:", lblSendDate},
        {"Valid date:", lblBeginDate},
        {"Discount(%):", lblDiscount},
        {nullptr, lblAmount},
        {"Accumulative points:", lblPointTotal},
    };
    int row = 0;
    for (const auto& r : rows) {
        QLabel* caption = r.caption ? new QLabel(QLatin1String(r.caption), this) : lblAmountCaption;
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(caption, row, 0);
        grid->addWidget(r.value, row, 1);
        ++row;
    }
    layout->addLayout(grid);

    auto* commands = new QHBoxLayout;
    commands->addWidget(suiBtPoint);
    commands->addWidget(suiBtAddMoney);
    commands->addWidget(suiBtChangePSW);
    layout->addLayout(commands);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(suiBtOK);
    buttons->addWidget(suiBtCancel);
    layout->addLayout(buttons);

    // Each call links one pair, so the calls must keep this order to form the chain from the code
    // box over OK and Cancel to the maintenance buttons.
    setTabOrder(suiEdtCardCode, suiBtOK);
    setTabOrder(suiBtOK, suiBtCancel);
    setTabOrder(suiBtCancel, suiBtPoint);
    setTabOrder(suiBtPoint, suiBtAddMoney);
    setTabOrder(suiBtAddMoney, suiBtChangePSW);

    connect(suiBtOK, &QPushButton::clicked, this, [this] { confirm(); });
    connect(suiBtCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(suiBtPoint, &QPushButton::clicked, this, [this] { runCardCommand(CardCommand::OffsetPoints); });
    connect(suiBtAddMoney, &QPushButton::clicked, this, [this] { runCardCommand(CardCommand::AddMoney); });
    connect(suiBtChangePSW, &QPushButton::clicked, this,
            [this] { runCardCommand(CardCommand::ChangePassword); });

    clearCard();
}

void TfrmSelectCards::showEvent(QShowEvent* event)
{
    TfrmRootDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimized window is
    // restored. A card found before must survive that, so only a show made by the program resets
    // the window.
    if (event->spontaneous()) return;
    // Reset at each opening, so that a window object run a second time does not report the card of
    // its first run.
    blnSave = false;
    clearCard();
    suiEdtCardCode->setFocus();
}

bool TfrmSelectCards::eventFilter(QObject* watched, QEvent* event)
{
    // The base class watches the whole application, so the code box's focus
    // events pass here. Coming back from a message box or the password
    // dialog (the window turning active again) is not entering the box.
    if (watched == suiEdtCardCode && event->type() == QEvent::FocusIn && !keepCode_) {
        // Tab, a mouse click or a plain setFocus() does count as entering the box and starts a new
        // card. The cast holds because the type was tested to be FocusIn.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason
            && reason != Qt::MenuBarFocusReason)
            clearCard();
    }
    return TfrmRootDialog::eventFilter(watched, event);
}

void TfrmSelectCards::clearCard()
{
    suiEdtCardCode->clear();
    for (QLabel* l : {lblCardType, lblSalesType, lblHolderName, lblSendOperator, lblSendDate, lblBeginDate,
                      lblDiscount, lblAmount, lblPointTotal})
        l->clear();
    lblAmountCaption->hide();
    lblAmount->hide();
    suiBtPoint->hide();
    suiBtAddMoney->hide();
}

void TfrmSelectCards::selectCode()
{
    // With the window active, the focus event arrives inside setFocus(), so the flag is needed for
    // this one call only. Without it eventFilter() would empty the box before selectAll() ran. If
    // the box has the focus already, no event comes and only the selection changes.
    keepCode_ = true;
    suiEdtCardCode->setFocus();
    keepCode_ = false;
    suiEdtCardCode->selectAll();
}

void TfrmSelectCards::lookup()
{
    ReportErrors([this] { lookupSteps(); });
}

void TfrmSelectCards::lookupSteps()
{
    const QString typed = suiEdtCardCode->text().trimmed();
    // Handed to TakeMemberCard() as a callback, so the password dialog opens in the middle of the
    // lookup, when that function asks for it. The answer is the dialog's blnSave, not the result
    // of exec().
    const auto passwordOk = [this](const QString& cardCode) {
        TfrmCardPSWInput password(dm_, cardCode, this);
        password.exec();
        return password.blnSave;
    };
    const std::optional<QSqlRecord> card = TakeMemberCard(dm_, clock_, typed, passwordOk);
    // No card: an empty box just gets the focus, while a refused code stays and is selected, so
    // that the next scan replaces it. blnSave is not touched, so a card found earlier in the same
    // opening still counts.
    if (!card) {
        if (typed.isEmpty())
            suiEdtCardCode->setFocus();
        else
            selectCode();
        return;
    }
    showCard(*card);
    blnSave = true;
    suiBtOK->setFocus();
}

void TfrmSelectCards::showCard(const QSqlRecord& card)
{
    // The session must already hold this card's data, so this may run only after TakeMemberCard()
    // has returned the record.
    const PosSession& s = dm_.session;
    lblCardType->setText(text(card, "CardType"));
    lblSalesType->setText(s.CardPriceType);
    lblHolderName->setText(s.CardHolderName);
    lblSendOperator->setText(text(card, "SendOperator"));
    lblSendDate->setText(date(card, "SendDate"));
    lblBeginDate->setText(date(card, "BeginDate"));
    lblDiscount->setText(figure(s.CardDiscount));
    // Set whatever the card kind; the visibility below decides whether the cashier sees it.
    lblAmount->setText(figure(card, "Amount"));
    lblPointTotal->setText(figure(card, "PointTotal"));
    const bool saving = s.CardKind == CardKind::Saving;
    lblAmountCaption->setVisible(saving);
    lblAmount->setVisible(saving);
    suiBtAddMoney->setVisible(saving);
    // The points button follows the concession method and not the card kind, so a saving card can
    // show both maintenance buttons and another card neither.
    suiBtPoint->setVisible(s.CardPriceType == kTotalConsumption);
}

void TfrmSelectCards::confirm()
{
    // The test is on the session, not on the code box: after F2 has emptied the window the session
    // still holds its card, and OK closes with that one instead of starting a lookup.
    if (!dm_.session.CardCode.isEmpty())
        accept();
    else
        lookup();
}

void TfrmSelectCards::runCardCommand(CardCommand command)
{
    ReportErrors([this, command] {
        // The check comes first for all commands, and any refusal ends here. Only NoCard moves the
        // focus, back to the code box. The return leaves the lambda, not the method.
        const CardCommandRefusal refusal = CheckCardCommand(dm_, command);
        if (refusal == CardCommandRefusal::NoCard) selectCode();
        if (refusal != CardCommandRefusal::None) return;
        switch (command) {
        case CardCommand::OffsetPoints: offsetPoints(); break;
        case CardCommand::AddMoney: addMoney(); break;
        case CardCommand::ChangePassword: {
            // The card is the session's, so text typed into the code box since the lookup does not
            // change whose password is asked for.
            TfrmChangeCardPSW dialog(dm_, dm_.session.CardCode, this);
            dialog.exec();
            break;
        }
        }
    });
}

namespace {

// Asks for a number with the one-value entry; nullopt for Cancel or 0.
std::optional<double> askNumber(TDMFM& dm, QWidget* parent, const char* caption, const char* prompt)
{
    TfrmRootInput input(dm.prompter, parent);
    input.setWindowTitle(QLatin1String(caption));
    input.lblMsg->setText(QLatin1String(prompt));
    input.intDataType = 3;
    input.exec();
    if (!input.blnSave) return std::nullopt;
    // The C locale reads "." as the decimal point whatever the system's language. Text that is no
    // number converts to 0, which the next line treats like Cancel, while a negative number
    // passes: "-20" gives -20.
    const double value = QLocale::c().toDouble(input.strResult.trimmed());
    if (value == 0) return std::nullopt;
    return value;
}

// The number a label shows; 0 when it shows none.
double shownNumber(const QLabel* label)
{
    bool ok = false;
    // Reads the same notation figure() writes, so a label filled by showCard() gives its number
    // back.
    const double v = QLocale::c().toDouble(label->text().trimmed(), &ok);
    return ok ? v : 0.0;
}

} // namespace

void TfrmSelectCards::offsetPoints()
{
    const double current = shownNumber(lblPointTotal);
    const std::optional<double> points = askNumber(dm_, this, "Offsetting mark", "Deducting Amount");
    if (!points) return;
    // The label is updated from the figure it shows, without reading the card again, and only when
    // OffsetCardPoints() reports success.
    if (OffsetCardPoints(dm_, dm_.session.CardCode, *points)) lblPointTotal->setText(figure(current + *points));
}

void TfrmSelectCards::addMoney()
{
    const std::optional<double> amount = askNumber(dm_, this, "Add money to saving card", "Amount");
    // Cancel and 0 both end here, before AddCardMoney() is called.
    if (!amount) return;
    // The balance shown is the head office's, as this top-up left it.
    if (const std::optional<CardTopUp> topUp = AddCardMoney(dm_, dm_.session.CardCode, *amount, clock_))
        lblAmount->setText(figure(topUp->balance));
}

bool TfrmSelectCards::commonKeyDown(QWidget* control, QKeyEvent* event)
{
    // Qt tells the main Return key from the Enter key of the keypad; both count here.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && control == suiEdtCardCode) {
        lookup();
        return true;
    }
    // After a lookup the focus waits on "OK [F12]" so that Enter takes the card.
    if (enter && control == suiBtOK) {
        suiBtOK->click();
        return true;
    }
    return TfrmRootDialog::commonKeyDown(control, event);
}

bool TfrmSelectCards::formKeyDown(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F2:
        // Emptied explicitly, because no focus event would do it when the box already has the
        // focus. selectCode() then only has to place the cursor.
        clearCard();
        selectCode();
        return true;
    case Qt::Key_F4:
        // click() works on a hidden button too, so the visibility test is what keeps F4 from
        // acting on a card without this command. The key counts as handled either way.
        if (suiBtPoint->isVisible()) suiBtPoint->click();
        return true;
    case Qt::Key_F5:
        // Same guard as for F4; here the button shows for saving cards only.
        if (suiBtAddMoney->isVisible()) suiBtAddMoney->click();
        return true;
    case Qt::Key_F9:
        suiBtChangePSW->click();
        return true;
    case Qt::Key_F12:
        suiBtOK->click();
        return true;
    default:
        return false;
    }
}

} // namespace zarel
