#pragma once

// Gives every job a client of the process's one HTTP session, wired so that cancelling the job
// ends the client's waits at once.

#include <memory>
#include <string>

#include "net/connection_info.h"

namespace sorvikan::net {

class InternetSession;

class SessionClientFactory : public HttpClientFactory {
public:
    // The session must outlive every client made here.
    explicit SessionClientFactory(InternetSession& session) : m_session(session) {}

    std::shared_ptr<HttpClient> createClient(const std::string& userKey,
                                             CancelSignal& cancel) override;

private:
    InternetSession& m_session;
};

}  // namespace sorvikan::net
