#include "devices/TextPortPrinter.h"

#include "devices/PortError.h"
#include "devices/PortPath.h"
#include "devices/TextCodec.h"

#include <QFile>

namespace zarel {

TextPortPrinter::TextPortPrinter(QString settingsPath) : settingsPath_(std::move(settingsPath)) {}

void TextPortPrinter::print(const QString& portName, const QStringList& lines) const
{
    const QString path = PortPath(settingsPath_, portName);
    if (path.isEmpty())
        throw PortError(QStringLiteral("The printer port \"%1\" is not a port that text can be written to").arg(portName));

    const QByteArray bytes = encode(lines);
    QFile port(path);
    if (!port.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw PortError(QStringLiteral("Cannot open the printer port %1 (%2): %3").arg(portName, path, port.errorString()));
    if (port.write(bytes) != bytes.size() || !port.flush())
        throw PortError(QStringLiteral("Cannot write to the printer port %1 (%2): %3").arg(portName, path, port.errorString()));
    port.close();
}

QByteArray TextPortPrinter::encode(const QStringList& lines) const
{
    const TextCodec codec = TextCodec::fromSettings(settingsPath_);
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += codec.encode(line);
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace zarel
