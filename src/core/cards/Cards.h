#pragma once

#include "sales/SaleCodes.h"

#include <QDate>
#include <QDateTime>
#include <QSqlRecord>
#include <QString>

#include <functional>
#include <optional>

namespace zarel {

class Clock;
class TDMFM;
struct PosSession;

// Member card lookup and the card's terms for the bill: finding a card by code
// or telephone, whether it may be used, its password, and the card fields of
// the session. Every query runs on the current work mode's connection with the
// values bound; database errors are thrown as DbError and not caught here.

// The QTCards row whose CardsCode is `text`; when there is none, the first card
// (by CardNo) whose Telephone is `text`. nullopt when neither matches. The text
// is used as given (not trimmed). Offline, a card table the full check found
// damaged is not read: MasterDataDamagedError.
std::optional<QSqlRecord> FindCard(TDMFM& dm, const QString& text);

// The Discount of the QTCardDiscount tier whose DownAmount..UpAmount (both
// inclusive) holds `points`; among overlapping tiers the one with the lowest
// DownAmount. 100 when no tier holds it or its Discount is null.
double CardDiscountTier(TDMFM& dm, double points);

// True when a QTCards row has this CardsCode and this Password, compared as
// stored (an empty text matches an empty password, never a null one).
bool CheckCardPassword(TDMFM& dm, const QString& code, const QString& password);

// Why a found card cannot be put on a bill.
enum class CardRefusal {
    None,    // usable
    Stopped, // StopFlag 1
    Expired, // past its valid-until date, or valid only until before its issue
};

// True when the card's StopFlag is 1 (a null StopFlag is not stopped).
bool CardStopped(const QSqlRecord& card);

// True when the card has a valid-until date (BeginDate) and either that date
// lies before `today` or the card was issued (SendDate) after it. A card
// without BeginDate never expires; it is valid through its whole last day.
bool CardExpired(const QSqlRecord& card, const QDate& today);

// The checks of a found card in their order: stopped, then expired. Today is
// the head office's date online and `clock`'s offline (ServerNow); it is
// asked for only when the card has a valid-until date.
CardRefusal CheckCardUsable(TDMFM& dm, const QSqlRecord& card, const Clock& clock);

// The card's discount in percent by its concession method (SalesType):
// 100 for "Consume at member price"; the tier of its PointTotal for "Total
// consumption discount"; otherwise its Discount, 100 when that is 0 or null.
// Queries the tiers only for "Total consumption discount".
double CardDiscountFor(TDMFM& dm, const QSqlRecord& card);

// The head office's card type texts: 普通会员卡 (a common member card) and
// 储值卡 (a saving card). The card list chooses between them and the issuing
// window stores them.
enum class CardTypeChoice { Common, Saving };
QString CardTypeText(CardTypeChoice choice);

// True for the type text of a saving card, whose balance pays: one that
// contains 储值卡 (as the card list's "Saving card" finds it), or is exactly
// "Saving card" (as cards were issued before). Any other text, "saving card"
// among them, is a common card's.
bool IsSavingCardType(const QString& cardType);

// The card's kind as the bill commit uses it: 2 for a saving card's CardType
// (IsSavingCardType), else 1 (a common card).
CardKind CardKindOf(const QSqlRecord& card);

// The card fields of the session as a lookup leaves them: what the member
// card window puts back when it is left without taking the card.
struct SessionCard {
    QString code, holderName, priceType;
    CardKind kind = CardKind::None;
    double discount = 0, totalSaleAmount = 0, pointTotal = 0;
    BillDiscountMode billDiscountMode = BillDiscountMode::None;
};
SessionCard SessionCardOf(const PosSession& session);
void RestoreSessionCard(PosSession& session, const SessionCard& card);

// Puts the card on the bill: session CardCode, CardHolderName,
// CardTotalSaleAmount, CardPointTotal, CardKind (CardKindOf), CardPriceType,
// CardDiscount (CardDiscountFor) and BillDiscountMode (2 for "Consume at member price", else 1). Other session
// fields are left alone.
void ApplyCardToSession(TDMFM& dm, const QSqlRecord& card);

// The member card window's lookup of what the cashier typed (card code or
// telephone): a text, a card found, usable, its password (when it has one)
// confirmed through `passwordOk`, then put on the bill (ApplyCardToSession).
// Each refusal shows its hint: "You have not input the number of the member
// card!", "The member card number input is wrong!", "The number of the member
// card input can not be used now!", "The number of the member card input has
// expired!"; a password not confirmed ends it without one. The card row when
// taken, else nullopt.
std::optional<QSqlRecord> TakeMemberCard(TDMFM& dm, const Clock& clock, const QString& typed,
                                         const std::function<bool(const QString& cardCode)>& passwordOk);

// A date-time column of a card row as the engines return it (a timestamp
// online, "yyyy-MM-dd[ HH:mm:ss]" text in the local file); an invalid
// QDateTime for null or empty text.
QDateTime CardDateTime(const QSqlRecord& card, const QString& column);

} // namespace zarel
