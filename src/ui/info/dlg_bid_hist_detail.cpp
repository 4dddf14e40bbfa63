/*
 * Shows a list of bid histories one at a time. The previous and next buttons step an index, and
 * showHistory() rebuilds the caption and table from tools::bidHistoryTable for that history. Each
 * row carries a colour kind, stored on its first cell under kColourRole. RowColourDelegate reads
 * that value back so the selection highlight keeps red and blue text. textColour() and
 * background() serve both the item painting and the delegate, so the two agree. The window's
 * placement is loaded on construction and stored in done().
 */
#include "ui/info/dlg_bid_hist_detail.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/text_table.h"
#include "ui/qt_text.h"
#include "ui/window_placement.h"

namespace sorvikan::ui {

namespace {

using Colour = tools::BidHistoryTable::Colour;

// Custom item role holding the row's Colour as an int; only column 0 gets it.
constexpr int kColourRole = Qt::UserRole + 1;

// The selection keeps red and blue rows in their colour; only black turns white on it.
class RowColourDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The colour is read from column 0, so every cell of the row uses the row's colour.
        const auto colour = static_cast<Colour>(index.siblingAtColumn(0).data(kColourRole).toInt());
        // Both groups are set so the selection looks the same whether or not the table has focus.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            option->palette.setColor(group, QPalette::Highlight,
                                     DlgBidHistDetail::background(index.row(), true));
            option->palette.setColor(group, QPalette::HighlightedText,
                                     DlgBidHistDetail::textColour(colour, true));
        }
    }
};

}  // namespace

QColor DlgBidHistDetail::textColour(Colour colour, bool selected) {
    switch (colour) {
        case Colour::Red:
            return QColor(255, 0, 0);
        case Colour::Blue:
            return QColor(0, 0, 255);
        case Colour::Black:
            break;
    }
    // Only black depends on selection: black text on plain rows, white text on the selected one.
    return selected ? QColor(255, 255, 255) : QColor(0, 0, 0);
}

QColor DlgBidHistDetail::background(int row, bool selected) {
    if (selected) return QColor(49, 106, 197);
    // Odd rows are light cyan and even rows white, so row 0 is white, row 1 cyan and row 2 white.
    return row % 2 == 1 ? QColor(220, 255, 255) : QColor(255, 255, 255);
}

DlgBidHistDetail::DlgBidHistDetail(std::vector<site::BidHistory> histories,
                                   core::Settings& settings, QWidget* parent)
    : QDialog(parent), m_histories(std::move(histories)), m_settings(settings) {
    setWindowTitle(QStringLiteral("詳細な入札履歴"));
    setSizeGripEnabled(true);
    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_previous = new QPushButton(QStringLiteral("<"), this);
    m_next = new QPushButton(QStringLiteral(">"), this);
    // These buttons are not auto-default, so Enter reaches the OK button instead of stepping
    // through histories.
    for (QPushButton* button : {m_previous, m_next}) {
        button->setAutoDefault(false);
        button->setFixedWidth(32);
    }
    m_caption = new QLabel(this);
    m_caption->setTextFormat(Qt::PlainText);
    top->addWidget(m_previous);
    top->addWidget(m_next);
    top->addWidget(m_caption, 1);
    column->addLayout(top);

    m_table = new QTableWidget(this);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    // Row height follows the font, with six pixels of room.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->setShowGrid(true);
    m_table->setItemDelegate(new RowColourDelegate(m_table));
    column->addWidget(m_table, 1);

    auto* note = new QLabel(
        QStringLiteral("※黒文字の価格は自動入札を、赤文字は手動入札を、青文字は即買を表します。"),
        this);
    note->setWordWrap(true);
    column->addWidget(note);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(ok, 0, Qt::AlignRight);

    connect(m_previous, &QPushButton::clicked, this, [this] { showHistory(m_current - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showHistory(m_current + 1); });
    resize(640, 420);
    // The default size applies only when no stored placement overrides it.
    if (loadPlacement(*this, m_settings, "DlgBidHistDetail", true) == kShowMaximized)
        setWindowState(Qt::WindowMaximized);
    // Runs last, after every widget it touches exists.
    showHistory(0);
}

DlgBidHistDetail::~DlgBidHistDetail() = default;

void DlgBidHistDetail::showHistory(int index) {
    const int count = static_cast<int>(m_histories.size());
    // The upper bound is at least 0, so an empty list still gives index 0. With 3 histories, index
    // 5 becomes 2 and next is disabled.
    m_current = std::clamp(index, 0, std::max(0, count - 1));
    m_previous->setEnabled(m_current > 0);
    m_next->setEnabled(m_current + 1 < count);
    // With no histories, both buttons are disabled and the table is emptied.
    if (count == 0) {
        m_caption->clear();
        m_table->setRowCount(0);
        m_table->setColumnCount(0);
        return;
    }
    const site::BidHistory& history = m_histories[static_cast<std::size_t>(m_current)];
    m_caption->setText(
        fromEngine(core::formatText("%d/%d %s", m_current + 1, count, history.Title.c_str())));

    const tools::BidHistoryTable laid = tools::bidHistoryTable(history);
    // Columns of a previous history that has more bidders go.
    m_table->clear();
    m_table->setColumnCount(static_cast<int>(laid.headers.size()));
    QStringList headers;
    for (const std::string& header : laid.headers) headers << fromEngine(header);
    m_table->setHorizontalHeaderLabels(headers);
    m_table->setRowCount(static_cast<int>(laid.rows.size()));
    for (int row = 0; row < static_cast<int>(laid.rows.size()); ++row) {
        const tools::BidHistoryTable::Row& source = laid.rows[static_cast<std::size_t>(row)];
        for (int col = 0; col < m_table->columnCount(); ++col) {
            const std::size_t at = static_cast<std::size_t>(col);
            auto* item = new QTableWidgetItem(
                at < source.cells.size() ? fromEngine(source.cells[at]) : QString());
            item->setForeground(textColour(source.colour, false));
            item->setBackground(background(row, false));
            // Amounts line up on the right; the time and the words on the left.
            if (col > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (col == 0) item->setData(kColourRole, static_cast<int>(source.colour));
            m_table->setItem(row, col, item);
        }
    }
    m_table->resizeColumnsToContents();
}

void DlgBidHistDetail::done(int result) {
    // Placement is stored on every close path before the base class ends the dialog.
    storePlacement(*this, m_settings, "DlgBidHistDetail", maximizedOrNormal(*this));
    QDialog::done(result);
}

}  // namespace sorvikan::ui
