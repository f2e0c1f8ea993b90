/*
 * Sends lines of text to a printer port by finding the device path, encoding all lines and passing
 * them on as one block. encode can also be called alone to get the same bytes for another route.
 */
#include "devices/TextPortPrinter.h"

#include "devices/DevicePort.h"
#include "devices/PortError.h"
#include "devices/PortPath.h"
#include "devices/TextCodec.h"


namespace zarel {

TextPortPrinter::TextPortPrinter(QString settingsPath) : settingsPath_(std::move(settingsPath)) {}

void TextPortPrinter::print(const QString& portName, const QStringList& lines) const
{
    const QString path = PortPath(settingsPath_, portName);
    if (path.isEmpty()) {
        // PortRefusal is empty for an empty name and for a spooler printer, which have no path
        // either, so those get the general text.
        const QString refusal = PortRefusal(settingsPath_, QStringLiteral("PrintPort"), portName);
        throw PortError(refusal.isEmpty()
                            ? QStringLiteral("The printer port \"%1\" is not a port that text can be written to").arg(portName)
                            : refusal);
    }
    WriteToDevice(QStringLiteral("printer"), portName, path, encode(lines), PortTimeoutMs(settingsPath_),
                  IsMappedPort(settingsPath_, portName));
}

QByteArray TextPortPrinter::encode(const QStringList& lines) const
{
    const TextCodec codec = TextCodec::fromSettings(settingsPath_);
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += codec.encode(line);
        // The last line gets its CR LF too.
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace zarel
