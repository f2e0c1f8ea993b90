#include "sync/Upload.h"

#include "app/PosSession.h"
#include "app/Prompter.h"
#include "cards/Cards.h"
#include "data/Connection.h"
#include "data/DataHelpers.h"
#include "data/DbError.h"
#include "data/DbValue.h"
#include "data/LocalFileCheck.h"
#include "data/TDMFM.h"
#include "sales/BillRules.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cmath>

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

// A value of a bill or shift record as the two databases can compare it:
// date-times to the second, money in whole cents, texts trimmed.
QString comparable(const QVariant& v)
{
    if (v.isNull()) return QString();
    const QString secondForm = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    switch (v.typeId()) {
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return DbDateTime(v).toString(secondForm);
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QString::number(std::llround(v.toDouble() * 100.0));
    default:
        break;
    }
    const QString text = v.toString().trimmed();
    const QDateTime when = DbDateTime(text);
    if (when.isValid()) return when.toString(secondForm);
    bool isNumber = false;
    const double n = text.toDouble(&isNumber);
    if (isNumber) return QString::number(std::llround(n * 100.0));
    return text;
}

// The columns that tell one bill (with its lines), or one shift record, from
// another that was given the same number.
const QStringList kBillIdentity{QStringLiteral("ShopNo"),     QStringLiteral("OnOverOrderNo"),
                                QStringLiteral("CashierNo"),  QStringLiteral("Amount"),
                                QStringLiteral("RealAmount"), QStringLiteral("OrderDate")};
const QStringList kLineIdentity{QStringLiteral("SerialNo"), QStringLiteral("GoodsNo"),  QStringLiteral("ColorNo"),
                                QStringLiteral("SizeNo"),   QStringLiteral("Quantity"), QStringLiteral("Price"),
                                QStringLiteral("Amount")};
const QStringList kShiftIdentity{QStringLiteral("ShopNo"),      QStringLiteral("CashierNo"),
                                 QStringLiteral("OnTime"),      QStringLiteral("OnBoxAmount"),
                                 QStringLiteral("SaleAmount"),  QStringLiteral("OverAmount"),
                                 QStringLiteral("OverTime")};

// True when the server's rows of `orderNo` in `table` (ordered by `order`
// when given) are `local`, compared on `columns`.
bool sameOnServer(TDMFM& dm, const QString& table, QList<QSqlRecord> local, const QStringList& columns,
                  const QString& orderNo, const QString& order = QString())
{
    QString sql = QStringLiteral("Select %1 From %2 Where OrderNo=:ORderNo").arg(columns.join(QLatin1Char(',')), table);
    if (!order.isEmpty()) {
        sql += QStringLiteral(" Order By ") + order;
        std::sort(local.begin(), local.end(), [&order](const QSqlRecord& a, const QSqlRecord& b) {
            return a.value(order).toLongLong() < b.value(order).toLongLong();
        });
    }
    QSqlQuery q = dm.conServer().exec(sql, {{QStringLiteral("ORderNo"), orderNo}});
    qsizetype row = 0;
    for (; q.next(); ++row) {
        if (row >= local.size()) return false;
        for (const QString& name : columns) {
            if (comparable(q.value(name)) != comparable(local.at(row).value(name))) return false;
        }
    }
    return row == local.size();
}

// What became of one local bill.
enum class Sent { Stored, Failed, Gone };

// Stores one local bill on the server unless it is there already; a bill of
// the same number that is another bill leaves this one local and is reported.
Sent sendBill(TDMFM& dm, const QString& orderNo, UploadCounts& counts)
{
    const QString failed = QStringLiteral("Uploading pos bill[%1] has failed!").arg(orderNo);
    try {
        const QList<QSqlRecord> header = localRows(dm, kBills, orderNo);
        const QList<QSqlRecord> lines = localRows(dm, kBillLines, orderNo);
        // The bill vanished locally since the list was read: nothing to send.
        if (header.isEmpty()) return Sent::Gone;
        if (RowExists(dm, kBills, kOrderNo, orderNo, true)) {
            if (sameOnServer(dm, kBills, header, kBillIdentity, orderNo)
                && sameOnServer(dm, kBillLines, lines, kLineIdentity, orderNo, QStringLiteral("SerialNo")))
                return Sent::Stored;
            dm.prompter.message(QString(), PromptIcon::Error,
                                failed + QStringLiteral(" The server holds another bill with the No.[%1]; this "
                                                        "bill stays in the local file.")
                                             .arg(orderNo));
            ++counts.billsFailed;
            return Sent::Failed;
        }
        const BillCardTerms terms = OfflineBillCardTerms(dm, header.first(), lines);
        QList<SpendConflict> conflicts;
        if (SavePosBill(dm, header, lines, false, terms, &conflicts)) {
            ++counts.billsSent;
            if (!conflicts.isEmpty()) ++counts.conflicts;
            return Sent::Stored;
        }
        ShowHint(dm, failed);
    } catch (const DbError& e) {
        // The link broke or the local file could not be read: the bill stays
        // local, with the database's reason.
        ShowHint(dm, failed + QStringLiteral("Reason: ") + e.text());
    }
    ++counts.billsFailed;
    return Sent::Failed;
}

// The local copies of bills the server holds, deleted a batch at a time: one
// statement per table and one local commit per batch instead of per bill.
// Only bills the server confirmed storing are ever added; a batch that fails
// stays local, without a message, and the next upload finds those bills on
// the server and deletes them then.
class StoredBills {
public:
    explicit StoredBills(TDMFM& dm) : dm_(dm) {}
    ~StoredBills() { deleteLocally(); }
    StoredBills(const StoredBills&) = delete;
    StoredBills& operator=(const StoredBills&) = delete;

    void add(const QString& orderNo)
    {
        batch_ << orderNo;
        if (batch_.size() >= kBatch) deleteLocally();
    }

    void deleteLocally()
    {
        if (batch_.isEmpty()) return;
        QVariantMap params;
        QStringList marks;
        for (qsizetype i = 0; i < batch_.size(); ++i) {
            const QString name = QStringLiteral("O%1").arg(i);
            params.insert(name, batch_.at(i));
            marks << QLatin1Char(':') + name;
        }
        batch_.clear();
        try {
            Connection& local = dm_.conClient();
            Transaction t(local);
            for (const QString& table : {kBillLines, kBills})
                local.exec(QStringLiteral("Delete From %1 Where %2 In (%3)")
                               .arg(table, kOrderNo, marks.join(QLatin1Char(','))),
                           params);
            t.commit();
        } catch (const DbError&) {
        }
    }

private:
    static constexpr qsizetype kBatch = 10;
    TDMFM& dm_;
    QStringList batch_;
};

void sendShift(TDMFM& dm, const QString& orderNo, UploadCounts& counts)
{
    try {
        const QList<QSqlRecord> row = localRows(dm, kShifts, orderNo);
        if (row.isEmpty()) return;
        if (!RowExists(dm, kShifts, kOrderNo, orderNo, true)) {
            const QString statement = BuildCopyInsert(dm, kShifts, row.first(), true);
            InsertRows(dm, true, statement, row);
            ++counts.shiftsSent;
        } else if (!sameOnServer(dm, kShifts, row, kShiftIdentity, orderNo)) {
            dm.prompter.message(QString(), PromptIcon::Error,
                                QStringLiteral("Uploading shift msg[%1]has failed ! The server holds another shift "
                                               "msg with this No.; this one stays in the local file.")
                                    .arg(orderNo));
            ++counts.shiftsFailed;
            return;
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
    // Shift records take their late amounts before they go up.
    ResolvePendingShiftAmounts(dm);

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
    bool linkLost = false;

    // A damaged page can hide some lines of a bill from every read: nothing
    // leaves a file whose bill or shift tables fail the check.
    QStringList problems;
    for (const QString& table : {kBills, kBillLines, kShifts}) problems << LocalFileProblems(dm.conClient(), table);
    if (!problems.isEmpty()) {
        dm.prompter.message(QString(), PromptIcon::Error,
                            QStringLiteral("Nothing has been up-sent: ") + DamagedLocalFileText(problems));
        counts.billsFailed = counts.bills;
        counts.shiftsFailed = counts.shifts;
        return counts;
    }

    {
        ProgressShown progress(dm.progress,
                               QStringLiteral("Up-sending local data to server, Please wait... \r\n Total: (%1)Pos "
                                              "Bill,(%2)Shift msg")
                                   .arg(counts.bills)
                                   .arg(counts.shifts));
        // The head office's scripts make QTSpendConflict: a till creates no
        // tables. Where an account book lacks it, a bill with a conflict
        // fails with the database's reason and stays local.
        // A bill or record that fails while the head office no longer
        // answers ends the upload: its messages are dropped and one message
        // afterwards tells what went up and what waits.
        const auto headOfficeGone = [&dm](bool failed) {
            const bool gone = failed && !dm.ProbeConnection(dm.conServer());
            if (gone) dm.messages().drop();
            else dm.messages().release();
            return gone;
        };
        StoredBills stored(dm);
        for (const QString& orderNo : std::as_const(bills)) {
            dm.messages().hold();
            const Sent sent = sendBill(dm, orderNo, counts);
            if (headOfficeGone(sent == Sent::Failed)) {
                linkLost = true;
                break;
            }
            if (sent == Sent::Stored) stored.add(orderNo);
        }
        stored.deleteLocally();
        for (const QString& orderNo : std::as_const(shifts)) {
            if (linkLost) break;
            dm.messages().hold();
            const int failedBefore = counts.shiftsFailed;
            sendShift(dm, orderNo, counts);
            linkLost = headOfficeGone(counts.shiftsFailed > failedBefore);
        }
    }
    if (linkLost) {
        int billsLeft = 0, shiftsLeft = 0;
        try {
            billsLeft = int(orderNumbers(dm.conClient(), QStringLiteral("Select OrderNo From QTSaleORder")).size());
            shiftsLeft = int(
                orderNumbers(dm.conClient(), QStringLiteral("Select OrderNo From QTOnOverOrder Where OverFlag=1")).size());
        } catch (const DbError&) {
            billsLeft = counts.bills - counts.billsSent;
            shiftsLeft = counts.shifts - counts.shiftsSent;
        }
        counts.billsFailed = billsLeft;
        counts.shiftsFailed = shiftsLeft;
        dm.prompter.message(QString(), PromptIcon::Error,
                            QStringLiteral("The link to the server broke off during the up-sending: (%1)Pos Bill and "
                                           "(%2)Shift msg have been up-sent, (%3)Pos Bill and (%4)Shift msg wait in the "
                                           "local file for the next up-sending.")
                                .arg(counts.billsSent)
                                .arg(counts.shiftsSent)
                                .arg(billsLeft)
                                .arg(shiftsLeft));
    }
    if (counts.conflicts > 0)
        ShowHint(dm, QStringLiteral("(%1)Pos Bill carried a voucher, card or return conflict (a voucher already used, "
                                    "a card balance not enough, a card or voucher unknown on the server, or goods "
                                    "returned more often than their bill sold them): they are stored, and the head "
                                    "office has a record of each.")
                         .arg(counts.conflicts));
    return counts;
}

} // namespace zarel
