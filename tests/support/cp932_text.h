#pragma once

// Japanese text in the tests as the engine holds it. A literal is written in UTF-8 and made
// CP932 while compiling by "..."_sj (core/cp932_literal.h), the mechanism the program uses;
// sj() gives it as a std::string where one is needed.

#include <string>
#include <string_view>

#include "core/cp932_literal.h"

namespace sorvikan::test {

inline std::string sj(std::string_view cp932) {
    return std::string(cp932);
}

}  // namespace sorvikan::test
