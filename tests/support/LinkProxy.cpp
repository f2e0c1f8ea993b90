/*
 * One background thread runs a poll loop that carries bytes between each accepted client and its
 * own connection to the target. Bytes read from one side wait in a queue, stamped with the time
 * they are due, and a later round of the loop writes them to the other side. The public methods
 * run on the caller's thread and share state with the loop under one mutex. They change settings,
 * read counters or close sockets, but only the loop takes pairs out of the list.
 */
#include "support/LinkProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zarel::test {

namespace {

using Clock = std::chrono::steady_clock;

// Bytes read from one side, due at the other side at `due`.
struct Chunk {
    Clock::time_point due;
    std::string bytes;
    // Offset of the first byte not yet written, since send may take only part of a chunk.
    size_t sent = 0;
};

// One direction of a connection: what was read from `from` and waits for `to`.
struct Flow {
    std::deque<Chunk> queue;
    // Unsent bytes over all chunks; readInto adds, writeFrom subtracts.
    size_t queued = 0;
    bool eof = false; // `from` closed its side; `to` is shut for writing once the queue is empty
    // Set once the end was passed on, or forced on both flows to mark a closed pair for removal.
    bool shut = false;
};

// Both descriptors become -1 together, so client < 0 means the pair is closed and only waits to be
// erased.
struct Pair {
    int client = -1;
    int server = -1;
    Flow up;   // client -> server
    Flow down; // server -> client
    // Starts true so that the client's first bytes count as a round trip.
    bool answered = true; // the server sent something since the client last did
};

// Tested before each read, so a queue can pass it by less than one buffer: at 1048575 bytes a
// further 16384 may still come in.
constexpr size_t kMaxQueued = 1 << 20; // no more is read from a side while this much waits

void setNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Tries each resolved address in turn and returns -1 when none accepts. The connect itself blocks;
// the socket turns non-blocking only afterwards, as the loop needs it.
int connectTo(const std::string& host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
    int fd = -1;
    for (addrinfo* a = found; a; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) break;
        close(fd);
        fd = -1;
    }
    freeaddrinfo(found);
    if (fd >= 0) {
        int one = 1;
        // Without this the system could hold small writes back and add a delay the test did not
        // set.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        setNonBlocking(fd);
    }
    return fd;
}

} // namespace

struct LinkProxy::Impl {
    std::string host;
    int targetPort = 0;
    int listener = -1;
    // A pipe that interrupts poll: the loop watches wake[0], poke writes to wake[1].
    int wake[2] = {-1, -1};
    std::thread thread;

    mutable std::mutex mutex; // guards the fields below and `pairs`
    bool stop = false;
    bool held = false;        // nothing passes either way
    bool repliesHeld = false; // what the target sends is kept back
    std::string marker;       // holdRepliesAfter: repliesHeld once a client sends this
    int delayMs = 0;
    int accepted = 0;
    int roundTrips = 0;
    std::list<Pair> pairs;

    // The write may fail when the pipe is full; that does no harm, because the bytes already in it
    // wake the loop.
    void poke() const
    {
        const char c = 1;
        [[maybe_unused]] ssize_t n = write(wake[1], &c, 1);
    }

    // Leaves the pair in the list, as the loop may still hold a pointer to it. A second call does
    // nothing.
    static void closePair(Pair& p)
    {
        if (p.client >= 0) close(p.client);
        if (p.server >= 0) close(p.server);
        p.client = p.server = -1;
    }

    // Reads what `from` has into `f`; false when the pair is to be closed.
    static bool readInto(int from, Flow& f, int delay)
    {
        char buf[16384];
        for (;;) {
            // What stays in the socket is not lost: poll reports it again once the queue has room.
            if (f.queued >= kMaxQueued) return true;
            const ssize_t n = recv(from, buf, sizeof buf, 0);
            if (n > 0) {
                // The due time is fixed on reading, so a later setDelay does not move chunks
                // already queued.
                f.queue.push_back(Chunk{Clock::now() + std::chrono::milliseconds(delay), std::string(buf, size_t(n))});
                f.queued += size_t(n);
                continue;
            }
            if (n == 0) {
                f.eof = true;
                return true;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
            if (errno == EINTR) continue;
            return false;
        }
    }

    // Writes what is due of `f` to `to`; false when the pair is to be closed.
    static bool writeFrom(Flow& f, int to, Clock::time_point now)
    {
        // Stops at the first chunk not yet due, which keeps the byte order. If the delay drops
        // from 100 to 0, a newer chunk still waits behind the older one.
        while (!f.queue.empty() && f.queue.front().due <= now) {
            Chunk& c = f.queue.front();
            // Without MSG_NOSIGNAL, writing to a closed peer would raise SIGPIPE and could end the
            // whole test process.
            const ssize_t n = send(to, c.bytes.data() + c.sent, c.bytes.size() - c.sent, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
                if (errno == EINTR) continue;
                return false;
            }
            c.sent += size_t(n);
            f.queued -= size_t(n);
            if (c.sent == c.bytes.size()) f.queue.pop_front();
        }
        // Passes on a half-close only after the last queued byte; the other direction goes on
        // working.
        if (f.eof && f.queue.empty() && !f.shut) {
            shutdown(to, SHUT_WR);
            f.shut = true;
        }
        return true;
    }

    // The mutex is held for the whole round except during poll, so that is when other threads get
    // to change settings.
    void run()
    {
        std::vector<pollfd> fds;
        std::vector<Pair*> owners; // the pair of each fds entry past the first two
        for (;;) {
            std::unique_lock lock(mutex);
            if (stop) break;
            const bool quiet = held;
            const bool replies = !held && !repliesHeld;
            const int delay = delayMs;
            const Clock::time_point now = Clock::now();

            // Move what is due, drop pairs that are finished or broken.
            int timeoutMs = 200;
            for (auto it = pairs.begin(); it != pairs.end();) {
                Pair& p = *it;
                bool ok = true;
                if (!quiet) {
                    // With replies held, the down flow is skipped entirely, so the server's
                    // closing is kept back as well as its bytes.
                    ok = writeFrom(p.up, p.server, now) && (!replies || writeFrom(p.down, p.client, now));
                    for (const Flow* f : {&p.up, &p.down}) {
                        if (f->queue.empty() || (f == &p.down && !replies)) continue;
                        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(f->queue.front().due - now);
                        // A chunk due in 35 ms gives a timeout of 35. An overdue one, left by a
                        // full socket, gives 1 rather than 0, so the loop does not spin.
                        timeoutMs = std::min<int>(timeoutMs, std::max<int>(1, int(wait.count())));
                    }
                }
                const bool finished = p.up.shut && p.down.shut;
                if (!ok || finished) {
                    closePair(p);
                    it = pairs.erase(it);
                } else {
                    ++it;
                }
            }

            fds.clear();
            owners.clear();
            fds.push_back(pollfd{wake[0], POLLIN, 0});
            fds.push_back(pollfd{listener, POLLIN, 0});
            for (Pair& p : pairs) {
                short clientEvents = 0, serverEvents = 0;
                if (!quiet) {
                    // A side at its end would be reported readable forever, so it is no longer
                    // watched. A full queue also stops reading, which slows the sender through TCP
                    // itself.
                    if (!p.up.eof && p.up.queued < kMaxQueued) clientEvents |= POLLIN;
                    if (!p.down.eof && p.down.queued < kMaxQueued) serverEvents |= POLLIN;
                    // POLLOUT is asked for only with due bytes at hand; an idle socket is nearly
                    // always writable and would wake poll at once.
                    if (!p.up.queue.empty() && p.up.queue.front().due <= now) serverEvents |= POLLOUT;
                    if (replies && !p.down.queue.empty() && p.down.queue.front().due <= now) clientEvents |= POLLOUT;
                }
                // While the link is quiet a side that closes is not even
                // noticed, as over a link that is down.
                fds.push_back(pollfd{quiet ? -1 : p.client, clientEvents, 0});
                // Pushed once per descriptor, so fds[i] belongs to owners[i - 2].
                owners.push_back(&p);
                fds.push_back(pollfd{quiet ? -1 : p.server, serverEvents, 0});
                owners.push_back(&p);
            }
            lock.unlock();

            poll(fds.data(), fds.size(), timeoutMs);

            lock.lock();
            if (stop) break;
            if (fds[0].revents & POLLIN) {
                char drain[64];
                // Emptied fully, or the next poll would return at once.
                while (read(wake[0], drain, sizeof drain) > 0) {
                }
            }
            if (fds[1].revents & POLLIN) {
                for (;;) {
                    const int c = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                    if (c < 0) break;
                    int one = 1;
                    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    // Done even while the link is held. If the target cannot be reached, the
                    // client is closed and not counted as accepted.
                    const int s = connectTo(host, targetPort);
                    if (s < 0) {
                        close(c);
                        continue;
                    }
                    ++accepted;
                    pairs.push_back(Pair{c, s, {}, {}});
                }
            }
            // Read afresh, since hold(true) may have come during poll; the bytes then stay unread
            // in the sockets.
            if (held) continue;
            for (size_t i = 2; i < fds.size(); ++i) {
                Pair& p = *owners[i - 2];
                // cutAll may have closed the pair during poll, or its client entry just before
                // did.
                if (p.client < 0) continue;
                // The first pair has its client at index 2 and its server at 3.
                const bool isClient = (i % 2) == 0;
                const short ev = fds[i].revents;
                if (!(ev & (POLLIN | POLLHUP | POLLERR))) continue;
                const size_t before = isClient ? p.up.queue.size() : p.down.queue.size();
                const bool ok = isClient ? readInto(p.client, p.up, delay) : readInto(p.server, p.down, delay);
                const bool arrived = (isClient ? p.up.queue.size() : p.down.queue.size()) > before;
                // Must come before `answered` is updated. Client, client, server, client counts
                // two: the second send finds `answered` false.
                if (arrived && isClient && p.answered) ++roundTrips;
                if (arrived) p.answered = !isClient;
                if (isClient && !marker.empty()) {
                    // Looks only at chunks just read. They reach the target in the next round at
                    // the earliest, when replies are already held, so the answer cannot slip
                    // through.
                    for (size_t k = before; k < p.up.queue.size(); ++k) {
                        if (p.up.queue[k].bytes.find(marker) == std::string::npos) continue;
                        repliesHeld = true;
                        marker.clear();
                        break;
                    }
                }
                if (!ok) closePair(p); // removed at the next round
                if (p.client < 0) {
                    p.up.shut = p.down.shut = true;
                }
            }
            // Pairs closed above: finished flags make the next round drop them.
        }
        // Chunks still queued are dropped, due or not.
        for (Pair& p : pairs) closePair(p);
        pairs.clear();
    }
};

LinkProxy::LinkProxy(std::string targetHost, int targetPort, int listenPort) : impl_(std::make_unique<Impl>())
{
    impl_->host = std::move(targetHost);
    impl_->targetPort = targetPort;
    impl_->listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (impl_->listener < 0) throw std::runtime_error("link proxy: no socket");
    int one = 1;
    setsockopt(impl_->listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(listenPort));
    if (bind(impl_->listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(impl_->listener, 128) != 0) {
        // Saved first, because close may change errno.
        const std::string why = std::strerror(errno);
        close(impl_->listener);
        throw std::runtime_error("link proxy: cannot listen on 127.0.0.1:" + std::to_string(listenPort) + ": " + why);
    }
    socklen_t len = sizeof a;
    // With listenPort 0 the system picks the port, and this is how it becomes known.
    getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    if (pipe2(impl_->wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        close(impl_->listener);
        throw std::runtime_error("link proxy: no pipe");
    }
    // Started last, as the loop uses the listener and the pipe without checking them.
    impl_->thread = std::thread([this] { impl_->run(); });
}

// The descriptors are closed only after the join, because the thread polls them until then.
LinkProxy::~LinkProxy()
{
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stop = true;
    }
    impl_->poke();
    impl_->thread.join();
    close(impl_->listener);
    close(impl_->wake[0]);
    close(impl_->wake[1]);
}

// Negative values count as 0. The loop picks the value up at the start of its next round.
void LinkProxy::setDelay(int ms)
{
    std::lock_guard lock(impl_->mutex);
    impl_->delayMs = ms < 0 ? 0 : ms;
}

void LinkProxy::hold(bool on)
{
    {
        std::lock_guard lock(impl_->mutex);
        impl_->held = on;
    }
    // Wakes the loop so that it rebuilds its poll set; on release, overdue chunks go out at once.
    impl_->poke();
}

void LinkProxy::holdReplies(bool on)
{
    {
        std::lock_guard lock(impl_->mutex);
        impl_->repliesHeld = on;
        // Ending the hold also disarms a marker that has not been seen yet.
        if (!on) impl_->marker.clear();
    }
    impl_->poke();
}

// Fires once, since the loop clears the marker on a match. An empty marker disarms it.
void LinkProxy::holdRepliesAfter(const std::string& marker)
{
    std::lock_guard lock(impl_->mutex);
    impl_->marker = marker;
}

bool LinkProxy::holding() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->held;
}

int LinkProxy::cutAll()
{
    int n = 0;
    {
        std::lock_guard lock(impl_->mutex);
        // Closed here, at once, so a caller that cuts and then asks the
        // till to go on finds the connections already gone.
        for (Pair& p : impl_->pairs) {
            if (p.client >= 0) ++n;
            Impl::closePair(p);
            // Makes the loop erase the pair in its next round; a second cutAll before that does
            // not count it again.
            p.up.shut = p.down.shut = true;
        }
    }
    impl_->poke();
    return n;
}

int LinkProxy::openConnections() const
{
    std::lock_guard lock(impl_->mutex);
    int n = 0;
    for (const Pair& p : impl_->pairs)
        if (p.client >= 0) ++n;
    return n;
}

int LinkProxy::roundTrips() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->roundTrips;
}

int LinkProxy::unansweredFlights() const
{
    std::lock_guard lock(impl_->mutex);
    int n = 0;
    for (const Pair& p : impl_->pairs)
        if (p.client >= 0 && !p.answered) ++n;
    return n;
}

// Leaves each pair's `answered` alone, so a client still waiting for an answer adds nothing until
// the server has sent something.
void LinkProxy::resetRoundTrips()
{
    std::lock_guard lock(impl_->mutex);
    impl_->roundTrips = 0;
}

int LinkProxy::acceptedConnections() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->accepted;
}

} // namespace zarel::test
