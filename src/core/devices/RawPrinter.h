#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace zarel {

class Prompter;

// Why a raw job did not reach the print system: the CUPS status number and
// CUPS's own text for it.
struct RawJobFailure {
    int status = 0;
    QString reason;
};

// Sends `bytes` unchanged to the CUPS printer `printerName` as one job of the
// raw format, titled `title`, over a connection of its own on which every
// step gives up after `timeoutMs` (a print system that does not answer
// fails the job). Empty on success; otherwise the failure of the first step
// that failed (the job is cancelled when it was already made).
std::optional<RawJobFailure> PrintRawJob(const QString& printerName, const QString& title,
                                         const QByteArray& bytes, int timeoutMs);

// The drawer's raw job "开钱箱" to `printerName`. True when the job was
// handed over; otherwise shows the plain message "打开钱箱错误 " followed by
// the status number and the reason, and returns false. Never throws.
bool SendRawToPrinter(const QString& printerName, const QByteArray& bytes, Prompter& prompter, int timeoutMs);

// The names of the printers the print system knows ("name" or
// "name/instance"), in its order; empty when it cannot be reached.
QStringList InstalledPrinters();

} // namespace zarel
