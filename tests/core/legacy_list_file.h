/*
 * Builds list file bytes by hand through ArchiveWriter, from a CVeltoDoc and a Schemas naming the
 * schema number each record type is to carry. file writes the head (magic, document schema, user
 * ID, stored password), then the auctions, then tail: sellers, labels, groups, favourites and
 * blacklist, as far as the document schema has each. Every record writes its own schema number
 * first and then the fields its if (v >= n) guards let through. The pieces are exposed one by one
 * so tests can splice crafted files from them.
 */
#pragma once

// Writes list files as every earlier version of the program did, field by field after the
// record tables, independently of the production writer: each record takes the schema number
// it is to carry and writes only the fields that schema had.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/archive_writer.h"
#include "core/auc_item.h"
#include "core/group_list.h"
#include "core/label_table.h"
#include "core/person_list.h"
#include "core/velto_doc.h"

namespace sorvikan::core::legacy {

// The defaults are the newest schemas, the ones the production writer's output must match byte for
// byte; a test lowers one of them to get an older layout.
struct Schemas {
    std::uint32_t document = 700;
    std::uint32_t auction = 1000;
    std::uint32_t personList = 200;
    std::uint32_t person = 400;
    std::uint32_t labelTable = 100;
    std::uint32_t groupList = 300;
    std::uint32_t group = 300;
};

inline void head(ArchiveWriter& w, std::uint32_t document, std::string_view userId,
                 std::string_view password) {
    // The explicit length of 22 keeps the terminating zero as part of the magic, and a file whose
    // byte 21 differs is refused.
    w.bytes(std::string_view("!Quorvanti!-Sorvi-kan\0", 22));
    w.u32(document);
    w.str(userId);
    w.str(password);
}

inline void auction(ArchiveWriter& w, const AucItem& a, std::uint32_t v) {
    w.u32(v);
    w.str(a.AuctionId);
    w.str(a.SellerId.key());
    w.i32(a.SellerRating);
    w.str(a.Title);
    w.i32(a.CurrentPrice);
    w.i32(a.BidCount);
    w.str(a.HighestBidder);
    // The end time goes as its status and then its raw value, so a null or invalid date still
    // carries its number.
    w.i32(static_cast<std::int32_t>(a.EndTime.status()));
    w.f64(a.EndTime.value());
    w.i16(a.NoExtension);
    // Fields sit where each schema put them, not in schema order: IsStore and Description from 700
    // come before the categories, and the fields from 500 on follow them.
    if (v >= 700) {
        w.i16(a.IsStore);
        w.str(a.Description);
    }
    w.str(a.Category1);
    w.str(a.Category2);
    if (v >= 500) {
        w.i32(a.StartPrice);
        w.i32(a.BuyNowPrice);
        w.i16(a.HasReserve);
        w.i32(a.Quantity);
        w.str(a.Region);
    }
    if (v >= 600) w.i16(a.Ended);
    if (v >= 900) w.u32(a.PaymentMethods);
    if (v >= 1000) {
        w.i32(a.ServerNumber);
        w.str(a.PageUrl);
    }
    w.i32(a.BidTime);
    w.i32(a.BidPrice);
    w.i32(static_cast<std::int32_t>(a.BidValue));
    w.str(a.BidMsg);
    w.str(a.PageHtml);
    // A one-byte flag tells whether picture bytes follow, so an empty thumbnail is written the
    // same as none.
    if (v >= 200) {
        bool picture = a.ThumbnailData && !a.ThumbnailData->empty();
        w.u8(picture ? 1 : 0);
        if (picture) {
            // The u32 size goes just ahead of the bytes; a test overwrites these four bytes to
            // craft a huge length.
            w.u32(static_cast<std::uint32_t>(a.ThumbnailData->size()));
            w.bytes(*a.ThumbnailData);
        }
    }
    if (v >= 300) {
        w.i32(a.Label);
        w.i32(a.Importance);
        w.str(a.Comment);
        w.u8(a.CommentBreak ? 1 : 0);
    }
    if (v >= 800) w.i16(a.Excluded);
    // The group name comes last even though its schema, 400, is older than the 800 of Excluded.
    if (v >= 400) w.str(a.GroupName.key());
}

inline void auctions(ArchiveWriter& w, const std::vector<const AucItem*>& items, std::uint32_t v) {
    w.u32(static_cast<std::uint32_t>(items.size()));
    for (const AucItem* a : items) auction(w, *a, v);
}

inline void person(ArchiveWriter& w, const Person& p, std::uint32_t v) {
    w.u32(v);
    w.str(p.SellerId());
    w.i32(p.TotalRatings);
    w.i32(p.GoodRatings);
    w.i32(p.BadRatings);
    if (v >= 300) w.i16(p.IsStore);
    if (v >= 400) w.i16(static_cast<std::int16_t>(p.AccountState));
    if (v >= 200) w.str(p.PersonComment);
}

inline void persons(ArchiveWriter& w, const std::vector<const Person*>& list, std::uint32_t v) {
    w.u32(static_cast<std::uint32_t>(list.size()));
    for (const Person* p : list) person(w, *p, v);
}

// Takes pointers and a separate selection, so tests can write lists a PersonList would not hold,
// such as two persons with one ID. The list schema decides whether the selection follows, and each
// person carries s.person.
inline void personList(ArchiveWriter& w, const std::vector<const Person*>& list,
                       const std::vector<std::string>& selection, const Schemas& s) {
    w.u32(s.personList);
    persons(w, list, s.person);
    if (s.personList >= 200) {
        w.u32(static_cast<std::uint32_t>(selection.size()));
        for (const auto& id : selection) w.str(id);
    }
}

// Copies the list's pointers in iteration order.
inline std::vector<const Person*> all(const PersonList& list) {
    return {list.begin(), list.end()};
}

inline void personList(ArchiveWriter& w, const PersonList& list, const Schemas& s) {
    personList(w, all(list), list.selectedIds(), s);
}

inline void labels(ArchiveWriter& w, const LabelTable& table, const Schemas& s) {
    w.u32(s.labelTable);
    w.u32(static_cast<std::uint32_t>(table.size()));
    for (const LabelDef& l : table) {
        w.i32(l.Number);
        w.i32(l.Colour);
        w.str(l.Name);
    }
}

// Each group repeats s.group. MaxWins is written from 200 and CountLeadingAsWon from 300.
inline void groups(ArchiveWriter& w, const GroupList& list, const Schemas& s) {
    w.u32(s.groupList);
    w.u32(static_cast<std::uint32_t>(list.size()));
    for (const Group* g : list) {
        w.u32(s.group);
        w.str(g->GroupName());
        if (s.group >= 200) w.i32(g->MaxWins);
        if (s.group >= 300) w.i16(g->CountLeadingAsWon);
    }
    // Strictly above 200: list schema 201 writes the flag and the current group's name, and 200
    // writes neither.
    if (s.groupList > 200) {
        w.u32(list.current() ? 1 : 0);
        if (list.current()) w.str(list.current()->GroupName());
    }
}

// Everything after the auctions, with the two flag-and-text pairs of schemas 400 to 699.
inline void tail(ArchiveWriter& w, const CVeltoDoc& doc, const Schemas& s) {
    // Below 200 nothing follows the auctions. From 200 to 399 the sellers are a bare persons
    // array, and from 400 they are a list record with its selection.
    std::uint32_t d = s.document;
    if (d >= 400)
        personList(w, doc.sellers(), s);
    else if (d >= 200)
        persons(w, all(doc.sellers()), s.person);
    if (d >= 300) labels(w, doc.labels(), s);
    if (d >= 400) groups(w, doc.groups(), s);
    if (d >= 600) {
        personList(w, doc.favourites(), s);
        personList(w, doc.blacklist(), s);
    }
    // Each pair is a u32 flag and a text that a reader has to step over: schemas 400 to 499 have
    // only the first pair, 500 to 699 both, and 700 neither.
    if (d >= 400 && d < 700) {
        w.u32(1);
        w.str("ignored one");
    }
    if (d >= 500 && d < 700) {
        w.u32(7);
        w.str("ignored two");
    }
}

// storedPassword goes in as given, so a test decides exactly which plain or protected text the
// reader meets.
inline std::string file(const CVeltoDoc& doc, const Schemas& s, std::string_view storedPassword) {
    std::string out;
    ArchiveWriter w(out);
    head(w, s.document, doc.userId(), storedPassword);
    auctions(w, {doc.auctions().begin(), doc.auctions().end()}, s.auction);
    tail(w, doc, s);
    return out;
}

}  // namespace sorvikan::core::legacy
