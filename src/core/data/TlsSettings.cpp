/*
 * Turns the two TLS settings into libpq options, and libpq's refusals into text a user can act on.
 * read() settles the mode and the certificate path, or fills error; the other two methods work
 * only from those fields and read no settings themselves. Nothing here stops on a filled error, so
 * it has to be looked at before the options are used: an unknown mode leaves mode empty.
 */
#include "data/TlsSettings.h"

#include "settings/Settings.h"

#include <QDir>
#include <QFileInfo>

namespace zarel {

namespace {

const QString kConnectSet = QStringLiteral("ConnectSet");
// In lower case because read() folds the setting before looking it up here, so "Verify-CA" is
// accepted as "verify-ca".
const QStringList kModes{QStringLiteral("disable"), QStringLiteral("allow"),     QStringLiteral("prefer"),
                         QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};

// A value of a libpq connection string: quoted, quotes and backslashes escaped.
QString quoted(QString v)
{
    // Backslashes must be doubled first: the other way round, the backslash put before a quote
    // would be doubled as well and the quote would end the value early. The path C:\ca's becomes
    // 'C:\\ca\'s'.
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

} // namespace

TlsSettings TlsSettings::read(const QString& settingsPath)
{
    TlsSettings t;
    const QString file = ReadSetting(settingsPath, kConnectSet, QStringLiteral("SslRootCert")).trimmed();
    // An empty setting must not get this far, as it would resolve to the settings folder and count
    // as a named file.
    if (!file.isEmpty())
        t.rootCert = QDir::cleanPath(QFileInfo(settingsPath).absoluteDir().absoluteFilePath(file));
    const QString mode = ReadSetting(settingsPath, kConnectSet, QStringLiteral("SslMode")).trimmed().toLower();
    if (mode.isEmpty()) {
        // Needs rootCert settled above: naming a certificate file is enough to turn on the full
        // check.
        t.mode = t.rootCert.isEmpty() ? QStringLiteral("prefer") : QStringLiteral("verify-full");
    } else if (kModes.contains(mode)) {
        t.mode = mode;
    } else {
        t.error = QStringLiteral("Unknown TLS mode \"%1\" in ConnectSet.SslMode (disable, allow, prefer, require, "
                                 "verify-ca or verify-full)")
                      .arg(mode);
    }
    // The driver turns every ';' of the options into a blank.
    if (t.rootCert.contains(QLatin1Char(';')))
        t.error = QStringLiteral("The path in ConnectSet.SslRootCert may not contain \";\": %1").arg(t.rootCert);
    return t;
}

QStringList TlsSettings::pgOptions() const
{
    QStringList options{QStringLiteral("sslmode=") + mode};
    if (!rootCert.isEmpty()) options << QStringLiteral("sslrootcert=") + quoted(rootCert);
    return options;
}

QString TlsSettings::refusalText(const QString& databaseError, const QString& host) const
{
    const QString e = databaseError;
    // Matches libpq's English wording, ignoring case; the first test that fits decides the text.
    auto has = [&e](const char* part) { return e.contains(QLatin1String(part), Qt::CaseInsensitive); };
    const QString ca = rootCert.isEmpty() ? QStringLiteral("none named") : rootCert;
    if (has("root certificate file") || has("could not read root certificate"))
        return QStringLiteral("The certificate authority file of [ConnectSet] SslRootCert (%1) can not be read: the "
                              "connection to the head office is refused.")
            .arg(ca);
    if (has("certificate verify failed"))
        return QStringLiteral("The head office's certificate was not signed by the certificate authority of "
                              "[ConnectSet] SslRootCert (%1): the connection is refused.")
            .arg(ca);
    if (has("does not match host name"))
        return QStringLiteral("The head office's certificate is not made out to the server name \"%1\": the "
                              "connection is refused.")
            .arg(host);
    if (has("server does not support SSL"))
        return QStringLiteral("The head office at \"%1\" does not offer TLS, which [ConnectSet] SslMode %2 requires: "
                              "the connection is refused.")
            .arg(host, mode);
    // "no encryption" alone is not enough: it must come with one of the server's two pg_hba.conf
    // refusals. A login refused over TLS reads "SSL encryption" there and does not match.
    if (has("no encryption") && (has("rejects connection") || has("no pg_hba.conf entry")))
        return QStringLiteral("The head office takes this login over TLS only: set [ConnectSet] SslMode to "
                              "verify-full and SslRootCert to the head office's certificate authority file.");
    return QString();
}

} // namespace zarel
