#pragma once

// The session's HTTP clients, lent to jobs per user key so that a job finds the connections the
// previous job of that user left open (a new connection costs a round trip or more, and with
// https two). A client goes back when its job lets go of it; one whose last exchange broke off
// is closed instead. Idle clients are closed after a while, and at most so many are kept.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace sorvikan::net {

class CancelSignal;
class HttpClient;
class InternetSession;

struct ClientPoolLimits {
    // Idle clients kept for one user key, and for all together; a client given back beyond
    // either is closed (the one idle longest goes first).
    std::size_t idlePerUser = 12;
    std::size_t idleTotal = 32;
    // An idle client is closed after this long unused. Below libcurl's own limit on reusing a
    // connection (118 s), so a kept client does not hold sockets that would not be used again.
    std::chrono::milliseconds idleTime{100000};
    // How long one warming request may take.
    std::chrono::milliseconds warmTimeout{5000};
    // At most this many clients of a user are warmed at once, this many at the same time. While
    // their bids are near (until warmKeepTime after a warm-up) the warmed clients are kept idle
    // beyond the bounds above: the bids due together need them all.
    std::size_t warmMost = 100;
    std::size_t warmAtOnce = 10;
    std::chrono::milliseconds warmKeepTime{15000};
};

class ClientPool {
public:
    // The session must outlive the pool; it owns one.
    explicit ClientPool(InternetSession& session, ClientPoolLimits limits = {});
    // Closes the idle clients. A client still lent is closed when it comes back.
    ~ClientPool();
    ClientPool(const ClientPool&) = delete;
    ClientPool& operator=(const ClientPool&) = delete;

    // Any thread. A client for the user key: the one given back last, else a new one. Until
    // the last copy of the pointer goes (which gives it back), raising cancel ends its waits.
    std::shared_ptr<HttpClient> borrow(const std::string& userKey, CancelSignal& cancel);

    // Any thread, never blocks. Opens, from the pool's own thread, connections to the hosts of
    // the addresses (a HEAD of each, nothing followed) on `clients` of the user's clients (up to
    // warmMost), so that as many jobs starting soon find them open. A request for a user still
    // waiting is merged with this one.
    void warmUp(const std::string& userKey, std::vector<std::string> addresses,
                std::size_t clients = 1);

    // Clients kept idle now, and made since the start.
    std::size_t idleCount() const;
    std::size_t clientsMade() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

}  // namespace sorvikan::net
