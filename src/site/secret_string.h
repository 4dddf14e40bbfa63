#pragma once

// The site password, or text made from it, held only as long as a job needs it and overwritten
// when it goes, so that no copy lingers in freed memory.

#include <string>
#include <string_view>

namespace sorvikan::site {

// Overwrites the bytes in a way the compiler cannot drop, then empties the string.
void wipe(std::string& text);

class SecretString {
public:
    SecretString() = default;
    explicit SecretString(std::string_view text) : m_text(text) {}
    ~SecretString() { wipe(m_text); }
    SecretString(const SecretString&) = delete;
    SecretString& operator=(const SecretString&) = delete;

    std::string_view view() const { return m_text; }
    bool empty() const { return m_text.empty(); }
    // Appending may move the bytes: the old buffer is wiped before it is given back.
    void append(std::string_view text);

private:
    std::string m_text;
};

}  // namespace sorvikan::site
