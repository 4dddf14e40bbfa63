#pragma once

// The user's own picture for one auction: dropped in as a file of any picture format, stored
// as a thumbnail-sized JPEG. The dialog works on a copy; the auction gets it on OK.

#include <QFrame>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

#include "ui/dialogs/placed_dialog.h"

class QPushButton;

namespace sorvikan::site {
class ImageCodec;
}

namespace sorvikan::ui {

// The picture drawn 4 pixels inside the frame, as large as fits, proportions kept, centred.
class PictureFrame : public QFrame {
public:
    explicit PictureFrame(QWidget* parent = nullptr);
    void setPicture(const std::optional<std::string>& bytes);
    // Where the picture is drawn now; empty when there is none.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};

class DlgReplaceImage : public PlacedDialog {
public:
    // A dropped file larger than this is not read: no thumbnail source is that big.
    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

    // openInBrowser: what "IE起動" does (the dialog stays open).
    DlgReplaceImage(std::optional<std::string> picture, const site::ImageCodec& codec,
                    core::Settings& settings, std::function<void()> openInBrowser,
                    QWidget* parent = nullptr);

    const std::optional<std::string>& picture() const { return m_picture; }
    // What a drop does: the first file becomes the picture, or none when it is no picture.
    void dropFiles(const QStringList& paths);
    void clearPicture();

    PictureFrame& frame() { return *m_frame; }
    QPushButton& browserButton() { return *m_browser; }
    QPushButton& clearButton() { return *m_clear; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setPicture(std::optional<std::string> picture);

    std::optional<std::string> m_picture;
    const site::ImageCodec& m_codec;
    PictureFrame* m_frame;
    QPushButton* m_browser;
    QPushButton* m_clear;
};

}  // namespace sorvikan::ui
