/*
 * Turns the link settings into numbers within range and those numbers into libpq connection
 * options. ReadLinkLimits starts from the struct's defaults and passes the numeric fields through
 * readLimit; LinkOptions then derives the keepalive, TCP and session values from the result.
 */
#include "data/LinkLimits.h"

#include "settings/Settings.h"

#include <algorithm>

namespace zarel {

namespace {

const QString kLinkSet = QStringLiteral("LinkSet");

int readLimit(const QString& path, const char* key, int fallback, int low, int high)
{
    // Empty or non-numeric text leaves ok false and gives the fallback; a number is clamped, so a
    // ConnectTimeout of 90 becomes 60 and 0 becomes 1.
    bool ok = false;
    const int v = ReadSetting(path, kLinkSet, QLatin1String(key)).trimmed().toInt(&ok);
    return ok ? std::clamp(v, low, high) : fallback;
}

} // namespace

LinkLimits ReadLinkLimits(const QString& settingsPath)
{
    LinkLimits l;
    l.connectSeconds = readLimit(settingsPath, "ConnectTimeout", l.connectSeconds, 1, 60);
    l.answerSeconds = readLimit(settingsPath, "AnswerTimeout", l.answerSeconds, 1, 120);
    l.lockSeconds = readLimit(settingsPath, "LockTimeout", l.lockSeconds, 1, 60);
    l.probeSeconds = readLimit(settingsPath, "ProbeInterval", l.probeSeconds, 1, 600);
    l.autoOnline = ReadSetting(settingsPath, kLinkSet, QStringLiteral("AutoOnline")).trimmed() != QLatin1String("0");
    return l;
}

QStringList LinkOptions(const LinkLimits& limits, int connectSeconds, int statementTimeoutMs)
{
    // Keepalives start after the answer time of silence and give up after
    // three unanswered probes; tcp_user_timeout drops a connection whose
    // sent bytes stay unacknowledged as long, also in mid-statement.
    const int idle = std::max(1, limits.answerSeconds);
    // With the defaults (connect 4, answer 3) this is 4 / 2 = 2 s and the user time-out below (3 +
    // 4) * 1000 = 7000 ms. A connect time of 1 halves to 0, so it is raised to 1.
    const int interval = std::max(1, limits.connectSeconds / 2);
    const int userTimeoutMs = (limits.answerSeconds + limits.connectSeconds) * 1000;
    QString session = QStringLiteral("-c lock_timeout=%1").arg(limits.lockSeconds * 1000);
    if (statementTimeoutMs > 0) session += QStringLiteral(" -c statement_timeout=%1").arg(statementTimeoutMs);
    // The connect time-out comes from the parameter; limits.connectSeconds shapes only the
    // keepalive interval and the user time-out.
    return {QStringLiteral("connect_timeout=%1").arg(std::max(1, connectSeconds)),
            QStringLiteral("keepalives=1"),
            QStringLiteral("keepalives_idle=%1").arg(idle),
            QStringLiteral("keepalives_interval=%1").arg(interval),
            QStringLiteral("keepalives_count=3"),
            QStringLiteral("tcp_user_timeout=%1").arg(userTimeoutMs),
            QStringLiteral("options='%1'").arg(session)};
}

QString LockTimeoutText()
{
    return QStringLiteral("Another till is changing the same record on the server; please try again in a moment.");
}

} // namespace zarel
