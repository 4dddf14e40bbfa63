#pragma once

// The fetches every site job makes through its client: success needs the request to complete
// and an acceptable status; on failure error holds the user's text (empty when the job was
// cancelled, which the job reads from its client).

#include <string>
#include <string_view>

namespace sorvikan::net {

class HttpClient;

// GET with redirections; a status below 300 or exactly 503 (a busy page is read like any
// other) is a success.
bool fetchBytesByGet(HttpClient& client, std::string_view host, std::string_view object, int port,
                     std::string& bytes, std::string& error);
// POST of a form; only a status below 300 is a success.
bool fetchBytesByPost(HttpClient& client, std::string_view host, std::string_view object, int port,
                      std::string_view formBody, std::string& bytes, std::string& error);
// GET of a whole address, on the address's own scheme and port.
bool fetchBytesByAddress(HttpClient& client, std::string_view address, std::string& bytes,
                         std::string& error);

// The same fetches for the site's EUC-JP pages, turned into code page 932 text; a POST result
// also gets its head to declare Shift_JIS.
bool fetchTextByGet(HttpClient& client, std::string_view host, std::string_view object, int port,
                    std::string& text, std::string& error);
bool fetchTextByPost(HttpClient& client, std::string_view host, std::string_view object, int port,
                     std::string_view formBody, std::string& text, std::string& error);
bool fetchTextByAddress(HttpClient& client, std::string_view address, std::string& text,
                        std::string& error);

}  // namespace sorvikan::net
