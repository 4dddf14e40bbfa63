/*
 * Shows per-bidder statistics computed once from the given histories: the bidder id, the number of
 * auctions bid in and the number lost. Header clicks go to clickColumn(), which updates m_sort,
 * re-sorts m_stats through tools::sortBidderStats and refills the table. The widget's own sorting
 * stays off. The window's placement is loaded at construction and stored in done().
 */
#include "ui/info/dlg_check_whooper.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/qt_text.h"
#include "ui/window_placement.h"

namespace sorvikan::ui {

namespace {

// Maps a header section index to its sort column, so its order must match the three header labels.
constexpr tools::BidderColumn kColumns[] = {
    tools::BidderColumn::Id, tools::BidderColumn::AuctionsBid, tools::BidderColumn::AuctionsLost};

}  // namespace

DlgCheckWhooper::DlgCheckWhooper(const std::vector<site::BidHistory>& histories,
                                 core::Settings& settings, QWidget* parent)
    : QDialog(parent), m_stats(tools::analyseBidders(histories)), m_settings(settings) {
    setWindowTitle(QStringLiteral("入札者分析"));
    setSizeGripEnabled(true);
    auto* column = new QVBoxLayout(this);
    m_count = new QLabel(
        uiText(core::TextId::AuctionCountLabel) + QString::number(histories.size()), this);
    column->addWidget(m_count);
    m_table = new QTableWidget(0, 3, this);
    m_table->setHorizontalHeaderLabels({uiText(core::TextId::YahooId),
                                        uiText(core::TextId::TotalBids),
                                        uiText(core::TextId::LosingBids)});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionsClickable(true);
    // The id column takes the spare width, while the counts fit their contents.
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    // The order is the analysis' own (IDs without case, counts as numbers), not the widget's.
    m_table->setSortingEnabled(false);
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { clickColumn(section); });
    column->addWidget(m_table, 1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(ok, 0, Qt::AlignRight);
    resize(420, 400);
    if (loadPlacement(*this, m_settings, "DlgCheckWhooper", true) == kShowMaximized)
        setWindowState(Qt::WindowMaximized);
    // Sorts by m_sort's initial state before the first fill.
    tools::sortBidderStats(m_stats, m_sort.column, m_sort.reversed);
    fill();
}

void DlgCheckWhooper::clickColumn(int column) {
    // Sections outside the three mapped columns are ignored.
    if (column < 0 || column >= static_cast<int>(std::size(kColumns))) return;
    m_sort.click(kColumns[column]);
    tools::sortBidderStats(m_stats, m_sort.column, m_sort.reversed);
    fill();
}

void DlgCheckWhooper::fill() {
    // Rows are overwritten in place, because setItem replaces any earlier item in the cell.
    m_table->setRowCount(static_cast<int>(m_stats.size()));
    for (int row = 0; row < static_cast<int>(m_stats.size()); ++row) {
        const tools::BidderStats& stats = m_stats[static_cast<std::size_t>(row)];
        m_table->setItem(row, 0, new QTableWidgetItem(fromEngine(stats.bidderId)));
        // Columns 1 and 2 hold the two counts, right-aligned as numbers.
        for (const auto& [col, value] :
             {std::pair{1, stats.auctionsBid}, std::pair{2, stats.auctionsLost}}) {
            auto* item = new QTableWidgetItem(QString::number(value));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(row, col, item);
        }
    }
}

void DlgCheckWhooper::done(int result) {
    // Stores placement on every close path before the dialog ends.
    storePlacement(*this, m_settings, "DlgCheckWhooper", maximizedOrNormal(*this));
    QDialog::done(result);
}

}  // namespace sorvikan::ui
