#include "data/BillNumbers.h"

#include "app/Clock.h"
#include "app/PosSession.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/DbValue.h"
#include "data/TDMFM.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <algorithm>

namespace zarel {

namespace {

// The day a stored BillDate belongs to; invalid when it is empty.
QDate storedDay(const QVariant& v)
{
    if (v.isNull()) return QDate();
    switch (v.typeId()) {
    case QMetaType::QDateTime: return v.toDateTime().date();
    case QMetaType::QDate: return v.toDate();
    default: break;
    }
    const QString s = v.toString().trimmed();
    if (s.size() < 10) return QDate();
    return QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
}

// The tables that hold numbers of the kind `billName`.
QStringList tablesOf(const QString& billName)
{
    if (billName == QLatin1String("SaleOrder")) return {QStringLiteral("QTSaleOrder"), QStringLiteral("QTHalSaleOrder")};
    if (billName == QLatin1String("OnOverOrder")) return {QStringLiteral("QTOnOverOrder")};
    return {};
}

// The largest counter behind `prefix` among the numbers of `q` (first
// column); 0 when none of them is `prefix` followed by digits only.
qint64 largestCounter(QSqlQuery& q, const QString& prefix)
{
    qint64 largest = 0;
    while (q.next()) {
        const QString number = q.value(0).toString();
        if (!number.startsWith(prefix) || number.size() == prefix.size()) continue;
        bool digits = true;
        for (qsizetype i = prefix.size(); i < number.size() && digits; ++i) digits = number.at(i).isDigit();
        const qint64 counter = digits ? number.mid(prefix.size()).toLongLong(&digits) : 0;
        if (digits) largest = std::max(largest, counter);
    }
    return largest;
}

// The largest counter behind `prefix` that `table` already uses. Locally
// the numbers are read as a range of the key (digits sort before ":"); a head
// office, whose collation may not sort that way, is asked by pattern.
qint64 usedCounter(const Connection& c, const QString& table, const QString& prefix)
{
    const std::shared_ptr<QSqlQuery> q =
        c.engine() == SqlEngine::Local
            ? c.query(QStringLiteral("select OrderNo from %1 where OrderNo>=:Low and OrderNo<:High").arg(table),
                      {{QStringLiteral("Low"), prefix}, {QStringLiteral("High"), prefix + QLatin1Char(':')}})
            : c.query(QStringLiteral("select OrderNo from %1 where OrderNo like :Pattern").arg(table),
                      {{QStringLiteral("Pattern"), prefix + QLatin1Char('%')}});
    return largestCounter(*q, prefix);
}

QString numberOf(const QString& prefix, qint64 line)
{
    return prefix + QString::number(line).rightJustified(5, QLatin1Char('0'));
}

// Whether the head office's `table` holds `number`, asked in one round trip
// with the head office's time (into `serverTime` when given). Throws DbError.
bool heldByHeadOffice(const Connection& server, const QString& table, const QString& number, QDateTime* serverTime)
{
    const std::shared_ptr<QSqlQuery> q = server.query(
        QStringLiteral("select %1 as ServerTime,(select count(*) from %2 where OrderNo=:OrderNo) as Taken")
            .arg(server.dialect().today(), table),
        {{QStringLiteral("OrderNo"), number}});
    if (!q->next()) return false;
    if (serverTime) *serverTime = DbDateTime(q->value(0));
    return q->value(1).toLongLong() > 0;
}

// NextBillNo; the head office is asked only with `askHeadOffice`.
QString drawBillNo(TDMFM& dm, const QString& billName, const Clock& clock, QDateTime* serverTime, bool askHeadOffice,
                   QDate* day);

} // namespace

QString NextBillNo(TDMFM& dm, const QString& billName, const Clock& clock, QDateTime* serverTime)
{
    return drawBillNo(dm, billName, clock, serverTime, true, nullptr);
}

void ReserveNextBillNo(TDMFM& dm, const Clock& clock)
{
    PosSession& s = dm.session;
    s.ReservedOrderNo.clear();
    QDate day;
    const QString number = drawBillNo(dm, QStringLiteral("SaleOrder"), clock, nullptr, false, &day);
    s.ReservedOrderNo = number;
    s.ReservedOrderDay = day;
}

void DropReservedBillNo(PosSession& session)
{
    session.ReservedOrderNo.clear();
}

QString NextSaleBillNo(TDMFM& dm, const Clock& clock, QDateTime* serverTime)
{
    PosSession& s = dm.session;
    const QString reserved = s.ReservedOrderNo;
    const QDate day = s.ReservedOrderDay;
    s.ReservedOrderNo.clear();
    // The reserved number is not asked about: should the head office hold it
    // already, its key refuses the bill's commit, which then takes a new
    // number (SavePosBill).
    if (!reserved.isEmpty() && day == clock.now().date()) return reserved;
    return NextBillNo(dm, QStringLiteral("SaleOrder"), clock, serverTime);
}

namespace {

QString drawBillNo(TDMFM& dm, const QString& billName, const Clock& clock, QDateTime* serverTime, bool askHeadOffice,
                   QDate* day)
{
    const Connection& c = dm.conClient();
    const QVariantMap key{{QStringLiteral("BillName"), billName}};
    QString preNo;
    QDate billDate;
    qint64 billLine = 0;
    {
        const std::shared_ptr<QSqlQuery> q =
            c.query(QStringLiteral("select PreNo,BillDate,BillLine from QTBill Where BillName=:BillName"), key);
        if (!q->next()) return QString();
        preNo = q->value(0).toString();
        billDate = storedDay(q->value(1));
        billLine = q->value(2).toLongLong();
    }

    const QDate today = clock.now().date();
    const bool reset = !billDate.isValid() || today > billDate;
    if (reset) {
        billDate = today;
        billLine = 1;
    }

    const QString prefix = preNo + dm.session.ShopCode + billDate.toString(QStringLiteral("yyyyMMdd"));
    // A counter behind the numbers already used (a file put back from a
    // copy, or the delivered file after an upload) moves past them, so a
    // number is never handed out twice.
    const QStringList tables = tablesOf(billName);
    for (const QString& table : tables) billLine = std::max(billLine, usedCounter(c, table, prefix) + 1);
    if (askHeadOffice && dm.session.IsOnline && !tables.isEmpty() && dm.conServer().isOpen()) {
        try {
            const Connection& server = dm.conServer();
            if (heldByHeadOffice(server, tables.first(), numberOf(prefix, billLine), serverTime))
                billLine = std::max(billLine, usedCounter(server, tables.first(), prefix) + 1);
        } catch (const DbError&) {
            // The head office cannot be asked now; a clash it would have
            // shown is refused by its key when the bill is stored there.
        }
    }
    const QString number = numberOf(prefix, billLine);

    // The reset and the increment land in one write; the result is the same
    // as saving the reset row and then the raised counter.
    QVariantMap values = key;
    values.insert(QStringLiteral("BillLine"), billLine + 1);
    if (reset) {
        values.insert(QStringLiteral("BillDate"), QDateTime(billDate, QTime(0, 0)));
        c.run(QStringLiteral("update QTBill set BillDate=:BillDate,BillLine=:BillLine Where BillName=:BillName"),
              values);
    } else {
        c.run(QStringLiteral("update QTBill set BillLine=:BillLine Where BillName=:BillName"), values);
    }
    if (day) *day = billDate;
    return number;
}

} // namespace

} // namespace zarel
