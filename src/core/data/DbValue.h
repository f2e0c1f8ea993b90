#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace zarel {

// Reading a value as either engine returns it: PostgreSQL gives typed
// timestamps and numbers, the local file text in "yyyy-MM-dd HH:mm:ss" form.

// A date-time: a timestamp or a date (midnight), or text in the local form,
// ISO 8601 (with or without milliseconds) or a bare "yyyy-MM-dd" date
// (midnight). Invalid for null, empty or unreadable text.
QDateTime DbDateTime(const QVariant& v);

// A number; null counts as 0.
inline double DbNumber(const QVariant& v)
{
    return v.isNull() ? 0.0 : v.toDouble();
}

// Text; null is empty.
inline QString DbText(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace zarel
