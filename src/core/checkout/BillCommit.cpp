#include "checkout/BillCommit.h"

#include "app/PosSession.h"
#include "app/Prompter.h"
#include "data/BillNumbers.h"
#include "data/Connection.h"
#include "data/DataHelpers.h"
#include "data/DbError.h"
#include "data/TDMFM.h"
#include "sales/BillBuffer.h"
#include "sales/BillRules.h"
#include "sales/Returns.h"
#include "shifts/Shifts.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace zarel {

namespace {

// The tenders in the order they are added to the shift record.
const char* const kTenders[] = {"CashAmount", "CardAmount", "BankCardAmount", "Card1Amount"};

QVariant field(const QSqlRecord& r, const char* name)
{
    const int i = r.indexOf(QLatin1String(name));
    return i < 0 ? QVariant() : r.value(i);
}

double number(const QSqlRecord& r, const char* name) { return field(r, name).toDouble(); }

QString text(const QSqlRecord& r, const char* name) { return field(r, name).toString().trimmed(); }

void showFailure(TDMFM& dm, const QString& prefix, const QString& reason)
{
    dm.prompter.message(QString(), PromptIcon::Error, prefix + reason);
}

// The rows of `table` with the insert that copies them there.
RowsInto rowsInto(TDMFM& dm, bool onServer, const QString& table, const QList<QSqlRecord>& rows)
{
    if (rows.isEmpty()) return {QString(), rows};
    const QString statement = BuildCopyInsert(dm, table, rows.first(), onServer);
    if (statement.isEmpty()) throw DbError(QStringLiteral("The rows share no column with %1").arg(table));
    return {statement, rows};
}

// Header and lines: in one statement where the database takes them so, else
// table by table.
void insertBill(TDMFM& dm, bool onServer, const QList<RowsInto>& bill)
{
    if (InsertRowsAtOnce(dm, onServer, bill)) return;
    for (const RowsInto& part : bill)
        if (!part.rows.isEmpty()) InsertRows(dm, onServer, part.statement, part.rows);
}

void addTenders(TDMFM& dm, const QSqlRecord& header)
{
    for (const char* tender : kTenders) {
        const double amount = number(header, tender);
        if (amount != 0) AddShiftAmount(dm, dm.session.OnOverOrderNo, QLatin1String(tender), amount, true);
    }
}

const QString kPendingColumns = QStringLiteral("OrderNo,OnOverOrderNo,CashAmount,CardAmount,BankCardAmount,Card1Amount");

// Notes locally which tenders of bill `orderNo` are still to reach the shift.
void notePending(TDMFM& dm, const QString& orderNo, const QSqlRecord& header)
{
    QVariantMap values{{QStringLiteral("OrderNo"), orderNo}, {QStringLiteral("OnOverOrderNo"), dm.session.OnOverOrderNo}};
    for (const char* tender : kTenders) values.insert(QLatin1String(tender), number(header, tender));
    dm.conClient().run(QStringLiteral("Insert Into QTShiftPending (%1) Values (:OrderNo,:OnOverOrderNo,:CashAmount,"
                                    ":CardAmount,:BankCardAmount,:Card1Amount)")
                         .arg(kPendingColumns),
                     values);
}

// A bill's relative update of its card on `c`: totals, count and points, and
// for a card that pays (`spends`) its balance, each money sum rounded to the
// money's decimals so it does not drift; a missing value counts as 0. With
// `downLog` the card's DownLogNo is set in the same statement (:DownLogNo).
// With `zeroMissing` a card that does not pay has a missing balance set to 0
// as well (the other totals are counted from 0 already). The statement ends
// with its condition on CardsCode; its values are `cardParams`.
QString cardUpdateSql(const Connection& c, int decimals, bool spends, bool downLog = false, bool zeroMissing = false)
{
    const Dialect& d = c.dialect();
    const QString zero = QStringLiteral("0");
    auto changed = [&](const char* column, const char* by) {
        return d.nullDefault(QLatin1String(column), zero) + QLatin1String(by);
    };
    QString sql = QStringLiteral("Update QTCards Set TotalSaleAmount=%1,TotalSaleCount=%2,PointTotal=%3")
                      .arg(d.roundTo(changed("TotalSaleAmount", "+ :TotalSaleAmount"), decimals),
                           changed("TotalSaleCount", "+1"), changed("PointTotal", "+ :PointTotal"));
    if (spends)
        sql += QStringLiteral(",Amount=") + d.roundTo(changed("Amount", "- :Amount"), decimals);
    else if (zeroMissing)
        sql += QStringLiteral(",Amount=") + d.nullDefault(QStringLiteral("Amount"), zero);
    if (downLog) sql += QStringLiteral(",DownLogNo=:DownLogNo");
    return sql + QStringLiteral(" Where CardsCode=:CardsCode");
}

QVariantMap cardParams(const QSqlRecord& head, double points, bool spends)
{
    QVariantMap params{{QStringLiteral("TotalSaleAmount"), number(head, "RealAmount")},
                       {QStringLiteral("PointTotal"), points},
                       {QStringLiteral("CardsCode"), text(head, "CardCode")}};
    if (spends) params.insert(QStringLiteral("Amount"), number(head, "CardAmount"));
    return params;
}

// After an online commit: the bill's voucher marked used and its card's
// totals, points and balance changed in the local copies as on the head
// office. A failure is shown and leaves the stored bill as it is.
void copySpendingLocally(TDMFM& dm, const QSqlRecord& head, const BillCardTerms& terms, double points)
{
    const QString cardCode = text(head, "CardCode");
    const QString voucher = text(head, "CardNo1");
    if (cardCode.isEmpty() && voucher.isEmpty()) return;
    Connection& local = dm.conClient();
    try {
        Transaction t(local);
        if (!voucher.isEmpty())
            local.run(QStringLiteral("Update QTVoucher Set IsBack=1 Where VoucherCode=:VoucherCode"),
                      {{QStringLiteral("VoucherCode"), voucher}});
        if (!cardCode.isEmpty()) {
            const bool spends = terms.cardKind != CardKind::Common;
            local.run(cardUpdateSql(local, MoneyDecimals(dm.session), spends), cardParams(head, points, spends));
        }
        t.commit();
    } catch (const DbError& e) {
        showFailure(dm, QStringLiteral("Updating the local copy of the card or the voucher has failed! Reason:"),
                    e.text());
    }
}

// Inside the local transaction of a committed bill: the next bill's number,
// drawn here so that starting that bill needs no commit of its own. A number
// that cannot be drawn now is drawn when the bill starts.
void reserveNextNumber(TDMFM& dm, const Clock* clock)
{
    if (!clock) return;
    try {
        ReserveNextBillNo(dm, *clock);
    } catch (const DbError&) {
        DropReservedBillNo(dm.session);
    }
}

void dropPending(TDMFM& dm, const QString& orderNo)
{
    dm.conClient().run(QStringLiteral("Delete From QTShiftPending Where OrderNo=:OrderNo"),
                     {{QStringLiteral("OrderNo"), orderNo}});
}

// The local note of bill `orderNo`'s shift amounts, when there is one.
std::optional<QSqlRecord> pendingNote(TDMFM& dm, const QString& orderNo)
{
    QSqlQuery q = dm.conClient().exec(QStringLiteral("Select %1 From QTShiftPending Where OrderNo=:OrderNo")
                                          .arg(kPendingColumns),
                                      {{QStringLiteral("OrderNo"), orderNo}});
    if (!q.next()) return std::nullopt;
    return q.record();
}

// Asks the head office whether the noted bill is stored: when it is, its
// noted tenders join its shift record; either way the note goes, in one local
// transaction (with the next bill's number when `nextNumber` is given). True
// when the bill is stored. Throws DbError (the note then stays).
bool settleNote(TDMFM& dm, const QSqlRecord& note, const Clock* nextNumber = nullptr)
{
    const QString orderNo = text(note, "OrderNo");
    const bool stored = RowExists(dm, QStringLiteral("QTSaleOrder"), QStringLiteral("OrderNo"), orderNo, true);
    Transaction t(dm.conClient());
    if (stored) {
        for (const char* tender : kTenders) {
            const double amount = number(note, tender);
            if (amount != 0) AddLateShiftAmount(dm, text(note, "OnOverOrderNo"), QLatin1String(tender), amount, true);
        }
        reserveNextNumber(dm, nextNumber);
    }
    dropPending(dm, orderNo);
    t.commit();
    if (stored) dm.session.StoredInFlight.insert(orderNo);
    return stored;
}

} // namespace

BillCardTerms SessionCardTerms(const PosSession& session)
{
    return {session.CardKind, session.NoPointAmount};
}

namespace {

// The points a bill gives its card; the session's PerJFAmount becomes 1 when
// it is 0. Throws DbError for a rate that is no usable number (it would leave
// the card without points).
double billPoints(PosSession& s, const QSqlRecord& header, const BillCardTerms& terms)
{
    if (!std::isfinite(s.PerJFAmount) || s.PerJFAmount < 0)
        throw DbError(QStringLiteral("The shop option PerJFAmount (%1) is not a number of 0 or more").arg(s.PerJFAmount));
    if (s.PerJFAmount == 0) s.PerJFAmount = 1;
    return (number(header, "RealAmount") - terms.noPointAmount) / s.PerJFAmount;
}

} // namespace

double UpdateCardTotals(TDMFM& dm, const QSqlRecord& header, const BillCardTerms& terms, bool spendOnce,
                        std::optional<SpendConflictKind>* conflict)
{
    PosSession& s = dm.session;
    const double points = billPoints(s, header, terms);
    const QString cardCode = text(header, "CardCode");

    Connection& c = dm.current();
    // Idempotent, and they reach every card: the demo head office keeps
    // partial indexes on the null rows so they stay cheap on a large table.
    // A head office takes the four as one batch (one round trip); the local
    // file runs one statement per call.
    static const QStringList clearNulls{
        QStringLiteral("Update QTCards Set TotalSaleAmount=0 Where  TotalSaleAmount Is Null "),
        QStringLiteral("Update QTCards Set TotalSaleCount=0 Where  TotalSaleCount Is Null  "),
        QStringLiteral("Update QTCards Set PointTotal=0 Where  PointTotal Is Null  "),
        QStringLiteral("Update QTCards Set Amount=0 Where  Amount Is Null ")};
    if (c.engine() == SqlEngine::Local) {
        for (const QString& statement : clearNulls) c.execDirect(statement);
    } else {
        c.execDirect(clearNulls.join(QStringLiteral(";\n")));
    }

    const bool spends = terms.cardKind != CardKind::Common;
    QVariantMap params = cardParams(header, points, spends);
    // Online the card's download position moves on with the same statement.
    if (s.IsOnline) {
        const QString position = LookupValue(dm, QStringLiteral("DownLog"), QStringLiteral("DownTable"),
                                             QStringLiteral("QTCards"), false, QStringLiteral("DownLogNo"));
        params.insert(QStringLiteral("DownLogNo"), position.toLongLong() + 1);
    }
    const QString sql = cardUpdateSql(c, MoneyDecimals(s), spends, s.IsOnline);
    // The balance is checked where it is lowered, in whole cents: another
    // till may have spent from the card since it was read.
    const QString covered = QStringLiteral(" And Amount+0.005>=:Spent");
    const double cardPart = number(header, "CardAmount");
    if (spends && spendOnce) {
        params.insert(QStringLiteral("Spent"), cardPart);
        if (c.run(sql + covered, params) != 1)
            throw SpendingRefused(QStringLiteral("The balance in the card is not enough!"));
    } else if (spends && std::llround(cardPart * 100.0) > 0) {
        // A replayed bill: the goods have left and the card paid, so its
        // balance is lowered all the same; only the first statement tells
        // whether the balance covered it.
        params.insert(QStringLiteral("Spent"), cardPart);
        if (c.run(sql + covered, params) == 0) {
            params.remove(QStringLiteral("Spent"));
            const bool known = c.run(sql, params) > 0;
            if (conflict) *conflict = known ? SpendConflictKind::CardBalanceShort : SpendConflictKind::CardUnknown;
        }
    } else if (c.run(sql, params) == 0 && conflict) {
        *conflict = SpendConflictKind::CardUnknown;
    }
    return points;
}

void MarkVoucherUsed(TDMFM& dm, const QString& voucherCode, bool spendOnce, std::optional<SpendConflictKind>* conflict)
{
    // The next download position of the cards, taken by the update itself.
    const Dialect& d = dm.current().dialect();
    const QString sql = QStringLiteral("Update QTVoucher Set DownLogNo=(Select %1+1 From QTCards),IsBack=1 "
                                       "Where VoucherCode=:VoucherCode")
                            .arg(d.nullDefault(QStringLiteral("Max(DownLogNo)"), QStringLiteral("0")));
    // Not used yet, checked where it is marked: another till may have
    // tendered it since it was found.
    const QString unused = QStringLiteral(" And (IsBack Is Null Or IsBack=0)");
    const QVariantMap params{{QStringLiteral("VoucherCode"), voucherCode}};
    if (spendOnce) {
        if (dm.current().run(sql + unused, params) != 1)
            throw SpendingRefused(QStringLiteral("The voucher [%1] has just been used on another bill, or it is not "
                                                 "known here: the bill has not been saved. Please take another tender.")
                                      .arg(voucherCode));
    } else if (!conflict) {
        dm.current().run(sql, params);
    } else if (dm.current().run(sql + unused, params) == 0) {
        // A replayed bill keeps its voucher: marked again where it was used.
        const bool known = dm.current().run(sql, params) > 0;
        *conflict = known ? SpendConflictKind::VoucherUsed : SpendConflictKind::VoucherUnknown;
    }
}

namespace {

// One conflict of a replayed bill, stamped with the database's time.
void recordConflict(TDMFM& dm, const QSqlRecord& head, const SpendConflict& conflict)
{
    Connection& c = dm.current();
    c.run(QStringLiteral("Insert Into QTSpendConflict (OrderNo,ShopNo,ConflictKind,TenderCode,Amount,ConflictTime) "
                         "Values (:OrderNo,:ShopNo,:ConflictKind,:TenderCode,:Amount,%1)")
              .arg(c.dialect().today()),
          {{QStringLiteral("OrderNo"), text(head, "OrderNo")},
           {QStringLiteral("ShopNo"), text(head, "ShopNo")},
           {QStringLiteral("ConflictKind"), int(conflict.kind)},
           {QStringLiteral("TenderCode"), conflict.code},
           {QStringLiteral("Amount"), conflict.amount}});
}

// Inside the bill's transaction, its lines stored: the bill being rung up
// (`live`) is refused when it returns goods beyond what their sold bill sold;
// a replayed bill gives the excess as its conflict (nullopt: none).
std::optional<SpendConflict> judgeReturns(Connection& c, const QList<QSqlRecord>& lines, bool live)
{
    const QList<ReturnBeyondSold> beyond = ReturnsBeyondSold(c, lines);
    if (beyond.isEmpty()) return std::nullopt;
    if (live) {
        const ReturnBeyondSold& b = beyond.first();
        throw ReturnRefused(QStringLiteral("The goods [%1] of bill [%2] can not be returned again: that bill sold %3 "
                                           "of them and %4 have already been returned. This bill has not been "
                                           "saved; please delete its return line.")
                                .arg(b.goods, b.soldOrderNo, ShortestDecimal(b.sold),
                                     ShortestDecimal(b.returned - b.thisBill)));
    }
    SpendConflict conflict{SpendConflictKind::ReturnedBeyondSold, QString(), 0};
    QStringList soldBills;
    for (const ReturnBeyondSold& b : beyond) {
        if (!soldBills.contains(b.soldOrderNo)) soldBills << b.soldOrderNo;
        conflict.amount += b.refund;
    }
    conflict.code = soldBills.join(QLatin1Char(','));
    return conflict;
}

// The bill being rung up with its card and voucher on a head office on
// PostgreSQL, in one statement (one round trip): header and lines, the
// missing card totals of every other card set to 0 (those of the bill's card
// are counted as 0 by its own update), the card's totals, points, balance and
// download position, the voucher marked used. The statement's final select
// divides by the number of cards whose balance paid and of vouchers marked:
// when the balance no longer covers the card part or the voucher is used or
// unknown, it fails and stores nothing, as a rolled back transaction would.
// Gives the points. Throws DbError (the caller then learns the reason the
// long way).
double commitInOneStatement(TDMFM& dm, const QList<RowsInto>& bill, const QSqlRecord& head, const BillCardTerms& terms)
{
    Connection& c = dm.current();
    const Dialect& d = c.dialect();
    const QString cardCode = text(head, "CardCode");
    const QString voucher = text(head, "CardNo1");
    QString parts;
    QStringList checks;
    QVariantMap values;
    double points = 0;
    if (!cardCode.isEmpty()) {
        PosSession& s = dm.session;
        points = billPoints(s, head, terms);
        const bool spends = terms.cardKind != CardKind::Common;
        QString update = cardUpdateSql(c, MoneyDecimals(s), spends, true, true);
        if (spends) update += QStringLiteral(" And COALESCE(Amount,0)+0.005>=:Spent");
        parts += QStringLiteral(", zarel_nulls as (Update QTCards Set TotalSaleAmount=COALESCE(TotalSaleAmount,0),"
                                "TotalSaleCount=COALESCE(TotalSaleCount,0),PointTotal=COALESCE(PointTotal,0),"
                                "Amount=COALESCE(Amount,0) Where (TotalSaleAmount Is Null Or TotalSaleCount Is Null Or "
                                "PointTotal Is Null Or Amount Is Null) And CardsCode Is Distinct From :NullsCardsCode)")
               + QStringLiteral(", zarel_card as (%1 returning 1)").arg(update);
        values = cardParams(head, points, spends);
        values.insert(QStringLiteral("NullsCardsCode"), cardCode);
        const QString position = LookupValue(dm, QStringLiteral("DownLog"), QStringLiteral("DownTable"),
                                             QStringLiteral("QTCards"), false, QStringLiteral("DownLogNo"));
        values.insert(QStringLiteral("DownLogNo"), position.toLongLong() + 1);
        if (spends) {
            values.insert(QStringLiteral("Spent"), number(head, "CardAmount"));
            checks << QStringLiteral("1/(select count(*) from zarel_card)");
        }
    }
    if (!voucher.isEmpty()) {
        parts += QStringLiteral(", zarel_voucher as (Update QTVoucher Set DownLogNo=(Select %1+1 From QTCards),IsBack=1 "
                                "Where VoucherCode=:VoucherCode And (IsBack Is Null Or IsBack=0) returning 1)")
                     .arg(d.nullDefault(QStringLiteral("Max(DownLogNo)"), QStringLiteral("0")));
        values.insert(QStringLiteral("VoucherCode"), voucher);
        checks << QStringLiteral("1/(select count(*) from zarel_voucher)");
    }
    if (checks.isEmpty()) checks << QStringLiteral("1");
    if (!InsertRowsAtOnce(dm, true, bill, parts, QStringLiteral("select ") + checks.join(QLatin1Char(',')), values))
        throw DbError(QStringLiteral("The bill does not go in one statement"));
    return points;
}

// The commit itself; `pointsTo`, when given, is the session whose
// CardPointTotal shows the bill's points.
bool commitBill(TDMFM& dm, const QList<QSqlRecord>& header, const QList<QSqlRecord>& lines, bool shiftFlag,
                const BillCardTerms& terms, PosSession* pointsTo, QList<SpendConflict>* conflictsOut,
                const Clock* nextNumber = nullptr, bool* numberTaken = nullptr)
{
    if (header.size() >= 2) {
        ShowError(dm, QStringLiteral("There can be only one main-table note!"));
        return false;
    }
    const QSqlRecord head = header.isEmpty() ? QSqlRecord() : header.first();
    // A bill without its number could never be told apart, uploaded or
    // found again.
    if (text(head, "OrderNo").isEmpty()) {
        ShowError(dm, QStringLiteral("The bill has no bill No., it can not be saved!"));
        return false;
    }
    const bool onServer = dm.session.IsOnline;
    Connection& c = dm.connection(onServer);
    const QString orderNo = text(head, "OrderNo");
    double points = 0;
    bool cardRaised = false;
    // The bill being rung up spends its voucher and card balance once; a
    // replayed offline bill is stored whatever they hold now.
    const bool live = pointsTo != nullptr;

    // Online the shift totals follow in a second (local) transaction: a note
    // made before the head office's commit lets a till killed in between
    // settle them later (ResolvePendingShiftAmounts).
    const bool pending = shiftFlag && onServer;
    if (pending) {
        try {
            // An earlier attempt whose outcome the link never told: the head
            // office is asked first whether it stored the bill, which is then
            // not stored again.
            const std::optional<QSqlRecord> note = pendingNote(dm, orderNo);
            if (dm.session.StoredInFlight.contains(orderNo) || (note && settleNote(dm, *note, nextNumber))) {
                dm.session.StoredInFlight.remove(orderNo);
                if (live) {
                    const double rate = dm.session.PerJFAmount == 0 ? 1 : dm.session.PerJFAmount;
                    copySpendingLocally(dm, head, terms, (number(head, "RealAmount") - terms.noPointAmount) / rate);
                }
                return true;
            }
            notePending(dm, orderNo, head);
        } catch (const DbError& e) {
            showFailure(dm, QStringLiteral(" Saving pos bill has failed! Reason: "), e.text());
            return false;
        }
    }

    // A replayed bill on the head office: what its voucher or card could not
    // pay is stored with it for the head office to settle.
    const bool noteConflicts = !live && onServer;
    QList<SpendConflict> conflicts;
    const QString cardCode = text(head, "CardCode");
    const QString voucher = text(head, "CardNo1");
    try {
        const QList<RowsInto> bill{rowsInto(dm, onServer, QStringLiteral("QTSaleOrder"), header),
                                   rowsInto(dm, onServer, QStringLiteral("QTSaleOrderDetail"), lines)};
        const bool returns = std::any_of(lines.cbegin(), lines.cend(),
                                         [](const QSqlRecord& line) { return !ReturnedBillOf(line).isEmpty(); });
        // A head office bill without card, voucher or return is its rows
        // alone: one statement, stored whole or not at all, needs no
        // transaction round trips of its own.
        const bool rowsAlone = onServer && cardCode.isEmpty() && voucher.isEmpty() && !returns;
        // The bill being rung up with a card or voucher goes in one statement
        // too where the head office takes it so; when that statement is
        // refused the bill is tried the long way, which tells why.
        bool inOne = false;
        if (!rowsAlone && live && onServer && !returns && c.engine() == SqlEngine::PostgreSQL) {
            try {
                points = commitInOneStatement(dm, bill, head, terms);
                cardRaised = !cardCode.isEmpty();
                inOne = true;
            } catch (const DbError&) {
                if (!dm.ProbeConnection(c)) throw;
            }
        }
        if (!inOne && (!rowsAlone || !InsertRowsAtOnce(dm, onServer, bill))) {
            Transaction t(c);
            insertBill(dm, onServer, bill);
            // The sold bills are held before the card: every bill takes its
            // locks in the same order.
            if (returns) {
                const std::optional<SpendConflict> excess = judgeReturns(c, lines, live);
                if (excess && noteConflicts) conflicts.append(*excess);
            }
            std::optional<SpendConflictKind> conflict;
            if (!cardCode.isEmpty()) {
                points = UpdateCardTotals(dm, head, terms, live, noteConflicts ? &conflict : nullptr);
                cardRaised = true;
                if (conflict) conflicts.append({*conflict, cardCode, number(head, "CardAmount")});
            }
            conflict.reset();
            if (!voucher.isEmpty()) MarkVoucherUsed(dm, voucher, live, noteConflicts ? &conflict : nullptr);
            if (conflict) conflicts.append({*conflict, voucher, number(head, "Card1Amount")});
            for (const SpendConflict& sc : std::as_const(conflicts)) recordConflict(dm, head, sc);
            // Offline the shift record shares the bill's transaction; a note
            // left by an online attempt whose outcome is unknown goes with it
            // (should the head office hold the bill, the upload finds it there).
            if (shiftFlag && !onServer) {
                addTenders(dm, head);
                dropPending(dm, orderNo);
            }
            if (!onServer) reserveNextNumber(dm, nextNumber);
            t.commit();
        }
    } catch (const DbError& e) {
        DropReservedBillNo(dm.session);
        // The head office's key refused the bill's number: another bill holds
        // it there. Nothing of this bill was stored; the caller takes a new
        // number.
        if (numberTaken && onServer && e.text().contains(QLatin1String("qtsaleorder_pkey"), Qt::CaseInsensitive)) {
            *numberTaken = true;
            try {
                if (pending) dropPending(dm, orderNo);
            } catch (const DbError&) {
                // Left for ResolvePendingShiftAmounts, which finds no bill.
            }
            return false;
        }
        // A head office that no longer answers may have stored the bill or
        // not: its note stays until the head office is asked (settleNote).
        if (pending && dm.ProbeConnection(c)) {
            try {
                dropPending(dm, orderNo);
            } catch (const DbError&) {
                // Left for ResolvePendingShiftAmounts, which finds no bill.
            }
        }
        showFailure(dm,
                    onServer ? QStringLiteral(" Saving pos bill has failed! Reason: ")
                             : QStringLiteral("Saving pos bill has failed! Reason:"),
                    e.text());
        return false;
    }
    if (conflictsOut) *conflictsOut += conflicts;
    if (cardRaised && pointsTo) pointsTo->CardPointTotal += points;
    // What was spent on the head office is spent in the local copies too, so
    // that an automatic switch to off-net sale does not spend it again.
    if (onServer && live) copySpendingLocally(dm, head, terms, points);

    if (shiftFlag && onServer) {
        // The bill is on the server now: its tenders reach the shift record
        // all together or not at all, and the bill stays committed either way.
        Connection& local = dm.conClient();
        try {
            Transaction t(local);
            addTenders(dm, head);
            dropPending(dm, orderNo);
            reserveNextNumber(dm, nextNumber);
            t.commit();
        } catch (const DbError& e) {
            DropReservedBillNo(dm.session);
            showFailure(dm, QStringLiteral("Adding the bill to the shift totals has failed! Reason:"), e.text());
        }
    }
    return true;
}

} // namespace

int ResolvePendingShiftAmounts(TDMFM& dm)
{
    if (!dm.session.IsOnline) return 0;
    int added = 0;
    try {
        QList<QSqlRecord> notes;
        {
            QSqlQuery q = dm.conClient().exec(QStringLiteral("Select %1 From QTShiftPending").arg(kPendingColumns));
            while (q.next()) notes << q.record();
        }
        for (const QSqlRecord& note : std::as_const(notes))
            if (settleNote(dm, note)) ++added;
    } catch (const DbError& e) {
        showFailure(dm, QStringLiteral("Adding the bill to the shift totals has failed! Reason:"), e.text());
    }
    return added;
}

bool SavePosBill(TDMFM& dm, const QList<QSqlRecord>& header, const QList<QSqlRecord>& lines, bool shiftFlag)
{
    return commitBill(dm, header, lines, shiftFlag, SessionCardTerms(dm.session), &dm.session, nullptr);
}

bool SavePosBill(TDMFM& dm, const QList<QSqlRecord>& header, const QList<QSqlRecord>& lines, bool shiftFlag,
                 const BillCardTerms& terms, QList<SpendConflict>* conflicts)
{
    return commitBill(dm, header, lines, shiftFlag, terms, nullptr, conflicts);
}

bool SavePosBill(TDMFM& dm, const BillBuffer& header, const BillBuffer& lines, bool shiftFlag)
{
    return SavePosBill(dm, header.records(), lines.records(), shiftFlag);
}

bool SavePosBill(TDMFM& dm, const BillBuffer& header, const BillBuffer& lines, const Clock& clock)
{
    return commitBill(dm, header.records(), lines.records(), true, SessionCardTerms(dm.session), &dm.session,
                      nullptr, &clock);
}

bool SavePosBill(TDMFM& dm, BillBuffer& header, BillBuffer& lines, const Clock& clock)
{
    bool taken = false;
    if (commitBill(dm, header.records(), lines.records(), true, SessionCardTerms(dm.session), &dm.session, nullptr,
                   &clock, &taken))
        return true;
    if (!taken) return false;
    // A new number past those the head office holds, on the header and
    // every line, and the bill stored under it.
    const QString old = header.isEmpty() ? QString() : header.value(0, QStringLiteral("OrderNo")).toString();
    QString fresh;
    try {
        fresh = NextBillNo(dm, QStringLiteral("SaleOrder"), clock);
    } catch (const DbError& e) {
        showFailure(dm, QStringLiteral(" Saving pos bill has failed! Reason: "), e.text());
        return false;
    }
    if (fresh.isEmpty() || fresh == old) {
        ShowError(dm, QStringLiteral("Getting the bill No. failed!"));
        return false;
    }
    for (int row = 0; row < header.size(); ++row) header.setValueQuiet(row, QStringLiteral("OrderNo"), fresh);
    for (int row = 0; row < lines.size(); ++row) lines.setValueQuiet(row, QStringLiteral("OrderNo"), fresh);
    if (!commitBill(dm, header.records(), lines.records(), true, SessionCardTerms(dm.session), &dm.session, nullptr,
                    &clock))
        return false;
    dm.prompter.hint(QStringLiteral("The bill No. [%1] is already on the server; this bill has been stored as No. [%2].")
                         .arg(old, fresh));
    return true;
}

} // namespace zarel
