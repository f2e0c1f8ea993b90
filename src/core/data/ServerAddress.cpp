#include "data/ServerAddress.h"

namespace zarel {

std::optional<ServerAddress> ServerAddress::parse(const QString& name, SqlEngine engine)
{
    ServerAddress a;
    a.host = name;
    QString portText;
    // "host,port" is the SQL Server way of giving a port; "host:port" the
    // common one. A name with several colons is an IPv6 address, not a port.
    const qsizetype comma = name.lastIndexOf(QLatin1Char(','));
    if (comma >= 0) {
        a.host = name.left(comma);
        portText = name.mid(comma + 1);
    } else if (name.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = name.indexOf(QLatin1Char(':'));
        a.host = name.left(colon);
        portText = name.mid(colon + 1);
    }
    if (a.host.isEmpty() || a.host == QLatin1String(".")) a.host = QStringLiteral("127.0.0.1");

    if (comma >= 0 || !portText.isEmpty()) {
        bool ok = false;
        const int port = portText.toInt(&ok);
        if (!ok || port < 1 || port > 65535) return std::nullopt;
        a.port = port;
    } else if (engine == SqlEngine::SqlServer) {
        // A named instance (host\instance) is found through the server's
        // browser service, so no port is assumed for it.
        a.port = a.host.contains(QLatin1Char('\\')) ? 0 : 1433;
    } else {
        a.port = 5432;
    }
    return a;
}

std::optional<SqlEngine> headOfficeEngine(const QString& settingsValue)
{
    if (settingsValue.isEmpty() || settingsValue == QLatin1String("PostgreSQL")) return SqlEngine::PostgreSQL;
    if (settingsValue == QLatin1String("SQLServer")) return SqlEngine::SqlServer;
    return std::nullopt;
}

} // namespace zarel
