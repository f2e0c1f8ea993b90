#pragma once

#include <QDateTime>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace zarel {

class Clock;
class TDMFM;

// The shift record (QTOnOverOrder, always on conClient) and its life cycle,
// the held-bill checks of the hand-over and the plain-text hand-over print.
// Database errors are thrown as DbError unless a function says otherwise.

// Index of each of the nine figures CloseShift returns.
enum ShiftFigure : int {
    FigOnBoxAmount = 0,
    FigSaleAmount = 1,
    FigGetAmount = 2,
    FigOverAmount = 3,
    FigDuration = 4,
    FigCashAmount = 5,
    FigCardAmount = 6,
    FigBankCardAmount = 7,
    FigCard1Amount = 8,
};

// What CloseShift gives: the closed record as reread and its nine figures.
struct ClosedShift {
    QSqlRecord record;   // all columns of the QTOnOverOrder row (empty if gone)
    QStringList figures; // nine texts, indexed by ShiftFigure
};

// Takes over a shift with `openingCash`: new OnOverOrder number, record on
// conClient, session and SysSet shift keys. Shows "Getting bill number has
// failed!" and returns false when no number can be had. A settings write that
// fails throws SettingsError and leaves no record (and the settings off duty).
bool OpenShift(TDMFM& dm, double openingCash, const Clock& clock);

// Raises `column` of shift `shiftNo` by `amount` (negative lowers), SaleAmount
// too when `salesFlag`, then recomputes OverAmount. `column` must be one of
// CashAmount, CardAmount, BankCardAmount, Card1Amount, GetAmount (else DbError
// before any SQL). Every sum is rounded to MoneyDecimals. A record that is not
// there or no longer on duty (OverFlag 1) changes nothing and throws DbError.
// No transaction of its own.
void AddShiftAmount(TDMFM& dm, const QString& shiftNo, const QString& column, double amount,
                    bool salesFlag);

// AddShiftAmount for amounts that arrive late (a bill committed online before
// a crash): the record may have been handed over already, as long as it is
// still in the local file; a missing record throws DbError.
void AddLateShiftAmount(TDMFM& dm, const QString& shiftNo, const QString& column, double amount,
                        bool salesFlag);

// Hands over the shift on duty (session OnOverOrderNo): OverFlag 1 and
// OverTime now on the record, SysSet.OverFlag "1", session OverFlag 1; returns
// the reread record and the nine figures. Online it first settles the pending
// shift amounts (ResolvePendingShiftAmounts). When SysSet.OverFlag cannot be
// written it throws SettingsError and the record stays on duty.
ClosedShift CloseShift(TDMFM& dm, const Clock& clock);

// A column value as a figure: empty for null, numbers as the decimal of their
// first 15 significant digits in its shortest form (570 -> "570", 12.5 ->
// "12.5", 30.299999999999997 -> "30.3"), other values as text.
QString FigureText(const QVariant& value);

// "<h>Hour <m>Minute" for the time from `on` to `over`, both parts truncated.
QString ShiftDuration(const QDateTime& on, const QDateTime& over);

// Writes the hand-over amount (figure 3 as shown) as SysSet.OnverBoxAmount.
void WriteHandOverAmount(TDMFM& dm, const QString& overAmountText);

// True when the local database holds any held bill (QTHalSaleOrder row).
bool HeldBillsExist(TDMFM& dm);

// Deletes all held bills in one local transaction. On an error rolls back,
// shows "The operation of clearing th halt bill failed!Reason: " + error text
// (empty caption, error icon) and returns false.
bool ClearHeldBills(TDMFM& dm);

// The 28 lines of the plain-text hand-over print (without line ends).
// `figures` as CloseShift gives them; `nowText` the time shown in the window.
QStringList HandOverLines(const QString& cashierName, const QStringList& figures,
                          const QString& nowText);

} // namespace zarel
