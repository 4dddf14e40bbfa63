/*
 * Turns dropped addresses and pasted text into auctions on the list. A single address is
 * classified by recognizeAuctionUrl as an auction, a site page for the import wizard, or a
 * refusal. Pasted text is cut at ASCII white space and at the ideographic space. Each piece is
 * tried first as a bare ID and then as an address, and repeated IDs and pages are dropped.
 * addAuctionsFromText adds a single ID through AddAuction and several at once through AddAuctions.
 */
#include "core/address_drop.h"

#include <algorithm>

#include "core/cp932.h"
#include "core/site_addresses.h"
#include "core/velto_doc.h"

namespace sorvikan::core {

namespace {

// The ideographic space in code page 932.
constexpr std::string_view kWideSpace = "\x81\x40";

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// The pieces of the text between white space; the ideographic space is only taken at a
// character start, since 0x40 may also be the second byte of another character.
std::vector<std::string_view> splitAtSpaces(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    std::size_t i = 0;
    auto cut = [&](std::size_t end, std::size_t next) {
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = next;
    };
    while (i < text.size()) {
        // Stepping by whole CP932 characters means spaces are only matched at character starts.
        const std::size_t length = cp932::charLength(text, i);
        if (length == 1 && isAsciiSpace(text[i]))
            cut(i, i + 1);
        else if (text.substr(i, length) == kWideSpace)
            cut(i, i + length);
        i += length;
    }
    // The final cut flushes the last piece. Empty pieces are never pushed, so leading, trailing or
    // repeated spaces add none.
    cut(text.size(), text.size());
    return pieces;
}

template <typename T>
void addOnce(std::vector<T>& list, const T& value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

}  // namespace

AddressDropResult addAuctionFromAddress(CVeltoDoc& doc, const SiteConfig& site,
                                        std::string_view text, const void* sender) {
    AddressDropResult result;
    AuctionUrlOutcome outcome = recognizeAuctionUrl(site, text);
    switch (outcome.kind) {
        case AuctionUrlOutcome::Kind::Auction:
            // A null item from AddAuction turns the result into Refused.
            result.item = doc.AddAuction(outcome.auctionId, sender);
            result.kind =
                result.item ? AddressDropResult::Kind::Added : AddressDropResult::Kind::Refused;
            break;
        case AuctionUrlOutcome::Kind::SitePage:
            result.kind = AddressDropResult::Kind::OpenImportWizard;
            result.startAddress = std::string(text);
            break;
        case AuctionUrlOutcome::Kind::NotOnSite:
        case AuctionUrlOutcome::Kind::NotAnAddress:
            // Both outcomes keep the default kind, Refused, and carry the outcome's message.
            result.message = std::string(outcome.message());
            break;
    }
    return result;
}

bool isAuctionId(std::string_view text) {
    // Counts the leading ASCII letters; everything after them must be digits. For example,
    // "ab1234567" has 2 letters and 7 digits and is accepted; "abcd123456" has 4 letters and is
    // not; "x12345" has only 5 digits and is not.
    std::size_t letters = 0;
    while (letters < text.size() && ((text[letters] >= 'a' && text[letters] <= 'z') ||
                                     (text[letters] >= 'A' && text[letters] <= 'Z')))
        ++letters;
    const std::string_view digits = text.substr(letters);
    return letters <= 3 && digits.size() >= 6 && digits.size() <= 15 &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

PastedText readPastedText(const SiteConfig& site, std::string_view text) {
    PastedText out;
    for (std::string_view piece : splitAtSpaces(text)) {
        // The bare ID test comes first, so such a piece is never handed to address recognition.
        if (isAuctionId(piece)) {
            addOnce(out.auctionIds, std::string(piece));
            continue;
        }
        const AuctionUrlOutcome outcome = recognizeAuctionUrl(site, piece);
        if (outcome.kind == AuctionUrlOutcome::Kind::Auction)
            addOnce(out.auctionIds, outcome.auctionId);
        else if (outcome.kind == AuctionUrlOutcome::Kind::SitePage)
            addOnce(out.sitePages, std::string(piece));
        else
            out.refused.emplace_back(piece);
    }
    return out;
}

PasteResult addAuctionsFromText(CVeltoDoc& doc, const SiteConfig& site, std::string_view text,
                                const void* sender) {
    PastedText pasted = readPastedText(site, text);
    PasteResult result;
    result.sitePages = std::move(pasted.sitePages);
    result.refused = std::move(pasted.refused);
    if (pasted.auctionIds.empty()) return result;
    for (const std::string& id : pasted.auctionIds)
        if (AucItem* listed = doc.findAuction(id)) result.alreadyListed.push_back(listed);
    if (pasted.auctionIds.size() == 1) {
        // As a dropped address: the auction is selected on the list.
        AucItem* item = doc.AddAuction(pasted.auctionIds.front(), sender);
        // The single auction counts as added only when it was not listed already.
        if (item && result.alreadyListed.empty()) result.added.push_back(item);
    } else {
        // For several IDs, added is exactly what AddAuctions returns.
        result.added = doc.AddAuctions(pasted.auctionIds, sender);
    }
    return result;
}

}  // namespace sorvikan::core
