/*
 * Loads a small XML document over http and turns it into a HostedDirectory. fetch checks the
 * address, waits for the reply in a local event loop and hands the body to parse, which also works
 * on its own. Both report failure by an empty result and a text in `error`, which a successful
 * call leaves untouched.
 */
#include "data/HostedDirectory.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QXmlStreamReader>

namespace zarel {

std::optional<HostedDirectory> HostedDirectory::parse(const QByteArray& xml, QString& error)
{
    HostedDirectory d;
    QXmlStreamReader r(xml);
    if (!r.readNextStartElement()) {
        error = QStringLiteral("The directory document is not valid XML: ") +
                (r.hasError() ? r.errorString() : QStringLiteral("no root element"));
        return std::nullopt;
    }
    while (r.readNextStartElement()) {
        const auto name = r.name();
        QString* field = nullptr;
        if (name == QLatin1String("ip")) field = &d.ip;
        else if (name == QLatin1String("ip2")) field = &d.ip2;
        else if (name == QLatin1String("dbname")) field = &d.dbname;
        else if (name == QLatin1String("sa")) field = &d.sa;
        else if (name == QLatin1String("password")) field = &d.password;
        // Both branches read up to the child's end tag, which keeps the loop on the root's direct
        // children. If an element appears twice, the last one wins.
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
        error = QStringLiteral("The address of the directory document is not an http address: ") +
                url.toString(QUrl::RemoveUserInfo);
        return std::nullopt;
    }

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // Under this policy a redirect waits until redirectAllowed is emitted, which the handler below
    // does for http targets only.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = manager.get(request);
    bool redirectRefused = false;
    bool timedOut = false;
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, &redirectRefused](const QUrl& target) {
        if (target.scheme() == QLatin1String("http")) {
            emit reply->redirectAllowed();
        } else {
            redirectRefused = true;
            reply->abort();
        }
    });

    QEventLoop loop;
    // The transfer timeout above only limits a stretch without data; this timer bounds the whole
    // exchange, including a slow trickle.
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply, [reply, &timedOut] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    // A reply that has already finished would not signal again and the loop would never quit. User
    // input is held back so that clicks cannot start other work during the wait.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    std::optional<HostedDirectory> out;
    const QString prefix = QStringLiteral("Can not load the directory document: ");
    // The flags come before the reply's own error, because abort() reports just a cancelled
    // operation and would hide the cause.
    if (redirectRefused) {
        error = prefix + QStringLiteral("redirected to an address that is not http");
    } else if (timedOut || reply->error() == QNetworkReply::TimeoutError) {
        error = prefix + QStringLiteral("no answer within %1 seconds").arg(timeoutMs / 1000.0);
    } else if (reply->error() != QNetworkReply::NoError) {
        error = prefix + reply->errorString();
    } else {
        out = parse(reply->readAll(), error);
    }
    delete reply;
    return out;
}

} // namespace zarel
