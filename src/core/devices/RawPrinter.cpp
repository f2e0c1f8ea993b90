/*
 * Sends raw bytes to a CUPS printer as a one-document job and lists the printers CUPS knows.
 * PrintRawJob takes the function table from LibCups, opens a CupsLink, then creates the job,
 * starts the document, writes and finishes, in that order; the first step to fail ends the job
 * with a RawJobFailure. SendRawToPrinter wraps it for the drawer and turns a failure into a
 * message. InstalledPrinters uses the same table but not CupsLink.
 */
#include "devices/RawPrinter.h"

#include "app/Prompter.h"

#include "devices/LibCups.h"

namespace zarel {

namespace {

// Call this straight after the failed step: CUPS keeps only its latest error, which a later
// request replaces. A failure never carries the OK status; with status OK and an empty reason the
// result is 1280 (0x0500) and the fallback text.
RawJobFailure LastCupsFailure(const LibCupsFunctions& cups)
{
    RawJobFailure failure;
    failure.status = static_cast<int>(cups.cupsLastError());
    failure.reason = QString::fromUtf8(cups.cupsLastErrorString());
    if (failure.status == static_cast<int>(IPP_STATUS_OK)) {
        // A step can fail at the HTTP level while the last IPP status still reads OK.
        failure.status = static_cast<int>(IPP_STATUS_ERROR_INTERNAL);
        if (failure.reason.isEmpty() || failure.reason == QLatin1String("successful-ok"))
            failure.reason = QStringLiteral("The print system did not accept the job");
    }
    return failure;
}

// A connection of our own to the print system, so that every step of a job
// gives up after the time-out instead of waiting for a print system that
// does not answer.
class CupsLink {
public:
    CupsLink(const LibCupsFunctions& cups, int timeoutMs)
        : cups_(cups)
        , http_(cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC, cups.cupsEncryption(), 1, timeoutMs, nullptr))
    {
        // CUPS takes seconds as a double, so 2500 ms becomes 2.5; dividing by an integer would
        // drop the fraction.
        if (http_) cups.httpSetTimeout(http_, timeoutMs / 1000.0, nullptr, nullptr);
    }
    ~CupsLink()
    {
        if (http_) cups_.httpClose(http_);
    }
    // Not copyable, because two owners would close the same connection twice.
    CupsLink(const CupsLink&) = delete;
    CupsLink& operator=(const CupsLink&) = delete;
    http_t* get() const { return http_; }

private:
    const LibCupsFunctions& cups_;
    // Null when the connection failed; users must test get() before the first request.
    http_t* http_;
};

} // namespace

std::optional<RawJobFailure> PrintRawJob(const QString& printerName, const QString& title,
                                         const QByteArray& bytes, int timeoutMs)
{
    // Held in locals because the constData() pointers are passed to several CUPS calls below.
    const QByteArray name = printerName.toUtf8();
    const QByteArray jobTitle = title.toUtf8();

    QString why;
    const LibCupsFunctions* loaded = LibCups(&why);
    if (!loaded)
        return RawJobFailure{static_cast<int>(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE),
                             QStringLiteral("The print system can not be used: ") + why};
    const LibCupsFunctions& cups = *loaded;
    const CupsLink link(cups, timeoutMs);
    http_t* http = link.get();
    if (!http)
        return RawJobFailure{static_cast<int>(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE),
                             QStringLiteral("The print system did not answer within %1 ms").arg(timeoutMs)};

    const int job = cups.cupsCreateJob(http, name.constData(), jobTitle.constData(), 0, nullptr);
    if (job == 0) return LastCupsFailure(cups);

    if (cups.cupsStartDocument(http, name.constData(), job, jobTitle.constData(), CUPS_FORMAT_RAW, 1)
        != HTTP_STATUS_CONTINUE) {
        // Read before cancelling, whose own result would otherwise hide the real reason.
        const RawJobFailure failure = LastCupsFailure(cups);
        cups.cupsCancelJob2(http, name.constData(), job, 0);
        return failure;
    }
    if (!bytes.isEmpty()
        && cups.cupsWriteRequestData(http, bytes.constData(), static_cast<size_t>(bytes.size())) != HTTP_STATUS_CONTINUE) {
        const RawJobFailure failure = LastCupsFailure(cups);
        // The document request is still open here, so it is ended before the cancel request goes
        // over the same connection.
        cups.cupsFinishDocument(http, name.constData());
        cups.cupsCancelJob2(http, name.constData(), job, 0);
        return failure;
    }
    if (cups.cupsFinishDocument(http, name.constData()) != IPP_STATUS_OK) return LastCupsFailure(cups);
    return std::nullopt;
}

bool SendRawToPrinter(const QString& printerName, const QByteArray& bytes, Prompter& prompter, int timeoutMs)
{
    const std::optional<RawJobFailure> failure = PrintRawJob(
        printerName, QString::fromUtf8("\xE5\xBC\x80\xE9\x92\xB1\xE7\xAE\xB1"), bytes, timeoutMs); // 开钱箱
    if (!failure) return true;
    // 打开钱箱错误
    prompter.message(QString(), PromptIcon::Information,
                     QString::fromUtf8("\xE6\x89\x93\xE5\xBC\x80\xE9\x92\xB1\xE7\xAE\xB1\xE9\x94\x99\xE8\xAF\xAF ")
                         + QString::number(failure->status) + QStringLiteral(" (") + failure->reason
                         + QStringLiteral(")"));
    return false;
}

QStringList InstalledPrinters()
{
    const LibCupsFunctions* loaded = LibCups();
    if (!loaded) return {};
    const LibCupsFunctions& cups = *loaded;
    cups_dest_t* dests = nullptr;
    // This runs on CUPS's default connection, so no timeoutMs applies here.
    const int count = cups.cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QStringList names;
    for (int i = 0; i < count; ++i) {
        QString name = QString::fromUtf8(dests[i].name);
        // A printer "bar" with instance "draft" is listed as "bar/draft".
        if (dests[i].instance) name += QLatin1Char('/') + QString::fromUtf8(dests[i].instance);
        names << name;
    }
    cups.cupsFreeDests(count, dests);
    return names;
}

} // namespace zarel
