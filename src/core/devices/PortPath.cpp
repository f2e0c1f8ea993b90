/*
 * Resolves a port name from the settings to a device path, and words the refusal when there is
 * none. PortPath tries the [PortMap] entry, then LPT and COM numbering, then a full path.
 * PortRefusal builds on that result, and ReportPortRefusalOnce remembers the texts already shown
 * in a set shared by the whole process.
 */
#include "devices/PortPath.h"

#include "app/Prompter.h"
#include "settings/Settings.h"

#include <QMutex>
#include <QRegularExpression>
#include <QSet>

namespace zarel {

bool IsSpoolerPort(const QString& portName)
{
    return portName.startsWith(QLatin1String("USB|"), Qt::CaseInsensitive);
}

bool IsMappedPort(const QString& settingsPath, const QString& portName)
{
    // An entry counts even when its target is unusable; PortRefusal needs that to choose its
    // message.
    return !portName.isEmpty() && !ReadSetting(settingsPath, QStringLiteral("PortMap"), portName).isEmpty();
}

QString PortPath(const QString& settingsPath, const QString& portName)
{
    // Empty is also the answer for a valid spooler name, so callers must test IsSpoolerPort to
    // tell the two apart.
    if (portName.isEmpty() || IsSpoolerPort(portName)) return QString();

    const QString mapped = ReadSetting(settingsPath, QStringLiteral("PortMap"), portName);
    // A mapping is final: LPT1 mapped to "lp0" gives no path and does not fall back to /dev/lp0.
    if (!mapped.isEmpty()) return mapped.startsWith(QLatin1Char('/')) ? mapped : QString();

    // Three digits at most keep toInt within range.
    static const QRegularExpression numbered(QStringLiteral("^(LPT|COM)([0-9]{1,3})$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = numbered.match(portName);
    if (m.hasMatch()) {
        const int n = m.captured(2).toInt();
        // "LPT0" would give device number -1; it falls through and ends as no path.
        if (n >= 1) {
            const bool parallel = m.captured(1).compare(QLatin1String("LPT"), Qt::CaseInsensitive) == 0;
            // Port names count from 1 and the devices from 0: LPT1 is /dev/lp0, Com3 is
            // /dev/ttyS2.
            return (parallel ? QStringLiteral("/dev/lp%1") : QStringLiteral("/dev/ttyS%1")).arg(n - 1);
        }
    }
    if (portName.startsWith(QLatin1Char('/'))) return portName;
    return QString();
}

QString PortRefusal(const QString& settingsPath, const QString& key, const QString& portName)
{
    if (portName.isEmpty() || IsSpoolerPort(portName) || !PortPath(settingsPath, portName).isEmpty())
        return QString();
    // PortPath has already failed here, so a mapped name must have a target without a leading
    // slash.
    if (IsMappedPort(settingsPath, portName))
        return QStringLiteral("The port \"%1\" of HardWareSet.%2 is mapped in [PortMap] to \"%3\", which is not the "
                              "full path of a device: nothing is sent to it. Correct the settings file.")
            .arg(portName, key, ReadSetting(settingsPath, QStringLiteral("PortMap"), portName));
    return QStringLiteral("The setting HardWareSet.%1 holds \"%2\", which is no port: give LPT1 to LPT3, Com1 to "
                          "Com4, USB| followed by a printer's name, a name of [PortMap] or the full path of a "
                          "device. Nothing is sent to it.")
        .arg(key, portName);
}

void ReportPortRefusalOnce(Prompter& prompter, const QString& refusal)
{
    if (refusal.isEmpty()) return;
    static QMutex guard;
    static QSet<QString> shown;
    {
        QMutexLocker lock(&guard);
        if (shown.contains(refusal)) return;
        shown.insert(refusal);
    }
    // Called after the lock is released, so a prompter that blocks or leads back here cannot hold
    // up or deadlock other reports.
    prompter.error(refusal);
}

} // namespace zarel
