#pragma once

// Takes whole elements of one tag name out of a page, nested elements of the same name
// included, one after another.

#include <cstdint>
#include <string>
#include <string_view>

namespace sorvikan::site {

class ElementScanner {
public:
    // The page is not copied; it must outlive the scanner. Tag names match without regard to
    // case and as a prefix: "table" also finds "<tablex".
    ElementScanner(std::string_view page, std::int32_t start, std::string_view tagName);
    ElementScanner(std::string&&, std::int32_t, std::string_view) = delete;

    // The next element from its opening pattern to just after the '>' of its matching closing
    // tag; the position moves to that end. False, nothing moved, when either is missing.
    bool NextElement(std::string& out);

    std::int32_t pos() const { return m_pos; }

private:
    std::ptrdiff_t elementEnd(std::ptrdiff_t open) const;

    std::string_view m_page;
    std::string m_open;
    std::string m_close;
    std::int32_t m_pos;
};

}  // namespace sorvikan::site
