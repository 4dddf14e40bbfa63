/*
 * Presents the document's auctions as a Qt table in one of four layouts (one, two, five or seven
 * text lines per row), each with its own columns, texts, colours, alignments and sort keys. The
 * rows are always a head marker, then the visible auctions, then a tail marker. rebuild filters
 * the document's auctions by label, end date, group and seller selection and sorts them in the
 * same pass, while the document's update notifications either patch single rows or trigger a
 * rebuild. Sorting first compares compact SortRow keys read once per auction, and compares the
 * auctions themselves only when those keys tie.
 */
#include "ui/auction_list_model.h"

#include <QFont>
#include <QString>
#include <algorithm>
#include <bit>
#include <cmath>

#include "core/clock.h"
#include "core/cp932.h"
#include "core/group.h"
#include "core/text_table.h"
#include "core/velto_doc.h"
#include "ui/list_cell_texts.h"

namespace sorvikan::ui {

using core::AucItem;
using core::text;
using core::textf;

namespace {

// Colours in the 0x00RRGGBB form that toQColor and the delegate read.
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kGrey = 0x808080;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kDarkRed = 0x800000;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kGreen = 0x008000;

// What a column sorts by.
enum class Key {
    Hit,
    Id,
    Server,
    Seller,
    Rating,
    Region,
    None,
    GroupLabel,
    Label,
    Comment,
    Title,
    CommentTitle,
    Quantity,
    Start,
    Current,
    BuyNow,
    Reserve,
    Bids,
    Bidder,
    End,
    NoExtension,
    Payment,
    BidPrice,
    Status
};

// The sort key of each one-line column, indexed by column; the array's length is also the layout's
// column count. Columns 18 and 19 both sort by end time.
constexpr Key kOneLineKeys[] = {
    Key::Hit,   Key::Id,         Key::Server,      Key::Seller,  Key::Rating,   Key::Region,
    Key::None,  Key::GroupLabel, Key::Label,       Key::Comment, Key::Title,    Key::Quantity,
    Key::Start, Key::Current,    Key::BuyNow,      Key::Reserve, Key::Bids,     Key::Bidder,
    Key::End,   Key::End,        Key::NoExtension, Key::Payment, Key::BidPrice, Key::Status};
// The two-line layout has twelve columns; column 3, the picture column, sorts by nothing.
constexpr Key kTwoLineKeys[] = {Key::Hit,        Key::Id,           Key::Seller,  Key::None,
                                Key::GroupLabel, Key::CommentTitle, Key::Region,  Key::Bids,
                                Key::End,        Key::BuyNow,       Key::Current, Key::Status};
// Shared by the five- and seven-line layouts: eight columns, with the picture in column 2.
constexpr Key kMultiLineKeys[] = {Key::Hit,   Key::Seller, Key::None,    Key::GroupLabel,
                                  Key::Title, Key::End,    Key::Current, Key::Status};

// Alignment per column: 'L', 'R' or 'C'.
constexpr std::string_view kOneLineAlign = "CLRLRLLLLLLLRRRLRLLRLLRL";
// One letter per column, the same length as the matching key array; both lineAlignment and the
// TextAlignmentRole index these strings by column.
constexpr std::string_view kTwoLineAlign = "CLLLLLLLRRRL";
constexpr std::string_view kMultiLineAlign = "CLLLLRLL";

// A three-way comparison that needs only operator< and returns -1, 0 or 1.
template <typename T>
int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Narrows string_view::compare's result to -1, 0 or 1.
int compareText(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Uses only operator<, so two end times where neither is below the other count as equal.
int compareEnd(const AucItem& a, const AucItem& b) {
    if (a.EndTime < b.EndTime) return -1;
    if (b.EndTime < a.EndTime) return 1;
    return 0;
}

// Joins the pieces with newlines and adds no trailing newline. An empty piece still takes its
// line, which keeps the later lines in place: {"a", "", "b"} gives "a\n\nb".
std::string joinLines(std::initializer_list<std::string> lines) {
    std::string out;
    bool first = true;
    for (const std::string& line : lines) {
        if (!first) out += '\n';
        out += line;
        first = false;
    }
    return out;
}

// Zero shows as an empty cell rather than "0".
std::string intText(std::int32_t value) {
    return value == 0 ? std::string() : std::to_string(value);
}

QColor toQColor(std::uint32_t rgb) {
    return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>(rgb & 0xFF));
}

// The auction texts are CP932; Qt receives them converted to UTF-8.
QString toQString(const std::string& cp932) {
    return QString::fromStdString(core::cp932::toUtf8(cp932));
}

}  // namespace

AuctionListModel::AuctionListModel(core::CVeltoDoc& doc, std::shared_ptr<const core::Clock> clock,
                                   QObject* parent)
    : QAbstractTableModel(parent), m_doc(doc), m_clock(std::move(clock)) {
    // The head and tail markers are auctions created by the document with the marker ids. They
    // frame every row list: row 0 is the head, the last row is the tail, and the auctions occupy
    // rows 1 to rowCount() - 2.
    m_head = doc.createAuction(core::AucItemCreation(std::string(AucItem::kHeadMarkerId)));
    m_head->AuctionId = std::string(AucItem::kHeadMarkerId);
    m_head->MarkerKind = core::ItemMarker::Head;
    m_tail = doc.createAuction(core::AucItemCreation(std::string(AucItem::kTailMarkerId)));
    m_tail->AuctionId = std::string(AucItem::kTailMarkerId);
    m_tail->MarkerKind = core::ItemMarker::Tail;
    m_rows = {m_head.get(), m_tail.get()};
    reindex();
    // Registered as the document's observer before the first rebuild, and removed again in the
    // destructor.
    m_doc.addObserver(this);
    rebuild();
}

AuctionListModel::~AuctionListModel() {
    m_doc.removeObserver(this);
}

// The delegate uses 1, 2 and more than 2 lines to choose between its single-line, two-line and
// multi-line drawing.
int AuctionListModel::linesPerRow() const {
    switch (m_layout) {
        case ListLayout::OneLine:
            return 1;
        case ListLayout::TwoLines:
            return 2;
        case ListLayout::FiveLines:
            return 5;
        case ListLayout::SevenLines:
            return 7;
    }
    return 1;
}

// The column whose text is empty and whose picture the delegate paints; in each layout's key array
// it holds Key::None.
int AuctionListModel::imageColumn() const {
    switch (m_layout) {
        case ListLayout::OneLine:
            return 6;
        case ListLayout::TwoLines:
            return 3;
        default:
            return 2;
    }
}

// Changes the columns and the sort key, then re-filters and re-sorts everything. rebuild begins
// and ends a reset of its own, so it runs after this reset has ended.
void AuctionListModel::setLayout(ListLayout layout) {
    beginResetModel();
    m_layout = layout;
    m_sortKey = initialSortKey(layout);
    endResetModel();
    rebuild();
}

// Unlike setLayout, this keeps the present rows and their order and changes only the columns and
// the sort key.
void AuctionListModel::switchLayout(ListLayout layout) {
    beginResetModel();
    m_layout = layout;
    m_sortKey = initialSortKey(layout);
    endResetModel();
}

// Sort keys are column + 1, negative for descending and 0 for none. Every layout starts ascending
// by end time: 19 is column 18 in the one-line keys, 9 is column 8 in the two-line keys and 6 is
// column 5 in the multi-line keys, and each of these is Key::End.
int AuctionListModel::initialSortKey(ListLayout layout) {
    return layout == ListLayout::OneLine ? 19 : (layout == ListLayout::TwoLines ? 9 : 6);
}

// Gives a distinct section name for each layout, and an empty name for any other value.
std::string AuctionListModel::columnSection(ListLayout layout) {
    switch (layout) {
        case ListLayout::OneLine:
            return "VeltoMainViewSingle800";
        case ListLayout::TwoLines:
            return "VeltoMainViewDouble700";
        case ListLayout::FiveLines:
            return "VeltoMainViewFive_5_700";
        case ListLayout::SevenLines:
            return "VeltoMainViewFive_7_700";
    }
    return {};
}

// The styles change the end-date and time-left texts of every row, so every cell is reported as
// changed.
void AuctionListModel::setStyles(int dateEndStyle, int timeLeftStyle) {
    m_dateEndStyle = dateEndStyle;
    m_timeLeftStyle = timeLeftStyle;
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void AuctionListModel::setFilters(const ListFilters& filters) {
    m_filters = filters;
    rebuild();
}

// The rows are reordered but none are added or removed, so this is signalled as a layout change
// rather than a reset.
void AuctionListModel::setSortKey(int key) {
    m_sortKey = key;
    emit layoutAboutToBeChanged();
    sortRows();
    emit layoutChanged();
}

// Clicking the sorted column flips its direction: with key 19, column 18 gives -19 and then 19
// again. Any other column starts ascending, so column 3 gives 4.
void AuctionListModel::sortByColumn(int column) {
    const int key = column + 1;
    setSortKey(m_sortKey == key || m_sortKey == -key ? -m_sortKey : key);
}

// Qt's sort entry point, mapped onto the same signed column + 1 key.
void AuctionListModel::sort(int column, Qt::SortOrder order) {
    setSortKey(order == Qt::AscendingOrder ? column + 1 : -(column + 1));
}

core::OleDate AuctionListModel::now() const {
    return m_clock->nowLocal();
}

// The clock is read only when the date filter is on, the only case in which the two-argument form
// uses the time.
bool AuctionListModel::isHidden(const AucItem& item) const {
    return isHidden(item, m_filters.dateFilter >= 0 ? now() : core::OleDate{});
}

bool AuctionListModel::isHidden(const AucItem& item, core::OleDate now) const {
    // Each label has a bit in the filter mask, taken from the label number modulo 32, so label 33
    // uses bit 1. A cleared bit hides the auction.
    if (!(m_filters.labelFilter & (1u << (static_cast<std::uint32_t>(item.Label) % 32))))
        return true;
    if (m_filters.dateFilter >= 0 && item.EndTime.isValid()) {
        // A non-negative count is cut to whole days of 86400 seconds. For example, 200000 seconds
        // is 2 days and is hidden once the filter is 2 or less, so a filter of 0 hides every
        // auction whose count is not negative.
        const long long past = secondsBetween(item.EndTime, now);
        if (past >= 0 && past / 86400 >= m_filters.dateFilter) return true;
    }
    // With a current group, only that group's auctions show; with none, every group shows except
    // the exclusion group.
    if (const core::Group* current = m_doc.currentGroup()) {
        if (item.GroupName.key() != current->GroupName()) return true;
    } else if (item.GroupName.key() == core::Group::kExclusionName) {
        return true;
    }
    const auto& selection = m_doc.sellers().selection();
    // An empty seller selection hides nothing; otherwise any seller not in the selection is
    // hidden.
    if (!selection.empty() && !selection.find(item.SellerId.key())) return true;
    return false;
}

// What a row sorts by, read out of its auction once: sorting then compares these side by side in
// one array instead of reaching into auctions spread over the whole heap for every comparison
// (with 50,000 auctions that reaching was most of a sort's time). Every comparison answers as
// compareItems and compareEnd would, so the order is the same to the last tie.
struct AuctionListModel::SortRow {
    // Ordered like the column's first (or only) component; when two are equal and the column
    // has more to compare (a text longer than its first eight bytes, a second component), the
    // auctions themselves decide.
    std::uint64_t first = 0;
    std::uint64_t end = 0;  // EndTime, ordered like its value
    // The auction this row stands for; after sorting it is written back into the row list.
    AucItem* item = nullptr;
    bool endKnown = false;  // an end time that is not valid (or NaN) compares equal to all
};

namespace {

// Flips the sign bit so that unsigned order matches signed order: -1 becomes 0x7FFF...FF and 0
// becomes 0x8000...00, so -1 still sorts below 0.
std::uint64_t orderedInt(std::int64_t v) {
    return static_cast<std::uint64_t>(v) ^ (std::uint64_t{1} << 63);
}

// The 32-bit form of the same mapping, used to pack two signed values into one 64-bit key.
std::uint32_t ordered32(std::int32_t v) {
    return static_cast<std::uint32_t>(v) ^ 0x80000000u;
}

// The first eight bytes, big-endian and zero-padded: unequal values order as the texts do
// (compareText compares bytes unsigned, as memcmp does); equal ones say nothing.
std::uint64_t textPrefix(std::string_view text) {
    // For example, "ab" gives 0x6162000000000000. "abcdefgh1" and "abcdefgh2" share a prefix, so
    // text keys leave such ties to compareItems.
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i)
        v = (v << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
    return v;
}

std::uint64_t orderedDouble(double d) {
    if (d == 0.0) d = 0.0;  // -0 and +0 are equal
    const auto bits = std::bit_cast<std::uint64_t>(d);
    // Positive values get the top bit set and keep their order. Negative values have every bit
    // inverted, so a larger magnitude gives a smaller key and every negative sorts below every
    // positive: -1.0 maps below 1.0.
    return (bits >> 63) ? ~bits : bits | (std::uint64_t{1} << 63);
}

}  // namespace

void AuctionListModel::rebuild() {
    beginResetModel();
    // The sort values are read while the filter has the auction at hand: in a list larger than
    // the caches a second pass would fetch every auction from memory again.
    const core::OleDate t = m_filters.dateFilter >= 0 ? now() : core::OleDate{};
    std::vector<SortRow> rows;
    rows.reserve(m_doc.auctions().size());
    // Each auction is filtered against the same moment t and, when shown, has its sort values read
    // at once.
    for (AucItem* item : m_doc.auctions()) {
        if (!isHidden(*item, t)) rows.push_back(sortRow(item));
    }
    sortDecorated(rows);
    m_rows.clear();
    m_rows.reserve(rows.size() + 2);
    // The head goes first and the tail last, keeping the marker frame that every other method
    // relies on.
    m_rows.push_back(m_head.get());
    for (const SortRow& row : rows) m_rows.push_back(row.item);
    m_rows.push_back(m_tail.get());
    // Only marks the row lookup stale; the lookup is filled again when a row number is first asked
    // for.
    reindex();
    endResetModel();
}

void AuctionListModel::reindex() {
    // Filled when a row is first looked up: a re-sort or a reload that nobody asks a row of
    // (a list opened, a column clicked) never pays for it.
    m_rowIndexStale = true;
}

// Rebuilds the auction-to-row lookup from the rows on first use after any change that called
// reindex. onUpdate instead patches it in place when it appends a single row.
const RowIndex& AuctionListModel::rowIndex() const {
    if (m_rowIndexStale) {
        m_rowIndex.rebuild(m_rows);
        m_rowIndexStale = false;
    }
    return m_rowIndex;
}

AuctionListModel::SortRow AuctionListModel::sortRow(AucItem* auction) const {
    const AucItem& item = *auction;
    auto first = [&]() -> std::uint64_t {
        // The sort key picks the column, and the column's Key picks the value read. Each case must
        // order exactly as the same case of compareItems does.
        switch (static_cast<Key>(sortKeyOf(std::abs(m_sortKey) - 1))) {
            case Key::Hit:
                return item.HitFlag;
            case Key::Server:
                return orderedInt(item.ServerNumber);
            case Key::Rating:
                return orderedInt(item.SellerRating);
            case Key::Label:
                return orderedInt(labelOrder(item));
            case Key::Quantity:
                return orderedInt(item.Quantity);
            case Key::Start:
                return orderedInt(item.StartPrice);
            case Key::Current:
                return orderedInt(item.CurrentPrice);
            case Key::BuyNow:
                return orderedInt(item.BuyNowPrice);
            case Key::Reserve:
                // Flags map to 0 and 1, matching compareItems, which compares the != 0 results.
                return item.HasReserve != 0;
            case Key::Bids:
                return orderedInt(item.BidCount);
            case Key::NoExtension:
                return item.NoExtension != 0;
            case Key::Payment:
                return item.PaymentMethods;
            case Key::BidPrice:
                return orderedInt(item.BidPrice);
            case Key::Status:
                // AucItemValue goes in the high 32 bits and BidValue in the low 32, so one
                // unsigned comparison orders by the first and then by the second, as compareItems
                // does.
                return (std::uint64_t{ordered32(static_cast<std::int32_t>(item.AucItemValue))}
                        << 32) |
                       ordered32(static_cast<std::int32_t>(item.BidValue));
            case Key::None:
            case Key::End:  // the end component decides
                return 0;
            case Key::Region:
                // Only the region's number goes here; equal numbers leave the region text to
                // compareItems.
                return orderedInt(regionNumber(item.Region));
            case Key::Id:
                return textPrefix(item.AuctionId);
            case Key::Seller:
                return textPrefix(item.SellerId.key());
            case Key::GroupLabel:
                return textPrefix(item.GroupName.key());
            case Key::Comment:
            case Key::CommentTitle:
                return textPrefix(item.Comment);
            case Key::Title:
                return textPrefix(item.Title);
            case Key::Bidder:
                return textPrefix(item.HighestBidder);
        }
        return 0;
    };
    const double end = item.EndTime.value();
    const bool endKnown = item.EndTime.isValid() && !std::isnan(end);
    // With no sort key the first component stays 0. An unknown end leaves end at 0 and endKnown
    // false.
    return {m_sortKey != 0 ? first() : 0, endKnown ? orderedDouble(end) : 0, auction, endKnown};
}

void AuctionListModel::sortDecorated(std::vector<SortRow>& rows) const {
    // Key 0 keeps the incoming order, which in rebuild is document order.
    if (m_sortKey == 0 || rows.size() < 2) return;
    const int column = std::abs(m_sortKey) - 1;
    const bool descending = m_sortKey < 0;
    const auto key = static_cast<Key>(sortKeyOf(column));
    // Whether equal first components leave more to compare.
    const bool firstDecides = key != Key::Region && key != Key::Id && key != Key::Seller &&
                              key != Key::GroupLabel && key != Key::Comment &&
                              key != Key::CommentTitle && key != Key::Title && key != Key::Bidder;
    // An unknown end time compares equal to any end time; otherwise the mapped doubles order as
    // the times do.
    auto compareEnds = [](const SortRow& a, const SortRow& b) {
        if (!a.endKnown || !b.endKnown || a.end == b.end) return 0;
        return a.end < b.end ? -1 : 1;
    };
    // A stable sort, so rows that compare equal keep their incoming order. The direction flips
    // only the column comparison; ties are then broken by end time ascending in both directions,
    // so a descending price sort lists two auctions at the same price with the earliest-ending
    // first.
    std::stable_sort(rows.begin(), rows.end(), [&](const SortRow& a, const SortRow& b) {
        int c = 0;
        // Key::End compares only the end components. Text and region keys whose first components
        // are equal go on to the full auction comparison.
        if (key == Key::End)
            c = compareEnds(a, b);
        else if (a.first != b.first)
            c = a.first < b.first ? -1 : 1;
        else if (!firstDecides)
            c = compareItems(*a.item, *b.item, column);
        if (descending) c = -c;
        if (c == 0) c = compareEnds(a, b);
        return c < 0;
    });
}

void AuctionListModel::sortRows() {
    // Needs at least two auctions between the markers (more than three rows) to have anything to
    // reorder. Only rows 1 to size - 2 are sorted, so the markers stay in place.
    if (m_sortKey != 0 && m_rows.size() > 3) {
        std::vector<SortRow> rows;
        rows.reserve(m_rows.size() - 2);
        for (auto it = m_rows.begin() + 1; it != m_rows.end() - 1; ++it)
            rows.push_back(sortRow(*it));
        sortDecorated(rows);
        for (std::size_t i = 0; i < rows.size(); ++i) m_rows[i + 1] = rows[i].item;
    }
    // Rows may have moved, so the lookup is marked stale even when nothing was sorted.
    reindex();
}

int AuctionListModel::sortKeyOf(int column) const {
    // A column outside the layout sorts by nothing.
    if (column < 0 || column >= columnCount()) return static_cast<int>(Key::None);
    const auto at = static_cast<std::size_t>(column);
    switch (m_layout) {
        case ListLayout::OneLine:
            return static_cast<int>(kOneLineKeys[at]);
        case ListLayout::TwoLines:
            return static_cast<int>(kTwoLineKeys[at]);
        default:
            return static_cast<int>(kMultiLineKeys[at]);
    }
}

// The label's position in the document's label list. Labels missing from the list come after every
// listed one, ordered by number: with three labels, an unlisted label 7 gets 3 + 7 = 10.
int AuctionListModel::labelOrder(const AucItem& item) const {
    const auto& labels = m_doc.labels().labels();
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (labels[i].Number == item.Label) return static_cast<int>(i);
    return static_cast<int>(labels.size()) + item.Label;
}

// The full comparison, used when the packed keys tie: texts beyond their first eight bytes, a
// region's text after its number, the label after the group name, and the title after the comment.
int AuctionListModel::compareItems(const AucItem& a, const AucItem& b, int column) const {
    const auto key = static_cast<Key>(sortKeyOf(column));
    switch (key) {
        case Key::Hit:
            return threeWay(a.HitFlag, b.HitFlag);
        case Key::Id:
            return compareText(a.AuctionId, b.AuctionId);
        case Key::Server:
            return threeWay(a.ServerNumber, b.ServerNumber);
        case Key::Seller:
            return compareText(a.SellerId.key(), b.SellerId.key());
        case Key::Rating:
            return threeWay(a.SellerRating, b.SellerRating);
        case Key::Region: {
            const int c = threeWay(regionNumber(a.Region), regionNumber(b.Region));
            return c != 0 ? c : compareText(a.Region, b.Region);
        }
        case Key::None:
            return 0;
        case Key::GroupLabel: {
            const int c = compareText(a.GroupName.key(), b.GroupName.key());
            return c != 0 ? c : threeWay(labelOrder(a), labelOrder(b));
        }
        case Key::Label:
            return threeWay(labelOrder(a), labelOrder(b));
        case Key::Comment:
            return compareText(a.Comment, b.Comment);
        case Key::Title:
            return compareText(a.Title, b.Title);
        case Key::CommentTitle: {
            const int c = compareText(a.Comment, b.Comment);
            return c != 0 ? c : compareText(a.Title, b.Title);
        }
        case Key::Quantity:
            return threeWay(a.Quantity, b.Quantity);
        case Key::Start:
            return threeWay(a.StartPrice, b.StartPrice);
        case Key::Current:
            return threeWay(a.CurrentPrice, b.CurrentPrice);
        case Key::BuyNow:
            return threeWay(a.BuyNowPrice, b.BuyNowPrice);
        case Key::Reserve:
            return threeWay(a.HasReserve != 0, b.HasReserve != 0);
        case Key::Bids:
            return threeWay(a.BidCount, b.BidCount);
        case Key::Bidder:
            return compareText(a.HighestBidder, b.HighestBidder);
        case Key::End:
            return compareEnd(a, b);
        case Key::NoExtension:
            return threeWay(a.NoExtension != 0, b.NoExtension != 0);
        case Key::Payment:
            return threeWay(a.PaymentMethods, b.PaymentMethods);
        case Key::BidPrice:
            return threeWay(a.BidPrice, b.BidPrice);
        case Key::Status: {
            const int c = threeWay(a.AucItemValue, b.AucItemValue);
            return c != 0 ? c : threeWay(a.BidValue, b.BidValue);
        }
    }
    return 0;
}

AucItem* AuctionListModel::itemAt(int row) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return nullptr;
    return m_rows[static_cast<std::size_t>(row)];
}

// A negative result means the auction is not in the list, which is how onUpdate treats it.
int AuctionListModel::rowOf(const AucItem* item) const {
    return rowIndex().find(item);
}

// Row numbers are sorted and made unique first, so the auctions come back in list order without
// repeats. Out-of-range rows and markers are dropped: rows {5, 2, 5, 0} give the auctions of rows
// 2 and 5.
std::vector<AucItem*> AuctionListModel::auctionsAt(std::vector<int> rows) const {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<AucItem*> out;
    for (int row : rows) {
        AucItem* item = itemAt(row);
        if (item && !item->isMarker()) out.push_back(item);
    }
    return out;
}

std::vector<AucItem*> AuctionListModel::allAuctions() const {
    // Every row between the head and the tail.
    return std::vector<AucItem*>(m_rows.begin() + 1, m_rows.end() - 1);
}

std::vector<AucItem*> AuctionListModel::unsettledAuctions() const {
    std::vector<AucItem*> out;
    for (AucItem* item : allAuctions())
        if (!(item->Ended && !item->HighestBidder.empty())) out.push_back(item);
    return out;
}

std::vector<AucItem*> AuctionListModel::overdueAuctions() const {
    const core::OleDate t = now();
    std::vector<AucItem*> out;
    for (AucItem* item : unsettledAuctions())
        if (item->EndTime < t) out.push_back(item);
    return out;
}

bool AuctionListModel::isBlacklisted(const AucItem& item) const {
    // An empty seller id never matches the blacklist.
    return !item.SellerId.key().empty() && m_doc.blacklist().find(item.SellerId.key()) != nullptr;
}

std::uint32_t AuctionListModel::labelColour(const AucItem& item) const {
    const core::LabelDef* label = m_doc.labels().find(item.Label);
    if (!label) return kBlack;
    const auto bgr = static_cast<std::uint32_t>(label->Colour);
    // Swaps the lowest and third bytes into the 0x00RRGGBB order used here, so 0x0000FF becomes
    // 0xFF0000. A missing label gives black.
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

std::string AuctionListModel::labelName(const AucItem& item) const {
    const core::LabelDef* label = m_doc.labels().find(item.Label);
    return label ? label->Name : std::string();
}

std::string AuctionListModel::cellText(int row, int column) const {
    const AucItem* item = itemAt(row);
    // Marker rows and columns outside the layout have no text.
    if (!item || item->isMarker() || column < 0 || column >= columnCount()) return {};
    switch (m_layout) {
        case ListLayout::OneLine:
            return oneLineCell(*item, column);
        case ListLayout::TwoLines:
            return twoLineCell(*item, column);
        default:
            return multiLineCell(*item, column);
    }
}

std::string AuctionListModel::oneLineCell(const AucItem& item, int column) const {
    const core::OleDate t = now();
    switch (column) {
        case 0:
            return std::string(item.hitText());
        case 1:
            return item.AuctionId;
        case 2:
            return intText(item.ServerNumber);
        case 3:
            return item.sellerText();
        case 4:
            return ratingText(item);
        case 5:
            return item.Region;
        case 6:
            // The picture column; the delegate paints the thumbnail here instead of text.
            return {};
        case 7:
            return groupText(item);
        case 8:
            return labelName(item);
        case 9:
            return item.Comment;
        case 10:
            return item.Title;
        case 11:
            return intText(item.Quantity);
        case 12:
            return priceText(item.StartPrice);
        case 13:
            return currentPriceText(item);
        case 14:
            return buyNowText(item, true);
        case 15:
            return item.HasReserve ? std::string(text(core::TextId::HighestMark)) : std::string();
        case 16:
            // The bid count stays blank while a running auction has no bids, and shows even 0 once
            // the auction has ended.
            return item.Ended || item.BidCount != 0 ? std::to_string(item.BidCount) : std::string();
        case 17:
            return highestBidderText(item, t) +
                   (item.Ended ? std::string(text(core::TextId::ConfirmedMark)) : std::string());
        case 18:
            return endDateText(item.EndTime, m_dateEndStyle);
        case 19:
            return timeLeftText(item.EndTime, t, m_timeLeftStyle);
        case 20:
            return std::string(item.NoExtension ? text(core::TextId::NoExtensionMark)
                                                : text(core::TextId::BlankPane));
        case 21:
            return item.paymentText(false);
        case 22:
            return priceText(item.BidPrice);
        case 23: {
            const std::string info = item.informationStatusText();
            // The information status comes before the bid status, joined by a space only when it
            // is not empty.
            return info.empty() ? item.BidStatusText() : info + " " + item.BidStatusText();
        }
        default:
            return {};
    }
}

std::string AuctionListModel::twoLineCell(const AucItem& item, int column) const {
    const core::OleDate t = now();
    const std::string confirmed =
        item.Ended ? std::string(text(core::TextId::ConfirmedMark)) : std::string();
    switch (column) {
        case 0:
            return std::string(item.hitText());
        case 1:
            return joinLines({item.AuctionId, item.ServerNumber
                                                  ? textf(core::TextId::ServerNumber,
                                                          static_cast<int>(item.ServerNumber))
                                                  : ""});
        case 2:
            return joinLines({item.sellerText(), ratingText(item)});
        case 3:
            return {};
        case 4:
            return joinLines({groupText(item), labelName(item)});
        case 5: {
            std::string prefix;
            // With CommentBreak, the comment gets its own line above the title. Otherwise a
            // non-empty comment is joined to the title on one line by the Square text, and the
            // delegate wraps the whole cell.
            if (item.CommentBreak)
                prefix = item.Comment + "\n";
            else if (!item.Comment.empty())
                prefix = item.Comment + std::string(text(core::TextId::Square));
            return prefix + item.Title;
        }
        case 6:
            // Quantity and payment share the second line; a quantity of 0 leaves only a space
            // before the payment text.
            return joinLines({item.Region, intText(item.Quantity) + " " + item.paymentText(true)});
        case 7:
            return joinLines(
                {highestBidderText(item, t), std::to_string(item.BidCount) + " " + confirmed});
        case 8:
            return joinLines({endDateText(item.EndTime, m_dateEndStyle),
                              std::string(item.NoExtension ? text(core::TextId::NoExtensionMark)
                                                           : text(core::TextId::BlankPane)) +
                                  " " + timeLeftText(item.EndTime, t, m_timeLeftStyle)});
        case 9:
            return joinLines({priceText(item.StartPrice), buyNowText(item, true)});
        case 10:
            return joinLines({currentPriceText(item), priceText(item.BidPrice)});
        case 11:
            return joinLines({item.informationStatusText(), item.BidStatusText()});
        default:
            return {};
    }
}

std::string AuctionListModel::multiLineCell(const AucItem& item, int column) const {
    const core::OleDate t = now();
    const bool seven = m_layout == ListLayout::SevenLines;
    const std::string confirmed =
        item.Ended ? std::string(text(core::TextId::ConfirmedMark)) : std::string();
    const std::string server =
        item.ServerNumber ? textf(core::TextId::ServerNumber, static_cast<int>(item.ServerNumber))
                          : "";
    switch (column) {
        case 0:
            return std::string(item.hitText());
        case 1:
            // The seven-line layout gives quantity, payment, auction id and server a line each,
            // seven lines in all. The five-line layout pairs quantity with payment and puts the
            // server after the id in brackets, five lines in all.
            if (seven)
                return joinLines(
                    {item.sellerText(), ratingText(item), item.Region,
                     std::string(text(core::TextId::QuantityLabel)) + intText(item.Quantity),
                     std::string(text(core::TextId::PaymentLabel)) + item.paymentText(false),
                     item.AuctionId, server});
            return joinLines({item.sellerText(), ratingText(item), item.Region,
                              std::string(text(core::TextId::QuantityLabel)) +
                                  intText(item.Quantity) + " " + item.paymentText(true),
                              item.AuctionId + "(" + server + ")"});
        case 2:
            return {};
        case 3:
            return joinLines({groupText(item), labelName(item), item.Comment});
        case 4:
            return joinLines({item.Title, item.Description});
        case 5:
            return joinLines(
                {endDateText(item.EndTime, m_dateEndStyle),
                 timeLeftText(item.EndTime, t, m_timeLeftStyle),
                 std::string(item.NoExtension ? text(core::TextId::NoExtensionMark)
                                              : text(core::TextId::BlankPane)),
                 std::string(text(core::TextId::HighestBidderLabel)) + highestBidderText(item, t),
                 std::string(text(core::TextId::BidCountLabel)) + std::to_string(item.BidCount)});
        case 6:
            return joinLines(
                {std::string(text(core::TextId::StartPriceLabel)) + priceText(item.StartPrice),
                 std::string(text(core::TextId::BuyNowPriceLabel)) + buyNowText(item, false),
                 std::string(text(core::TextId::CurrentPriceLabel)) + currentPriceText(item) + " " +
                     confirmed,
                 std::string(text(core::TextId::ReservationLabel)) + priceText(item.BidPrice),
                 item.BidStatusText()});
        case 7:
            // The delegate wraps this status over the whole cell.
            return item.informationStatusText();
        default:
            return {};
    }
}

std::uint32_t AuctionListModel::reservationColour(const AucItem& item) const {
    // A reservation below the current price is red. When m_userId is set and equals the highest
    // bidder it is blue; otherwise it is green.
    if (item.BidPrice < item.CurrentPrice) return kRed;
    return !m_userId.empty() && item.HighestBidder == m_userId ? kBlue : kGreen;
}

std::uint32_t AuctionListModel::cellColour(int row, int column, int line) const {
    const AucItem* item = itemAt(row);
    if (!item || item->isMarker()) return kBlack;
    return lineColour(*item, row, column, line);
}

std::uint32_t AuctionListModel::lineColour(const AucItem& item, int row, int column,
                                           int line) const {
    (void)row;
    // Read once per call; the ended and buy-now checks of this line use this time.
    const core::OleDate t = now();
    const bool ended = hasEnded(item, t);
    const std::uint32_t base = ended ? kGrey : kBlack;
    const bool labelled = item.Label != 0;
    const bool reserved = item.BidPrice > 0;
    // The buy-now price counts as reached when a running auction's current price meets a non-zero
    // buy-now price.
    const bool buyNowReached =
        !ended && item.BuyNowPrice > 0 && item.CurrentPrice >= item.BuyNowPrice;
    const bool mine = !m_userId.empty() && item.HighestBidder == m_userId;
    // The hit column is red in every layout.
    if (column == 0) return kRed;
    switch (m_layout) {
        case ListLayout::OneLine:
            switch (column) {
                case 4:
                    return hasPoorRating(item) ? kRed : base;
                case 8:
                case 9:
                case 10:
                    return labelled ? labelColour(item) : base;
                case 13:
                    return item.HasReserve ? kGrey : base;
                case 14:
                    return buyNowReached ? kDarkRed : base;
                case 17:
                    return mine ? kBlue : base;
                case 22:
                case 23:
                    return reserved ? reservationColour(item) : base;
                default:
                    return base;
            }
        case ListLayout::TwoLines:
            switch (column) {
                case 2:
                    return line == 1 && hasPoorRating(item) ? kRed : base;
                case 4:
                case 5:
                    return labelled ? labelColour(item) : base;
                case 7:
                    return line == 0 && mine ? kBlue : base;
                case 9:
                    return line == 1 && buyNowReached ? kDarkRed : base;
                case 10:
                    if (line == 0) return item.HasReserve ? kGrey : base;
                    return reserved ? reservationColour(item) : base;
                case 11:
                    return reserved ? reservationColour(item) : base;
                default:
                    return base;
            }
        default:
            switch (column) {
                case 1:
                    return line == 1 && hasPoorRating(item) ? kRed : base;
                case 3:
                    return line == 1 && labelled ? labelColour(item) : base;
                case 4:
                    return line == 0 && labelled ? labelColour(item) : base;
                case 5:
                    if (line == 2) return item.NoExtension && !ended ? kDarkRed : base;
                    if (line == 3) return mine ? kBlue : base;
                    return base;
                case 6:
                    if (line == 1) return buyNowReached ? kDarkRed : base;
                    if (line >= 2 && reserved) return reservationColour(item);
                    if (line == 2 && item.HasReserve) return kGrey;
                    return base;
                default:
                    return base;
            }
    }
}

char AuctionListModel::lineAlignment(int column, int line) const {
    if (column < 0 || column >= columnCount()) return 'L';
    // In the two-line layout, the id/server and seller/rating cells put their second line on the
    // right.
    if (m_layout == ListLayout::TwoLines && (column == 1 || column == 2) && line == 1) return 'R';
    if (m_layout != ListLayout::OneLine && m_layout != ListLayout::TwoLines && column == 5 &&
        line >= 3)
        return 'L';
    const std::string_view align =
        m_layout == ListLayout::OneLine
            ? kOneLineAlign
            : (m_layout == ListLayout::TwoLines ? kTwoLineAlign : kMultiLineAlign);
    return align[static_cast<std::size_t>(column)];
}

bool AuctionListModel::lineBold(int row, int column, int line) const {
    const AucItem* item = itemAt(row);
    if (!item || item->isMarker()) return false;
    if (column == 0) return true;
    if (m_layout == ListLayout::OneLine || m_layout == ListLayout::TwoLines) return false;
    if (column == 1 && line == 1) return hasPoorRating(*item);
    if (column == 4 && line == 0) return true;
    if (column == 6 && line >= 2) return item->BidPrice >= 1;
    return false;
}

std::uint32_t AuctionListModel::rowBackground(int row) const {
    const AucItem* item = itemAt(row);
    if (!item || item->isMarker()) return kWhite;
    // A blacklisted seller darkens the whole row. Otherwise odd rows are tinted, so row 1, the
    // first auction, is tinted and row 2 is white.
    if (isBlacklisted(*item)) return 0x404040;
    return row % 2 == 1 ? 0xDCFFFF : kWhite;
}

std::optional<std::uint32_t> AuctionListModel::squareColour(int row, int column) const {
    const AucItem* item = itemAt(row);
    if (!item || item->isMarker()) return std::nullopt;
    // In the multi-line layouts the group cell's second line is the label's.
    const int labelColumn =
        m_layout == ListLayout::OneLine ? 8 : (m_layout == ListLayout::TwoLines ? 4 : 3);
    const int timeColumn =
        m_layout == ListLayout::OneLine ? 19 : (m_layout == ListLayout::TwoLines ? 8 : 5);
    // The label column gets the label colour (black for an unknown label); the time-left column
    // gets the urgency colour only when the end time is valid.
    if (column == labelColumn) return labelColour(*item);
    if (column == timeColumn && item->EndTime.isValid()) return urgencyColour(item->EndTime, now());
    return std::nullopt;
}

void AuctionListModel::refreshTimeLeft() {
    // Only the two markers are listed, so there is nothing to refresh.
    if (m_rows.size() <= 2) return;
    const int column =
        m_layout == ListLayout::OneLine ? 19 : (m_layout == ListLayout::TwoLines ? 8 : 5);
    // Only the time-left column of the auction rows, and only its text and square, so views
    // repaint no other cell.
    emit dataChanged(index(1, column), index(static_cast<int>(m_rows.size()) - 2, column),
                     {Qt::DisplayRole, SquareColourRole});
}

int AuctionListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int AuctionListModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    switch (m_layout) {
        case ListLayout::OneLine:
            return static_cast<int>(std::size(kOneLineKeys));
        case ListLayout::TwoLines:
            return static_cast<int>(std::size(kTwoLineKeys));
        default:
            return static_cast<int>(std::size(kMultiLineKeys));
    }
}

QVariant AuctionListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int row = index.row(), column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            return toQString(cellText(row, column));
        // One alignment for the whole cell; per-line alignment comes only from lineAlignment,
        // which the delegate uses.
        case Qt::TextAlignmentRole: {
            const std::string_view align =
                m_layout == ListLayout::OneLine
                    ? kOneLineAlign
                    : (m_layout == ListLayout::TwoLines ? kTwoLineAlign : kMultiLineAlign);
            const char a = align[static_cast<std::size_t>(column)];
            const Qt::Alignment h =
                a == 'R' ? Qt::AlignRight : (a == 'C' ? Qt::AlignHCenter : Qt::AlignLeft);
            return QVariant::fromValue(h | Qt::AlignVCenter);
        }
        case Qt::ForegroundRole:
            return toQColor(cellColour(row, column));
        case Qt::BackgroundRole:
            return toQColor(rowBackground(row));
        // Only the hit column is bold through this role; the delegate takes its per-line boldness
        // from lineBold.
        case Qt::FontRole:
            if (column == 0) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        // Both roles give the square colour, or nothing for a cell without a square.
        case SquareColourRole:
        case Qt::DecorationRole: {
            const auto colour = squareColour(row, column);
            return colour ? QVariant(toQColor(*colour)) : QVariant();
        }
        default:
            return {};
    }
}

QVariant AuctionListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    const core::TextId id =
        m_layout == ListLayout::OneLine
            ? core::TextId::ColumnsOneLine
            : (m_layout == ListLayout::TwoLines ? core::TextId::ColumnsTwoLines
                                                : core::TextId::ColumnsManyLines);
    // The section-th piece of the layout's column-title text.
    return toQString(std::string(core::textPiece(id, static_cast<std::size_t>(section))));
}

void AuctionListModel::onUpdate(const void* sender, core::UpdateHint hint,
                                const core::UpdateObject& object) {
    (void)sender;
    using core::UpdateHint;
    switch (hint) {
        case UpdateHint::AuctionAdded: {
            AucItem* const* added = std::get_if<AucItem*>(&object);
            if (!added || !*added) return;
            AucItem* item = *added;
            // rowOf refreshes the lookup when it is stale, so the insertion below can patch it
            // instead of marking it stale.
            const int row = rowOf(item);
            // An added auction may already be listed. If listed and now hidden, it leaves; if
            // listed and still shown, it is redrawn; if unlisted and shown, it goes just before
            // the tail without sorting; if unlisted and hidden, nothing happens.
            if (isHidden(*item)) {
                if (row >= 0) {
                    beginRemoveRows({}, row, row);
                    m_rows.erase(m_rows.begin() + row);
                    // Later rows shift up, so the whole lookup is marked stale.
                    reindex();
                    endRemoveRows();
                }
            } else if (row >= 0) {
                onRedrawItem(*item);
            } else {
                const int at = static_cast<int>(m_rows.size()) - 1;
                beginInsertRows({}, at, at);
                m_rows.insert(m_rows.begin() + at, item);
                // Only the tail moves (the index is current: rowOf just read it).
                m_rowIndex.set(item, at);
                // The tail moves down one row; the rows above keep their numbers.
                m_rowIndex.set(m_tail.get(), at + 1);
                endInsertRows();
            }
            return;
        }
        case UpdateHint::AuctionRejected: {
            AucItem* const* removed = std::get_if<AucItem*>(&object);
            const int row = removed ? rowOf(*removed) : -1;
            if (row >= 0) {
                beginRemoveRows({}, row, row);
                m_rows.erase(m_rows.begin() + row);
                reindex();
                endRemoveRows();
            }
            return;
        }
        case UpdateHint::GroupRenamed:
            // Group names appear in the cell texts, so every cell is reported as changed.
            if (rowCount() > 0)
                emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
            return;
        case UpdateHint::GroupAdded:
        case UpdateHint::GroupLimitsChanged:
        case UpdateHint::SellerUpdated:
        case UpdateHint::AccountChanged:
        case UpdateHint::LoginStateChanged:
            // These hints leave the rows and the cells as they are.
            return;
        default:
            // Any other change re-filters and re-sorts the whole list.
            rebuild();
            return;
    }
}

void AuctionListModel::onRedrawItem(AucItem& item) {
    const int row = rowOf(&item);
    // Reports every column of the auction's row as changed; an auction not in the list causes
    // nothing.
    if (row >= 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

}  // namespace sorvikan::ui
