/*
 * Forwards both factory calls to the session's client pool: createClient borrows a client for the
 * user key, tied to the job's cancel signal, and warmUp hands the pool addresses and a client
 * count.
 */
#include "net/session_client_factory.h"

#include "net/client_pool.h"
#include "net/internet_session.h"

namespace sorvikan::net {

std::shared_ptr<HttpClient> SessionClientFactory::createClient(const std::string& userKey,
                                                               CancelSignal& cancel) {
    return m_session.clients().borrow(userKey, cancel);
}

void SessionClientFactory::warmUp(const std::string& userKey, std::vector<std::string> addresses,
                                  std::size_t clients) {
    m_session.clients().warmUp(userKey, std::move(addresses), clients);
}

}  // namespace sorvikan::net
