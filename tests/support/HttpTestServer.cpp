/*
 * Answers HTTP requests on a loopback port with documents registered beforehand, and counts them
 * by path. Each connection collects its request in properties on its socket until the head is
 * complete, then gets one reply and is closed. All of it runs through signals on the event loop of
 * the thread that created the server.
 */
#include "support/HttpTestServer.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <stdexcept>

namespace zarel::test {

HttpTestServer::HttpTestServer()
{
    // Port 0 lets the system pick a free port, which is read back below.
    if (!server_.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error(("cannot listen: " + server_.errorString()).toStdString());
    port_ = server_.serverPort();
    connect(&server_, &QTcpServer::newConnection, this, &HttpTestServer::onConnection);
}

void HttpTestServer::serve(const QString& path, const QByteArray& body, int status, const QByteArray& location)
{
    // Registering a path again replaces its document.
    documents_.insert(path, Document{body, status, location});
}

QUrl HttpTestServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
}

void HttpTestServer::onConnection()
{
    // One signal may stand for several waiting connections, so all are taken.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (socket->property("answered").toBool()) return;
            QByteArray seen = socket->property("request").toByteArray() + socket->readAll();
            socket->setProperty("request", seen);
            // A request may arrive in pieces; the blank line marks the end of its head.
            if (!seen.contains("\r\n\r\n")) return;
            socket->setProperty("answered", true);

            const QList<QByteArray> requestLine = seen.left(seen.indexOf("\r\n")).split(' ');
            const QString path = requestLine.size() >= 2 ? QString::fromUtf8(requestLine[1]) : QString();
            // Counted before the silent check, so unanswered requests show up in the hits too.
            ++total_;
            hits_[path] += 1;
            if (silent_) return;

            const auto it = documents_.constFind(path);
            const Document doc = it != documents_.cend() ? *it : Document{QByteArray("not found"), 404, {}};
            const QByteArray phrase = doc.status == 200   ? "OK"
                                      : doc.status == 302 ? "Found"
                                      : doc.status == 404 ? "Not Found"
                                                          : "Status";
            QByteArray reply = "HTTP/1.1 " + QByteArray::number(doc.status) + " " + phrase + "\r\n";
            reply += "Content-Type: application/xml\r\n";
            if (!doc.location.isEmpty()) reply += "Location: " + doc.location + "\r\n";
            reply += "Content-Length: " + QByteArray::number(doc.body.size()) + "\r\nConnection: close\r\n\r\n";
            reply += doc.body;
            socket->write(reply);
            // Closes only after the pending reply has been written.
            socket->disconnectFromHost();
        });
    }
}

} // namespace zarel::test
