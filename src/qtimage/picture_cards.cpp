// Draws the built-in pictures of the auction list (the cards shown for "no picture found",
// "picture outside the site" and "excluded") into resources/pictures/. The JPEG files are
// committed; run this only to change them, with a Japanese font installed:
//   QT_QPA_PLATFORM=offscreen build/src/qtimage/sorvikan_picture_cards resources/pictures

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <cstdio>

namespace {

// Every card is drawn at this pixel size; the frame and text rectangles follow it, but the face's
// height, radius and the text's top offset in card() are fixed pixels.
constexpr int kWidth = 65;
constexpr int kHeight = 48;

// Draws a disc with two dot eyes, each 0.38 of the radius to the side and 0.2 above the centre,
// then the mouth; it leaves a 1 px dark grey pen set, which card() then draws the text with.
void drawFace(QPainter& painter, QPointF centre, qreal radius) {
    painter.setPen(QPen(QColor(90, 90, 90), 1.0));
    painter.setBrush(QColor(255, 226, 140));
    painter.drawEllipse(centre, radius, radius);
    painter.setBrush(QColor(60, 60, 60));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(centre + QPointF(-radius * 0.38, -radius * 0.2), 1.1, 1.1);
    painter.drawEllipse(centre + QPointF(radius * 0.38, -radius * 0.2), 1.1, 1.1);
    painter.setPen(QPen(QColor(60, 60, 60), 1.0));
    painter.setBrush(Qt::NoBrush);
    // A sorry mouth: the picture the user wanted is not there.
    QRectF mouth(centre.x() - radius * 0.45, centre.y() + radius * 0.25, radius * 0.9,
                 radius * 0.7);
    // Angles are in sixteenths of a degree: from 20° through 140° more is the top of the mouth's
    // ellipse, an upward curve that reads as a frown.
    painter.drawArc(mouth, 20 * 16, 140 * 16);
}

// Cards with a face get 10 px regular text starting at y 18 below it; others get 13 px bold text
// from y 4. With a face the text box is 2, 18, 61 wide, 27 high.
QImage card(const QStringList& lines, bool face, QColor frame) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QPen(frame, 2.0));
    painter.setBrush(QColor(248, 248, 240));
    // Inset by 1 px because the 2 px pen is centred on the edge, so the stroke just reaches the
    // image's border.
    painter.drawRoundedRect(QRectF(1, 1, kWidth - 2, kHeight - 2), 5, 5);

    QFont font(QStringLiteral("VL Gothic"));
    font.setPixelSize(face ? 10 : 13);
    font.setBold(!face);
    painter.setFont(font);
    painter.setPen(QColor(40, 40, 40));
    const int top = face ? 18 : 4;
    if (face) drawFace(painter, QPointF(kWidth / 2.0, 10.5), 7.0);
    QRectF text(2, top, kWidth - 4, kHeight - top - 3);
    painter.drawText(text, Qt::AlignCenter, lines.join(QLatin1Char('\n')));
    painter.end();
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    // Made before the argument check because fonts and text drawing need a QGuiApplication to
    // exist.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    struct Card {
        int id;
        QStringList lines;
        bool face;
        QColor frame;
    } cards[] = {
        {106, {QStringLiteral("画像が"), QStringLiteral("無いかも")}, true, QColor(150, 150, 150)},
        {107, {QStringLiteral("オク外画像")}, true, QColor(70, 130, 200)},
        {108, {QStringLiteral("除外対象")}, false, QColor(200, 60, 60)},
    };
    // Each card goes to its id as a JPEG, for example 106.jpg; the first failed write ends with 1,
    // leaving the files already written.
    for (const Card& c : cards) {
        const QString path = folder.filePath(QString::number(c.id) + QStringLiteral(".jpg"));
        if (!card(c.lines, c.face, c.frame).save(path, "JPEG")) {
            std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
