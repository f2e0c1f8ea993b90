#include "data/LibPq.h"

#include "app/SystemLibrary.h"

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
    return ok ? &f : nullptr;
}

} // namespace zarel
