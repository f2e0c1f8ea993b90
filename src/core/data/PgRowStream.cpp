#include "data/PgRowStream.h"

#include "data/Connection.h"
#include "data/DbError.h"

#include <QSqlDriver>

#include "data/LibPq.h"

namespace zarel {

namespace {

// Only reached once idleHandle found the library loaded.
const LibPqFunctions& pq()
{
    return *LibPq();
}

} // namespace

pg_conn* PgRowStream::idleHandle(const Connection& server)
{
    if (server.engine() != SqlEngine::PostgreSQL || !server.isOpen()) return nullptr;
    const QSqlDatabase db = server.db();
    if (!db.driver()) return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "pg_conn*") != 0 || !LibPq()) return nullptr;
    PGconn* conn = *static_cast<PGconn* const*>(handle.constData());
    if (!conn || pq().PQstatus(conn) != CONNECTION_OK) return nullptr;
    const PGTransactionStatusType t = pq().PQtransactionStatus(conn);
    if (t != PQTRANS_IDLE && t != PQTRANS_INTRANS) return nullptr;
    return conn;
}

PgRowStream::PgRowStream(pg_conn* conn, const QString& sql) : conn_(conn)
{
    const QByteArray text = sql.toUtf8();
    if (!pq().PQsendQuery(conn_, text.constData())) throw DbError(QString::fromUtf8(pq().PQerrorMessage(conn_)).trimmed());
    started_ = true;
    pq().PQsetSingleRowMode(conn_);
    try {
        hasRow_ = next();
    } catch (...) {
        finish();
        throw;
    }
}

PgRowStream::~PgRowStream()
{
    finish();
}

void PgRowStream::take(pg_result* r)
{
    if (current_) pq().PQclear(current_);
    current_ = r;
    if (r) columns_ = pq().PQnfields(r);
}

void PgRowStream::finish()
{
    take(nullptr);
    if (!started_) return;
    while (PGresult* r = pq().PQgetResult(conn_)) pq().PQclear(r);
    started_ = false;
}

bool PgRowStream::next()
{
    if (hasRow_) {
        hasRow_ = false;
        return true;
    }
    if (atEnd_) return false;
    PGresult* r = pq().PQgetResult(conn_);
    if (!r) {
        atEnd_ = true;
        return false;
    }
    switch (pq().PQresultStatus(r)) {
    case PGRES_SINGLE_TUPLE:
        take(r);
        return true;
    case PGRES_TUPLES_OK:
        // The end: an empty result that still describes the columns.
        take(r);
        atEnd_ = true;
        return false;
    default: {
        const QString message = QString::fromUtf8(pq().PQresultErrorMessage(r)).trimmed();
        pq().PQclear(r);
        atEnd_ = true;
        throw DbError(message.isEmpty() ? QString::fromUtf8(pq().PQerrorMessage(conn_)).trimmed() : message);
    }
    }
}

QString PgRowStream::name(int column) const
{
    return QString::fromUtf8(pq().PQfname(current_, column));
}

unsigned PgRowStream::type(int column) const
{
    return pq().PQftype(current_, column);
}

bool PgRowStream::isNull(int column) const
{
    return pq().PQgetisnull(current_, 0, column);
}

const char* PgRowStream::value(int column) const
{
    return pq().PQgetvalue(current_, 0, column);
}

int PgRowStream::length(int column) const
{
    return pq().PQgetlength(current_, 0, column);
}

} // namespace zarel
