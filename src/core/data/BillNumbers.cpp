#include "data/BillNumbers.h"

#include "app/Clock.h"
#include "app/PosSession.h"
#include "data/Connection.h"
#include "data/TDMFM.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>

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

} // namespace

QString NextBillNo(TDMFM& dm, const QString& billName, const Clock& clock)
{
    const Connection& c = dm.conClient();
    const QVariantMap key{{QStringLiteral("BillName"), billName}};
    QSqlQuery q = c.exec(QStringLiteral("select PreNo,BillDate,BillLine from QTBill Where BillName=:BillName"), key);
    if (!q.next()) return QString();
    const QString preNo = q.value(0).toString();
    QDate billDate = storedDay(q.value(1));
    qint64 billLine = q.value(2).toLongLong();
    q.finish();

    const QDate today = clock.now().date();
    const bool reset = !billDate.isValid() || today > billDate;
    if (reset) {
        billDate = today;
        billLine = 1;
    }

    const QString number = preNo + dm.session.ShopCode + billDate.toString(QStringLiteral("yyyyMMdd"))
                           + QString::number(billLine).rightJustified(5, QLatin1Char('0'));

    // The reset and the increment land in one write; the result is the same
    // as saving the reset row and then the raised counter.
    QVariantMap values = key;
    values.insert(QStringLiteral("BillLine"), billLine + 1);
    if (reset) {
        values.insert(QStringLiteral("BillDate"), QDateTime(billDate, QTime(0, 0)));
        c.exec(QStringLiteral("update QTBill set BillDate=:BillDate,BillLine=:BillLine Where BillName=:BillName"),
               values);
    } else {
        c.exec(QStringLiteral("update QTBill set BillLine=:BillLine Where BillName=:BillName"), values);
    }
    return number;
}

} // namespace zarel
