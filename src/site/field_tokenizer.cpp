/*
 * Reads the text one token at a time, skipping runs of delimiters before and after each token so
 * that pos() rests on the next token or on the end.
 */
#include "site/field_tokenizer.h"

#include "core/cp932.h"
#include "site/sjis_search.h"

namespace sorvikan::site {

void FieldTokenizer::skipDelimiters(std::string_view delimiters) {
    // Only one-byte characters are compared, so no byte of a two-byte CP932 character is taken for
    // a delimiter.
    while (m_pos < m_text.size() && core::cp932::charLength(m_text, m_pos) == 1 &&
           delimiters.find(m_text[m_pos]) != std::string_view::npos) {
        ++m_pos;
    }
}

bool FieldTokenizer::NextToken(std::string_view delimiters) {
    skipDelimiters(delimiters);
    if (m_pos >= m_text.size()) return false;
    std::size_t end = m_text.size();
    for (char d : delimiters) {
        std::ptrdiff_t k = FindChar(m_text, d, static_cast<std::ptrdiff_t>(m_pos));
        if (k >= 0) {
            end = static_cast<std::size_t>(k);
            break;
        }
    }
    // When no delimiter is found, end stays at the text's size and the rest of the text becomes
    // the token.
    m_token.assign(m_text, m_pos, end - m_pos);
    m_pos = end;
    skipDelimiters(delimiters);
    return true;
}

}  // namespace sorvikan::site
