/*
 * Runs one background thread that looks for statements stuck on a silent link and breaks their
 * sockets. WatchLink takes a snapshot of the connection's socket and time limits and registers it
 * by name; the thread wakes about four times a second, measures how long each link has been quiet
 * and pings the server of a suspect. One mutex guards the entries, and the thread touches a
 * registered connection only while holding it. UnwatchLink therefore has to come before the
 * connection is closed.
 */
#include "data/LinkWatch.h"

#include "data/Connection.h"
#include "data/LibPq.h"

#include <QRegularExpression>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace zarel {

namespace {

// What the thread needs to judge one connection. The local address identifies the socket later,
// and id tells this registration from a later one under the same name.
struct Watched {
    PGconn* conn = nullptr;
    int fd = -1;
    sockaddr_storage local{};
    socklen_t localLen = 0;
    std::string pingInfo; // conninfo of the check: host, port, database, user, connect_timeout
    int answerMs = 3000;
    quint64 id = 0;
    std::chrono::steady_clock::time_point quietSince{}; // last check that found the server answering
};

class Watcher {
public:
    static Watcher& get()
    {
        static Watcher w;
        return w;
    }

    // A second add under the same name replaces the entry and gives it a new id, so a ping begun
    // for the old one is not applied to the new one. The thread is started by the first add.
    void add(const QString& name, Watched w)
    {
        std::lock_guard lock(mutex_);
        w.id = ++nextId_;
        entries_[name] = std::move(w);
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }

    // Once this returns the thread no longer uses the connection: it does so only under the mutex,
    // and a ping still under way works from its own copy of the conninfo.
    void remove(const QString& name)
    {
        std::lock_guard lock(mutex_);
        entries_.erase(name);
    }

    std::atomic<int> cuts{0};

    ~Watcher()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        // Ends the wait in run() early. The join may still have to wait for a ping that is under
        // way.
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

private:
    // True while `w`'s socket is still the one registered (libpq may have
    // closed it and the number been given to another file since).
    static bool sameSocket(const Watched& w)
    {
        sockaddr_storage now{};
        socklen_t len = sizeof now;
        if (getsockname(w.fd, reinterpret_cast<sockaddr*>(&now), &len) != 0) return false;
        return len == w.localLen && std::memcmp(&now, &w.local, len) == 0;
    }

    // Milliseconds since the connection last sent or received data while a
    // statement is running on it; -1 when no statement is running.
    static long quietMs(const Watched& w)
    {
        // The -1 results are below any answerMs, which is at least 1000, so run() passes over
        // idle, failed or replaced connections.
        if (Pq().PQstatus(w.conn) != CONNECTION_OK || Pq().PQtransactionStatus(w.conn) != PQTRANS_ACTIVE) return -1;
        if (!sameSocket(w)) return -1;
        tcp_info info{};
        socklen_t len = sizeof info;
        if (getsockopt(w.fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0) return -1;
        // The more recent of the two directions counts. A query sent 10 seconds ago whose last
        // data came 2 seconds ago gives 2000, which is under an answer time of 3000, so it is left
        // alone.
        return long(std::min(info.tcpi_last_data_recv, info.tcpi_last_data_sent));
    }

    void run()
    {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            wake_.wait_for(lock, std::chrono::milliseconds(250));
            if (stop_) break;
            const auto now = std::chrono::steady_clock::now();
            // One suspect at a time; the check runs without the lock.
            for (auto& [name, w] : entries_) {
                const long quiet = quietMs(w);
                if (quiet < w.answerMs) continue;
                // A server that has just answered a ping is not asked again until another answer
                // time has passed, so a long, slow statement does not cause a ping at every
                // wake-up.
                if (now - w.quietSince < std::chrono::milliseconds(w.answerMs)) continue;
                const quint64 id = w.id;
                const QString key = name;
                const std::string info = w.pingInfo;
                // The ping can take as long as the connect time-out. Holding the mutex meanwhile
                // would block the threads that add or remove connections.
                lock.unlock();
                // Only silence counts against the server. One that refuses the connection has
                // answered, so the ping needs no password.
                const bool answers = Pq().PQping(info.c_str()) != PQPING_NO_RESPONSE;
                lock.lock();
                auto it = entries_.find(key);
                // The connection may have been removed or registered anew during the ping, so the
                // entry is looked up again instead of using w.
                if (it == entries_.end() || it->second.id != id) break;
                Watched& still = it->second;
                if (answers) {
                    still.quietSince = std::chrono::steady_clock::now();
                } else if (quietMs(still) >= still.answerMs) {
                    // shutdown wakes the waiting statement but leaves the descriptor to libpq,
                    // which still owns and closes it.
                    shutdown(still.fd, SHUT_RDWR);
                    entries_.erase(it);
                    ++cuts;
                }
                // The map may have changed while the mutex was free, so this pass can not go on
                // with its old iterator. Other suspects wait for the next wake-up.
                break;
            }
        }
    }

    Watcher() = default;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<QString, Watched> entries_;
    std::thread thread_;
    quint64 nextId_ = 0;
    bool stop_ = false;
};

// One conninfo value, quoted as libpq reads it.
std::string conninfoValue(const QString& v)
{
    // Quotes and backslashes get a backslash in front: o'k becomes 'o\'k'. Without it such a value
    // would end early and the rest be read as further options.
    std::string out = "'";
    for (const char ch : v.toStdString()) {
        if (ch == '\'' || ch == '\\') out += '\\';
        out += ch;
    }
    return out + "'";
}

} // namespace

void WatchLink(const Connection& c)
{
    PGconn* conn = PgConnOf(c);
    if (!conn || Pq().PQsocket(conn) < 0) return;
    const QSqlDatabase d = c.db();

    // The limits the connection was opened with (LinkOptions).
    static const QRegularExpression idleOption(QStringLiteral("keepalives_idle=(\\d+)"));
    static const QRegularExpression connectOption(QStringLiteral("connect_timeout=(\\d+)"));
    const QString options = d.connectOptions();
    const QRegularExpressionMatch idle = idleOption.match(options);
    const QRegularExpressionMatch connect = connectOption.match(options);
    // Without a keepalive idle time there is no answer time to go by, so the connection is not
    // watched.
    if (!idle.hasMatch()) return;
    const int connectSeconds = connect.hasMatch() ? connect.captured(1).toInt() : 4;
    Watched w;
    w.conn = conn;
    w.fd = Pq().PQsocket(conn);
    w.localLen = sizeof w.local;
    if (getsockname(w.fd, reinterpret_cast<sockaddr*>(&w.local), &w.localLen) != 0) return;
    // keepalives_idle=3 gives 3000 ms. Zero, or a number too big for an int, is raised to one
    // second.
    w.answerMs = std::max(1, idle.captured(1).toInt()) * 1000;
    w.pingInfo = "host=" + conninfoValue(d.hostName()) + " port=" + std::to_string(d.port() > 0 ? d.port() : 5432) +
                 " dbname=" + conninfoValue(d.databaseName()) + " user=" + conninfoValue(d.userName()) +
                 " connect_timeout=" + std::to_string(std::max(1, connectSeconds));
    Watcher::get().add(c.name(), std::move(w));
}

void UnwatchLink(const QString& connectionName)
{
    Watcher::get().remove(connectionName);
}

int LinkWatchCuts()
{
    return Watcher::get().cuts.load();
}

} // namespace zarel
