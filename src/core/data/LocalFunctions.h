#pragma once

#include <QSqlDatabase>

namespace zarel {

// Registers on an open SQLite connection the two functions the local SQL
// form uses: DateDiff(unit, a, b) for unit 'd' (whole calendar days from a
// to b, both "yyyy-MM-dd[ HH:mm:ss]" text; null in, null out) and CInt(x)
// (text or number to an integer, halves rounded to even; a text that is not
// a number is the SQL error "Type mismatch"). Throws DbError when `db` is not
// an open SQLite connection or the registration fails.
void registerLocalFunctions(QSqlDatabase& db);

} // namespace zarel
