#include "cards/Cards.h"

#include "app/Clock.h"
#include "app/PosSession.h"
#include "app/Startup.h"
#include "data/Connection.h"
#include "data/DataHelpers.h"
#include "data/DbValue.h"
#include "data/MasterDataCheck.h"
#include "data/TDMFM.h"
#include "sales/BillRules.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>

namespace zarel {

namespace {

// These texts are compared exactly with the stored SalesType and CardType. A value spelled
// differently raises no error: it falls to the default branch, the card's own Discount or the
// common kind.
const QString kMemberPrice = QStringLiteral("Consume at member price");
const QString kTotalConsumption = QStringLiteral("Total consumption discount");
const QString kSavingCard = QStringLiteral("Saving card");

// A typed text as a bound value: an empty text stays an empty text (a null
// QString would bind as SQL NULL and match nothing).
QVariant textValue(const QString& s)
{
    return QVariant(s.isNull() ? QStringLiteral("") : s);
}

// A column the row lacks yields an invalid QVariant, which also counts as null, so callers cannot
// tell missing, null and empty apart.
QString text(const QSqlRecord& r, const char* column)
{
    const QVariant v = r.value(QLatin1String(column));
    return v.isNull() ? QString() : v.toString();
}

double number(const QSqlRecord& r, const char* column)
{
    const QVariant v = r.value(QLatin1String(column));
    return v.isNull() ? 0.0 : v.toDouble();
}

// The first card of `column` = `value`, by CardNo.
std::optional<QSqlRecord> firstCardWhere(Connection& c, const char* column, const QString& value)
{
    // A column name cannot be bound, so it is spliced into the statement and must stay a literal
    // from this code; only the value comes from outside. The order makes the pick repeatable when
    // several cards share a telephone.
    const std::shared_ptr<QSqlQuery> q =
        c.query(QStringLiteral("Select * From QTCards Where %1=:Value Order By CardNo").arg(QLatin1String(column)),
                {{QStringLiteral("Value"), textValue(value)}});
    if (!q->next()) return std::nullopt;
    return q->record();
}

} // namespace

std::optional<QSqlRecord> FindCard(TDMFM& dm, const QString& text)
{
    if (!dm.session.IsOnline) RequireSoundMasterData(dm.conClient(), {QStringLiteral("QTCards")});
    Connection& c = dm.current();
    // A typed 1001 that is one card's code and another's telephone gives the first card; the
    // second query runs only after a miss.
    if (auto card = firstCardWhere(c, "CardsCode", text)) return card;
    return firstCardWhere(c, "Telephone", text);
}

double CardDiscountTier(TDMFM& dm, double points)
{
    // With tiers 0..999 and 1000..4999, 1000 points take the second, while 999.5 lies in neither
    // and gives 100. IntegralNo settles tiers that start at the same DownAmount.
    const std::shared_ptr<QSqlQuery> q = dm.current().query(
        QStringLiteral("Select Discount From QTCardDiscount Where DownAmount<=:Down And UpAmount>=:Up "
                       "Order By DownAmount, IntegralNo"),
        {{QStringLiteral("Down"), points}, {QStringLiteral("Up"), points}});
    if (!q->next() || q->value(0).isNull()) return 100;
    return q->value(0).toDouble();
}

bool CheckCardPassword(TDMFM& dm, const QString& code, const QString& password)
{
    const std::shared_ptr<QSqlQuery> q = dm.current().query(
        QStringLiteral("Select CardsCode From QTCards Where CardsCode=:CardsCode And Password=:Password"),
        {{QStringLiteral("CardsCode"), textValue(code)}, {QStringLiteral("Password"), textValue(password)}});
    return q->next();
}

bool CardStopped(const QSqlRecord& card)
{
    const QVariant v = card.value(QStringLiteral("StopFlag"));
    return !v.isNull() && v.toInt() == 1;
}

QDateTime CardDateTime(const QSqlRecord& card, const QString& column)
{
    return DbDateTime(card.value(column));
}

bool CardExpired(const QSqlRecord& card, const QDate& today)
{
    const QDateTime validUntil = CardDateTime(card, QStringLiteral("BeginDate"));
    if (!validUntil.isValid()) return false;
    if (validUntil.date() < today) return true;
    // A valid-until date before the issue date: the card was never valid.
    const QDateTime issued = CardDateTime(card, QStringLiteral("SendDate"));
    // Unlike the check above, this compares times too: with BeginDate at midnight, a SendDate of
    // 10:00 that same day counts as later.
    return issued.isValid() && issued > validUntil;
}

CardRefusal CheckCardUsable(TDMFM& dm, const QSqlRecord& card, const Clock& clock)
{
    if (CardStopped(card)) return CardRefusal::Stopped;
    // CardExpired would also pass a card without this date; returning here just spares asking for
    // the current time.
    if (!CardDateTime(card, QStringLiteral("BeginDate")).isValid()) return CardRefusal::None;
    return CardExpired(card, BillNow(dm, clock).date()) ? CardRefusal::Expired : CardRefusal::None;
}

double CardDiscountFor(TDMFM& dm, const QSqlRecord& card)
{
    const QString salesType = text(card, "SalesType");
    if (salesType == kMemberPrice) return 100;
    if (salesType == kTotalConsumption) return CardDiscountTier(dm, number(card, "PointTotal"));
    const double discount = number(card, "Discount");
    return discount == 0 ? 100 : discount;
}

QString CardTypeText(CardTypeChoice choice)
{
    return choice == CardTypeChoice::Common ? QStringLiteral("普通会员卡") : QStringLiteral("储值卡");
}

bool IsSavingCardType(const QString& cardType)
{
    return cardType == kSavingCard || cardType.contains(CardTypeText(CardTypeChoice::Saving));
}

CardKind CardKindOf(const QSqlRecord& card)
{
    return IsSavingCardType(text(card, "CardType")) ? CardKind::Saving : CardKind::Common;
}

void ApplyCardToSession(TDMFM& dm, const QSqlRecord& card)
{
    // Worked out before the first assignment because the tier query can throw, which then leaves
    // the session unchanged.
    const double discount = CardDiscountFor(dm, card);
    PosSession& s = dm.session;
    s.CardCode = text(card, "CardsCode");
    s.CardHolderName = text(card, "HolderNAme");
    s.CardTotalSaleAmount = number(card, "TotalSaleAmount");
    s.CardPointTotal = number(card, "PointTotal");
    s.CardKind = CardKindOf(card);
    s.CardPriceType = text(card, "SalesType");
    s.CardDiscount = discount;
    s.BillDiscountMode = s.CardPriceType == kMemberPrice ? BillDiscountMode::NextLine : BillDiscountMode::WholeBill;
}

SessionCard SessionCardOf(const PosSession& s)
{
    return {s.CardCode,           s.CardHolderName, s.CardPriceType, s.CardKind, s.CardDiscount,
            s.CardTotalSaleAmount, s.CardPointTotal, s.BillDiscountMode};
}

void RestoreSessionCard(PosSession& s, const SessionCard& card)
{
    s.CardCode = card.code;
    s.CardHolderName = card.holderName;
    s.CardPriceType = card.priceType;
    s.CardKind = card.kind;
    s.CardDiscount = card.discount;
    s.CardTotalSaleAmount = card.totalSaleAmount;
    s.CardPointTotal = card.pointTotal;
    s.BillDiscountMode = card.billDiscountMode;
}

std::optional<QSqlRecord> TakeMemberCard(TDMFM& dm, const Clock& clock, const QString& typed,
                                         const std::function<bool(const QString& cardCode)>& passwordOk)
{
    // Must precede the lookup: an empty text would be bound as such and could match a card whose
    // Telephone is empty.
    if (typed.isEmpty()) {
        ShowHint(dm, QStringLiteral("You have not input the number of the member card!"));
        return std::nullopt;
    }
    const std::optional<QSqlRecord> card = FindCard(dm, typed);
    if (!card) {
        ShowHint(dm, QStringLiteral("The member card number input is wrong!"));
        return std::nullopt;
    }
    switch (CheckCardUsable(dm, *card, clock)) {
    case CardRefusal::Stopped:
        ShowHint(dm, QStringLiteral("The number of the member card input can not be used now!"));
        return std::nullopt;
    case CardRefusal::Expired:
        ShowHint(dm, QStringLiteral("The number of the member card input has expired!"));
        return std::nullopt;
    case CardRefusal::None:
        break;
    }
    // The callback gets the stored CardsCode, since the cashier may have typed a telephone. It is
    // skipped for a null or empty Password.
    if (!text(*card, "Password").isEmpty() && !passwordOk(text(*card, "CardsCode"))) return std::nullopt;
    ApplyCardToSession(dm, *card);
    return card;
}

} // namespace zarel
