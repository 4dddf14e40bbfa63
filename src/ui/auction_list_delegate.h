#pragma once

// Draws the main list's cells: the row's background, the colour square, each text line in the
// colour its rule gives (lightened in selected rows) and the thumbnail picture.

#include <QCache>
#include <QImage>
#include <QStyledItemDelegate>

namespace sorvikan::ui {

class AuctionListModel;

class AuctionListDelegate : public QStyledItemDelegate {
public:
    explicit AuctionListDelegate(AuctionListModel& model, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // Wide enough for the cell's longest line as painted: bold where the line is bold, after the
    // colour square, within the cell's padding.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The padding between a cell's edge and its text, on each side.
    static constexpr int kPadding = 3;

private:
    void paintThumbnail(QPainter* painter, const QRect& area, const QModelIndex& index) const;

    AuctionListModel& m_model;
    // Decoded pictures by their bytes' address and size: decoding on every paint is too slow.
    mutable QCache<QString, QImage> m_pictures{64};
};

}  // namespace sorvikan::ui
