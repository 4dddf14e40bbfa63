#pragma once

// Whether a byte index starts a character of code page 932 text. A second byte can look like
// an ASCII letter or like a first byte, so a marker found by a plain byte search may begin in
// the middle of a character; searches ask this before they accept a hit.

#include <cstddef>
#include <string_view>

#include "core/cp932.h"

namespace sorvikan::core::cp932 {

// Characters are counted from `origin`, which must be a character start. Indexes must be asked
// in increasing order: each answer moves the known start forward, so a whole search looks at
// every byte at most twice however many hits it rejects.
class CharStarts {
public:
    CharStarts(std::string_view text, std::size_t origin) : m_text(text), m_known(origin) {}

    // k must be less than the text length and not less than any index asked before.
    bool at(std::size_t k) {
        // A byte that cannot be a first byte always ends a character, so the bytes between the
        // last such byte and k are all first-byte values and pair up from their beginning.
        std::size_t j = k;
        while (j > m_known && isLeadByte(m_text[j - 1])) --j;
        if (((k - j) & 1) == 0) {
            m_known = k;
            return true;
        }
        m_known = k + 1;  // k is the second byte of the character at k - 1
        return false;
    }

private:
    std::string_view m_text;
    std::size_t m_known;
};

}  // namespace sorvikan::core::cp932
