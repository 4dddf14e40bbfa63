#pragma once

// How the client finds where a response sends it next.

#include <optional>
#include <string>
#include <string_view>

namespace sorvikan::net {

// The value of the first raw header line beginning with "Location:" (exact case), trimmed of
// white space; empty when there is none.
std::string locationValue(std::string_view rawHeaders);

// The address of an HTML meta refresh in the page's head ("<meta ... http-equiv="refresh"
// content="0;url=X">"), nullopt when the page has none. A refresh without an address only
// reloads the page, so it is not a redirection.
std::optional<std::string> metaRefreshAddress(std::string_view body);

}  // namespace sorvikan::net
