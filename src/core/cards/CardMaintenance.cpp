/*
 * Changes member cards from the till: points offsets, top-ups, passwords and newly issued cards.
 * The head office holds the valid figures, so a change is made there first and this till's copy
 * follows. When the link breaks during a commit, a row in a local note table keeps the change
 * until a settle function can ask the head office whether it arrived. Offsets are noted before
 * they are sent, top-ups only once their commit stays unanswered. CheckCardCommand and
 * CheckNewCard hold the entry checks; the functions that write do not repeat them, so callers run
 * the checks first.
 */
#include "cards/CardMaintenance.h"

#include "app/Clock.h"
#include "app/PosSession.h"
#include "app/Prompter.h"
#include "cards/Cards.h"
#include "data/Connection.h"
#include "data/DataHelpers.h"
#include "data/DbError.h"
#include "data/DbValue.h"
#include "data/TDMFM.h"
#include "operators/Operators.h"
#include "sales/BillRules.h"
#include "sales/EntryLimits.h"
#include "shifts/Shifts.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QTime>
#include <QUuid>

#include <cmath>

namespace zarel {

namespace {

// These two texts are compared literally, with the concession method of a new card and with the
// price type of the session's card, so they must stay as those values are spelled.
const QString kUserDefine = QStringLiteral("User-define discount");
const QString kTotalConsumption = QStringLiteral("Total consumption discount");
// The refusal of the card window's commands and the issuing window offline.
const QString kCardWorkOffline = QStringLiteral("This function should be used under the [linked-net sale] mode!");

// A card's value as the head office holds it now; nullopt when the card is
// not there.
std::optional<double> cardValue(Connection& c, const QString& column, const QString& cardCode)
{
    // A column name cannot be bound as a parameter, so it becomes part of the statement text.
    // Callers pass fixed names (PointTotal, Amount), and it must not come from input.
    QSqlQuery q = c.exec(QStringLiteral("Select %1 From QTCards Where CardsCode=:CardsCode").arg(column),
                         {{QStringLiteral("CardsCode"), cardCode}});
    if (!q.next()) return std::nullopt;
    return DbNumber(q.value(0));
}

QString notOnServer(const QString& cardCode)
{
    return QStringLiteral("The member card %1 is not on the server.").arg(cardCode);
}

// Joins both texts as they are, so `text` has to bring its own colon and blank.
void showFailure(TDMFM& dm, const QString& text, const QString& reason)
{
    dm.prompter.message(QString(), PromptIcon::Error, text + reason);
}

QVariant dateOrNull(const QDate& d)
{
    // A valid date is stored as midnight of that day. An invalid one becomes a null that still
    // carries the date-time type, so the parameter keeps its type.
    return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant(QMetaType(QMetaType::QDateTime));
}

QVariant textOrNull(const QString& t)
{
    return t.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(t);
}

// Top-ups whose head office commit the link left without an answer: the
// head office is asked about each when it answers again (SettleTopUpsInFlight).
void ensureTopUpNotes(Connection& local)
{
    // Created on demand by each function that uses the table, which is harmless to repeat. The
    // primary key allows one note for a top-up number.
    local.execDirect(QStringLiteral("CREATE TABLE IF NOT EXISTS QTTopUpPending (AddCardNo TEXT NOT NULL PRIMARY KEY, "
                                    "CardsCode TEXT NOT NULL, Amount REAL NOT NULL)"));
}

// Points offsets noted before they were sent, until the head office's answer
// (or, when the link left it unanswered, the head office's record of it:
// SettleOffsetsInFlight) tells whether they were made.
void ensureOffsetNotes(Connection& local)
{
    local.execDirect(QStringLiteral("CREATE TABLE IF NOT EXISTS QTPointOffsetPending (OffsetNo TEXT NOT NULL PRIMARY "
                                    "KEY, CardsCode TEXT NOT NULL, Points REAL NOT NULL)"));
}

void dropOffsetNote(Connection& local, const QString& offsetNo)
{
    local.run(QStringLiteral("Delete From QTPointOffsetPending Where OffsetNo=:OffsetNo"),
              {{QStringLiteral("OffsetNo"), offsetNo}});
}

// The local copy of the card's points moved by `points`.
void offsetLocally(Connection& local, const QString& cardCode, double points)
{
    // Unset points count as 0. The floor of 0 is not checked here, because the head office has
    // accepted the offset by the time this runs. A card without a local row simply matches
    // nothing, and that is not reported.
    local.run(QStringLiteral("Update QTCards Set PointTotal=%1+:Amount Where CardsCode=:CardsCode")
                  .arg(local.dialect().nullDefault(QStringLiteral("PointTotal"), QStringLiteral("0"))),
              {{QStringLiteral("Amount"), points}, {QStringLiteral("CardsCode"), cardCode}});
}

} // namespace

// Works through the noted offsets and returns how many turned out to be made. A database error
// ends the loop; the notes not reached yet stay for the next call, and those settled before it
// remain settled and counted.
int SettleOffsetsInFlight(TDMFM& dm)
{
    if (!dm.session.IsOnline) return 0;
    int made = 0;
    try {
        Connection& local = dm.conClient();
        ensureOffsetNotes(local);
        QList<QSqlRecord> notes;
        {
            // The notes are read completely and the query is closed before the loop starts,
            // because the loop deletes from the same table.
            QSqlQuery q = local.exec(QStringLiteral("Select OffsetNo,CardsCode,Points From QTPointOffsetPending"));
            while (q.next()) notes << q.record();
        }
        for (const QSqlRecord& note : std::as_const(notes)) {
            const QString offsetNo = note.value(0).toString();
            const QString cardCode = note.value(1).toString();
            const double points = note.value(2).toDouble();
            QSqlQuery q = dm.conServer().exec(
                QStringLiteral("Select Count(*) From QTPointOffset Where OffsetNo=:OffsetNo"),
                {{QStringLiteral("OffsetNo"), offsetNo}});
            const bool done = q.next() && q.value(0).toInt() > 0;
            // Moving the points and dropping the note must succeed or fail together. If the note
            // outlived the change, the next call would apply it again: with 200 points and an
            // offset of -50, the copy would go to 150 and then to 100.
            Transaction t(local);
            if (done) offsetLocally(local, cardCode, points);
            dropOffsetNote(local, offsetNo);
            t.commit();
            if (done) {
                ++made;
                ShowHint(dm, QStringLiteral("The points offset of %1 on the member card %2 made when the link broke "
                                            "has reached the server.")
                                 .arg(ShortestDecimal(points), cardCode));
            } else {
                ShowHint(dm, QStringLiteral("The points offset of %1 on the member card %2 made when the link broke "
                                            "has not reached the server: the offsetting has not been made!")
                                 .arg(ShortestDecimal(points), cardCode));
            }
        }
    } catch (const DbError&) {
        // Asked again the next time the head office answers.
    }
    return made;
}

// The counterpart of SettleOffsetsInFlight for top-ups, returning how many had reached the head
// office. A top-up that did not arrive loses its note without a hint; AddCardMoney has already
// reported it as failed.
int SettleTopUpsInFlight(TDMFM& dm)
{
    if (!dm.session.IsOnline) return 0;
    int stored = 0;
    try {
        Connection& local = dm.conClient();
        ensureTopUpNotes(local);
        QList<QSqlRecord> notes;
        {
            QSqlQuery q = local.exec(QStringLiteral("Select AddCardNo,CardsCode,Amount From QTTopUpPending"));
            while (q.next()) notes << q.record();
        }
        for (const QSqlRecord& note : std::as_const(notes)) {
            const QString addCardNo = note.value(0).toString();
            const QString cardCode = note.value(1).toString();
            const double amount = note.value(2).toDouble();
            // The number alone is not taken as proof that the top-up arrived: the row must also
            // name the same card. Offsets need no such second condition, since their number is a
            // UUID.
            QSqlQuery q = dm.conServer().exec(
                QStringLiteral("Select Count(*) From QTAddCardAmount Where AddCardNo=:AddCardNo And CardsCode=:CardsCode"),
                {{QStringLiteral("AddCardNo"), addCardNo}, {QStringLiteral("CardsCode"), cardCode}});
            const bool done = q.next() && q.value(0).toInt() > 0;
            // Balance and note change in one transaction, so a top-up cannot be added to the local
            // copy twice. The sum is rounded in the database to the session's money decimals, as
            // AddCardMoney does.
            Transaction t(local);
            if (done) {
                const Dialect& d = local.dialect();
                local.run(QStringLiteral("Update QTCards Set Amount=%1 Where CardsCode=:CardsCode")
                              .arg(d.roundTo(d.nullDefault(QStringLiteral("Amount"), QStringLiteral("0")) +
                                                 QStringLiteral("+ :Amount"),
                                             MoneyDecimals(dm.session))),
                          {{QStringLiteral("Amount"), amount}, {QStringLiteral("CardsCode"), cardCode}});
            }
            local.run(QStringLiteral("Delete From QTTopUpPending Where AddCardNo=:AddCardNo"),
                      {{QStringLiteral("AddCardNo"), addCardNo}});
            t.commit();
            if (done) {
                ++stored;
                ShowHint(dm, QStringLiteral("The top-up of %1 to the member card %2 made when the link broke has "
                                            "reached the server.")
                                 .arg(FigureText(amount), cardCode));
            }
        }
    } catch (const DbError&) {
        // Asked again the next time the head office answers.
    }
    return stored;
}

// Differs from MayIssueCards only in the refusal text: this one leaves it to RequireLinkedNet.
bool MayIssueCardsFromList(TDMFM& dm)
{
    return RequireLinkedNet(dm);
}

bool MayIssueCards(TDMFM& dm)
{
    return RequireLinkedNet(dm, kCardWorkOffline);
}

// Shows a hint for the first condition that fails and returns it. The order is right, card,
// connection, card kind, so a cashier without the right learns nothing about the card. The kind is
// read from the session, which must therefore already describe the card being worked on.
CardCommandRefusal CheckCardCommand(TDMFM& dm, CardCommand command)
{
    static const struct {
        CardCommand command;
        Right right;
        const char* refusal;
    } rights[] = {
        {CardCommand::OffsetPoints, Right::OffsetPoints, "Soryy,You are not authorized to use this operation!"},
        {CardCommand::AddMoney, Right::AddCardMoney, "You are not authorized to use this operation!"},
        {CardCommand::ChangePassword, Right::ChangeCardPassword, "You are not authorized to use this operation!"},
    };
    for (const auto& r : rights) {
        // CheckRight runs only for the row of the requested command, as the comparison before it
        // skips the others. A command without a row in the table would need no right.
        if (r.command != command || CheckRight(dm, r.right)) continue;
        ShowHint(dm, QString::fromLatin1(r.refusal));
        return CardCommandRefusal::NoRight;
    }
    if (dm.session.CardCode.isEmpty()) {
        ShowHint(dm, QStringLiteral("Please input the number of the member card!"));
        return CardCommandRefusal::NoCard;
    }
    if (!RequireLinkedNet(dm, kCardWorkOffline)) return CardCommandRefusal::Offline;
    if (command == CardCommand::AddMoney && dm.session.CardKind != CardKind::Saving) {
        ShowHint(dm, QStringLiteral("Only a saving card can take money!"));
        return CardCommandRefusal::WrongCardKind;
    }
    if (command == CardCommand::OffsetPoints && dm.session.CardPriceType != kTotalConsumption) {
        ShowHint(dm, QStringLiteral("Only the points of a \"Total consumption discount\" card can be offset!"));
        return CardCommandRefusal::WrongCardKind;
    }
    return CardCommandRefusal::None;
}

// Adds `points` to the card, where a negative value deducts. The steps are: note locally, change
// and record on the head office, then move the local copy and drop the note. True means the head
// office has committed the offset, even if the local copy could not follow. An offset of 0 is
// ignored without a message.
bool OffsetCardPoints(TDMFM& dm, const QString& cardCode, double points)
{
    if (points == 0) return false;
    if (!std::isfinite(points)) {
        ShowHint(dm, QStringLiteral("The points input are not a number!"));
        return false;
    }
    // An offset left in flight is settled before another one is made.
    SettleOffsetsInFlight(dm);
    const QVariantMap params{{QStringLiteral("Amount"), points}, {QStringLiteral("CardsCode"), cardCode}};
    const QString failed = QStringLiteral("The deducting of the accumulative expense failed! The reason:");
    // The offset's own number, drawn here and noted locally before it is
    // sent: should the link leave its commit unanswered, the head office's
    // record of that number tells whether it was made.
    const QString offsetNo = QUuid::createUuid().toString(QUuid::WithoutBraces);
    Connection& local = dm.conClient();
    Connection& server = dm.conServer();
    try {
        ensureOffsetNotes(local);
        local.run(QStringLiteral("Insert Into QTPointOffsetPending (OffsetNo,CardsCode,Points) Values "
                                 "(:OffsetNo,:CardsCode,:Points)"),
                  {{QStringLiteral("OffsetNo"), offsetNo},
                   {QStringLiteral("CardsCode"), cardCode},
                   {QStringLiteral("Points"), points}});
    } catch (const DbError& e) {
        // Without a note an unanswered commit could not be cleared up later, so nothing is sent to
        // the head office.
        showFailure(dm, failed, e.text());
        return false;
    }
    try {
        Transaction onServer(server);
        // The head office's points are the card's: they never go below 0,
        // checked where they change (another till may offset them too).
        const QString total = server.dialect().nullDefault(QStringLiteral("PointTotal"), QStringLiteral("0"));
        // The limit is part of the update itself, so no other till can change the points between
        // check and change. With 30 points and an offset of -50 the condition reads -20>=0, no row
        // matches and the result is 0; an offset of -30 leaves exactly 0 and passes.
        if (server.run(QStringLiteral("Update QTCards Set PointTotal=%1+:Amount Where CardsCode=:CardsCode"
                                      " And %1+:Amount>=0")
                           .arg(total),
                       params)
            == 0) {
            // No changed row has two possible causes, and this lookup tells them apart. A missing
            // card is thrown to the handler below, which also drops the note; an existing card has
            // too few points.
            const std::optional<double> now = cardValue(server, QStringLiteral("PointTotal"), cardCode);
            if (!now) throw DbError(notOnServer(cardCode));
            onServer.rollback();
            dropOffsetNote(local, offsetNo);
            ShowHint(dm, QStringLiteral("The card has %1 points: offsetting %2 would leave them below 0, the "
                                        "offsetting has not been made!")
                             .arg(ShortestDecimal(*now), ShortestDecimal(points)));
            return false;
        }
        // Written in the same transaction as the points, so this row exists only if the points
        // moved. SettleOffsetsInFlight depends on that when it counts rows by OffsetNo.
        server.run(QStringLiteral("Insert Into QTPointOffset (OffsetNo,CardsCode,Points) Values "
                                  "(:OffsetNo,:CardsCode,:Points)"),
                   {{QStringLiteral("OffsetNo"), offsetNo},
                    {QStringLiteral("CardsCode"), cardCode},
                    {QStringLiteral("Points"), points}});
        onServer.commit();
    } catch (const DbError& e) {
        // A head office that answers has not made the offset; one that does
        // not may have: its note stays until it is asked.
        if (dm.ProbeConnection(server)) {
            try {
                dropOffsetNote(local, offsetNo);
            } catch (const DbError&) {
                // Settled the next time the head office answers.
            }
        }
        showFailure(dm, failed, e.text());
        return false;
    }
    // The offset is final on the head office now, so a failure here does not change the result.
    // The note then stays, and SettleOffsetsInFlight finds the recorded offset and moves the local
    // points later.
    try {
        Transaction onClient(local);
        offsetLocally(local, cardCode, points);
        dropOffsetNote(local, offsetNo);
        onClient.commit();
    } catch (const DbError& e) {
        showFailure(dm, failed, e.text());
    }
    return true;
}

// Adds `amount` to the card and returns the new balance, the previous one and the top-up's number.
// A result means the head office has committed; nullopt means it was refused, failed or left
// unanswered, with a message except for an amount of 0. Negative amounts are possible as far as
// AmountLimitRefusal lets them through, hence the check of the balance below.
std::optional<CardTopUp> AddCardMoney(TDMFM& dm, const QString& cardCode, double amount, const Clock& clock)
{
    if (amount == 0) return std::nullopt;
    if (const QString beyond = AmountLimitRefusal(amount); !beyond.isEmpty()) {
        ShowHint(dm, beyond);
        return std::nullopt;
    }
    // A top-up left in flight is settled before another one is made.
    SettleTopUpsInFlight(dm);
    const int decimals = MoneyDecimals(dm.session);
    const QVariantMap card{{QStringLiteral("CardsCode"), cardCode}};
    // Builds the SQL for the raised balance in the dialect of the given connection. Server and
    // local copy share it, so both treat an unset balance as 0 and round to the same decimals.
    auto raised = [decimals](const Connection& c) {
        const Dialect& d = c.dialect();
        return d.roundTo(d.nullDefault(QStringLiteral("Amount"), QStringLiteral("0")) + QStringLiteral("+ :Amount"),
                         decimals);
    };
    QVariantMap params = card;
    params.insert(QStringLiteral("Amount"), amount);
    CardTopUp topUp;
    try {
        Connection& server = dm.conServer();
        // One above the highest DownLogNo that MaxValue gives for the cards, for example 42 after
        // 41. SaveNewCard numbers a new card the same way.
        const qint64 downLogNo = MaxValue(dm, QStringLiteral("QTCards"), QStringLiteral("DownLogNo")) + 1;
        Transaction onServer(server);
        // Raising the balance first holds the card until the commit: a top-up
        // at another till waits, so the balance read next is this card's
        // balance right after this top-up. A balance never goes below 0,
        // checked where it changes.
        QVariantMap raise = params;
        // Added to a copy, because `params` is used again for the local update, whose statement
        // has no DownLogNo.
        raise.insert(QStringLiteral("DownLogNo"), downLogNo);
        if (server.run(QStringLiteral("Update QTCards Set Amount=%1,DownLogNo=:DownLogNo Where CardsCode=:CardsCode"
                                      " And %1>=0")
                           .arg(raised(server)),
                       raise)
            == 0) {
            // As with offsets, no changed row means a missing card or a balance that would drop
            // below 0, for instance 20 with an amount of -30.
            const std::optional<double> now = cardValue(server, QStringLiteral("Amount"), cardCode);
            if (!now) throw DbError(notOnServer(cardCode));
            ShowHint(dm, QStringLiteral("The balance in the card is %1: a top-up of %2 would leave it below 0, the "
                                        "top-up has not been made!")
                             .arg(QString::number(*now, 'f', decimals), QString::number(amount, 'f', decimals)));
            return std::nullopt;
        }
        QSqlQuery q = server.exec(QStringLiteral("Select Amount From QTCards Where CardsCode=:CardsCode"), card);
        // The balance read back already contains the top-up, so the previous one is found by
        // subtraction: 150 after adding 50 gives an endAmount of 100. Rounding removes the binary
        // remainder of the subtraction.
        topUp.balance = q.next() ? DbNumber(q.value(0)) : amount;
        topUp.endAmount = RoundAmount(topUp.balance - amount, decimals);

        topUp.addCardNo = NextSerialNo(dm, QStringLiteral("QTAddCardAmount"), QStringLiteral("AddCardNo"), 6);
        // Leaves before the commit, so the raised balance is not committed without its
        // QTAddCardAmount row.
        if (topUp.addCardNo.isEmpty()) return std::nullopt; // its message was shown
        server.run(QStringLiteral("Insert Into QTAddCardAmount(AddCardNo,CardsCode,AddDate,Operator,EndAmount,Amount)"
                                  " Values(:AddCardNo,:CardsCode,:AddDate,:Operator,:EndAmount,:Amount)"),
                   {{QStringLiteral("AddCardNo"), topUp.addCardNo},
                    {QStringLiteral("CardsCode"), cardCode},
                    {QStringLiteral("AddDate"), QDateTime(clock.now().date(), QTime(0, 0))},
                    {QStringLiteral("Operator"), dm.session.CashierName},
                    {QStringLiteral("EndAmount"), topUp.endAmount},
                    {QStringLiteral("Amount"), amount}});
        try {
            onServer.commit();
        } catch (const DbError&) {
            // No answer to the commit: the head office may hold the top-up or
            // not. It is noted and asked about when it answers again, so it
            // is neither lost nor made twice.
            if (!dm.ProbeConnection(server)) {
                Connection& local = dm.conClient();
                ensureTopUpNotes(local);
                local.run(QStringLiteral("Insert Into QTTopUpPending (AddCardNo,CardsCode,Amount) Values "
                                         "(:AddCardNo,:CardsCode,:Amount)"),
                          {{QStringLiteral("AddCardNo"), topUp.addCardNo},
                           {QStringLiteral("CardsCode"), cardCode},
                           {QStringLiteral("Amount"), amount}});
            }
            // Passed on in both cases, so the outer handler reports the failure and no result is
            // returned. If the head office answers the probe, the commit counts as refused and no
            // note is written.
            throw;
        }
    } catch (const DbError& e) {
        showFailure(dm, QStringLiteral("Adding money to saving card has failed! Reason: "), e.text());
        return std::nullopt;
    }
    // The top-up is stored: the local copy follows it, and a failure there
    // leaves the card to the next download of cards.
    try {
        Connection& local = dm.conClient();
        Transaction onClient(local);
        local.run(QStringLiteral("Update QTCards Set Amount=%1 Where CardsCode=:CardsCode").arg(raised(local)), params);
        onClient.commit();
    } catch (const DbError& e) {
        showFailure(dm,
                    QStringLiteral("The money has been added to the saving card on the server; the card's copy in "
                                   "this till could not be changed and follows with the next download of member "
                                   "cards. Reason: "),
                    e.text());
    }
    return topUp;
}

// Checks the old password before comparing the two new entries, so a wrong old password is
// reported first. Each refusal has its own result, which tells the caller what has to be entered
// again.
CardPasswordResult ChangeCardPassword(TDMFM& dm, const QString& cardCode, const QString& oldPassword,
                                      const QString& newPassword, const QString& confirmation)
{
    if (!CheckCardPassword(dm, cardCode, oldPassword)) {
        ShowHint(dm, QStringLiteral("The old password you input is wrong!"));
        return CardPasswordResult::OldPasswordWrong;
    }
    if (newPassword != confirmation) {
        ShowHint(dm, QStringLiteral("The new password and the confirm password are different!"));
        return CardPasswordResult::ConfirmationDiffers;
    }
    const QVariantMap params{{QStringLiteral("Password"), newPassword}, {QStringLiteral("CardsCode"), cardCode}};
    try {
        // The head office comes first: if its update throws, the loop ends before the local copy
        // is touched. The column name is quoted for each connection in its own dialect.
        for (Connection* c : {&dm.conServer(), &dm.conClient()})
            c->run(QStringLiteral("Update QTCards Set %1=:Password Where CardsCode=:CardsCode")
                       .arg(c->dialect().quoteIdentifier(QStringLiteral("Password"))),
                   params);
    } catch (const DbError& e) {
        showFailure(dm, QStringLiteral("Changing password has failed ! Reason: "), e.text());
        return CardPasswordResult::Done;
    }
    ShowHint(dm, QStringLiteral("The member card password has been changed!"));
    return CardPasswordResult::Done;
}

// Returns the first field that fails, after showing its message, or None when the card can be
// saved. It looks only at the entries; whether the code is already taken is found out by
// SaveNewCard.
NewCardField CheckNewCard(TDMFM& dm, const NewCard& card)
{
    if (card.cardsCode.isEmpty()) {
        ShowHint(dm, QStringLiteral("The Member card ID can not be empty!"));
        return NewCardField::CardsCode;
    }
    if (card.cardType.isEmpty()) {
        ShowHint(dm, QStringLiteral("The Card type can not be empty!"));
        return NewCardField::CardType;
    }
    if (card.salesType.isEmpty()) {
        ShowHint(dm, QStringLiteral("The Concession method can not be empty!"));
        return NewCardField::SalesType;
    }
    // Compared only when both dates are given. A missing date is accepted and saved as null.
    if (card.beginDate.isValid() && card.sendDate.isValid() && card.sendDate >= card.beginDate) {
        ShowHint(dm, QStringLiteral("The Valid date can not be less than the date of delivering card"));
        return NewCardField::BeginDate;
    }
    const QString discount = card.discount.trimmed();
    if (card.salesType.trimmed() == kUserDefine && discount.isEmpty()) {
        dm.prompter.message(QStringLiteral("Hint"), PromptIcon::Information,
                            QStringLiteral("The Discount(%) can not be empty!"));
        return NewCardField::Discount;
    }
    bool number = false;
    // A discount may be empty unless the method is the user-defined one, but whatever is entered
    // must be a number above 0. "85" passes; "0" and "-5" fail the comparison, and so does "abc",
    // which converts to 0.
    if (!discount.isEmpty() && !(discount.toDouble(&number) > 0 && number)) {
        dm.prompter.message(QStringLiteral("Hint"), PromptIcon::Information,
                            QStringLiteral("The Discount(%) must be grater than 0!"));
        return NewCardField::SalesType;
    }
    return NewCardField::None;
}

// Inserts the card on the head office only; the local database is not written here. Code check,
// numbering and insert share one transaction, and the early returns leave it uncommitted.
bool SaveNewCard(TDMFM& dm, const NewCard& card)
{
    Connection& server = dm.conServer();
    const QString sameCode = QStringLiteral("saving data has failed. The same code exists!");
    try {
        Transaction t(server);
        // Looked for first for a quick answer; the head office's unique index
        // on the code refuses a card that another till issued meanwhile.
        if (RowExists(dm, QStringLiteral("QTCards"), QStringLiteral("CardsCode"), card.cardsCode, true)) {
            ShowError(dm, sameCode);
            return false;
        }
        const QString cardNo = NextSerialNo(dm, QStringLiteral("QTCards"), QStringLiteral("CardNo"), 6);
        if (cardNo.isEmpty()) return false; // its message was shown
        const qint64 downLogNo = MaxValue(dm, QStringLiteral("QTCards"), QStringLiteral("DownLogNo")) + 1;
        const QString discount = card.discount.trimmed();
        // An empty discount is stored as null rather than 0. The conversion is not checked again,
        // so text that is not a number would be saved as 0 if CheckNewCard had not run first.
        const QVariant discountValue =
            discount.isEmpty() ? QVariant(QMetaType(QMetaType::Double)) : QVariant(discount.toDouble());
        // A new card starts with a balance of 0 and StopFlag 0. PointTotal is not set here, and
        // the offset statements read a null there as 0. Names such as HolderNAme and BirhtDate
        // appear in the column list, the placeholders and the bound values, so a changed
        // placeholder must be changed in the bindings too.
        server.run(
            QStringLiteral("Insert Into QTCards(CardNo,CardsCode,HolderNAme,CardType,SalesType,Discount,%1,Sex,"
                           "SendDate,BeginDate,BirhtDate,Telephone,Address,PostNo,IDCardType,IDCardNo,SendOperator,"
                           "Amount,StopFlag,DownLogNo) Values(:CardNo,:CardsCode,:HolderNAme,:CardType,:SalesType,"
                           ":Discount,:Password,:Sex,:SendDate,:BeginDate,:BirhtDate,:Telephone,:Address,:PostNo,"
                           ":IDCardType,:IDCardNo,:SendOperator,0,0,:DownLogNo)")
                .arg(server.dialect().quoteIdentifier(QStringLiteral("Password"))),
            {{QStringLiteral("CardNo"), cardNo},
             {QStringLiteral("CardsCode"), card.cardsCode},
             {QStringLiteral("HolderNAme"), textOrNull(card.holderName)},
             {QStringLiteral("CardType"), card.cardType},
             {QStringLiteral("SalesType"), card.salesType},
             {QStringLiteral("Discount"), discountValue},
             {QStringLiteral("Password"), card.password},
             {QStringLiteral("Sex"), textOrNull(card.sex)},
             {QStringLiteral("SendDate"), dateOrNull(card.sendDate)},
             {QStringLiteral("BeginDate"), dateOrNull(card.beginDate)},
             {QStringLiteral("BirhtDate"), dateOrNull(card.birthDate)},
             {QStringLiteral("Telephone"), textOrNull(card.telephone)},
             {QStringLiteral("Address"), textOrNull(card.address)},
             {QStringLiteral("PostNo"), textOrNull(card.postNo)},
             {QStringLiteral("IDCardType"), textOrNull(card.idCardType)},
             {QStringLiteral("IDCardNo"), textOrNull(card.idCardNo)},
             {QStringLiteral("SendOperator"), card.sendOperator},
             {QStringLiteral("DownLogNo"), downLogNo}});
        t.commit();
    } catch (const DbError& e) {
        // Refused because the code is taken now, or for another reason the
        // cashier should read.
        bool taken = false;
        // Asks again after the failed transaction has gone out of scope, so a code found now
        // belongs to a card stored by someone else. If this lookup fails as well, `taken` stays
        // false and the cashier sees the reason of the first error.
        try {
            taken = RowExists(dm, QStringLiteral("QTCards"), QStringLiteral("CardsCode"), card.cardsCode, true);
        } catch (const DbError&) {
        }
        ShowError(dm, taken ? sameCode : QStringLiteral("saving data has failed! Reason: ") + e.text());
        return false;
    }
    ShowHint(dm, QStringLiteral("Saving the data has succeeded!"));
    return true;
}

} // namespace zarel
