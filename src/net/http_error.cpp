#include "net/http_error.h"

#include "core/text_table.h"

namespace sorvikan::net {
namespace {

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

int textIdFor(HttpErrorKind kind) {
    switch (kind) {
        case HttpErrorKind::Timeout:
            return 50500;
        case HttpErrorKind::Connect:
            return 20019;
        case HttpErrorKind::Send:
            return 50501;
        case HttpErrorKind::Receive:
            return 50502;
        case HttpErrorKind::Communication:
            return 50503;
        case HttpErrorKind::None:
        case HttpErrorKind::Cancelled:
            break;
    }
    return 0;
}

}  // namespace

HttpError makeHttpError(HttpErrorKind kind, std::int32_t systemCode, std::string detail) {
    HttpError error;
    error.kind = kind;
    error.systemCode = systemCode;
    if (int id = textIdFor(kind)) error.message = withoutCrLf(std::string(core::text(id)));
    error.detail = withoutCrLf(std::move(detail));
    return error;
}

}  // namespace sorvikan::net
