/*
 * Turns a column value into a QDateTime, trying typed values first and then text forms from the
 * strictest to the loosest.
 */
#include "data/DbValue.h"

namespace zarel {

QDateTime DbDateTime(const QVariant& v)
{
    if (v.isNull()) return QDateTime();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
    const QString s = v.toString().trimmed();
    if (s.isEmpty()) return QDateTime();
    QDateTime d = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!d.isValid()) d = QDateTime::fromString(s, Qt::ISODate);
    if (!d.isValid()) d = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!d.isValid()) {
        // Only the date part counts now: "2024-03-05 ab" gives midnight of 5 March.
        const QDate day = QDate::fromString(s.left(10), Qt::ISODate);
        if (day.isValid()) d = QDateTime(day, QTime(0, 0));
    }
    return d;
}

} // namespace zarel
