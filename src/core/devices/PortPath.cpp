#include "devices/PortPath.h"

#include "settings/Settings.h"

#include <QRegularExpression>

namespace zarel {

bool IsSpoolerPort(const QString& portName)
{
    return portName.startsWith(QLatin1String("USB|"), Qt::CaseInsensitive);
}

QString PortPath(const QString& settingsPath, const QString& portName)
{
    if (portName.isEmpty() || IsSpoolerPort(portName)) return QString();

    const QString mapped = ReadSetting(settingsPath, QStringLiteral("PortMap"), portName);
    if (!mapped.isEmpty()) return mapped;

    static const QRegularExpression numbered(QStringLiteral("^(LPT|COM)([0-9]{1,3})$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = numbered.match(portName);
    if (m.hasMatch()) {
        const int n = m.captured(2).toInt();
        if (n >= 1) {
            const bool parallel = m.captured(1).compare(QLatin1String("LPT"), Qt::CaseInsensitive) == 0;
            return (parallel ? QStringLiteral("/dev/lp%1") : QStringLiteral("/dev/ttyS%1")).arg(n - 1);
        }
    }
    return portName;
}

} // namespace zarel
