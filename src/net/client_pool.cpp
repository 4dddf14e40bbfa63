#include "net/client_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "net/cancel_signal.h"
#include "net/http_client.h"

namespace sorvikan::net {
namespace {

using Clock = std::chrono::steady_clock;

struct IdleClient {
    std::unique_ptr<HttpClient> client;
    Clock::time_point since;
};

struct WarmRequest {
    std::string userKey;
    std::vector<std::string> addresses;
    std::size_t clients = 1;
};

}  // namespace

// Shared with the lent clients' deleters, so a client given back after the pool went is simply
// closed.
struct ClientPool::State {
    State(InternetSession& s, ClientPoolLimits l) : session(s), limits(l) {}

    InternetSession& session;
    const ClientPoolLimits limits;

    mutable std::mutex mutex;
    std::condition_variable changed;
    // Per user key, the client given back last at the back.
    std::map<std::string, std::deque<IdleClient>> idle;
    std::size_t idleTotal = 0;
    std::size_t made = 0;
    std::deque<WarmRequest> warmQueue;
    // Per user, how many idle clients a warm-up asked to keep, and until when.
    std::map<std::string, std::pair<std::size_t, Clock::time_point>> warmKept;
    bool closed = false;
    // Started with the first idle client or warm-up: most sessions of tests never need it.
    std::thread keeper;

    // Callers hold the mutex; the removed clients are closed by the caller after unlocking (a
    // close may wait on the network).
    void dropExpired(Clock::time_point now, std::vector<std::unique_ptr<HttpClient>>& out) {
        for (auto it = idle.begin(); it != idle.end();) {
            auto& clients = it->second;
            while (!clients.empty() && now - clients.front().since >= limits.idleTime) {
                out.push_back(std::move(clients.front().client));
                clients.pop_front();
                --idleTotal;
            }
            it = clients.empty() ? idle.erase(it) : std::next(it);
        }
    }

    // The bounds of idle clients now: those of the limits, raised by warm-ups still in force.
    std::size_t perUserBound(const std::string& userKey, Clock::time_point now) const {
        auto it = warmKept.find(userKey);
        if (it == warmKept.end() || now >= it->second.second) return limits.idlePerUser;
        return std::max(limits.idlePerUser, it->second.first);
    }
    std::size_t totalBound(Clock::time_point now) const {
        std::size_t bound = limits.idleTotal;
        for (const auto& [user, kept] : warmKept)
            if (now < kept.second && kept.first > limits.idlePerUser)
                bound += kept.first - limits.idlePerUser;
        return bound;
    }

    // Callers hold the mutex. Warm-ups that ran out, and the clients beyond the bounds.
    void dropOverBounds(Clock::time_point now, std::vector<std::unique_ptr<HttpClient>>& out) {
        std::erase_if(warmKept, [&](const auto& entry) { return now >= entry.second.second; });
        for (auto it = idle.begin(); it != idle.end();) {
            auto& clients = it->second;
            while (clients.size() > perUserBound(it->first, now)) {
                out.push_back(std::move(clients.front().client));
                clients.pop_front();
                --idleTotal;
            }
            it = clients.empty() ? idle.erase(it) : std::next(it);
        }
        while (idleTotal > totalBound(now)) dropLongestIdle(out);
    }

    void dropLongestIdle(std::vector<std::unique_ptr<HttpClient>>& out) {
        auto oldest = idle.end();
        for (auto it = idle.begin(); it != idle.end(); ++it)
            if (oldest == idle.end() || it->second.front().since < oldest->second.front().since)
                oldest = it;
        if (oldest == idle.end()) return;
        out.push_back(std::move(oldest->second.front().client));
        oldest->second.pop_front();
        --idleTotal;
        if (oldest->second.empty()) idle.erase(oldest);
    }

    std::optional<Clock::time_point> nextExpiry() const {
        std::optional<Clock::time_point> next;
        for (const auto& [key, clients] : idle)
            if (!next || clients.front().since < *next) next = clients.front().since;
        if (next) *next += limits.idleTime;
        for (const auto& [user, kept] : warmKept)
            if (!next || kept.second < *next) next = kept.second;
        return next;
    }

    void startKeeper() {
        // The pool's destructor joins the thread before the state can go.
        if (!keeper.joinable() && !closed) keeper = std::thread([this] { keep(); });
    }

    std::unique_ptr<HttpClient> take(const std::string& userKey) {
        std::vector<std::unique_ptr<HttpClient>> expired;
        std::unique_ptr<HttpClient> client;
        {
            std::lock_guard lock(mutex);
            dropExpired(Clock::now(), expired);
            if (auto it = idle.find(userKey); it != idle.end()) {
                client = std::move(it->second.back().client);
                it->second.pop_back();
                --idleTotal;
                if (it->second.empty()) idle.erase(it);
            } else {
                ++made;
            }
        }
        expired.clear();
        if (!client) client = std::make_unique<HttpClient>(session, userKey);
        return client;
    }

    // Callers hold the mutex.
    void keepIdle(std::unique_ptr<HttpClient> client,
                  std::vector<std::unique_ptr<HttpClient>>& dropped) {
        const auto now = Clock::now();
        dropExpired(now, dropped);
        const std::string userKey = client->userKey();
        auto& clients = idle[userKey];
        clients.push_back({std::move(client), now});
        ++idleTotal;
        if (clients.size() > perUserBound(userKey, now)) {
            dropped.push_back(std::move(clients.front().client));
            clients.pop_front();
            --idleTotal;
        }
        while (idleTotal > totalBound(now)) dropLongestIdle(dropped);
    }

    void giveBack(std::unique_ptr<HttpClient> client) {
        if (!client->prepareForReuse()) return;
        std::vector<std::unique_ptr<HttpClient>> dropped;
        bool wake = false;
        {
            std::lock_guard lock(mutex);
            if (closed) return;
            // The keeper sleeps until the oldest idle client is due; only a first idle client
            // brings that moment forward. Waking it for every job would cost a thread switch each.
            wake = idleTotal == 0;
            keepIdle(std::move(client), dropped);
            startKeeper();
        }
        if (wake) changed.notify_all();
    }

    std::shared_ptr<HttpClient> lend(std::unique_ptr<HttpClient> client,
                                     const std::shared_ptr<State>& self) {
        return std::shared_ptr<HttpClient>(client.release(),
                                           [weak = std::weak_ptr<State>(self)](HttpClient* raw) {
                                               std::unique_ptr<HttpClient> back(raw);
                                               if (auto state = weak.lock())
                                                   state->giveBack(std::move(back));
                                           });
    }

    // The keeper thread: closes clients that idled too long and runs the warm-ups.
    void keep() {
        std::unique_lock lock(mutex);
        while (!closed) {
            std::vector<std::unique_ptr<HttpClient>> expired;
            dropExpired(Clock::now(), expired);
            dropOverBounds(Clock::now(), expired);
            if (!expired.empty()) {
                lock.unlock();
                expired.clear();
                lock.lock();
                continue;
            }
            if (!warmQueue.empty()) {
                WarmRequest request = std::move(warmQueue.front());
                warmQueue.pop_front();
                lock.unlock();
                warm(request);
                lock.lock();
                continue;
            }
            if (auto next = nextExpiry())
                changed.wait_until(lock, *next);
            else
                changed.wait(lock);
        }
    }

    void warm(const WarmRequest& request);
};

void ClientPool::State::warm(const WarmRequest& request) {
    // Every client is held until all are warm, so that each warming reaches another client;
    // they go back together, the warmest given back last. Several are warmed at the same time:
    // one after another, a hundred clients would take longer than servers keep a connection.
    std::vector<std::unique_ptr<HttpClient>> clients;
    {
        std::lock_guard lock(mutex);
        if (closed) return;
        // Kept beyond the idle bounds from now on: the first warmed must not be closed as the
        // last come back.
        warmKept[request.userKey] = {request.clients, Clock::now() + limits.warmKeepTime};
    }
    for (std::size_t i = 0; i < request.clients; ++i) clients.push_back(take(request.userKey));
    std::atomic<std::size_t> next{0};
    auto warmSome = [&] {
        for (std::size_t i = next++; i < clients.size(); i = next++) {
            {
                std::lock_guard lock(mutex);
                if (closed) return;
            }
            clients[i]->setTimeouts(limits.warmTimeout, limits.warmTimeout);
            for (const std::string& address : request.addresses) clients[i]->touchUrl(address);
        }
    };
    std::vector<std::thread> helpers;
    const std::size_t atOnce =
        std::min(std::max<std::size_t>(limits.warmAtOnce, 1), clients.size());
    for (std::size_t i = 1; i < atOnce; ++i) helpers.emplace_back(warmSome);
    warmSome();
    for (std::thread& helper : helpers) helper.join();

    std::vector<std::unique_ptr<HttpClient>> dropped;
    std::lock_guard lock(mutex);
    if (auto it = warmKept.find(request.userKey); it != warmKept.end())
        it->second.second = Clock::now() + limits.warmKeepTime;
    for (auto& client : clients)
        if (!closed && client->prepareForReuse()) keepIdle(std::move(client), dropped);
}

ClientPool::ClientPool(InternetSession& session, ClientPoolLimits limits)
    : m_state(std::make_shared<State>(session, limits)) {}

ClientPool::~ClientPool() {
    std::map<std::string, std::deque<IdleClient>> idle;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->closed = true;
        m_state->warmQueue.clear();
        idle.swap(m_state->idle);
        m_state->idleTotal = 0;
    }
    m_state->changed.notify_all();
    if (m_state->keeper.joinable()) m_state->keeper.join();
}

std::shared_ptr<HttpClient> ClientPool::borrow(const std::string& userKey, CancelSignal& cancel) {
    std::shared_ptr<HttpClient> client = m_state->lend(m_state->take(userKey), m_state);
    // The job's signal outlives its hold on the client; the weak pointer lets the listener of a
    // job that gave its client back reach nothing, so the next borrower is not cancelled.
    cancel.onRaise([weak = std::weak_ptr<HttpClient>(client)] {
        if (auto c = weak.lock()) c->cancel();
    });
    return client;
}

void ClientPool::warmUp(const std::string& userKey, std::vector<std::string> addresses,
                        std::size_t clients) {
    if (addresses.empty() || clients == 0) return;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->closed) return;
        clients = std::min(clients, m_state->limits.warmMost);
        auto same = std::find_if(m_state->warmQueue.begin(), m_state->warmQueue.end(),
                                 [&](const WarmRequest& r) { return r.userKey == userKey; });
        if (same != m_state->warmQueue.end()) {
            for (std::string& address : addresses)
                if (std::find(same->addresses.begin(), same->addresses.end(), address) ==
                    same->addresses.end())
                    same->addresses.push_back(std::move(address));
            same->clients = std::max(same->clients, clients);
        } else {
            m_state->warmQueue.push_back({userKey, std::move(addresses), clients});
        }
        m_state->startKeeper();
    }
    m_state->changed.notify_all();
}

std::size_t ClientPool::idleCount() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->idleTotal;
}

std::size_t ClientPool::clientsMade() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->made;
}

}  // namespace sorvikan::net
