#pragma once

// What the auction list file (.qvl) reader and writer share: the magic, the schema numbers this
// program writes, and how a load or save went.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/text_table.h"

namespace sorvikan::core {

namespace list_file {

// 21 characters and a zero byte.
inline constexpr std::string_view kMagic = "!Quorvanti!-Sorvi-kan";
inline constexpr std::size_t kMagicSize = 22;

inline constexpr std::uint32_t kDocumentSchema = 700;
inline constexpr std::uint32_t kAuctionSchema = 1000;
inline constexpr std::uint32_t kPersonListSchema = 200;
inline constexpr std::uint32_t kPersonSchema = 400;
inline constexpr std::uint32_t kLabelTableSchema = 100;
inline constexpr std::uint32_t kGroupListSchema = 300;
inline constexpr std::uint32_t kGroupSchema = 300;

// The fewest bytes a record can take, in the file and in drag-and-drop data alike, so that a
// count read from damaged bytes is refused before anything is looped over or allocated for it.
inline constexpr std::size_t kMinAuctionRecord = 50;
inline constexpr std::size_t kMinPersonRecord = 17;

// Texts shown for a failed load or save.
inline constexpr TextId kUnexpectedFormatText = TextId::UnexpectedFileFormat;
inline constexpr TextId kOpenFailedText = TextId::CannotOpenDocument;
inline constexpr TextId kSaveFailedText = TextId::CannotSaveDocument;

}  // namespace list_file

// How a load or save went: textId names the text to show when it failed, detail says why for
// the log.
struct ListFileResult {
    bool ok = true;
    std::optional<TextId> textId;  // none on success
    std::string detail;
    // The document schema the file was written with (a successful load only).
    std::uint32_t schema = 0;

    static ListFileResult success() { return {}; }
    static ListFileResult failure(TextId textId, std::string detail) {
        return {false, textId, std::move(detail)};
    }
    explicit operator bool() const { return ok; }
};

}  // namespace sorvikan::core
