/*
 * Builds the dialog that replaces an auction's picture with a file the user drops in. A drop is
 * narrowed to its local files, the first is read up to a size bound, and the codec turns the bytes
 * into a thumbnail. The result is kept as the dialog's copy, and PictureFrame draws it scaled
 * inside its box. The constructor lays out the frame, the browser and clear buttons and the
 * OK/Cancel row. It then shows the starting picture through the same setPicture path that drops
 * and clearing use.
 */
#include "ui/dialogs/dlg_replace_image.h"

#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "site/image_codec.h"
#include "ui/dialogs/dialog_buttons.h"

namespace sorvikan::ui {
namespace {

// Gap in pixels between the frame's border and the drawn picture; the frame's fixed size adds it
// on each side.
constexpr int kInset = 4;

// Gives nothing when the file cannot be opened or is larger than kMaxFileBytes. The size is
// checked before reading, and again on what was read, at most one byte past the limit. A file that
// grew after the first check is therefore still refused, while one of exactly kMaxFileBytes
// passes.
std::optional<std::string> readSmallFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    if (file.size() > DlgReplaceImage::kMaxFileBytes) return std::nullopt;
    const QByteArray bytes = file.read(DlgReplaceImage::kMaxFileBytes + 1);
    if (bytes.size() > DlgReplaceImage::kMaxFileBytes) return std::nullopt;
    return bytes.toStdString();
}

// Paths of the local-file URLs in the data, skipping any other URL rather than refusing the lot;
// empty for null data.
QStringList localFiles(const QMimeData* mime) {
    QStringList out;
    if (!mime) return out;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) out << url.toLocalFile();
    }
    return out;
}

}  // namespace

PictureFrame::PictureFrame(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    // The thumbnail box plus the inset on both sides plus 12 pixels; for example, a box 100 wide
    // would give a frame 100 + 8 + 12 = 120 wide.
    setFixedSize(site::kThumbnailBox.width + 2 * kInset + 12,
                 site::kThumbnailBox.height + 2 * kInset + 12);
}

void PictureFrame::setPicture(const std::optional<std::string>& bytes) {
    // Reset first, so that absent, empty or undecodable bytes all leave a null image, which
    // paintEvent and pictureRect treat as no picture.
    m_image = QImage();
    if (bytes && !bytes->empty()) {
        m_image.loadFromData(reinterpret_cast<const uchar*>(bytes->data()),
                             static_cast<int>(bytes->size()));
    }
    update();
}

QRect PictureFrame::pictureRect() const {
    if (m_image.isNull()) return {};
    const QRect inner = frameRect().adjusted(kInset, kInset, -kInset, -kInset);
    // KeepAspectRatio fits the image to the inner area, enlarging small ones too; for example, a
    // 200×100 image in a 120×120 inner area becomes 120×60, centred vertically.
    const QSize size = m_image.size().scaled(inner.size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), size);
    target.moveCenter(inner.center());
    return target;
}

void PictureFrame::paintEvent(QPaintEvent* event) {
    // The base class paints the sunken border first; the picture is then drawn over it with smooth
    // scaling.
    QFrame::paintEvent(event);
    if (m_image.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(pictureRect(), m_image);
}

DlgReplaceImage::DlgReplaceImage(std::optional<std::string> picture, const site::ImageCodec& codec,
                                 core::Settings& settings, std::function<void()> openInBrowser,
                                 QWidget* parent)
    : PlacedDialog(settings, "DlgReplaceImage", Placement::TopLeftOnly, parent), m_codec(codec) {
    setWindowTitle(QStringLiteral("画像の差し替え"));
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(
        QStringLiteral("IEを起動し、ここに好みの画像をドラッグ＆ドロップしてください。"), this);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* middle = new QHBoxLayout;
    m_frame = new PictureFrame(this);
    middle->addWidget(m_frame);
    auto* side = new QVBoxLayout;
    m_browser = new QPushButton(QStringLiteral("IE起動(&I)..."), this);
    m_clear = new QPushButton(QStringLiteral("画像をクリア(&C)"), this);
    side->addWidget(m_browser);
    side->addWidget(m_clear);
    side->addStretch();
    middle->addLayout(side);
    layout->addLayout(middle);
    // The dialog opens with TopLeftOnly placement, so only its position is stored; its size comes
    // from the fixed width and the layout.
    layout->addWidget(okCancelButtons(*this));
    setFixedWidth(360);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The callback is moved into the lambda; an empty function leaves the button doing nothing.
    connect(m_browser, &QPushButton::clicked, this, [open = std::move(openInBrowser)] {
        if (open) open();
    });
    connect(m_clear, &QPushButton::clicked, this, [this] { clearPicture(); });
    // The starting picture goes through setPicture, so the frame shows it before the dialog opens.
    setPicture(std::move(picture));
}

void DlgReplaceImage::setPicture(std::optional<std::string> picture) {
    // The stored bytes and the frame's drawing are kept in step here; every change of picture
    // passes through this method.
    m_picture = std::move(picture);
    m_frame->setPicture(m_picture);
}

void DlgReplaceImage::clearPicture() {
    setPicture(std::nullopt);
}

void DlgReplaceImage::dropFiles(const QStringList& paths) {
    // An empty list keeps the old picture; otherwise only the first path is used. A file that
    // cannot be read or is over kMaxFileBytes leaves no picture, replacing the old one.
    if (paths.isEmpty()) return;
    std::optional<std::string> made;
    if (const std::optional<std::string> bytes = readSmallFile(paths.front()))
        made = m_codec.makeThumbnail(*bytes);
    setPicture(std::move(made));
}

void DlgReplaceImage::dragEnterEvent(QDragEnterEvent* event) {
    // Data without a local file is not accepted, so the drag shows no drop here.
    if (!localFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void DlgReplaceImage::dragMoveEvent(QDragMoveEvent* event) {
    if (!localFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void DlgReplaceImage::dropEvent(QDropEvent* event) {
    const QStringList files = localFiles(event->mimeData());
    if (files.isEmpty()) return;
    // Accepted before the file is read, so a file that yields no picture still counts as taken and
    // clears the picture.
    event->acceptProposedAction();
    dropFiles(files);
}

}  // namespace sorvikan::ui
