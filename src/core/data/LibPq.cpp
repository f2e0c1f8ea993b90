/*
 * Resolves the needed libpq functions at run time into one shared table, and digs the raw libpq
 * connection out of an open Qt SQL connection. Code that gets a connection from PgConnOf can call
 * libpq through Pq() straight away, because PgConnOf has already made sure that the table could be
 * filled.
 */
#include "data/LibPq.h"

#include "app/SystemLibrary.h"
#include "data/Connection.h"

#include <QSqlDriver>

namespace zarel {

const LibPqFunctions* LibPq()
{
    static LibPqFunctions f;
    static SystemLibrary library("libpq.so.5");
    const bool ok = library.resolve({
        Symbol("PQclear", f.PQclear),
        Symbol("PQconsumeInput", f.PQconsumeInput),
        Symbol("PQerrorMessage", f.PQerrorMessage),
        Symbol("PQflush", f.PQflush),
        Symbol("PQfname", f.PQfname),
        Symbol("PQftype", f.PQftype),
        Symbol("PQgetResult", f.PQgetResult),
        Symbol("PQgetisnull", f.PQgetisnull),
        Symbol("PQgetlength", f.PQgetlength),
        Symbol("PQgetvalue", f.PQgetvalue),
        Symbol("PQisBusy", f.PQisBusy),
        Symbol("PQnfields", f.PQnfields),
        Symbol("PQping", f.PQping),
        Symbol("PQresultErrorMessage", f.PQresultErrorMessage),
        Symbol("PQresultStatus", f.PQresultStatus),
        Symbol("PQsendQuery", f.PQsendQuery),
        Symbol("PQsendQueryParams", f.PQsendQueryParams),
        Symbol("PQsetSingleRowMode", f.PQsetSingleRowMode),
        Symbol("PQsocket", f.PQsocket),
        Symbol("PQstatus", f.PQstatus),
        Symbol("PQtransactionStatus", f.PQtransactionStatus),
    });
    // The table is handed out only when resolve succeeded as a whole, so a caller has one null
    // test to make, not one per function.
    return ok ? &f : nullptr;
}

PGconn* PgConnOf(const Connection& c)
{
    if (c.engine() != SqlEngine::PostgreSQL || !c.isOpen()) return nullptr;
    const QSqlDatabase d = c.db();
    if (!d.driver()) return nullptr;
    const QVariant handle = d.driver()->handle();
    // The type name must be tested before the cast below, which reads the variant's storage as a
    // PGconn pointer.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "pg_conn*") != 0 || !LibPq()) return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

} // namespace zarel
