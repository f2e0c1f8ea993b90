/*
 * Puts a bill aside in two local tables and later brings it back into the sale buffers. Storing
 * writes header and lines in one transaction. Recalling reads the lines into memory, deletes
 * header and lines in one transaction and then fills the buffers from memory. A database error in
 * either transaction is shown through the prompter and turned into a false result.
 */
#include "sales/HeldBills.h"

#include "app/Clock.h"
#include "app/Prompter.h"
#include "data/Connection.h"
#include "data/DataHelpers.h"
#include "data/DbError.h"
#include "data/TDMFM.h"
#include "sales/BillRules.h"

#include <QSqlQuery>

#include <algorithm>

namespace zarel {

namespace {

const QString kOrderNo = QStringLiteral("OrderNo");

} // namespace

bool HoldBill(TDMFM& dm, const SaleBill& bill)
{
    if (bill.dtsMain.size() >= 2) {
        ShowError(dm, QStringLiteral("The record of the main-table can have only one!"));
        return false;
    }
    try {
        Connection& c = dm.conClient();
        // Header and lines are committed together: an error in either insert leaves the block
        // before commit(), so no header is stored without its lines.
        Transaction t(c);
        const QList<QSqlRecord> header = bill.dtsMain.records();
        InsertRows(dm, false, BuildCopyInsert(dm, QStringLiteral("QTHalSaleOrder"), bill.dtsMain.columns(), false),
                   header);
        const QList<QSqlRecord> lines = bill.dtsDetail.records();
        InsertRows(dm, false,
                   BuildCopyInsert(dm, QStringLiteral("QTHalSaleOrderDetail"), bill.dtsDetail.columns(), false),
                   lines);
        t.commit();
        return true;
    } catch (const DbError& e) {
        dm.prompter.message(QString(), PromptIcon::Error,
                            QStringLiteral("The operation of halting bill failed!Reason: ") + e.text());
    }
    return false;
}

QList<QSqlRecord> ListHeldBills(TDMFM& dm)
{
    QSqlQuery q = dm.conClient().exec(
        QStringLiteral("Select a.* ,CashierName,EmployeeName From (QTHalSaleORder a    Left Join QTCashier   b On "
                       "a.CashierNo=b.CashierNo)   Left Join JBEmployee  c On a.EmployeeNo=c.EmployeeNo"));
    return AllRecords(q);
}

QList<QSqlRecord> HeldBillLines(TDMFM& dm, const QString& orderNo)
{
    QSqlQuery q = dm.conClient().exec(
        BillLinesSelect(QStringLiteral("QTHalSaleOrderDetail")) +
            QStringLiteral(" Where a.OrderNo=:OrderNo Order By a.SerialNo"),
        {{kOrderNo, orderNo}});
    return AllRecords(q);
}

bool RecallHeldBill(TDMFM& dm, SaleBill& bill, const HeldBillChoice& choice, const Clock& clock)
{
    // Must come before the deletion, which removes these rows. It stands outside the try block, so
    // a failed read reaches the caller as DbError with nothing deleted.
    const QList<QSqlRecord> held = HeldBillLines(dm, choice.orderNo);
    try {
        // The held bill goes before its lines reach the bill: should the
        // deletion fail, the bill is not on the screen and held at once.
        Connection& c = dm.conClient();
        Transaction t(c);
        const QVariantMap key{{kOrderNo, choice.orderNo}};
        c.exec(QStringLiteral("Delete From QTHalSaleOrderDetail Where OrderNo=:OrderNo"), key);
        c.exec(QStringLiteral("Delete From QTHalSaleOrder Where OrderNo=:OrderNo"), key);
        t.commit();
    } catch (const DbError& e) {
        dm.prompter.message(QString(), PromptIcon::Error,
                            QStringLiteral("The operation of getting halt bill failed!Reason: ") + e.text());
        return false;
    }

    BillBuffer& h = bill.dtsMain;
    // With no header row one is added; with rows but no current one (a negative index) the first
    // row is used.
    const int headerRow = h.isEmpty() ? h.append() : std::max(h.current(), 0);
    h.setValueQuiet(headerRow, kOrderNo, choice.orderNo);
    h.setValueQuiet(headerRow, QStringLiteral("EmployeeNo"), choice.employeeNo);
    h.setValueQuiet(headerRow, QStringLiteral("OrderDate"), clock.now());

    BillBuffer& lines = bill.dtsDetail;
    for (const QSqlRecord& r : held) {
        const int row = lines.append();
        for (int i = 0; i < r.count(); ++i) {
            const QString field = r.fieldName(i);
            // The joined row may carry columns the line buffer does not have; those are skipped.
            if (lines.hasField(field)) lines.setValue(row, field, r.value(i));
        }
        // Replaces the stored SerialNo just copied. With the counter at 1, three held lines become
        // 1, 2 and 3 and the counter ends at 4.
        lines.setValue(row, QStringLiteral("SerialNo"), bill.intSerialNo);
        ++bill.intSerialNo;
    }
    return true;
}

} // namespace zarel
