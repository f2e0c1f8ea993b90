#include "sync/Upload.h"

#include "app/PosSession.h"
#include "app/Prompter.h"
#include "cards/Cards.h"
#include "data/Connection.h"
#include "data/DataHelpers.h"
#include "data/DbError.h"
#include "data/TDMFM.h"
#include "sales/BillRules.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace zarel {

namespace {

const QString kOrderNo = QStringLiteral("OrderNo");
const QString kBills = QStringLiteral("QTSaleORder");
const QString kBillLines = QStringLiteral("QTSaleORderDetail");
const QString kShifts = QStringLiteral("QTOnOverOrder");

QStringList orderNumbers(Connection& c, const QString& sql)
{
    QStringList numbers;
    QSqlQuery q = c.execDirect(sql);
    while (q.next()) numbers << q.value(0).toString();
    return numbers;
}

QList<QSqlRecord> localRows(TDMFM& dm, const QString& table, const QString& orderNo)
{
    QList<QSqlRecord> rows;
    QSqlQuery q = dm.conClient().exec(QStringLiteral("Select * From %1 Where OrderNo=:ORderNo").arg(table),
                                    {{QStringLiteral("ORderNo"), orderNo}});
    while (q.next()) rows << q.record();
    return rows;
}

// Stores one local bill on the server unless it is there already. False when
// it could not be stored (the failure has been shown).
bool sendBill(TDMFM& dm, const QString& orderNo, UploadCounts& counts)
{
    const QString failed = QStringLiteral("Uploading pos bill[%1] has failed!").arg(orderNo);
    try {
        if (RowExists(dm, kBills, kOrderNo, orderNo, true)) return true;
        const QList<QSqlRecord> header = localRows(dm, kBills, orderNo);
        const QList<QSqlRecord> lines = localRows(dm, kBillLines, orderNo);
        // The bill vanished locally since the list was read: nothing to send.
        if (header.isEmpty()) return false;
        const BillCardTerms terms = OfflineBillCardTerms(dm, header.first(), lines);
        if (SavePosBill(dm, header, lines, false, terms)) {
            ++counts.billsSent;
            return true;
        }
    } catch (const DbError&) {
        // The link broke before the commit could start: reported like a
        // refused commit, the bill stays local.
    }
    ShowHint(dm, failed);
    ++counts.billsFailed;
    return false;
}

// Deletes the local copy of a bill the server holds; a failure leaves it for
// the next upload, without a message.
void deleteLocalBill(TDMFM& dm, const QString& orderNo)
{
    try {
        Transaction t(dm.conClient());
        DeleteRows(dm, kBillLines, kOrderNo, orderNo, false);
        DeleteRows(dm, kBills, kOrderNo, orderNo, false);
        t.commit();
    } catch (const DbError&) {
    }
}

void sendShift(TDMFM& dm, const QString& orderNo, UploadCounts& counts)
{
    try {
        if (!RowExists(dm, kShifts, kOrderNo, orderNo, true)) {
            const QList<QSqlRecord> row = localRows(dm, kShifts, orderNo);
            if (!row.isEmpty()) {
                const QString statement = BuildCopyInsert(dm, kShifts, row.first(), true);
                InsertRows(dm, true, statement, row);
                ++counts.shiftsSent;
            }
        }
        DeleteRows(dm, kShifts, kOrderNo, orderNo, false);
    } catch (const DbError& e) {
        dm.prompter.message(QString(), PromptIcon::Error,
                            QStringLiteral("Uploading shift msg[%1]has failed !Reason: ").arg(orderNo) + e.text());
        ++counts.shiftsFailed;
    }
}

} // namespace

BillCardTerms OfflineBillCardTerms(TDMFM& dm, const QSqlRecord& header, const QList<QSqlRecord>& lines)
{
    BillCardTerms terms;
    const QString cardCode = header.value(QStringLiteral("CardCode")).toString().trimmed();
    if (!cardCode.isEmpty()) {
        const std::optional<QSqlRecord> card = FindCard(dm, cardCode);
        // FindCard also answers to a telephone number; only the card itself counts.
        if (card && card->value(QStringLiteral("CardsCode")).toString().trimmed() == cardCode)
            terms.cardKind = CardKindOf(*card);
    }
    for (const QSqlRecord& line : lines) {
        if (EarnsNoPoints(dm.session, line.value(QStringLiteral("PriceFlag")).toInt()))
            terms.noPointAmount += line.value(QStringLiteral("Amount")).toDouble();
    }
    return terms;
}

UploadCounts UploadData(TDMFM& dm)
{
    UploadCounts counts;
    if (!dm.session.IsOnline) return counts;

    QStringList bills, shifts;
    try {
        bills = orderNumbers(dm.conClient(), QStringLiteral("Select OrderNo From QTSaleORder"));
        shifts = orderNumbers(dm.conClient(), QStringLiteral("Select OrderNo From QTOnOverOrder Where OverFlag=1"));
    } catch (const DbError& e) {
        ShowError(dm, e.text());
        return counts;
    }
    counts.bills = int(bills.size());
    counts.shifts = int(shifts.size());

    ProgressShown progress(dm.progress, QStringLiteral("Up-sending local data to server, Please wait... \r\n Total: (%1)Pos "
                                              "Bill,(%2)Shift msg")
                                   .arg(counts.bills)
                                   .arg(counts.shifts));
    for (const QString& orderNo : std::as_const(bills)) {
        if (sendBill(dm, orderNo, counts)) deleteLocalBill(dm, orderNo);
    }
    for (const QString& orderNo : std::as_const(shifts)) sendShift(dm, orderNo, counts);
    return counts;
}

} // namespace zarel
