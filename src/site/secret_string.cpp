/*
 * Wipes secret text before its memory is let go, including the old buffer when an append has to
 * move the bytes.
 */
#include "site/secret_string.h"

#include <openssl/crypto.h>

namespace sorvikan::site {

void wipe(std::string& text) {
    OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

void SecretString::append(std::string_view text) {
    if (m_text.size() + text.size() <= m_text.capacity()) {
        m_text.append(text);
        return;
    }
    std::string grown;
    // Doubling leaves room to spare, so later appends seldom move and wipe the text again.
    grown.reserve(2 * (m_text.size() + text.size()));
    grown.append(m_text).append(text);
    wipe(m_text);
    m_text.swap(grown);
}

}  // namespace sorvikan::site
