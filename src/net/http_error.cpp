/*
 * Turns an error kind into the record the jobs read. A switch picks the table text for the kind,
 * none for None and Cancelled, and both that text and the transport's detail lose their CR LF
 * pairs before they are stored.
 */
#include "net/http_error.h"

#include <optional>

#include "core/text_table.h"

namespace sorvikan::net {
namespace {

// Drops a CR only together with the LF right after it, so "a\r\nb" becomes "ab", while a lone CR
// or LF, as in "a\rb", is kept.
std::string withoutCrLf(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

std::optional<core::TextId> textIdFor(HttpErrorKind kind) {
    switch (kind) {
        case HttpErrorKind::Timeout:
            return core::TextId::HttpTimeout;
        case HttpErrorKind::Connect:
            return core::TextId::CannotConnect;
        case HttpErrorKind::Send:
            return core::TextId::HttpSendFailed;
        case HttpErrorKind::Receive:
            return core::TextId::HttpReceiveFailed;
        case HttpErrorKind::Communication:
            return core::TextId::HttpFailed;
        case HttpErrorKind::None:
        case HttpErrorKind::Cancelled:
            break;
    }
    return std::nullopt;
}

}  // namespace

HttpError makeHttpError(HttpErrorKind kind, std::int32_t systemCode, std::string detail) {
    HttpError error;
    error.kind = kind;
    error.systemCode = systemCode;
    if (const auto id = textIdFor(kind)) error.message = withoutCrLf(std::string(core::text(*id)));
    error.detail = withoutCrLf(std::move(detail));
    return error;
}

}  // namespace sorvikan::net
