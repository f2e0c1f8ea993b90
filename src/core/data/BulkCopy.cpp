/*
 * Copies the rows of a query into a local SQLite table, matching columns by name. CopyServerRows
 * first tries to stream PostgreSQL's text values straight into a SqliteInsert; if no idle handle
 * is available or a column type is unknown, it runs the select through Qt and hands the rows to
 * CopyQueryRows. Both routes share mapColumns and return the row count with the columns filled.
 */
#include "data/BulkCopy.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/PgRowStream.h"
#include "data/SqliteBulk.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

#include <charconv>
#include <optional>
#include <vector>

namespace zarel {

namespace {

// The local columns of `table` in table order that the source has, with the
// source's position of each.
struct ColumnMap {
    // Parallel to `source`: names[i] is filled from source column source[i], and i is also the
    // bind position in the insert.
    QStringList names;
    std::vector<int> source;
};

// For local columns A, B, C and a source giving C, A the map is A from 1 and C from 0. B is left
// out of the insert, and source columns unknown locally are ignored.
template <class SourceIndex>
ColumnMap mapColumns(const Connection& local, const QString& table, SourceIndex indexOf)
{
    const QSqlRecord target = local.db().record(table);
    if (target.isEmpty()) throw DbError(QStringLiteral("no such table: %1").arg(table));
    ColumnMap map;
    for (int i = 0; i < target.count(); ++i) {
        const int j = indexOf(target.fieldName(i));
        if (j < 0) continue;
        map.names << target.fieldName(i);
        map.source.push_back(j);
    }
    return map;
}

// How a PostgreSQL value in text form is stored locally.
enum class Kind { Integer, Real, Flag, Text, DateTime, Date, Unknown };

// Unknown makes copyFromLibpq give up in favour of the Qt route, so a type may be added here only
// together with a fitting case in bindPgValue.
Kind kindOf(unsigned oid)
{
    switch (oid) {
    case 20: case 21: case 23: return Kind::Integer;          // int8, int2, int4
    case 700: case 701: case 1700: return Kind::Real;         // float4, float8, numeric
    case 16: return Kind::Flag;                               // bool
    case 18: case 19: case 25: case 1042: case 1043: return Kind::Text; // char, name, text, bpchar, varchar
    case 1114: return Kind::DateTime;                         // timestamp without time zone
    case 1082: return Kind::Date;                             // date
    default: return Kind::Unknown;
    }
}

// Checks from `from` up to but not including `to`; the caller must have made sure that `s` is that
// long.
bool digits(const char* s, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// "yyyy-MM-dd" at the start of `s`.
bool isoDate(const char* s, int n)
{
    return n >= 10 && digits(s, 0, 4) && s[4] == '-' && digits(s, 5, 7) && s[7] == '-' && digits(s, 8, 10);
}

// "yyyy-MM-dd HH:mm:ss" at the start of `s` (fractions of a second may follow).
bool isoDateTime(const char* s, int n)
{
    return n >= 19 && isoDate(s, n) && s[10] == ' ' && digits(s, 11, 13) && s[13] == ':' && digits(s, 14, 16)
           && s[16] == ':' && digits(s, 17, 19) && (n == 19 || s[19] == '.');
}

// Binds well-formed text without a detour through Qt types; odd dates and numbers take a slower
// path. An integer that does not parse in full, or overflows, is bound as text at the end.
void bindPgValue(SqliteInsert& insert, int i, Kind kind, const char* s, int n)
{
    switch (kind) {
    case Kind::Integer: {
        qint64 v = 0;
        const auto r = std::from_chars(s, s + n, v);
        if (r.ec == std::errc() && r.ptr == s + n) return insert.bindInteger(i, v);
        break;
    }
    case Kind::Real: {
        double v = 0;
        const auto r = std::from_chars(s, s + n, v);
        if (r.ec == std::errc() && r.ptr == s + n) return insert.bindReal(i, v);
        // Qt reads what it cannot parse as 0 too.
        return insert.bindValue(i, QVariant(QString::fromLatin1(s, n).toDouble()));
    }
    case Kind::Flag:
        return insert.bindInteger(i, n > 0 && s[0] == 't' ? 1 : 0);
    case Kind::DateTime:
        // Cuts off fractions of a second: "2024-03-05 14:07:09.123" is stored as "2024-03-05
        // 14:07:09".
        if (isoDateTime(s, n)) return insert.bindText(i, s, 19);
        return insert.bindValue(i, QVariant(QDateTime::fromString(QString::fromLatin1(s, n), Qt::ISODate)));
    case Kind::Date:
        // The exact length keeps a date with a suffix, such as one ending in " BC", from being
        // stored cut short.
        if (n == 10 && isoDate(s, n)) return insert.bindText(i, s, 10);
        return insert.bindValue(i, QVariant(QDate::fromString(QString::fromLatin1(s, n), Qt::ISODate)));
    case Kind::Text:
    case Kind::Unknown:
        break;
    }
    insert.bindText(i, s, n);
}

// Nothing when a column's type is not one this copy knows; the stream is
// then read to its end and dropped.
std::optional<CopiedRows> copyFromLibpq(pg_conn* conn, const QString& select, const Connection& local,
                                    const QString& table)
{
    PgRowStream rows(conn, select);
    const int count = rows.columns();
    std::vector<Kind> kinds(size_t(count), Kind::Unknown);
    for (int c = 0; c < count; ++c) kinds[size_t(c)] = kindOf(rows.type(c));

    const ColumnMap map = mapColumns(local, table, [&rows, count](const QString& name) {
        for (int c = 0; c < count; ++c)
            if (rows.name(c).compare(name, Qt::CaseInsensitive) == 0) return c;
        return -1;
    });
    // Only columns that will be copied matter; an unknown type in an ignored column does no harm.
    // This must stay ahead of the first insert, since the caller then copies from the start.
    for (int j : map.source)
        if (kinds[size_t(j)] == Kind::Unknown) return std::nullopt;
    CopiedRows copied{0, map.names};
    if (map.names.isEmpty()) return copied;

    SqliteInsert insert(local, table, map.names);
    while (rows.next()) {
        for (int i = 0; i < int(map.source.size()); ++i) {
            const int j = map.source[size_t(i)];
            if (rows.isNull(j))
                insert.bindNull(i);
            else
                bindPgValue(insert, i, kinds[size_t(j)], rows.value(j), rows.length(j));
        }
        insert.insert();
        ++copied.rows;
    }
    return copied;
}

} // namespace

// Copies from the query's current position onwards, so rows already fetched by the caller are not
// included. With no column in common nothing is inserted and the count is 0.
CopiedRows CopyQueryRows(QSqlQuery& rows, const Connection& local, const QString& table)
{
    const QSqlRecord source = rows.record();
    const ColumnMap map =
        mapColumns(local, table, [&source](const QString& name) { return source.indexOf(name); });
    CopiedRows copied{0, map.names};
    if (map.names.isEmpty()) return copied;
    SqliteInsert insert(local, table, map.names);
    while (rows.next()) {
        for (int i = 0; i < int(map.source.size()); ++i) insert.bindValue(i, rows.value(map.source[size_t(i)]));
        insert.insert();
        ++copied.rows;
    }
    return copied;
}

CopiedRows CopyServerRows(const Connection& server, const QString& select, const Connection& local,
                          const QString& table)
{
    if (pg_conn* conn = PgRowStream::idleHandle(server)) {
        // An empty result means no row was inserted yet, so running the select a second time below
        // cannot duplicate rows. An exception is passed on instead of falling back.
        if (const std::optional<CopiedRows> copied = copyFromLibpq(conn, select, local, table)) return *copied;
    }
    QSqlQuery rows = server.execDirect(select);
    return CopyQueryRows(rows, local, table);
}

} // namespace zarel
