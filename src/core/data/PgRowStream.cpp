/*
 * Reads a query's result row by row from libpq's single-row mode, so that a large result is not
 * held in memory at once. The constructor sends the query and fetches the first row ahead, next()
 * moves on, and the accessors read the one current result. The connection is busy until finish()
 * has drained it, which the destructor also sees to.
 */
#include "data/PgRowStream.h"

#include "data/DbError.h"
#include "data/LibPq.h"

namespace zarel {

pg_conn* PgRowStream::idleHandle(const Connection& server)
{
    PGconn* conn = PgConnOf(server);
    if (!conn || Pq().PQstatus(conn) != CONNECTION_OK) return nullptr;
    const PGTransactionStatusType t = Pq().PQtransactionStatus(conn);
    // A statement in progress or a failed transaction would make a new query fail, so neither
    // gives a handle.
    if (t != PQTRANS_IDLE && t != PQTRANS_INTRANS) return nullptr;
    return conn;
}

PgRowStream::PgRowStream(pg_conn* conn, const QString& sql) : conn_(conn)
{
    const QByteArray text = sql.toUtf8();
    if (!Pq().PQsendQuery(conn_, text.constData())) throw DbError(QString::fromUtf8(Pq().PQerrorMessage(conn_)).trimmed());
    started_ = true;
    Pq().PQsetSingleRowMode(conn_);
    try {
        // Fetching ahead makes a faulty query fail here and makes the column names available
        // before the first next().
        hasRow_ = next();
    } catch (...) {
        // The destructor does not run when a constructor throws, so the connection is drained
        // here.
        finish();
        throw;
    }
}

PgRowStream::~PgRowStream()
{
    finish();
}

// Takes ownership of r and frees the previous result, which ends the life of pointers that value()
// gave out.
void PgRowStream::take(pg_result* r)
{
    if (current_) Pq().PQclear(current_);
    current_ = r;
    if (r) columns_ = Pq().PQnfields(r);
}

void PgRowStream::finish()
{
    take(nullptr);
    if (!started_) return;
    while (PGresult* r = Pq().PQgetResult(conn_)) Pq().PQclear(r);
    started_ = false;
}

bool PgRowStream::next()
{
    // Hands out the row the constructor fetched. With two rows, next() gives true for that one,
    // true for the second, then false.
    if (hasRow_) {
        hasRow_ = false;
        return true;
    }
    if (atEnd_) return false;
    PGresult* r = Pq().PQgetResult(conn_);
    if (!r) {
        atEnd_ = true;
        return false;
    }
    switch (Pq().PQresultStatus(r)) {
    case PGRES_SINGLE_TUPLE:
        take(r);
        return true;
    case PGRES_TUPLES_OK:
        // The end: an empty result that still describes the columns.
        take(r);
        atEnd_ = true;
        return false;
    default: {
        // The text belongs to the result, so it is copied before PQclear.
        const QString message = QString::fromUtf8(Pq().PQresultErrorMessage(r)).trimmed();
        Pq().PQclear(r);
        atEnd_ = true;
        throw DbError(message.isEmpty() ? QString::fromUtf8(Pq().PQerrorMessage(conn_)).trimmed() : message);
    }
    }
}

QString PgRowStream::name(int column) const
{
    return QString::fromUtf8(Pq().PQfname(current_, column));
}

unsigned PgRowStream::type(int column) const
{
    return Pq().PQftype(current_, column);
}

bool PgRowStream::isNull(int column) const
{
    return Pq().PQgetisnull(current_, 0, column);
}

// Null also reads as an empty string here; isNull() tells them apart. The row index is 0 because
// each result holds a single row.
const char* PgRowStream::value(int column) const
{
    return Pq().PQgetvalue(current_, 0, column);
}

int PgRowStream::length(int column) const
{
    return Pq().PQgetlength(current_, 0, column);
}

} // namespace zarel
