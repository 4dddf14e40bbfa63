#pragma once

#include <string_view>

namespace sorvikan::ui {

// Three-way comparison of two engine texts with ASCII letters folded to one case; everything
// else (double-byte characters included, whose trail bytes may look like letters) compares by
// its code page 932 value.
int compareIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace sorvikan::ui
