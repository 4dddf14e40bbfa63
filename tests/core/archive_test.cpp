/*
 * Round-trips values through ArchiveWriter and ArchiveReader and pins the byte layout:
 * little-endian fixed-size values, strings with a variable length prefix, and the UTF-16 strings
 * older writers stored. The reader's failure is sticky: once a length or count runs past the data,
 * it records the first error, returns zeros or empty values and stops advancing. A reader over a
 * file descriptor must give the same results as one over memory, including across its window edges
 * and on short or unreadable files.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "core/archive_reader.h"
#include "core/archive_writer.h"
#include "core/cp932_literal.h"

namespace sorvikan::core {
namespace {

using namespace sorvikan::core::literals;
using namespace std::string_literals;

// Writes a string of the given length and strips the body, leaving only the length prefix the
// writer chose.
std::string prefixOf(std::size_t length) {
    std::string out;
    ArchiveWriter w(out);
    w.str(std::string(length, 'x'));
    EXPECT_TRUE(w.ok());
    return out.substr(0, out.size() - length);
}

TEST(Archive, StringLengthPrefixes) {
    // Under 255 the length is one byte; from 255 a 0xFF escape is followed by two little-endian
    // bytes (255 is FF then FF 00); beyond that a further FF FF escape precedes four bytes, so
    // 70000 = 0x00011170 becomes 70 11 01 00.
    struct Case {
        std::size_t length;
        std::string prefix;
    } cases[] = {
        {0, "\x00"s},
        {254, "\xFE"s},
        {255, "\xFF\xFF\x00"s},
        {0xFFFD, "\xFF\xFD\xFF"s},
        // 0xFFFE would read as the UTF-16 marker, so it takes the long form.
        {0xFFFE, "\xFF\xFF\xFF\xFE\xFF\x00\x00"s},
        {70000, "\xFF\xFF\xFF\x70\x11\x01\x00"s},
    };
    for (const auto& c : cases) {
        std::string p = prefixOf(c.length);
        EXPECT_EQ(p, c.prefix) << c.length;
        std::string data = p + std::string(c.length, 'x');
        ArchiveReader r(data);
        EXPECT_EQ(r.str().size(), c.length);
        EXPECT_TRUE(r.ok()) << c.length;
        EXPECT_EQ(r.remaining(), 0u);
    }
}

TEST(Archive, FixedValuesAreLittleEndian) {
    std::string out;
    ArchiveWriter w(out);
    w.u8(0xAB);
    w.i16(-2);
    w.i32(std::numeric_limits<std::int32_t>::min());
    w.u32(0x01020304);
    w.f64(1.5);
    // The date carries its status as well as its value, and the reader restores both.
    w.date(OleDate(45000.25, OleDate::Status::Null));
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(out,
              "\xAB\xFE\xFF\x00\x00\x00\x80\x04\x03\x02\x01"
              "\x00\x00\x00\x00\x00\x00\xF8\x3F"
              "\x02\x00\x00\x00\x00\x00\x00\x00\x08\xF9\xE5\x40"s);
    ArchiveReader r(out);
    EXPECT_EQ(r.u8(), 0xAB);
    EXPECT_EQ(r.i16(), -2);
    EXPECT_EQ(r.i32(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(r.u32(), 0x01020304u);
    EXPECT_EQ(r.f64(), 1.5);
    OleDate d = r.date();
    EXPECT_EQ(d.status(), OleDate::Status::Null);
    EXPECT_EQ(d.value(), 45000.25);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(Archive, StringsAsOlderWritersStoredThem) {
    // The UTF-16 form opens with FF FE FF, then a length in the same prefix scheme counted in
    // 16-bit units; text is converted, cut at the first zero unit, and a lone surrogate becomes ?.
    // The consumed counts cover the whole stored length, so the cut tail is skipped too.
    struct Case {
        const char* name;
        std::string data;
        std::string expected;
        std::size_t consumed;
    } cases[] = {
        {"cut at zero",
         "\x05"
         "ab\0cd"s,
         "ab", 6},
        {"utf16 short",
         "\xFF\xFE\xFF\x02"
         "A\0B\0"s,
         "AB", 8},
        {"utf16 japanese", "\xFF\xFE\xFF\x02\x42\x30\x93\x30"s, std::string("あん"_sj), 8},
        {"utf16 zero",
         "\xFF\xFE\xFF\x03"
         "A\0\0\0B\0"s,
         "A", 10},
        {"utf16 long prefix",
         "\xFF\xFE\xFF\xFF\x01\x00"
         "C\0"s,
         "C", 8},
        {"utf16 lone surrogate", "\xFF\xFE\xFF\x01\x00\xD8"s, "?", 6},
    };
    for (const auto& c : cases) {
        // A trailing 0x7F shows that the reader stops exactly after the string.
        std::string data = c.data + "\x7F";
        ArchiveReader r(data);
        EXPECT_EQ(r.str(), c.expected) << c.name;
        EXPECT_TRUE(r.ok()) << c.name << ": " << r.detail();
        EXPECT_EQ(r.position(), c.consumed) << c.name;
        EXPECT_EQ(r.u8(), 0x7F) << c.name;
    }
}

TEST(Archive, DamagedLengthsFailAtOnce) {
    // Each case claims more bytes than follow or ends inside a prefix, so str yields empty and the
    // error is EndOfData.
    struct Case {
        const char* name;
        std::string data;
    } cases[] = {
        {"empty", ""},
        {"short",
         "\x03"
         "ab"s},
        {"cut prefix", "\xFF\x10"s},
        {"4 GB",
         "\xFF\xFF\xFF\xFF\xFF\xFF\xFF"
         "abc"s},
        {"utf16 4 GB",
         "\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"
         "abc"s},
        {"utf16 odd",
         "\xFF\xFE\xFF\x02"
         "A\0B"s},
        {"utf16 marker only", "\xFF\xFE\xFF"s},
    };
    for (const auto& c : cases) {
        ArchiveReader r(c.data);
        EXPECT_EQ(r.str(), "") << c.name;
        EXPECT_EQ(r.error(), ArchiveError::EndOfData) << c.name;
    }
}

TEST(Archive, FailureSticksAndStopsReading) {
    std::string data = "\x05\x00\x00\x00\x01\x02"s;
    ArchiveReader r(data);
    EXPECT_EQ(r.count(), 0u);  // five records cannot fit in two bytes
    EXPECT_EQ(r.error(), ArchiveError::EndOfData);
    // After the failure every read returns zero or zero bytes and nothing remains to read.
    EXPECT_EQ(r.u8(), 0);
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(r.paddedBytes(2), "\0\0"s);
    // A later failure does not replace the first error.
    r.fail(ArchiveError::BadSchema, "later");
    EXPECT_EQ(r.error(), ArchiveError::EndOfData);

    std::string huge = "\xFF\xFF\xFF\xFF"s + std::string(64, 'x');
    ArchiveReader h(huge);
    EXPECT_EQ(h.count(4), 0u);
    EXPECT_FALSE(h.ok());

    std::string fits =
        "\x02\x00\x00\x00"
        "abcdefgh"s;
    ArchiveReader f(fits);
    // Two 4-byte records fit the eight bytes that follow; the next count reads abcd as its number,
    // which far exceeds the four bytes left.
    EXPECT_EQ(f.count(4), 2u);
    EXPECT_EQ(f.count(5), 0u);
}

TEST(Archive, PaddedBytesNeverFail) {
    ArchiveReader r("abc");
    // Missing bytes are filled with zeros without marking a failure.
    EXPECT_EQ(r.paddedBytes(5), "abc\0\0"s);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.paddedBytes(2), "\0\0"s);
}

// A file is read through a window; values and strings that straddle its edges, and strings
// larger than it, come out as from memory.
TEST(Archive, FileReadsMatchMemoryReads) {
    std::string data;
    ArchiveWriter w(data);
    std::vector<std::size_t> sizes = {0,      1,      254,    255, 70000,  262139,
                                      262144, 262145, 600000, 3,   524288, 7};
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        w.u32(static_cast<std::uint32_t>(i));
        w.str(std::string(sizes[i], static_cast<char>('a' + i)));
        w.f64(static_cast<double>(i) + 0.5);
    }
    // Raw UTF-16 string bytes are appended, so the file reader also has to handle the older form.
    w.bytes(
        "\xFF\xFE\xFF\x02"
        "A\0B\0"s);
    std::string path = (std::filesystem::temp_directory_path() /
                        ("sorvikan-archive-" + std::to_string(::getpid())))
                           .string();
    std::ofstream(path, std::ios::binary) << data;

    int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ArchiveReader r(fd, data.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_EQ(r.u32(), i);
        EXPECT_EQ(r.str(), std::string(sizes[i], static_cast<char>('a' + i))) << sizes[i];
        EXPECT_EQ(r.f64(), static_cast<double>(i) + 0.5);
    }
    EXPECT_EQ(r.str(), "AB");
    EXPECT_TRUE(r.ok()) << r.detail();
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(r.u8(), 0);
    EXPECT_EQ(r.error(), ArchiveError::EndOfData);
    ::close(fd);

    // A file shorter than it was said to be, and one that cannot be read.
    fd = ::open(path.c_str(), O_RDONLY);
    // The stated size exceeds the file by 10 bytes: reading the real bytes works, and only the
    // read past them fails.
    ArchiveReader longer(fd, data.size() + 10);
    EXPECT_EQ(longer.u8(), 0);
    EXPECT_EQ(longer.bytes(data.size() - 1), data.substr(1));
    EXPECT_TRUE(longer.ok());
    EXPECT_EQ(longer.bytes(10), "");
    EXPECT_EQ(longer.error(), ArchiveError::EndOfData);
    ::close(fd);
    fd = ::open(path.c_str(), O_WRONLY);
    // A write-only descriptor makes the first read fail with ReadError and yield zero.
    ArchiveReader unreadable(fd, data.size());
    EXPECT_EQ(unreadable.u32(), 0u);
    EXPECT_EQ(unreadable.error(), ArchiveError::ReadError);
    ::close(fd);
    std::remove(path.c_str());
}

}  // namespace
}  // namespace sorvikan::core
