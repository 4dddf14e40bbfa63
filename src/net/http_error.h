#pragma once

// The outcome of one HTTP exchange as the jobs see it: a kind, the transport's own code and the
// text shown to the user.

#include <cstdint>
#include <string>

namespace sorvikan::net {

enum class HttpErrorKind : std::int32_t {
    None = 0,
    Cancelled = 1,
    Timeout = 2,
    Connect = 3,
    Send = 4,
    Receive = 5,
    Communication = 6,
};

struct HttpError {
    HttpErrorKind kind = HttpErrorKind::None;
    // The libcurl result code behind the failure, 0 when the client decided it by itself.
    std::int32_t systemCode = 0;
    // The user's text for the kind (CP932); empty for None and Cancelled.
    std::string message;
    // libcurl's own explanation, for diagnostics only (ASCII, never shown as the job's text).
    std::string detail;

    bool failed() const { return kind != HttpErrorKind::None; }
};

// Builds the record with the kind's text. CR LF pairs are removed from both texts so that a
// status column or log line stays one line.
HttpError makeHttpError(HttpErrorKind kind, std::int32_t systemCode = 0, std::string detail = {});

}  // namespace sorvikan::net
