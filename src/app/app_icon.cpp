/*
 * Draws the application icon in code at 16, 32, 48 and 64 pixels and collects the sizes into one
 * QIcon. Each size is drawn in a 64-unit space scaled to its pixmap: a light-blue rounded square
 * with three white rounded bars, two of them turned by 30 degrees.
 */
#include "app/app_icon.h"

#include <QPainter>
#include <QPixmap>

namespace sorvikan::app {

QIcon applicationIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 64.0, size / 64.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(128, 128, 255));
        painter.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
        painter.setBrush(Qt::white);
        painter.save();
        painter.translate(27, 18);
        painter.rotate(-30);
        painter.drawRoundedRect(QRectF(-13, -6, 26, 12), 3, 3);
        painter.restore();
        painter.save();
        painter.translate(30, 37);
        painter.rotate(-30);
        painter.drawRoundedRect(QRectF(-3, -15, 6, 30), 2, 2);
        painter.restore();
        painter.drawRoundedRect(QRectF(12, 50, 40, 6), 2, 2);
        // The painter is ended before the pixmap is added, so the icon gets the finished drawing.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace sorvikan::app
