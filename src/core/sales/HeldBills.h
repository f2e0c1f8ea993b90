#pragma once

#include "sales/BillBuffer.h"

#include <QList>
#include <QSqlRecord>
#include <QString>

namespace zarel {

class Clock;
class TDMFM;

// Held bills: a bill put aside (QTHalSaleOrder and QTHalSaleOrderDetail in
// the local file, in both work modes) and brought back later under its own
// number. They never reach the head office. Reads throw DbError.

// The held bill the cashier chose: its number and its guide (may be empty).
struct HeldBillChoice {
    QString orderNo;
    QString employeeNo;
};

// Stores the bill (its one header row and every line, the columns the held
// tables have) in one local transaction. Two header rows: "The record of the
// main-table can have only one!" (Error!). A database error rolls back and
// shows "The operation of halting bill failed!Reason: " + error text (empty
// caption, error icon). True when stored; the buffers are not changed.
bool HoldBill(TDMFM& dm, const SaleBill& bill);

// Every held bill with its cashier's and guide's names (the dialog's list).
QList<QSqlRecord> ListHeldBills(TDMFM& dm);

// The lines of held bill `orderNo` in stored order, joined with goods, colour
// and size for the display columns as the line buffer is.
QList<QSqlRecord> HeldBillLines(TDMFM& dm, const QString& orderNo);

// Moves held bill `choice` into the sale buffers: its lines are read, the held
// bill is deleted in one local transaction, and only then the header takes
// its number, its guide and the clock's time and the lines are appended
// (renumbered from the line counter, the line amount rule running on them).
// When the deletion fails nothing is brought back: the held bill stays stored,
// the buffers stay as they were and "The operation of getting halt bill
// failed!Reason: " + error text is shown (empty caption, error icon). A bill
// is thus never both on the screen and still held. True when brought back.
bool RecallHeldBill(TDMFM& dm, SaleBill& bill, const HeldBillChoice& choice, const Clock& clock);

} // namespace zarel
