/*
 * Paints each auction-list cell from the model's per-line rules rather than from the standard item
 * roles. paint asks AuctionListModel for the row's background, the colour square, and each line's
 * colour, boldness and alignment, then draws the cell's newline-separated display text line by
 * line. sizeHint measures the same lines in the same fonts, so a column fitted to it shows its
 * text unelided. Thumbnails are decoded once and cached under a key made from their bytes, so a
 * repaint of the picture column only scales and draws.
 */
#include "ui/auction_list_delegate.h"

#include <QPainter>
#include <algorithm>

#include "core/auc_item.h"
#include "site/builtin_pictures.h"
#include "ui/auction_list_model.h"
#include "ui/list_cell_texts.h"

namespace sorvikan::ui {

namespace {

// Splits a 0x00RRGGBB value into its three bytes and ignores the top byte; for example, 0x123456
// gives red 0x12, green 0x34 and blue 0x56.
QColor toQColor(std::uint32_t rgb) {
    return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>(rgb & 0xFF));
}

constexpr std::uint32_t kSelectedBackground = 0x316AC5;

}  // namespace

AuctionListDelegate::AuctionListDelegate(AuctionListModel& model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model) {}

void AuctionListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const int row = index.row(), column = index.column();
    const core::AucItem* item = m_model.itemAt(row);
    // A missing item is treated as a marker, so the head and tail rows get only their background
    // and never the selection colour.
    const bool marker = !item || item->isMarker();
    const bool selected = !marker && (option.state & QStyle::State_Selected);
    painter->save();
    painter->fillRect(option.rect,
                      toQColor(selected ? kSelectedBackground : m_model.rowBackground(row)));
    if (marker) {
        painter->restore();
        return;
    }
    // The text area is inset by the padding on the left and right and by two pixels above and
    // below; the square and the text are placed inside it.
    QRect area = option.rect.adjusted(kPadding, 2, -kPadding, -2);
    // The picture column is drawn entirely by paintThumbnail, over the full cell rather than the
    // padded area.
    if (column == m_model.imageColumn()) {
        paintThumbnail(painter, option.rect, index);
        painter->restore();
        return;
    }
    const QFontMetrics metrics(option.font);
    if (const auto square = m_model.squareColour(row, column)) {
        // The square is four pixels shorter than a line, so a 16-pixel line gives a 12-pixel
        // square; the text then starts four pixels to its right.
        const int side = metrics.height() - 4;
        // With several lines the square sits on the second, the label or time-left line.
        const int top = m_model.linesPerRow() == 1 ? area.center().y() - side / 2
                                                   : area.top() + metrics.height() + 2;
        const QRect box(area.left(), top, side, side);
        painter->fillRect(box, toQColor(*square));
        painter->setPen(QColor(64, 64, 64));
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        area.setLeft(box.right() + 4);
    }
    const QStringList lines = index.data(Qt::DisplayRole).toString().split(QLatin1Char('\n'));
    const bool single = m_model.linesPerRow() == 1;
    // In a selected row, a line whose rule colour equals this base (grey once the auction has
    // ended, black otherwise) turns white, and any other colour is lightened so it stays apart
    // from the base.
    const std::uint32_t base = hasEnded(*item, m_model.nowLocal()) ? 0x808080 : 0x000000;
    int y = single ? area.center().y() - metrics.height() / 2 : area.top();
    const bool multi = m_model.linesPerRow() > 2;
    for (int i = 0; i < lines.size(); ++i) {
        // Stops when the next line would pass the cell's bottom, but always draws the first line
        // so that even a short row shows something.
        if (y + metrics.height() > option.rect.bottom() + 1 && i > 0) break;
        std::uint32_t colour = m_model.cellColour(row, column, i);
        if (selected) colour = colour == base ? 0xFFFFFF : lightened(colour);
        painter->setPen(toQColor(colour));
        // The comment and the description fill the cell's remaining lines, word-wrapped; the
        // description in a smaller font, under the title in bold.
        // The status of the multi-line layouts (a failure's reason can be long) wraps as well.
        const bool wrapped =
            (multi && ((column == 3 && i == 2) || (column == 4 && i >= 1) || column == 7)) ||
            (m_model.linesPerRow() == 2 && column == 5);
        QFont f = option.font;
        f.setBold(m_model.lineBold(row, column, i));
        // In the five- and seven-line layouts the description lines use six sevenths of the font
        // size, so 10.5 points become 9.
        if (multi && column == 4 && i > 0) f.setPointSizeF(option.font.pointSizeF() * 6 / 7);
        painter->setFont(f);
        const char lineAlign = m_model.lineAlignment(column, i);
        const Qt::Alignment alignment = lineAlign == 'R'
                                            ? Qt::AlignRight
                                            : (lineAlign == 'C' ? Qt::AlignHCenter : Qt::AlignLeft);
        // A wrapped line takes every remaining line of the cell, joined with spaces, into the
        // height left down to the cell's bottom, so the loop ends after it. Plain lines are
        // instead elided on the right to the area's width.
        if (wrapped) {
            const QRect rest(area.left(), y, area.width(), option.rect.bottom() - y);
            painter->drawText(rest, static_cast<int>(alignment | Qt::AlignTop | Qt::TextWordWrap),
                              lines.mid(i).join(QLatin1Char(' ')));
            break;
        }
        const QRect lineRect(area.left(), y, area.width(), metrics.height());
        painter->drawText(lineRect, static_cast<int>(alignment | Qt::AlignVCenter),
                          metrics.elidedText(lines[i], Qt::ElideRight, area.width()));
        y += metrics.height();
    }
    painter->restore();
}

QSize AuctionListDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    // The height stays as the base delegate gives it; only the width is widened.
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    const int row = index.row(), column = index.column();
    const core::AucItem* item = m_model.itemAt(row);
    // Marker rows and the picture column keep the base size, since paint draws no text for them.
    if (!item || item->isMarker() || column == m_model.imageColumn()) return base;
    QFont bold = option.font;
    bold.setBold(true);
    const QFontMetrics regular(option.font), heavy(bold);
    const QStringList lines = index.data(Qt::DisplayRole).toString().split(QLatin1Char('\n'));
    int width = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QFontMetrics& metrics = m_model.lineBold(row, column, i) ? heavy : regular;
        width = std::max(width, metrics.horizontalAdvance(lines[i]));
    }
    // Matches paint: a square of the font height minus four, plus the four-pixel gap after it.
    if (m_model.squareColour(row, column)) width += regular.height() - 4 + 4;
    // One pixel more: the text is elided when it meets the edge exactly.
    return QSize(std::max(base.width(), width + 2 * kPadding + 1), base.height());
}

void AuctionListDelegate::paintThumbnail(QPainter* painter, const QRect& cell,
                                         const QModelIndex& index) const {
    const core::AucItem* item = m_model.itemAt(index.row());
    if (!item) return;
    // Excluded auctions show the built-in card instead of their own picture.
    const std::string_view bytes =
        item->Excluded
            ? site::builtinPicture(site::kExcludedCard)
            : (item->hasThumbnail() ? std::string_view(*item->ThumbnailData) : std::string_view());
    // An auction with no picture bytes keeps only its background in this cell.
    if (bytes.empty()) return;
    QRect area = cell.adjusted(4, 1, -4, -1);
    if (m_model.linesPerRow() > 2) area = area.adjusted(1, 1, -1, -1);
    // A cell too small after the insets gets no picture.
    if (area.width() < 10 || area.height() < 4) return;
    // The key is a hash of the picture's bytes plus their length, so items carrying identical
    // bytes share one decoded image.
    const QString key =
        QString::number(qHash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())))) +
        QLatin1Char(':') + QString::number(bytes.size());
    QImage* picture = m_pictures.object(key);
    if (!picture) {
        auto decoded = std::make_unique<QImage>();
        // A picture that fails to decode is not cached; it is tried again on the next paint and
        // meanwhile draws nothing.
        if (!decoded->loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                   static_cast<int>(bytes.size())))
            return;
        picture = decoded.get();
        // The cache takes ownership of the image; the raw pointer kept above is what gets drawn
        // below.
        m_pictures.insert(key, decoded.release());
    }
    // The picture is scaled to fit the area with its aspect ratio kept, then centred both ways
    // within it.
    const QSize size = picture->size().scaled(area.size(), Qt::KeepAspectRatio);
    const QRect target(area.left() + (area.width() - size.width()) / 2,
                       area.top() + (area.height() - size.height()) / 2, size.width(),
                       size.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, *picture);
}

}  // namespace sorvikan::ui
