#pragma once

#include <libpq-fe.h>

namespace zarel {

class Connection;

// The functions of the PostgreSQL client library the till calls itself (the
// SQL driver brings its own), taken from the library at their first use.
struct LibPqFunctions {
    decltype(&::PQclear) PQclear = nullptr;
    decltype(&::PQconsumeInput) PQconsumeInput = nullptr;
    decltype(&::PQerrorMessage) PQerrorMessage = nullptr;
    decltype(&::PQflush) PQflush = nullptr;
    decltype(&::PQfname) PQfname = nullptr;
    decltype(&::PQftype) PQftype = nullptr;
    decltype(&::PQgetResult) PQgetResult = nullptr;
    decltype(&::PQgetisnull) PQgetisnull = nullptr;
    decltype(&::PQgetlength) PQgetlength = nullptr;
    decltype(&::PQgetvalue) PQgetvalue = nullptr;
    decltype(&::PQisBusy) PQisBusy = nullptr;
    decltype(&::PQnfields) PQnfields = nullptr;
    decltype(&::PQping) PQping = nullptr;
    decltype(&::PQresultErrorMessage) PQresultErrorMessage = nullptr;
    decltype(&::PQresultStatus) PQresultStatus = nullptr;
    decltype(&::PQsendQuery) PQsendQuery = nullptr;
    decltype(&::PQsendQueryParams) PQsendQueryParams = nullptr;
    decltype(&::PQsetSingleRowMode) PQsetSingleRowMode = nullptr;
    decltype(&::PQsocket) PQsocket = nullptr;
    decltype(&::PQstatus) PQstatus = nullptr;
    decltype(&::PQtransactionStatus) PQtransactionStatus = nullptr;
};

// The client library's functions; null when the library cannot be loaded
// (it is loaded already wherever a head office connection is open).
const LibPqFunctions* LibPq();
// The same once LibPq() (or PgConnOf) found the library loaded.
inline const LibPqFunctions& Pq()
{
    return *LibPq();
}

// The libpq connection under `c`, an open head office connection on
// PostgreSQL; null for another engine, a closed connection, or when the
// library cannot be loaded.
PGconn* PgConnOf(const Connection& c);

} // namespace zarel
