#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

namespace zarel::test {

// A loopback HTTP/1.0-style server for tests: answers GET requests with the
// document registered for the path (200) or 404, one request per
// connection. It runs on the test's own event loop, so it answers while the
// code under test waits in a local loop.
class HttpTestServer : public QObject {
    Q_OBJECT
public:
    // Listens on 127.0.0.1 at a free port; throws std::runtime_error if it cannot.
    HttpTestServer();

    // Serves `body` at `path` with `status` (and `location` as the Location header when given).
    void serve(const QString& path, const QByteArray& body, int status = 200, const QByteArray& location = {});
    // Connections are accepted but never answered.
    void setSilent(bool silent) { silent_ = silent; }
    // Stops listening; later requests are refused by the system.
    void stop() { server_.close(); }

    // http://127.0.0.1:<port><path>
    QUrl url(const QString& path) const;
    quint16 port() const { return port_; }
    // How many requests asked for `path` so far.
    int hits(const QString& path) const { return hits_.value(path); }
    int totalHits() const { return total_; }

private:
    struct Document {
        QByteArray body;
        int status = 200;
        QByteArray location;
    };
    void onConnection();

    QTcpServer server_;
    quint16 port_ = 0;
    bool silent_ = false;
    QHash<QString, Document> documents_;
    QHash<QString, int> hits_;
    int total_ = 0;
};

} // namespace zarel::test
