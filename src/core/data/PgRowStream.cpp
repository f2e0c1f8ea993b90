/*
 * Reads a PostgreSQL result row by row straight through libpq, without holding the whole result in
 * memory. The constructor sends the query and fetches the first row ahead, so the columns are
 * known before the first next(). The connection stays busy until the stream is destroyed.
 */
#include "data/PgRowStream.h"

#include "data/Connection.h"
#include "data/DbError.h"

#include <QSqlDriver>

#include <libpq-fe.h>

namespace zarel {

pg_conn* PgRowStream::idleHandle(const Connection& server)
{
    if (server.engine() != SqlEngine::PostgreSQL || !server.isOpen()) return nullptr;
    const QSqlDatabase db = server.db();
    if (!db.driver()) return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "pg_conn*") != 0) return nullptr;
    PGconn* conn = *static_cast<PGconn* const*>(handle.constData());
    if (!conn || PQstatus(conn) != CONNECTION_OK) return nullptr;
    const PGTransactionStatusType t = PQtransactionStatus(conn);
    // A running command or a failed transaction rules the connection out.
    if (t != PQTRANS_IDLE && t != PQTRANS_INTRANS) return nullptr;
    return conn;
}

PgRowStream::PgRowStream(pg_conn* conn, const QString& sql) : conn_(conn)
{
    const QByteArray text = sql.toUtf8();
    if (!PQsendQuery(conn_, text.constData())) throw DbError(QString::fromUtf8(PQerrorMessage(conn_)).trimmed());
    started_ = true;
    // Has to come straight after sending and before the first result is fetched, or libpq gathers
    // all the rows first.
    PQsetSingleRowMode(conn_);
    try {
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

// Takes ownership of the result and frees the one before it, which ends the life of pointers
// value() returned.
void PgRowStream::take(pg_result* r)
{
    if (current_) PQclear(current_);
    current_ = r;
    if (r) columns_ = PQnfields(r);
}

void PgRowStream::finish()
{
    take(nullptr);
    if (!started_) return;
    while (PGresult* r = PQgetResult(conn_)) PQclear(r);
    started_ = false;
}

bool PgRowStream::next()
{
    // Hands out the row the constructor fetched. With two rows, the first call returns that one,
    // the second fetches the other and the third meets the end.
    if (hasRow_) {
        hasRow_ = false;
        return true;
    }
    if (atEnd_) return false;
    PGresult* r = PQgetResult(conn_);
    if (!r) {
        atEnd_ = true;
        return false;
    }
    switch (PQresultStatus(r)) {
    case PGRES_SINGLE_TUPLE:
        take(r);
        return true;
    case PGRES_TUPLES_OK:
        // The end: an empty result that still describes the columns.
        take(r);
        atEnd_ = true;
        return false;
    default: {
        // The message lives inside the result, so it is copied before PQclear.
        const QString message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
        atEnd_ = true;
        throw DbError(message.isEmpty() ? QString::fromUtf8(PQerrorMessage(conn_)).trimmed() : message);
    }
    }
}

QString PgRowStream::name(int column) const
{
    return QString::fromUtf8(PQfname(current_, column));
}

unsigned PgRowStream::type(int column) const
{
    return PQftype(current_, column);
}

bool PgRowStream::isNull(int column) const
{
    return PQgetisnull(current_, 0, column);
}

const char* PgRowStream::value(int column) const
{
    return PQgetvalue(current_, 0, column);
}

int PgRowStream::length(int column) const
{
    return PQgetlength(current_, 0, column);
}

} // namespace zarel
