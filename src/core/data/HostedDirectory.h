#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace zarel {

// The directory document of a hosted server name prefix: where the hosted
// directory database lives and how to log in to it.
struct HostedDirectory {
    QString ip;       // primary address of the directory server
    QString ip2;      // secondary address
    QString dbname;   // directory database
    QString sa;       // login on the directory server
    QString password; // password of that login

    // Reads the document: the text of the root element's children ip, ip2,
    // dbname, sa and password (missing ones stay empty). Empty, with `error`
    // set, when the text is not well-formed XML.
    static std::optional<HostedDirectory> parse(const QByteArray& xml, QString& error);

    // Fetches and reads the document at `url` (http only; a redirect is
    // followed only to another http address). Blocks in a local event loop
    // for at most `timeoutMs`. Empty, with `error` set, on any failure.
    static std::optional<HostedDirectory> fetch(const QUrl& url, int timeoutMs, QString& error);
};

} // namespace zarel
