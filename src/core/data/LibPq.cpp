#include "data/LibPq.h"

#include "app/SystemLibrary.h"

namespace zarel {

const LibPqFunctions* LibPq()
{
    static LibPqFunctions f;
    static SystemLibrary library("libpq.so.5");
    const bool ok = library.resolve({
        Symbol("PQclear", f.PQclear),
        Symbol("PQerrorMessage", f.PQerrorMessage),
        Symbol("PQfname", f.PQfname),
        Symbol("PQftype", f.PQftype),
        Symbol("PQgetResult", f.PQgetResult),
        Symbol("PQgetisnull", f.PQgetisnull),
        Symbol("PQgetlength", f.PQgetlength),
        Symbol("PQgetvalue", f.PQgetvalue),
        Symbol("PQnfields", f.PQnfields),
        Symbol("PQping", f.PQping),
        Symbol("PQresultErrorMessage", f.PQresultErrorMessage),
        Symbol("PQresultStatus", f.PQresultStatus),
        Symbol("PQsendQuery", f.PQsendQuery),
        Symbol("PQsetSingleRowMode", f.PQsetSingleRowMode),
        Symbol("PQsocket", f.PQsocket),
        Symbol("PQstatus", f.PQstatus),
        Symbol("PQtransactionStatus", f.PQtransactionStatus),
    });
    return ok ? &f : nullptr;
}

} // namespace zarel
