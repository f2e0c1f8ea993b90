#pragma once

#include <atomic>
#include <memory>
#include <string>

namespace zarel::test {

// A TCP proxy on 127.0.0.1 that stands in for a shop's link to its head
// office: every connection made to port() is passed on to the target, and a
// test (or the link-proxy command) makes the link slow, quiet or broken:
// - setDelay(ms): each byte arrives `ms` later, in each direction;
// - hold(true): the link goes quiet as a link that is down does: connections
//   are still accepted and kept open, but no byte passes either way until
//   hold(false), when what was sent meanwhile goes on;
// - holdReplies(true): only the answers stay behind;
// - cutAll(): every open connection is closed on both sides at once.
// It runs on a thread of its own, so a test thread that blocks in a database
// call does not stall it. Plain POSIX sockets and the standard library only.
class LinkProxy {
public:
    // Listens on 127.0.0.1:`listenPort` (0: a free port). Throws
    // std::runtime_error when it cannot listen.
    LinkProxy(std::string targetHost, int targetPort, int listenPort = 0);
    // Stops the thread and closes every connection.
    ~LinkProxy();
    LinkProxy(const LinkProxy&) = delete;
    LinkProxy& operator=(const LinkProxy&) = delete;

    int port() const { return port_; }
    // "127.0.0.1,<port>": the server name a till's settings would hold.
    std::string serverName() const { return "127.0.0.1," + std::to_string(port_); }

    void setDelay(int millisecondsEachWay);
    void hold(bool on);
    // While on, bytes reach the target but its answers are kept back (and
    // go on when it ends): a statement arrives and is carried out, and its
    // answer is lost on the way back.
    void holdReplies(bool on);
    // Arms holdReplies: it begins as soon as a client sends bytes holding
    // `marker` (a statement's text or one of its values), so that the answer
    // to exactly that statement is the first one lost.
    void holdRepliesAfter(const std::string& marker);
    bool holding() const;
    // Closes every connection open now; returns how many there were.
    int cutAll();
    // Connections open now, and accepted since the start.
    int openConnections() const;
    int acceptedConnections() const;
    // Round trips since the start (or the last resetRoundTrips()): on each
    // connection, every time the client sends after the server last answered
    // (or for the first time) counts one. Messages a client sends without
    // waiting for an answer in between (a pipeline) are one round trip.
    int roundTrips() const;
    void resetRoundTrips();
    // Connections whose client sent since the server last answered: what a
    // client sent and did not wait for (or still waits for).
    int unansweredFlights() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
};

} // namespace zarel::test
