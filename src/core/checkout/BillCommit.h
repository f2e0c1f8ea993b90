#pragma once

#include "data/DbError.h"
#include "sales/SaleCodes.h"

#include <QList>
#include <QSqlRecord>
#include <QString>

#include <optional>

namespace zarel {

class BillBuffer;
class Clock;
class TDMFM;
struct PosSession;

// What the card update needs to know about a bill that its rows do not hold.
struct BillCardTerms {
    CardKind cardKind = CardKind::Common; // a saving card's balance pays CardAmount
    double noPointAmount = 0; // the part of RealAmount that earns no points
};

// The terms of the bill being rung up, as the sale screen keeps them in the
// session (CardKind, NoPointAmount).
BillCardTerms SessionCardTerms(const PosSession& session);

// The bill commit: one finished sale bill written into the database of the
// work mode (conServer online, conClient offline) in one transaction: header
// and lines (the columns the tables share; display-only line columns stay
// behind), the member card's totals, points and balance, the voucher it used.
// The shift totals join that transaction offline; online they are written in
// one local transaction after the server commit, so a refused bill leaves no
// shift amount (a failure there keeps the stored bill and shows "Adding the
// bill to the shift totals has failed! Reason:" + the error text); a local
// note of them, made before the server commit and dropped with them, is left
// for ResolvePendingShiftAmounts when they could not be added. Session
// CardPointTotal is raised only once the bill is committed (not for a bill
// given with its own terms). The bill being rung up spends its voucher and
// card balance once (SpendingRefused rolls it back); online, what it spent is
// then spent in the local copies as well ("Updating the local copy of the
// card or the voucher has failed! Reason:" + the error text, the bill kept).
// A replayed offline bill is stored whatever the voucher and card hold now;
// on the head office each voucher or card that could not pay it as it did
// offline is recorded in QTSpendConflict in the bill's transaction.
// Return lines ("Return:" + a sold bill's number) are judged in the bill's
// transaction, the sold bill held meanwhile (ReturnsBeyondSold): the bill
// being rung up is refused (ReturnRefused) when the goods would then have
// come back more often than the sold bill sold them; a replayed bill is
// stored all the same, and on the head office the excess is recorded in
// QTSpendConflict (ReturnedBeyondSold, one row for the bill).

// True when the bill was committed. Refuses a header of two or more rows
// ("There can be only one main-table note!") and a header without OrderNo
// ("The bill has no bill No., it can not be saved!"); on a database error rolls back
// and shows the failure text of the bill's database, then gives false.
bool SavePosBill(TDMFM& dm, const BillBuffer& header, const BillBuffer& lines, bool shiftFlag);
// The payment screen's commit: as above with the shift totals, and the next
// bill's number drawn in the bill's local transaction (offline the bill's
// own, online the shift totals') and kept for the next bill
// (ReserveNextBillNo), so that starting it costs no local commit.
bool SavePosBill(TDMFM& dm, const BillBuffer& header, const BillBuffer& lines, const Clock& clock);
// The same for the payment screen's own buffers: when the head office's key
// refuses the bill's number (another bill holds it there; nothing was
// stored), the bill gets the next number past the head office's (NextBillNo)
// on its header and lines and is stored under it, with the hint "The bill No.
// [old] is already on the server; this bill has been stored as No. [new].".
bool SavePosBill(TDMFM& dm, BillBuffer& header, BillBuffer& lines, const Clock& clock);
// The same over plain rows.
bool SavePosBill(TDMFM& dm, const QList<QSqlRecord>& header, const QList<QSqlRecord>& lines, bool shiftFlag);
// Why a replayed offline bill's voucher or card could not pay as it did
// offline. The values are the codes stored in QTSpendConflict.ConflictKind.
enum class SpendConflictKind {
    VoucherUsed = 1,      // the voucher was already used
    VoucherUnknown = 2,   // the server has no such voucher
    CardBalanceShort = 3, // the card's balance did not cover the card part
    CardUnknown = 4,      // the server has no such card
    ReturnedBeyondSold = 5, // goods returned against a sold bill beyond what it sold
};

// One conflict of a replayed bill: the voucher or card code and the part of
// the bill it paid (Card1Amount for a voucher, CardAmount for a card); for
// returns beyond what was sold, the sold bills' numbers (comma-separated) and
// the money the bill paid out for the goods beyond it.
struct SpendConflict {
    SpendConflictKind kind;
    QString code;
    double amount = 0;
};

// A bill other than the one being rung up (a replayed offline bill), with the
// card terms of its own: the session's bill fields (CardPointTotal, CardKind,
// NoPointAmount) are neither read nor written. It is never refused for its
// voucher or card: on the head office each conflict is stored as a row of
// QTSpendConflict with the bill and, when `conflicts` is given, added to it
// once the bill is committed.
bool SavePosBill(TDMFM& dm, const QList<QSqlRecord>& header, const QList<QSqlRecord>& lines, bool shiftFlag,
                 const BillCardTerms& terms, QList<SpendConflict>* conflicts = nullptr);

// Online only (0 offline): settles the shift amounts of bills committed
// online whose local shift addition never happened (the till was killed
// between the two commits): each noted bill the head office holds gets its
// tenders added to its shift record, each note is dropped. Errors are shown
// ("Adding the bill to the shift totals has failed! Reason:" + error text) and
// leave the remaining notes for the next time. Gives the bills added.
int ResolvePendingShiftAmounts(TDMFM& dm);

// A voucher or card balance that is no longer there to spend when the bill is
// committed: the voucher was used meanwhile (or is unknown), or the card's
// balance no longer covers its part. The commit rolls the whole bill back.
class SpendingRefused : public DbError {
public:
    using DbError::DbError;
};

// Goods of a sold bill that would come back more often than it sold them:
// the commit rolls the whole bill back, the payment screen stays open.
class ReturnRefused : public DbError {
public:
    using DbError::DbError;
};

// Inside the caller's transaction on the bill's database: the card totals,
// points and (not for card kind 1) balance by relative updates; online also
// the card's DownLogNo. Sets the session's PerJFAmount to 1 when it is 0.
// With `spendOnce` the balance is lowered only where it covers the card part
// (to the cent), else SpendingRefused ("The balance in the card is not
// enough!"). Without it the card is changed all the same and, when `conflict`
// is given, it is set for a card the database does not hold or whose balance
// did not cover the card part. Returns the points; the session's
// CardPointTotal is left to the caller.
double UpdateCardTotals(TDMFM& dm, const QSqlRecord& header, const BillCardTerms& terms, bool spendOnce = false,
                        std::optional<SpendConflictKind>* conflict = nullptr);

// Inside the caller's transaction: the voucher gets IsBack 1 and DownLogNo =
// largest QTCards.DownLogNo + 1. Without `spendOnce` an unknown code changes
// nothing; with it, a voucher that is unknown or already used throws
// SpendingRefused. Without it, `conflict` (when given) is set for a voucher
// that is unknown or was already used.
void MarkVoucherUsed(TDMFM& dm, const QString& voucherCode, bool spendOnce = false,
                     std::optional<SpendConflictKind>* conflict = nullptr);

} // namespace zarel
