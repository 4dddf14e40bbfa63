/*
 * Reads and writes a Qt-style INI file. The file must be UTF-8. Keys and values are unescaped and
 * stored in CP932 under a (section, key) pair. For each entry the raw section header, key and
 * value text are kept, along with the order of first appearance. format() can then write back an
 * unchanged entry exactly as it was read, and place new ones after the old. save() refuses
 * whenever loading failed, so it never replaces a file it could not read.
 */
#include "core/ini_settings.h"

#include <algorithm>
#include <system_error>

#include "core/ascii_text.h"
#include "core/atomic_file.h"
#include "core/cp932.h"
#include "core/utf8.h"

namespace sorvikan::core {
namespace {

constexpr std::string_view kGeneral = "General";

// Where the text stops being well-formed UTF-8 without NULs, or npos.
std::size_t firstBadByte(std::string_view s) {
    // utf8::next moves i past one character. A decoding failure or a NUL code point both report
    // the offset where that character began.
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = 0;
        std::size_t at = i;
        if (!utf8::next(s, i, c) || c == 0) return at;
    }
    return std::string_view::npos;
}

bool isHexDigit(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A UTF-16 unit from an escape, as UTF-8 (a lone surrogate has no UTF-8 form).
void appendUnit(std::string& out, unsigned unit) {
    // A surrogate from an escape becomes U+FFFD instead of invalid UTF-8.
    utf8::append(out, unit >= 0xD800 && unit <= 0xDFFF ? char32_t{0xFFFD} : char32_t{unit});
}

// Keys: '\' separates groups; '%XX' and '%UXXXX' stand for characters (Qt writes every
// character outside [A-Za-z0-9_.-] so, older files may hold plain UTF-8).
std::string unescapeKey(std::string_view key) {
    std::string out;
    for (std::size_t i = 0; i < key.size();) {
        char ch = key[i];
        // A backslash is the group separator and turns into '/'.
        if (ch == '\\') {
            out += '/';
            ++i;
            continue;
        }
        // "%XX" takes two hex digits and "%UXXXX" takes four; for example, "%20" becomes a space.
        if (ch == '%' && i + 1 < key.size()) {
            std::size_t first = i + 1, digits = 2;
            if (key[first] == 'U') {
                ++first;
                digits = 4;
            }
            if (first + digits <= key.size()) {
                unsigned value = 0;
                bool ok = true;
                // All digits are read even after a bad one; any bad digit keeps the '%' as a
                // literal, and the following characters are read as plain text.
                for (std::size_t k = first; k < first + digits; ++k) {
                    int h = hexValue(key[k]);
                    if (h < 0) ok = false;
                    value = value * 16 + static_cast<unsigned>(std::max(h, 0));
                }
                if (ok) {
                    appendUnit(out, value);
                    i = first + digits;
                    continue;
                }
            }
        }
        out += ch;
        ++i;
    }
    return out;
}

std::string escapeKey(std::string_view utf8) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c = 0;
        // A byte that is not well-formed UTF-8 is escaped as U+FFFD.
        if (!utf8::next(utf8, i, c)) {
            c = 0xFFFD;
            ++i;
        }
        if (c == '/') {
            out += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '_' || c == '-' || c == '.') {
            out += static_cast<char>(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += kHex[c / 16];
            out += kHex[c % 16];
        } else {
            // Qt escapes UTF-16 units; CP932 text never leaves the basic plane, the rest is kept
            // for completeness.
            auto unit = [&](unsigned u) {
                out += "%U";
                for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
            };
            // Astral characters become a surrogate pair. U+1F600 gives 0xF600 after subtracting
            // 0x10000, which yields "%UD83D%UDE00".
            if (c >= 0x10000) {
                unit(0xD800 + ((c - 0x10000) >> 10));
                unit(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                unit(c);
            }
        }
    }
    return out;
}

// The value after '=' as QSettings reads it: quotes, backslash escapes, trailing blanks of an
// unquoted value dropped; unquoted commas make a list, which is kept as one text.
std::string unescapeValue(std::string_view raw) {
    static constexpr std::pair<char, char> kEscapes[] = {
        {'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'},
        {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    std::string out;
    bool inQuotes = false;
    bool quoted = false;
    // Blanks before chopLimit are protected from chop: those made by an escape, and the ", "
    // between list items.
    std::size_t chopLimit = 0;
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t')) ++i;
    };
    auto chop = [&] {
        while (out.size() > chopLimit && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
    };
    skipBlanks();
    while (i < raw.size()) {
        char ch = raw[i];
        if (ch == '\\') {
            // A backslash at the very end is dropped.
            if (++i >= raw.size()) break;
            char e = raw[i++];
            auto named = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                      [e](const auto& p) { return p.first == e; });
            if (named != std::end(kEscapes)) {
                out += named->second;
            } else if (e == 'x' || (e >= '0' && e <= '7')) {
                unsigned value = e == 'x' ? 0 : static_cast<unsigned>(e - '0');
                int base = e == 'x' ? 16 : 8;
                while (i < raw.size()) {
                    int d = hexValue(raw[i]);
                    if (d < 0 || d >= base) break;
                    value =
                        (value * static_cast<unsigned>(base) + static_cast<unsigned>(d)) & 0xFFFF;
                    ++i;
                }
                appendUnit(out, value);
            }
            chopLimit = out.size();
        } else if (ch == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) skipBlanks();
        } else if (ch == ',' && !inQuotes) {
            if (!quoted) chop();
            out += ", ";
            ++i;
            quoted = false;
            skipBlanks();
            chopLimit = out.size();
        } else {
            out += ch;
            ++i;
        }
    }
    if (!quoted) chop();
    // "@@" keeps a text that starts with '@' apart from Qt's typed values.
    if (out.starts_with("@@")) out.erase(0, 1);
    return out;
}

std::string escapeValue(std::string_view utf8) {
    std::string out;
    if (!utf8.empty() && utf8.front() == '@') out += '@';
    bool needsQuotes = false;
    // After "\0" or a "\x" escape, a following hex digit would extend that escape, so it is
    // escaped too. The bytes 0x01 and 'a' become "\x1\x61". The flag stays set through continue.
    bool escapeNextIfDigit = false;
    auto hex = [&](char32_t c) {
        static constexpr char kHex[] = "0123456789abcdef";
        std::string digits;
        do {
            digits.insert(digits.begin(), kHex[c % 16]);
            c /= 16;
        } while (c);
        out += "\\x" + digits;
    };
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t start = i;
        char32_t c = 0;
        bool wellFormed = utf8::next(utf8, i, c);
        if (!wellFormed) {
            c = 0xFFFD;
            i = start + 1;
        }
        if (c == ';' || c == ',' || c == '=') needsQuotes = true;
        if (escapeNextIfDigit && isHexDigit(c)) {
            hex(c);
            continue;
        }
        escapeNextIfDigit = false;
        switch (c) {
            case '\0':
                out += "\\0";
                escapeNextIfDigit = true;
                break;
            case '\a':
                out += "\\a";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\v':
                out += "\\v";
                break;
            case '"':
            case '\\':
                out += '\\';
                out += static_cast<char>(c);
                break;
            default:
                if (c <= 0x1F) {
                    hex(c);
                    escapeNextIfDigit = true;
                } else if (!wellFormed) {
                    utf8::append(out, c);
                } else {
                    // A well-formed character is copied as its original bytes.
                    out.append(utf8.substr(start, i - start));
                }
        }
    }
    // Separators, or a leading or trailing space, need quotes: "a,b" is written as "\"a,b\"".
    if (needsQuotes || (!out.empty() && (out.front() == ' ' || out.back() == ' ')))
        out = '"' + out + '"';
    return out;
}

// A value ends at an unquoted ';' (the rest is a comment).
std::string_view cutComment(std::string_view value) {
    // A backslash skips the next character, so an escaped quote or ';' neither toggles quoting nor
    // ends the value.
    bool inQuotes = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\')
            ++i;
        else if (value[i] == '"')
            inQuotes = !inQuotes;
        else if (value[i] == ';' && !inQuotes)
            return value.substr(0, i);
    }
    return value;
}

std::size_t unquotedEquals(std::string_view line) {
    // Every '"' toggles quoting here; backslashes are not looked at.
    bool inQuotes = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            inQuotes = !inQuotes;
        else if (line[i] == '=' && !inQuotes)
            return i;
    }
    return std::string_view::npos;
}

// Settings paths are "section/key" with the key after the last '/'.
std::pair<std::string, std::string> splitPath(const std::string& path) {
    // "a/b/c" splits into "a/b" and "c"; a path without '/' has the section "".
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return {"", path};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

IniSettings::IniSettings(std::filesystem::path path) : m_path(std::move(path)) {
    std::error_code ec;
    auto status = std::filesystem::status(m_path, ec);
    // A missing file is not an error: the settings start empty and save() may create the file.
    if (status.type() == std::filesystem::file_type::not_found) return;
    std::string text;
    // Only a regular file is read: a named pipe in its place would block the program.
    if (ec || !std::filesystem::is_regular_file(status)) {
        m_error =
            "cannot read " + m_path.string() + ": " + (ec ? ec.message() : "not a regular file");
        m_loadFailed = true;
        return;
    }
    if (!readWholeFile(m_path, text, m_error)) {
        m_loadFailed = true;
        return;
    }
    // On a parse error everything read so far is dropped, and m_loadFailed makes save() refuse.
    if (!parse(text)) {
        m_error = m_path.string() + ": " + m_error;
        m_values.clear();
        m_originals.clear();
        m_fileOrder.clear();
        m_loadFailed = true;
    }
}

bool IniSettings::parse(std::string_view text) {
    // A leading UTF-8 byte order mark is skipped.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (auto bad = firstBadByte(text); bad != std::string_view::npos) {
        // The reported line number counts the '\n' bytes before the bad byte, plus one.
        auto line =
            std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(bad), '\n') + 1;
        m_error = "line " + std::to_string(line) + " is not UTF-8 text";
        return false;
    }
    std::string sectionPath;  // UTF-8, "" for [General]
    std::string rawSection = std::string(kGeneral);
    std::size_t lineNo = 0;
    // `<=` lets a last line without a line break be read; pos then passes the end, which stops the
    // loop.
    for (std::size_t pos = 0; pos <= text.size();) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = trimmed(text.substr(pos, end - pos));
        ++lineNo;
        // "\r\n" counts as one break; a lone '\r' or '\n' also ends a line.
        pos = end + (text.substr(end).starts_with("\r\n") ? 2 : 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        auto where = [&] { return "line " + std::to_string(lineNo); };
        if (line.front() == '[') {
            auto close = line.find(']');
            if (close == std::string_view::npos) {
                m_error = where() + ": a section header without ']'";
                return false;
            }
            std::string_view name = trimmed(line.substr(1, close - 1));
            rawSection = std::string(name);
            // "[General]" holds top-level keys, and "[%General]" is a section literally named
            // General; other headers are unescaped.
            if (equalsNoCase(name, kGeneral))
                sectionPath.clear();
            else if (equalsNoCase(name, "%General"))
                sectionPath = std::string(name.substr(1));
            else
                sectionPath = unescapeKey(name);
            continue;
        }
        auto eq = unquotedEquals(line);
        if (eq == std::string_view::npos) {
            m_error = where() + ": neither a [section] nor a key=value line";
            return false;
        }
        std::string_view rawKey = trimmed(line.substr(0, eq));
        if (rawKey.empty()) {
            m_error = where() + ": a value without a key";
            return false;
        }
        std::string_view rawValue = trimmed(cutComment(line.substr(eq + 1)));
        std::string path =
            sectionPath.empty() ? unescapeKey(rawKey) : sectionPath + "/" + unescapeKey(rawKey);
        auto [section, key] = splitPath(path);
        Key k{cp932::fromUtf8(section), cp932::fromUtf8(key)};
        std::string value = cp932::fromUtf8(unescapeValue(rawValue));
        // A repeated key keeps its first place in m_fileOrder, but its value and raw text come
        // from the last line.
        if (!m_originals.contains(k)) m_fileOrder.push_back(k);
        m_originals[k] = Original{value, rawSection, std::string(rawKey), std::string(rawValue)};
        m_values[k] = std::move(value);
    }
    return true;
}

std::string IniSettings::format() const {
    // Sections in the order the file had them, new ones after; entries likewise.
    std::vector<std::pair<std::string, std::string>> sections;  // header, lines
    // A linear search keeps the sections in the order they first get an entry.
    auto sectionFor = [&](const std::string& header) -> std::string& {
        for (auto& s : sections)
            if (s.first == header) return s.second;
        return sections.emplace_back(header, std::string()).second;
    };
    auto emit = [&](const Key& k, const std::string& value) {
        std::string header, keyText, valueText;
        auto original = m_originals.find(k);
        if (original != m_originals.end()) {
            header = original->second.rawSection;
            keyText = original->second.rawKey;
        } else {
            // For a new entry, the header ends at the first '/'. Section "a/b" with key "c" is
            // written as "[a]" with the key "b\c", which reads back as "a/b/c" and then splits
            // into "a/b" and "c".
            std::string path = cp932::toUtf8(k.first.empty() ? k.second : k.first + "/" + k.second);
            auto slash = path.find('/');
            std::string fileSection = slash == std::string::npos ? "" : path.substr(0, slash);
            // A top-level key goes under [General], and a section named General gets "%General" so
            // it is not read as top level.
            header = fileSection.empty()                   ? std::string(kGeneral)
                     : equalsNoCase(fileSection, kGeneral) ? "%" + std::string(kGeneral)
                                                           : escapeKey(fileSection);
            keyText = escapeKey(slash == std::string::npos ? path : path.substr(slash + 1));
        }
        // An unchanged value keeps its raw text, with its quoting and escapes as they were in the
        // file.
        if (original != m_originals.end() && original->second.value == value)
            valueText = original->second.rawValue;
        else
            valueText = escapeValue(cp932::toUtf8(value));
        sectionFor(header) += keyText + "=" + valueText + "\n";
    };
    // Keys read from the file come first, in file order, and any whose value has been removed are
    // skipped. New keys follow in m_values' own order.
    for (const Key& k : m_fileOrder)
        if (auto it = m_values.find(k); it != m_values.end()) emit(k, it->second);
    for (const auto& [k, value] : m_values)
        if (!m_originals.contains(k)) emit(k, value);
    std::string out;
    for (const auto& [header, lines] : sections) {
        // A blank line separates sections.
        if (!out.empty()) out += '\n';
        out += '[';
        out += header;
        out += "]\n";
        out += lines;
    }
    return out;
}

bool IniSettings::save() {
    if (m_loadFailed) {
        // m_error still says why the file was not loaded.
        return false;
    }
    std::error_code ec;
    // A path without a folder part needs no folder to be made.
    if (m_path.has_parent_path()) std::filesystem::create_directories(m_path.parent_path(), ec);
    if (ec) {
        m_error = "cannot create the folder of " + m_path.string() + ": " + ec.message();
        return false;
    }
    AtomicFile file(m_path);
    // open, write and commit run in order; the first failure stops the rest, and file.error() says
    // why.
    if (!file.open() || !file.write(format()) || !file.commit()) {
        m_error = "cannot save " + m_path.string() + ": " + file.error();
        return false;
    }
    // A successful save clears the message of any earlier failure.
    m_error.clear();
    return true;
}

}  // namespace sorvikan::core
