#pragma once

#include "sales/SaleCodes.h"

#include <QList>
#include <QSqlRecord>
#include <QString>

namespace zarel {

class BillBuffer;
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
// given with its own terms).

// True when the bill was committed. Refuses a header of two or more rows
// ("There can be only one main-table note!") and a header without OrderNo
// ("The bill has no bill No., it can not be saved!"); on a database error rolls back
// and shows the failure text of the bill's database, then gives false.
bool SavePosBill(TDMFM& dm, const BillBuffer& header, const BillBuffer& lines, bool shiftFlag);
// The same over plain rows.
bool SavePosBill(TDMFM& dm, const QList<QSqlRecord>& header, const QList<QSqlRecord>& lines, bool shiftFlag);
// A bill other than the one being rung up (a replayed offline bill), with the
// card terms of its own: the session's bill fields (CardPointTotal, CardKind,
// NoPointAmount) are neither read nor written.
bool SavePosBill(TDMFM& dm, const QList<QSqlRecord>& header, const QList<QSqlRecord>& lines, bool shiftFlag,
                 const BillCardTerms& terms);

// Online only (0 offline): settles the shift amounts of bills committed
// online whose local shift addition never happened (the till was killed
// between the two commits): each noted bill the head office holds gets its
// tenders added to its shift record, each note is dropped. Errors are shown
// ("Adding the bill to the shift totals has failed! Reason:" + error text) and
// leave the remaining notes for the next time. Gives the bills added.
int ResolvePendingShiftAmounts(TDMFM& dm);

// Inside the caller's transaction on the bill's database: the card totals,
// points and (not for card kind 1) balance by relative updates; online also
// the card's DownLogNo. Sets the session's PerJFAmount to 1 when it is 0.
// Returns the points; the session's CardPointTotal is left to the caller.
double UpdateCardTotals(TDMFM& dm, const QSqlRecord& header, const BillCardTerms& terms);

// Inside the caller's transaction: the voucher gets IsBack 1 and DownLogNo =
// largest QTCards.DownLogNo + 1. An unknown code changes nothing.
void MarkVoucherUsed(TDMFM& dm, const QString& voucherCode);

} // namespace zarel
