/*
 * Runs GET, POST and whole-address requests through an HttpClient and reduces each to a success
 * flag, the body bytes and an error text; the text variants then pass the bytes through EucToSjis.
 * Every byte fetch ends in finish, which decides from whether the request completed and whether
 * its status passed, so the three byte fetches differ only in the client call they make and the
 * status rule they apply.
 */
#include "net/page_fetch.h"

#include "core/text_table.h"
#include "net/euc_to_sjis.h"
#include "net/http_client.h"

namespace sorvikan::net {
namespace {

// Clears both outputs first, so a failure leaves bytes empty and a success leaves error empty. A
// request that did not complete reports the client's own error text; statusOk matters only once
// the request completed.
bool finish(HttpClient& client, bool sent, bool statusOk, std::string& bytes, std::string& error) {
    bytes.clear();
    error.clear();
    if (!sent) {
        error = client.errorText();
        return false;
    }
    if (!statusOk) {
        error = core::text(core::TextId::CannotConnect);
        return false;
    }
    client.takeBody(bytes);
    return true;
}

// Example: 200 and 503 pass, 404 and 500 fail.
bool getStatusOk(int status) {
    return status == 503 || status <= 299;
}

}  // namespace

bool fetchBytesByGet(HttpClient& client, std::string_view host, std::string_view object, int port,
                     std::string& bytes, std::string& error) {
    bool sent = client.get(host, object, port);
    return finish(client, sent, getStatusOk(client.status()), bytes, error);
}

bool fetchBytesByPost(HttpClient& client, std::string_view host, std::string_view object, int port,
                      std::string_view formBody, std::string& bytes, std::string& error) {
    bool sent = client.post(host, object, port, formBody);
    return finish(client, sent, client.status() < 300, bytes, error);
}

bool fetchBytesByAddress(HttpClient& client, std::string_view address, std::string& bytes,
                         std::string& error) {
    bool sent = client.getUrl(address);
    return finish(client, sent, getStatusOk(client.status()), bytes, error);
}

bool fetchTextByGet(HttpClient& client, std::string_view host, std::string_view object, int port,
                    std::string& text, std::string& error) {
    std::string bytes;
    // On failure the caller gets an empty text with the error already set, and no conversion runs.
    if (!fetchBytesByGet(client, host, object, port, bytes, error)) {
        text.clear();
        return false;
    }
    EucToSjis(bytes, text);
    return true;
}

bool fetchTextByPost(HttpClient& client, std::string_view host, std::string_view object, int port,
                     std::string_view formBody, std::string& text, std::string& error) {
    std::string bytes;
    if (!fetchBytesByPost(client, host, object, port, formBody, bytes, error)) {
        text.clear();
        return false;
    }
    EucToSjis(bytes, text);
    declareShiftJis(text);
    return true;
}

bool fetchTextByAddress(HttpClient& client, std::string_view address, std::string& text,
                        std::string& error) {
    std::string bytes;
    if (!fetchBytesByAddress(client, address, bytes, error)) {
        text.clear();
        return false;
    }
    EucToSjis(bytes, text);
    return true;
}

}  // namespace sorvikan::net
