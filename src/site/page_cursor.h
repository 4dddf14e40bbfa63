#pragma once

// A reading position over one page: page readers find fixed markers and take the text that
// follows them. Every operation that fails leaves the position where it was, so a reader can
// try one marker after another from the same place.

#include <cstdint>
#include <string>
#include <string_view>

namespace sorvikan::site {

class PageCursor {
public:
    // The page is not copied; it must outlive the cursor. With noCase the cursor's searches
    // ignore the case of ASCII letters (FindNoCase), otherwise they are exact and never start
    // on the second byte of a character (FindExact).
    explicit PageCursor(std::string_view page, bool noCase = false);
    explicit PageCursor(std::string&&, bool = false) = delete;

    // On success the position becomes the marker's start, or the index after it.
    bool Find(std::string_view marker, bool skipPast = false);
    // Backwards from the byte before the position; on success the position is the marker's start.
    bool FindBack(std::string_view marker);
    // Unchecked: a position outside the page makes the following searches fail.
    void Skip(std::int32_t count);
    void SetPos(std::int32_t index) { m_pos = index; }
    // The bytes between the two markers; the position moves just past the closing one.
    bool Between(std::string_view open, std::string_view close, std::string& out);
    // The first text between tags that is not blank, starting after the next '>' (text between
    // the position and that '>' is never returned); the position becomes the '<' ending it.
    bool NextText(std::string& out);
    // As NextText from the end of the marker, which is always found without regard to case.
    bool FindText(std::string_view marker, std::string& out);
    // The trimmed text after the next '>' up to the following '<' (or the end of the page),
    // empty for an empty element; the position becomes that '<'. Fails only without a '>'.
    bool TagText(std::string& out);

    std::int32_t pos() const { return m_pos; }
    std::string_view page() const { return m_page; }
    bool noCase() const { return m_noCase; }

private:
    std::ptrdiff_t search(std::string_view marker, std::ptrdiff_t from) const;

    std::string_view m_page;
    bool m_noCase;
    std::int32_t m_pos = 0;
};

// The NextText rule from index s: the first non-blank text run after the next '>'. Its end (the
// index of the '<' after it) or -1; out is only written on success.
std::ptrdiff_t NextTextRun(std::string_view page, std::ptrdiff_t s, std::string& out);

}  // namespace sorvikan::site
