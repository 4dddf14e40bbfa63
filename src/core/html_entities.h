#pragma once

#include <string>
#include <string_view>

namespace sorvikan::core {

// A page's text or attribute value as the page means it: "&amp;", "&lt;", "&gt;", "&quot;",
// "&apos;", "&nbsp;" and decimal ("&#39;") and hexadecimal ("&#x3042;") character references
// become their characters in code page 932. A reference CP932 cannot hold (or that names no
// character at all) becomes "〓"; one to a control character becomes a space, so that no line
// break or zero byte reaches a list cell or a saved record. Anything else that starts with "&"
// is kept as written, as browsers do with a stray ampersand.
std::string decodeEntities(std::string_view text);

}  // namespace sorvikan::core
