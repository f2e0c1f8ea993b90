#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace zarel {

class Clock;
class TDMFM;

// The member card maintenance of linked-net sale: points offsetting, top-up of
// a saving card, password change and issuing a card. Each change goes to the
// head office and, where the till keeps a copy of the card, to the local
// file. Values are bound; database failures are shown with the database's
// text as each function says and never thrown.

// The three commands of the member card window.
enum class CardCommand { OffsetPoints, AddMoney, ChangePassword };

// Why a card command may not start.
enum class CardCommandRefusal { None, NoRight, NoCard, Offline, WrongCardKind };

// The common guard, in its order: the command's right (12, 16, 17; "Soryy,You
// are not authorized to use this operation!" for offsetting, "You are not
// authorized to use this operation!" for the others), a card found (session
// CardCode; "Please input the number of the member card!"), linked-net sale
// ("This function should be used under the [linked-net sale] mode!"), then
// the card's kind: a top-up only for a saving card ("Only a saving card can
// take money!"), point offsetting only for a "Total consumption discount"
// card ("Only the points of a \"Total consumption discount\" card can be
// offset!"). Shows the refusal's hint.
CardCommandRefusal CheckCardCommand(TDMFM& dm, CardCommand command);

// Adds `points` (negative lowers) to the card's PointTotal on the head office,
// then in the local file; no transaction spans them. 0 does nothing. Points
// that would go below 0 on the head office are refused there ("The card has
// <n> points: offsetting <p> would leave them below 0, the offsetting has not
// been made!"), as is a value that is no number. On an error (a card missing
// on the head office among them) shows "The deducting of the accumulative
// expense failed! The reason:" + error text (empty caption, error icon).
// True when the points changed. The head office's change and its record in
// QTPointOffset (under a number drawn here) are one transaction; the offset
// is noted locally before it is sent, and a note the link left unanswered is
// settled by SettleOffsetsInFlight (first thing here, and when the head
// office answers again).
bool OffsetCardPoints(TDMFM& dm, const QString& cardCode, double points);
// Online only (0 offline): asks the head office about each points offset the
// link left without an answer: one it holds moves the local copy of the
// card's points now and is told ("The points offset of " + points + " on the
// member card " + code + " made when the link broke has reached the
// server."); one it does not hold was not made, and is told so ("... has not
// reached the server: the offsetting has not been made!"). A link that fails
// again leaves the rest for the next time. Gives the offsets found made.
int SettleOffsetsInFlight(TDMFM& dm);

// A top-up as the head office recorded it.
struct CardTopUp {
    QString addCardNo;
    double endAmount = 0; // the card's balance on the head office before it
    double balance = 0;   // and after it
};

// Loads `amount` onto the card in one head office transaction: the card's
// balance raised (and its DownLogNo), the balance read back while the card is
// held by the transaction, the QTAddCardAmount row (AddDate the clock's date,
// Operator the cashier's name, EndAmount the balance before, Amount) added.
// 0 does nothing; an amount beyond the tender limit is refused with the
// limit's hint, and one that would take the balance below 0 with "The
// balance in the card is <b>: a top-up of <a> would leave it below 0, the
// top-up has not been made!" (the head office's balance, checked where it
// changes). A card missing on the head office or a database error rolls back
// and shows "Adding money to saving card has failed! Reason: " + error text
// (empty caption, error icon); nullopt then. The local copy is raised once
// the head office has committed; when that fails the top-up stands and the
// cashier reads that it is stored and the till's copy follows with the next
// download of cards.
std::optional<CardTopUp> AddCardMoney(TDMFM& dm, const QString& cardCode, double amount, const Clock& clock);
// Online only (0 offline): asks the head office about each top-up whose
// commit the link left without an answer (noted locally by AddCardMoney):
// one it holds raises the local copy of the card's balance now and is told
// ("The top-up of " + amount + " to the member card " + code + " made when
// the link broke has reached the server."); one it does not hold is dropped.
// A link that fails again leaves the rest for the next time. Gives the
// top-ups found stored.
int SettleTopUpsInFlight(TDMFM& dm);

// What a password change came to: a refusal (the window focuses the box
// named) or done (changed, or failed with its message shown).
enum class CardPasswordResult { OldPasswordWrong, ConfirmationDiffers, Done };

// Checks the old password ("The old password you input is wrong!") and the
// confirmation ("The new password and the confirm password are different!"),
// then sets the new password on the head office and in the local file and
// says so: "The member card password has been changed!". A database error
// shows "Changing password has failed ! Reason: " + error
// text (empty caption, error icon); a local failure keeps the head office's
// change.
CardPasswordResult ChangeCardPassword(TDMFM& dm, const QString& cardCode, const QString& oldPassword,
                                      const QString& newPassword, const QString& confirmation);

// A card being issued, as the issuing window holds it. Dates not set are
// invalid; `discount` is the "Discount(%)" box as typed.
struct NewCard {
    QString cardsCode, holderName, cardType, salesType, password, sex;
    QDate sendDate, beginDate, birthDate;
    QString telephone, postNo, address;
    QString discount;
    QString sendOperator, idCardType, idCardNo;
};

// The field a refused card is sent back to.
enum class NewCardField { None, CardsCode, CardType, SalesType, BeginDate, Discount };

// The checks of a new card in their order, each showing its message: card ID,
// card type, concession method, valid date after the delivering date,
// "User-define discount" needs a discount, a discount must be above 0.
// NewCardField::None when the card passes.
NewCardField CheckNewCard(TDMFM& dm, const NewCard& card);

// Issuing works in linked-net sale only. The card list's "Add member cards"
// refuses offline with "This function will take affect only under the
// [linked-net sale] mode!", the issuing window with "This function should
// be used under the [linked-net sale] mode!" (hints).
bool MayIssueCardsFromList(TDMFM& dm);
bool MayIssueCards(TDMFM& dm);

// Stores the card on the head office with its own CardNo (the next 6-digit
// number), DownLogNo, balance 0, StopFlag 0. "Saving the data has
// succeeded!" when stored; "saving data has failed. The same code exists!"
// (Error!) when a card has the code already, also one issued by another till
// at the same moment (the head office's unique index on the code refuses the
// second); any other refusal shows "saving data has failed! Reason: " + the
// database's text.
bool SaveNewCard(TDMFM& dm, const NewCard& card);

} // namespace zarel
