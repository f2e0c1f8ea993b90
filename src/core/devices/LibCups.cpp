/*
 * Fills one process-wide table of CUPS function pointers from libcups.so.2 and hands it out by
 * address, so callers reach the print system through the table and get null instead when the
 * functions cannot be resolved.
 */
#include "devices/LibCups.h"

#include "app/SystemLibrary.h"

namespace zarel {

const LibCupsFunctions* LibCups(QString* why)
{
    // Static, so the returned pointer stays valid after the call and callers may keep references
    // to it.
    static LibCupsFunctions f;
    static SystemLibrary library("libcups.so.2");
    const bool ok = library.resolve({
        Symbol("cupsLastError", f.cupsLastError),
        Symbol("cupsLastErrorString", f.cupsLastErrorString),
        Symbol("httpConnect2", f.httpConnect2),
        Symbol("httpSetTimeout", f.httpSetTimeout),
        Symbol("httpClose", f.httpClose),
        Symbol("cupsServer", f.cupsServer),
        Symbol("ippPort", f.ippPort),
        Symbol("cupsEncryption", f.cupsEncryption),
        Symbol("cupsCreateJob", f.cupsCreateJob),
        Symbol("cupsStartDocument", f.cupsStartDocument),
        Symbol("cupsWriteRequestData", f.cupsWriteRequestData),
        Symbol("cupsFinishDocument", f.cupsFinishDocument),
        Symbol("cupsCancelJob2", f.cupsCancelJob2),
        Symbol("cupsGetDests2", f.cupsGetDests2),
        Symbol("cupsFreeDests", f.cupsFreeDests),
    });
    if (!ok && why) *why = library.why();
    // All or nothing: one unresolved symbol yields null, so callers need not test single entries.
    return ok ? &f : nullptr;
}

} // namespace zarel
