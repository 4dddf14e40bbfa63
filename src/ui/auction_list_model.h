#pragma once

// The document's auctions as rows of the main list, in one of four layouts (one, two, five or
// seven text lines per auction), with a head and a tail marker row that stay first and last,
// the list's filters and sort order. Views read texts, alignment and colours through the usual
// roles; the engine texts are CP932 and become UTF-8 only here.

#include <QAbstractTableModel>
#include <QColor>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/auc_item.h"
#include "core/doc_observer.h"
#include "core/ole_date.h"
#include "ui/row_index.h"

namespace sorvikan::core {
class CVeltoDoc;
class Clock;
}  // namespace sorvikan::core

namespace sorvikan::ui {

enum class ListLayout { OneLine = 0, TwoLines = 1, FiveLines = 2, SevenLines = 3 };

struct ListFilters {
    int dateFilter = -1;                     // whole days after the end; -1 shows all
    std::uint32_t labelFilter = 0xFFFFFFFF;  // bit (Label mod 32) shows the label
};

class AuctionListModel : public QAbstractTableModel, public core::DocObserver {
public:
    // The colour of the square drawn left of a cell (label, urgency), as a QColor.
    static constexpr int SquareColourRole = Qt::UserRole + 1;

    AuctionListModel(core::CVeltoDoc& doc, std::shared_ptr<const core::Clock> clock,
                     QObject* parent = nullptr);
    ~AuctionListModel() override;

    ListLayout layout() const { return m_layout; }
    int linesPerRow() const;
    int imageColumn() const;
    // Rebuilds the rows; the sort key becomes the layout's initial one.
    void setLayout(ListLayout layout);
    // Another layout over the same rows in their present order (a layout switch keeps the
    // user's place); the new layout's sort key applies from the next sort on.
    void switchLayout(ListLayout layout);
    // The settings section of the layout's column widths and order.
    static std::string columnSection(ListLayout layout);
    static int initialSortKey(ListLayout layout);
    void setUserId(std::string userId) { m_userId = std::move(userId); }
    void setStyles(int dateEndStyle, int timeLeftStyle);
    int dateEndStyle() const { return m_dateEndStyle; }
    int timeLeftStyle() const { return m_timeLeftStyle; }
    const ListFilters& filters() const { return m_filters; }
    void setFilters(const ListFilters& filters);

    // +k ascending on column k-1, -k descending, 0 none.
    int sortKey() const { return m_sortKey; }
    void setSortKey(int key);
    // A header click: the same column reverses, another sorts ascending.
    void sortByColumn(int column);

    void rebuild();
    bool isHidden(const core::AucItem& item) const;

    core::AucItem* itemAt(int row) const;
    int rowOf(const core::AucItem* item) const;
    // The auctions of the given rows in row order; marker rows are skipped.
    std::vector<core::AucItem*> auctionsAt(std::vector<int> rows) const;
    std::vector<core::AucItem*> allAuctions() const;
    // All auction rows except ended auctions that have a highest bidder (nothing left to learn).
    std::vector<core::AucItem*> unsettledAuctions() const;
    // Of those, the rows whose end time has passed.
    std::vector<core::AucItem*> overdueAuctions() const;
    std::size_t auctionCount() const { return m_rows.size() - 2; }

    // The cell as engine text, lines separated by '\n'.
    std::string cellText(int row, int column) const;
    // Text colour of one line of a cell before selection lightening, 0x00RRGGBB.
    std::uint32_t cellColour(int row, int column, int line = 0) const;
    std::uint32_t rowBackground(int row) const;
    // 'L', 'R' or 'C' for one line of a cell: some lines differ from their column.
    char lineAlignment(int column, int line) const;
    bool lineBold(int row, int column, int line) const;
    // 0x00RRGGBB, or nothing.
    std::optional<std::uint32_t> squareColour(int row, int column) const;

    core::OleDate nowLocal() const { return now(); }

    // The time-left texts change with the clock.
    void refreshTimeLeft();

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    // core::DocObserver
    void onUpdate(const void* sender, core::UpdateHint hint,
                  const core::UpdateObject& object) override;
    void onRedrawItem(core::AucItem& item) override;

private:
    struct SortRow;

    core::OleDate now() const;
    // With now read once for a whole pass over the list.
    bool isHidden(const core::AucItem& item, core::OleDate now) const;
    // The column's sort key (a value of the source's Key).
    int sortKeyOf(int column) const;
    // The row's values for the present sort key.
    SortRow sortRow(core::AucItem* item) const;
    // In the order of m_sortKey; none leaves them as they are.
    void sortDecorated(std::vector<SortRow>& rows) const;
    const RowIndex& rowIndex() const;
    int labelOrder(const core::AucItem& item) const;
    int compareItems(const core::AucItem& a, const core::AucItem& b, int column) const;
    void sortRows();
    void reindex();
    std::uint32_t lineColour(const core::AucItem& item, int row, int column, int line) const;
    bool isBlacklisted(const core::AucItem& item) const;
    std::uint32_t labelColour(const core::AucItem& item) const;
    std::string labelName(const core::AucItem& item) const;
    std::string oneLineCell(const core::AucItem& item, int column) const;
    std::string twoLineCell(const core::AucItem& item, int column) const;
    std::string multiLineCell(const core::AucItem& item, int column) const;
    std::uint32_t reservationColour(const core::AucItem& item) const;

    core::CVeltoDoc& m_doc;
    std::shared_ptr<const core::Clock> m_clock;
    ListLayout m_layout = ListLayout::TwoLines;
    int m_sortKey = 9;
    int m_dateEndStyle = 0;
    int m_timeLeftStyle = 0;
    std::string m_userId;
    ListFilters m_filters;
    std::unique_ptr<core::AucItem> m_head;
    std::unique_ptr<core::AucItem> m_tail;
    std::vector<core::AucItem*> m_rows;
    mutable RowIndex m_rowIndex;
    mutable bool m_rowIndexStale = true;
};

}  // namespace sorvikan::ui
