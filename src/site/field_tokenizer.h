#pragma once

// Splits a text at delimiter characters, one token at a time.

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvikan::site {

class FieldTokenizer {
public:
    // The text is not copied; it must outlive the tokenizer.
    explicit FieldTokenizer(std::string_view text) : m_text(text) {}
    explicit FieldTokenizer(std::string&&) = delete;

    // Skips delimiters, then takes the token up to a delimiter and skips the delimiters after
    // it; false at the end of the text. The delimiters (one-byte characters) are tried in the
    // order given and the first one found anywhere ends the token, so with ", " and "a b,c"
    // the token is "a b": with several delimiters the nearest one does not necessarily win.
    bool NextToken(std::string_view delimiters);

    const std::string& token() const { return m_token; }
    std::size_t pos() const { return m_pos; }

private:
    void skipDelimiters(std::string_view delimiters);

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::string m_token;
};

}  // namespace sorvikan::site
