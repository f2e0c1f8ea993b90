#pragma once

#include <QString>
#include <QStringList>

namespace zarel {

// How the till's head-office connections (the primary, the standbys, the
// list threads' copies) use TLS, from the settings keys [ConnectSet] SslMode
// and SslRootCert, and the libpq options they become. Used on PostgreSQL;
// a head office on SQL Server takes its ODBC driver's own TLS settings.
struct TlsSettings {
    // libpq's sslmode: disable, allow, prefer, require, verify-ca or
    // verify-full. Empty SslMode: verify-full when a CA file is named, else
    // prefer.
    QString mode;
    // The certificate authority file the server's certificate must be signed
    // by, absolute (a relative SslRootCert is taken from the settings file's
    // folder); empty: libpq's own (~/.postgresql/root.crt).
    QString rootCert;
    // Why the settings cannot be used (an unknown mode, a path libpq cannot
    // take); empty when they can.
    QString error;

    // Reads the two keys of the settings file at `settingsPath`.
    static TlsSettings read(const QString& settingsPath);
    // The options for the connection (key=value, to join with ';').
    QStringList pgOptions() const;
    // A clear text for a connection to `host` that TLS refused, from the
    // database's error text; empty when the failure is not about TLS.
    QString refusalText(const QString& databaseError, const QString& host) const;
};

} // namespace zarel
