#pragma once

#include <memory>
#include <string>

namespace sorvikan::net {

class ActivityLog;
class CancelSignal;
class HttpClient;

// Makes the HTTP client of a job. The HTTP session implements it; tests leave it out, and their
// jobs then run without a client.
class HttpClientFactory {
public:
    virtual ~HttpClientFactory() = default;

    // Owner thread, when the job is created. The client must end its waits (as cancelled) once
    // the signal is raised; the signal outlives the client.
    virtual std::shared_ptr<HttpClient> createClient(const std::string& userKey,
                                                     CancelSignal& cancel) = 0;
};

// What the document hands to every job it creates; the job keeps its own copy.
struct ConnectionInfo {
    std::shared_ptr<HttpClientFactory> session;
    std::string UserId;
    // Where the jobs' start and end lines go; none when no status window listens.
    std::shared_ptr<ActivityLog> activityLog;
};

}  // namespace sorvikan::net
