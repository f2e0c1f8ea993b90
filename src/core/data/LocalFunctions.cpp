/*
 * Gives SQLite the DateDiff and CInt functions that local SQL calls. registerLocalFunctions
 * attaches both callbacks to the connection's native handle, so each new connection needs its own
 * registration. The callbacks report bad input through sqlite3_result_error, which fails the
 * running statement, and do not throw through SQLite's C code.
 */
#include "data/LocalFunctions.h"

#include "data/DbError.h"
#include "data/SqliteBulk.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <sqlite3.h>

#include <cmath>

namespace zarel {

namespace {

const char kTypeMismatch[] = "Type mismatch";

// The calendar day of a date or date-time text; invalid when it is not one.
QDate dayOf(sqlite3_value* v)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    // The text is fetched before its byte count, because sqlite3_value_text may convert the value
    // and the count must be that of the converted text.
    const QString s = QString::fromUtf8(text, sqlite3_value_bytes(v)).trimmed();
    if (s.size() < 10) return QDate();
    // Only a blank or T may follow the ten date characters, so "2024-03-011" is refused. The time
    // after it is not parsed.
    if (s.size() > 10 && s.at(10) != QLatin1Char(' ') && s.at(10) != QLatin1Char('T')) return QDate();
    return QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
}

void dateDiff(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 3) {
        sqlite3_result_error(ctx, "DateDiff takes three arguments", -1);
        return;
    }
    // Nulls are tested before the unit, so a null argument gives null whatever the unit is.
    for (int i = 0; i < 3; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    const auto* unit = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (!unit || qstricmp(unit, "d") != 0) {
        sqlite3_result_error(ctx, "Invalid procedure call or argument", -1);
        return;
    }
    const QDate a = dayOf(argv[1]);
    const QDate b = dayOf(argv[2]);
    if (!a.isValid() || !b.isValid()) {
        sqlite3_result_error(ctx, kTypeMismatch, -1);
        return;
    }
    // Positive when the second date is later: 2024-02-28 to 2024-03-01 gives 2, as 2024 is a leap
    // year. Times do not count, so 23:59 to 00:01 the next day gives 1.
    sqlite3_result_int64(ctx, a.daysTo(b));
}

// Rounds to the nearest integer, halves to the even neighbour.
double roundHalfEven(double x)
{
    // floor goes towards minus infinity, so diff is never negative: 2.5 gives 2, 3.5 gives 4, and
    // -2.5 has floor -3, which is odd, and so gives -2.
    const double f = std::floor(x);
    const double diff = x - f;
    if (diff < 0.5) return f;
    if (diff > 0.5) return f + 1;
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

void resultFromDouble(sqlite3_context* ctx, double x)
{
    if (!std::isfinite(x)) {
        sqlite3_result_error(ctx, kTypeMismatch, -1);
        return;
    }
    const double r = roundHalfEven(x);
    // The upper bound is 2^63 itself and is excluded, since the largest 64-bit integer has no
    // exact double. Casting a value outside this range would be undefined behaviour.
    if (r < -9223372036854775808.0 || r >= 9223372036854775808.0) {
        sqlite3_result_error(ctx, "Overflow", -1);
        return;
    }
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(r));
}

void cInt(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 1) {
        sqlite3_result_error(ctx, "CInt takes one argument", -1);
        return;
    }
    sqlite3_value* v = argv[0];
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
        sqlite3_result_int64(ctx, sqlite3_value_int64(v));
        return;
    case SQLITE_FLOAT:
        resultFromDouble(ctx, sqlite3_value_double(v));
        return;
    default:
        break;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    const QString s = QString::fromUtf8(text, sqlite3_value_bytes(v)).trimmed();
    bool ok = false;
    // Whole numbers are tried first so that long ones keep every digit; a double is exact only up
    // to 2^53. "2.5" fails here, is read as a double and rounds to 2; empty text fails both and is
    // a type mismatch.
    const qlonglong n = s.toLongLong(&ok);
    if (ok) {
        sqlite3_result_int64(ctx, n);
        return;
    }
    const double d = s.toDouble(&ok);
    if (!ok) {
        sqlite3_result_error(ctx, kTypeMismatch, -1);
        return;
    }
    resultFromDouble(ctx, d);
}

} // namespace

void registerLocalFunctions(QSqlDatabase& db)
{
    sqlite3* h = SqliteHandle(db);
    // Deterministic lets SQLite evaluate a call with constant arguments once per statement instead
    // of for each row.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    if (sqlite3_create_function_v2(h, "DateDiff", 3, flags, nullptr, dateDiff, nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_create_function_v2(h, "CInt", 1, flags, nullptr, cInt, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(h)));
}

} // namespace zarel
