#pragma once

// Where the Date headers of the site's answers go. Each answer carries the site's time to the
// second; whoever keeps the site's time can tell from them that its offset has gone stale
// between measurements. Jobs hand them over on their own threads as the answers arrive.

#include <chrono>
#include <string>
#include <string_view>

namespace sorvikan::net {

class AnswerDates {
public:
    virtual ~AnswerDates() = default;
    // Any thread, as soon as an answer has arrived: its Date header as sent (empty when it had
    // none), and how long the exchange took from the moment the request left.
    virtual void answered(std::string_view date, std::chrono::microseconds exchange) = 0;
};

// The value of the last header line of that name (the answer after any redirection), trimmed;
// empty when there is none. The name is matched without regard to case.
std::string headerValue(std::string_view headers, std::string_view name);

}  // namespace sorvikan::net
