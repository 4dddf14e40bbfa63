#include "net/session_client_factory.h"

#include "net/cancel_signal.h"
#include "net/http_client.h"

namespace sorvikan::net {

std::shared_ptr<HttpClient> SessionClientFactory::createClient(const std::string& userKey,
                                                               CancelSignal& cancel) {
    auto client = std::make_shared<HttpClient>(m_session, userKey);
    // The signal may be raised after the job dropped its client; the weak pointer keeps the
    // listener from reaching a destroyed one.
    cancel.onRaise([weak = std::weak_ptr<HttpClient>(client)] {
        if (auto c = weak.lock()) c->cancel();
    });
    return client;
}

}  // namespace sorvikan::net
