#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace sorvikan::net {

class ActivityLog;
class AnswerDates;
class CancelSignal;
class HttpClient;

// Provides the HTTP client of a job (the session lends one from its pool). Tests leave it out,
// and their jobs then run without a client.
class HttpClientFactory {
public:
    virtual ~HttpClientFactory() = default;

    // When the job starts. The client must end its waits (as cancelled) once the signal is
    // raised; the signal outlives the job's hold on the client. The job lets go of the client
    // when its work ends.
    virtual std::shared_ptr<HttpClient> createClient(const std::string& userKey,
                                                     CancelSignal& cancel) = 0;
    // Any thread, never blocks: opens connections to the addresses' hosts ahead of jobs of the
    // user that will need them soon, on as many clients as jobs are expected at once. Clients
    // that keep no connections ignore it.
    virtual void warmUp(const std::string& userKey, std::vector<std::string> addresses,
                        std::size_t clients) {
        (void)userKey, (void)addresses, (void)clients;
    }
};

// What the document hands to every job it creates; the job keeps its own copy.
struct ConnectionInfo {
    std::shared_ptr<HttpClientFactory> session;
    std::string UserId;
    // Where the jobs' start and end lines go; none when no status window listens.
    std::shared_ptr<ActivityLog> activityLog;
    // Where the jobs that read the site's item and bid pages hand the answers' Date headers;
    // none when nobody keeps the site's time.
    std::shared_ptr<AnswerDates> answerDates = {};
};

}  // namespace sorvikan::net
