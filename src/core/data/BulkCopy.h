#pragma once

#include <QString>
#include <QStringList>

class QSqlQuery;

namespace zarel {

class Connection;

// What a copy stored: the rows, and the local columns it filled (in table
// order, also when no row came).
struct CopiedRows {
    qint64 rows = 0;
    QStringList columns;
};

// Copies the rows of `select`, run on the head office connection `server`,
// into the local table `table` over the columns both have (matched by name
// without regard to case), within the caller's transaction. The values are stored as an insert bound through Qt would
// store them: date-times as "yyyy-MM-dd HH:mm:ss" text, dates as
// "yyyy-MM-dd", numbers as numbers, nulls as nulls. On PostgreSQL the rows
// are read straight from libpq and written through SQLite's own API; on any
// other engine, or a result with a column type not known here, they are read
// through Qt. Throws DbError.
CopiedRows CopyServerRows(const Connection& server, const QString& select, const Connection& local, const QString& table);

// The same for rows already selected through Qt (the remaining rows of `rows`).
CopiedRows CopyQueryRows(QSqlQuery& rows, const Connection& local, const QString& table);

} // namespace zarel
