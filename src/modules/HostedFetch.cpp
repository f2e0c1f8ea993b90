// The HTTP fetch of the hosted directory's document, opened by the core
// library at its first use (HostedDirectory::fetch).
#include <QByteArray>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QTimer>
#include <QUrl>

// Fetches `url` (a redirect is followed only to another http address),
// blocking in a local event loop for at most `timeoutMs`. True with the body
// in `body`; false with the reason in `error`.
extern "C" Q_DECL_EXPORT bool zarel_fetch_http(const QUrl& url, int timeoutMs, QByteArray& body, QString& error)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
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
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply, [reply, &timedOut] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    bool ok = false;
    if (redirectRefused) {
        error = QStringLiteral("redirected to an address that is not http");
    } else if (timedOut || reply->error() == QNetworkReply::TimeoutError) {
        error = QStringLiteral("no answer within %1 seconds").arg(timeoutMs / 1000.0);
    } else if (reply->error() != QNetworkReply::NoError) {
        error = reply->errorString();
    } else {
        body = reply->readAll();
        ok = true;
    }
    delete reply;
    return ok;
}
