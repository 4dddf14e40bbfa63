#pragma once

#include <string>
#include <string_view>

namespace sorvikan::site {

// A link taken from a page as an address to request: an absolute address stays as it is, one
// without a scheme ("//host/x"), host ("/x") or folder ("x") is completed from the address of
// the page it was found on. Dot segments are left to the server. Empty for an empty link.
std::string absoluteAddress(std::string_view pageAddress, std::string_view link);

}  // namespace sorvikan::site
