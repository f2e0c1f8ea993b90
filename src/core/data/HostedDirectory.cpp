/*
 * Turns an XML document into the login details of a hosted directory server, after getting it over
 * http if asked to. fetch checks the address, obtains the bytes through a function resolved at run
 * time from a separate module, and hands them to parse, which fills a fresh HostedDirectory. A
 * failure at any of these steps gives an empty optional with the reason in error.
 */
#include "data/HostedDirectory.h"

#include "app/SystemLibrary.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace zarel {

namespace {

// The module beside the program, else where the build put it.
const char* HostedModulePath()
{
    // Worked out once and kept for the life of the process, so the pointer returned below stays
    // valid.
    static const QByteArray path = [] {
        const QString name = QStringLiteral("libzarelhosted.so");
        const QString beside = QCoreApplication::instance()
            ? QCoreApplication::applicationDirPath() + QLatin1Char('/') + name
            : QString();
        if (!beside.isEmpty() && QFileInfo::exists(beside)) return QFile::encodeName(beside);
        return QFile::encodeName(QStringLiteral(ZAREL_MODULE_DIR "/") + name);
    }();
    return path.constData();
}

} // namespace

std::optional<HostedDirectory> HostedDirectory::parse(const QByteArray& xml, QString& error)
{
    HostedDirectory d;
    QXmlStreamReader r(xml);
    if (!r.readNextStartElement()) {
        error = QStringLiteral("The directory document is not valid XML: ") +
                (r.hasError() ? r.errorString() : QStringLiteral("no root element"));
        return std::nullopt;
    }
    // The root's own name is not checked. A repeated child overwrites the earlier one, and unknown
    // children are skipped whole so that their nested elements are not taken for fields.
    while (r.readNextStartElement()) {
        const auto name = r.name();
        QString* field = nullptr;
        if (name == QLatin1String("ip")) field = &d.ip;
        else if (name == QLatin1String("ip2")) field = &d.ip2;
        else if (name == QLatin1String("dbname")) field = &d.dbname;
        else if (name == QLatin1String("sa")) field = &d.sa;
        else if (name == QLatin1String("password")) field = &d.password;
        if (field)
            *field = r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        else
            r.skipCurrentElement();
    }
    // Read to the end so that a broken tail is noticed too.
    while (!r.atEnd()) r.readNext();
    if (r.hasError()) {
        error = QStringLiteral("The directory document is not valid XML: ") + r.errorString();
        return std::nullopt;
    }
    return d;
}

std::optional<HostedDirectory> HostedDirectory::fetch(const QUrl& url, int timeoutMs, QString& error)
{
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty()) {
        // The user info is left out so that a login written into the address does not show up in
        // the message.
        error = QStringLiteral("The address of the directory document is not an http address: ") +
                url.toString(QUrl::RemoveUserInfo);
        return std::nullopt;
    }

    // The fetch lives in a module of its own: Qt Network (and the many
    // libraries it pulls in) is loaded only when a hosted name is looked up.
    static bool (*fetchHttp)(const QUrl&, int, QByteArray&, QString&) = nullptr;
    static SystemLibrary module(HostedModulePath());
    const QString prefix = QStringLiteral("Can not load the directory document: ");
    // fetchHttp starts null and may be called only after resolve has succeeded.
    if (!module.resolve({Symbol("zarel_fetch_http", fetchHttp)})) {
        error = prefix + module.why();
        return std::nullopt;
    }
    QByteArray body;
    QString why;
    if (!fetchHttp(url, timeoutMs, body, why)) {
        error = prefix + why;
        return std::nullopt;
    }
    return parse(body, error);
}

} // namespace zarel
