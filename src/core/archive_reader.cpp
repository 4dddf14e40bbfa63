/*
 * Reads values from one of two sources behind a single cursor. A buffer source is itself the
 * window, while a file source is read through a heap buffer of kWindowSize that fill() refills.
 * position() is m_windowStart plus m_pos, so every read advances one or the other and remaining()
 * stays m_total minus that sum. Public reads call need() against remaining() first, then fill() or
 * copyOut(). fail() keeps the first error and cuts m_total to the cursor, so every later need()
 * fails without touching the source.
 */
#include "core/archive_reader.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <type_traits>

#include "core/cp932.h"

namespace sorvikan::core {
namespace {

// Small values come through a window of this size; strings at least this long are read
// straight into their own storage.
constexpr std::size_t kWindowSize = std::size_t{256} * 1024;

}  // namespace

// A buffer source has no descriptor or heap buffer. m_fd stays -1, so fill() can only report
// EndOfData once the view is used up.
ArchiveReader::ArchiveReader(std::string_view data) : m_window(data), m_total(data.size()) {}

// The window starts empty at offset 0, so the first read calls fill(). The buffer is allocated
// once and reused for every refill.
ArchiveReader::ArchiveReader(int fd, std::uint64_t size)
    : m_window(), m_total(size), m_fd(fd), m_buffer(new char[kWindowSize]) {}

void ArchiveReader::fail(ArchiveError error, std::string detail) {
    if (m_error != ArchiveError::None) return;
    m_error = error;
    // The detail names the cursor where the failing read was attempted. It is taken before m_total
    // is cut to it.
    m_detail = std::move(detail) + " at byte " + std::to_string(position());
    // Nothing after a failure may read on, whatever the caller does next.
    m_total = position();
}

bool ArchiveReader::need(std::uint64_t n, const char* what) {
    if (!ok()) return false;
    if (n > remaining()) {
        fail(ArchiveError::EndOfData, std::string(what) + " of " + std::to_string(n) +
                                          " bytes with " + std::to_string(remaining()) + " left");
        return false;
    }
    return true;
}

bool ArchiveReader::fill(std::size_t n) {
    // have is what is still unread in the window. For a buffer source the window is the whole
    // data, so a shortfall means the data ends.
    std::size_t have = m_window.size() - m_pos;
    if (have >= n) return true;
    if (m_fd < 0) {
        fail(ArchiveError::EndOfData, "data ends");
        return false;
    }
    // Keep the unread tail and read up to a full window behind it.
    if (have) std::memmove(m_buffer.get(), m_window.data() + m_pos, have);
    // The bytes already consumed move into m_windowStart and m_pos restarts at 0, so position() is
    // unchanged by the move.
    m_windowStart += m_pos;
    m_pos = 0;
    // want is capped by what the given size still allows, e.g. 100 bytes left gives 100, not 256
    // KiB. The loop stops once n bytes are there, and need() has already kept n within that cap.
    std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kWindowSize, m_total - m_windowStart));
    while (have < n) {
        ssize_t r = ::read(m_fd, m_buffer.get() + have, want - have);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            // The window keeps what was read before the failure, so position() still counts only
            // the bytes consumed.
            m_window = std::string_view(m_buffer.get(), have);
            if (r < 0)
                fail(ArchiveError::ReadError, std::string("cannot read: ") + std::strerror(errno));
            else
                fail(ArchiveError::EndOfData, "the file became shorter while it was read");
            return false;
        }
        have += static_cast<std::size_t>(r);
    }
    m_window = std::string_view(m_buffer.get(), have);
    return true;
}

bool ArchiveReader::copyOut(char* dst, std::size_t n) {
    // The window is drained first, e.g. 10 bytes wanted with 4 unread copies 4 and leaves 6.
    std::size_t have = std::min(n, m_window.size() - m_pos);
    if (have) std::memcpy(dst, m_window.data() + m_pos, have);
    m_pos += have;
    dst += have;
    n -= have;
    if (n == 0) return true;
    // A remainder below the window size is refilled into the empty window and copied from its
    // front. Any extra bytes read stay there for later calls.
    if (n < kWindowSize) {
        if (!fill(n)) return false;
        std::memcpy(dst, m_window.data(), n);
        m_pos = n;
        return true;
    }
    // The window is used up: large data goes straight from the file to its place.
    m_windowStart += m_window.size();
    m_window = {};
    m_pos = 0;
    while (n > 0) {
        ssize_t r = ::read(m_fd, dst, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            if (r < 0)
                fail(ArchiveError::ReadError, std::string("cannot read: ") + std::strerror(errno));
            else
                fail(ArchiveError::EndOfData, "the file became shorter while it was read");
            return false;
        }
        dst += r;
        n -= static_cast<std::size_t>(r);
        m_windowStart += static_cast<std::uint64_t>(r);
    }
    return true;
}

void ArchiveReader::skip(std::uint64_t n) {
    while (n > 0 && ok()) {
        // Steps are at most a window's size because fill() cannot make more readable at once.
        std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(n, kWindowSize));
        if (!fill(step)) return;
        m_pos += step;
        n -= step;
    }
}

// Builds the value from the least significant byte up, whatever the host order, e.g. bytes 34 12
// give 0x1234. The unsigned char cast keeps high bytes from sign-extending. A failure returns
// zero.
template <typename T>
T ArchiveReader::fixed(const char* what) {
    using U = std::make_unsigned_t<T>;
    if (!need(sizeof(T), what) || !fill(sizeof(T))) return T{};
    U v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        v |= static_cast<U>(static_cast<U>(static_cast<unsigned char>(m_window[m_pos + i]))
                            << (8 * i));
    m_pos += sizeof(T);
    return static_cast<T>(v);
}

std::uint8_t ArchiveReader::u8() {
    return fixed<std::uint8_t>("byte");
}
std::int16_t ArchiveReader::i16() {
    return fixed<std::int16_t>("I16");
}
std::int32_t ArchiveReader::i32() {
    return fixed<std::int32_t>("I32");
}
std::uint32_t ArchiveReader::u32() {
    return fixed<std::uint32_t>("U32");
}

double ArchiveReader::f64() {
    return std::bit_cast<double>(fixed<std::uint64_t>("F64"));
}

// A byte below 0xFF is the length. 0xFF escapes to a U16, and 0xFFFF escapes again to a U32, e.g.
// FF 00 01 gives 256.
std::uint64_t ArchiveReader::lengthPrefix() {
    std::uint8_t b = u8();
    if (b < 0xFF) return b;
    std::uint16_t w = fixed<std::uint16_t>("string length");
    if (w < 0xFFFF) return w;
    return u32();
}

std::string ArchiveReader::str() {
    std::uint8_t b = u8();
    std::uint64_t length = b;
    bool wide = false;
    if (b == 0xFF) {
        std::uint16_t w = fixed<std::uint16_t>("string length");
        if (w == 0xFFFE) {
            // The UTF-16 form: a second prefix of the plain form counting code units. Inside
            // it 0xFFFE is an ordinary length, as the writers of that form had it.
            wide = true;
            length = lengthPrefix();
        } else {
            length = w < 0xFFFF ? w : u32();
        }
    }
    // A failed prefix read leaves length at zero. Returning here keeps the payload from being
    // read.
    if (!ok()) return {};
    if (!wide) {
        std::string s = bytes(static_cast<std::size_t>(length));
        // The cut at the first zero byte comes after the whole declared length is consumed, so the
        // cursor always ends after the string.
        if (auto z = s.find('\0'); z != std::string::npos) s.resize(z);
        return s;
    }
    // This is checked before reserve(), so a huge unit count fails instead of allocating.
    if (!need(length * 2, "UTF-16 string")) return {};
    std::u16string units;
    units.reserve(static_cast<std::size_t>(length));
    for (std::uint64_t i = 0; i < length; ++i) {
        char16_t u = fixed<std::uint16_t>("UTF-16 unit");
        if (u == 0) {
            // The remaining units are skipped so the cursor still ends after the string, e.g.
            // length 5 with a zero at i 1 skips 6 bytes.
            skip((length - i - 1) * 2);
            break;
        }
        units.push_back(u);
    }
    return cp932::fromUtf16(units);
}

OleDate ArchiveReader::date() {
    // Both fields are read before the status is examined, so an unknown status still consumes 12
    // bytes.
    std::int32_t status = i32();
    double value = f64();
    switch (status) {
        case 0:
            return {value, OleDate::Status::Valid};
        case 2:
            return {value, OleDate::Status::Null};
        // A status no writer produces says nothing usable about the value.
        default:
            return {value, OleDate::Status::Invalid};
    }
}

std::string ArchiveReader::bytes(std::size_t n) {
    if (!need(n, "data")) return {};
    std::string s(n, '\0');
    if (!copyOut(s.data(), n)) return {};
    return s;
}

std::string ArchiveReader::paddedBytes(std::size_t n) {
    // After an earlier failure it still returns n zero bytes, so fixed-size fields keep their
    // length.
    if (!ok()) return std::string(n, '\0');
    // With n 16 and 10 bytes left, it copies 10 and leaves 6 zeros. Later reads then fail at the
    // end of the data.
    std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, remaining()));
    std::string s(n, '\0');
    if (!copyOut(s.data(), take)) return std::string(n, '\0');
    return s;
}

std::uint32_t ArchiveReader::count(std::size_t minRecordSize) {
    std::uint32_t n = u32();
    if (!ok()) return 0;
    if (minRecordSize == 0) minRecordSize = 1;
    // The product is taken in 64 bits, e.g. count 1000 with 8-byte records needs 8000 bytes left.
    if (static_cast<std::uint64_t>(n) * minRecordSize > remaining()) {
        fail(ArchiveError::EndOfData,
             "count " + std::to_string(n) + " with " + std::to_string(remaining()) + " bytes left");
        return 0;
    }
    return n;
}

}  // namespace sorvikan::core
