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
// content="0;url=X">"), nullopt when the page has none. Only a refresh with delay 0 leads
// anywhere: a page that refreshes after a delay (often itself, to stay current) is the answer,
// and so is one without an address, which only reloads.
std::optional<std::string> metaRefreshAddress(std::string_view body);

}  // namespace sorvikan::net
