#pragma once

// Lends every job a client of the process's one HTTP session (from its pool, with the
// connections an earlier job of the same user left open), wired so that cancelling the job ends
// the client's waits at once.

#include <memory>
#include <string>
#include <vector>

#include "net/connection_info.h"

namespace sorvikan::net {

class InternetSession;

class SessionClientFactory : public HttpClientFactory {
public:
    // The session must outlive every client made here.
    explicit SessionClientFactory(InternetSession& session) : m_session(session) {}

    std::shared_ptr<HttpClient> createClient(const std::string& userKey,
                                             CancelSignal& cancel) override;
    void warmUp(const std::string& userKey, std::vector<std::string> addresses,
                std::size_t clients) override;

private:
    InternetSession& m_session;
};

}  // namespace sorvikan::net
