#pragma once

#include "data/Dialect.h"

#include <QString>

#include <optional>

namespace zarel {

// Where a head office server name points: host and port. A server name is
// "host", "host,port" or "host:port"; "." and the empty name mean this
// computer (127.0.0.1). Blanks are not trimmed: they belong to the name.
struct ServerAddress {
    QString host;
    int port = 0; // 0: no port given and none to assume (SQL Server named instance)

    // The address of `name` for `engine`, with the engine's usual port (5432
    // PostgreSQL, 1433 SQL Server) when the name gives none. Empty when the
    // port part is not a number from 1 to 65535.
    static std::optional<ServerAddress> parse(const QString& name, SqlEngine engine);
};

// The engine of the head office as the settings key ConnectSet.Engine names
// it: empty or "PostgreSQL", or "SQLServer". Empty for any other value.
std::optional<SqlEngine> headOfficeEngine(const QString& settingsValue);

} // namespace zarel
