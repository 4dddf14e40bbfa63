#include "qtimage/qt_image_codec.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QThread>

namespace sorvikan::qtimage {
namespace {

QSize toQSize(site::PictureSize size) {
    return {size.width, size.height};
}

// JPEG has no transparency; a picture's transparent parts become the white of the list's rows
// instead of whatever colour the dropped alpha channel leaves behind.
QImage flattened(const QImage& image) {
    if (!image.hasAlphaChannel()) return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

}  // namespace

QtImageCodec::QtImageCodec() {
    // Without an application object Qt takes the first thread that touches one of its objects
    // for the main thread, and the image plugins' loader and metadata belong to the thread that
    // first reads a picture. Left to the job threads, that is a thread that ends (and frees its
    // thread data) while later jobs and the exit's cleanup still use what it made, which
    // corrupted the heap now and then. The thread making the codec lives on, so it claims both.
    QThread::currentThread();
    QImageReader::supportedImageFormats();
    QImageWriter::supportedImageFormats();
}

std::optional<std::string> QtImageCodec::makeThumbnail(std::string_view picture) const {
    if (picture.empty() || picture.size() > static_cast<std::size_t>(INT32_MAX))
        return std::nullopt;
    QByteArray bytes =
        QByteArray::fromRawData(picture.data(), static_cast<qsizetype>(picture.size()));
    QBuffer input(&bytes);
    if (!input.open(QIODevice::ReadOnly)) return std::nullopt;

    QImageReader reader(&input);
    reader.setAutoTransform(false);
    // Knowing the size from the header lets the JPEG decoder drop detail while it decodes,
    // which is most of the cost of a large photo.
    const QSize stated = reader.size();
    QSize target;
    if (stated.isValid()) {
        target = toQSize(site::fitThumbnail(stated.width(), stated.height()));
        reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    if (!target.isValid()) target = toQSize(site::fitThumbnail(image.width(), image.height()));
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image = flattened(image);

    QByteArray encoded;
    QBuffer output(&encoded);
    if (!output.open(QIODevice::WriteOnly)) return std::nullopt;
    QImageWriter writer(&output, "jpeg");
    if (!writer.write(image)) return std::nullopt;
    return std::string(encoded.constData(), static_cast<std::size_t>(encoded.size()));
}

}  // namespace sorvikan::qtimage
