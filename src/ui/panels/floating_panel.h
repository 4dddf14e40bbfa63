#pragma once

// A small tool window of the main window holding one view (the groups or the sellers). It can be
// shown, hidden, moved and resized, and folded into a slim coloured bar that shows what the view
// filters by, with a close and a restore button. Its rectangle and states live in a settings
// section of their own.

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QTimer;
class QToolButton;

namespace sorvikan::core {
class Settings;
}

namespace sorvikan::ui {

class FloatingPanel : public QWidget {
public:
    struct Style {
        std::string section;
        QString title;
        QColor barFrom;
        QColor barTo;
        // The text shown on the folded bar.
        std::function<QString()> barText;
        // Where the panel goes when nothing is stored, from the main window's rectangle.
        std::function<QRect(const QRect&)> defaultRect;
    };
    static constexpr int kMinWidth = 100;
    static constexpr int kMinHeight = 150;
    static constexpr int kMaxBarWidth = 200;

    // The panel belongs to `owner` (the main window) and takes `view` as its only child.
    FloatingPanel(core::Settings& settings, Style style, QWidget* view, QWidget* owner);
    ~FloatingPanel() override;

    // First showing: places the panel from its section (or the default rectangle) and applies
    // the folded and visible states without animation.
    void start();
    // The menu command: a hidden panel shows, a folded one unfolds, an open one hides.
    void toggle();
    // The close button of the bar and of the window.
    void closePanel();
    // The restore button of the bar.
    void restore() { unfold(true); }
    void fold(bool animate);
    void unfold(bool animate);
    void toggleFold(bool animate) { m_folded ? unfold(animate) : fold(animate); }
    // Ends a running animation at once at its last step.
    void finishAnimation();
    bool animating() const;

    bool isFolded() const { return m_folded; }
    // What the menu's check mark shows.
    bool isPanelVisible() const { return m_visible; }
    // The unfolded rectangle (client area, screen coordinates).
    QRect normalRect() const { return m_normal; }
    QWidget* view() const { return m_view; }
    QToolButton* closeButton() const { return m_closeButton; }
    QToolButton* restoreButton() const { return m_restoreButton; }
    QString barText() const { return m_style.barText ? m_style.barText() : QString(); }
    int barHeight() const;

    // The main window was minimised (hide, remembering) or restored (show again).
    void followOwner(bool ownerMinimised);
    // The main window's view went to the detail page (hide, remembering) or back to the list
    // (show again when it was visible).
    void followView(bool detailShown);
    bool hiddenForView() const { return m_hiddenForView; }

    // Writes the rectangle, "Maximized" 0, "Visible" and "Minimized" (the folded state).
    void store();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif

private:
    void setFrameless(bool frameless);
    void placeButtons();
    void animateTo(const QRect& target, int steps, int intervalMs);
    void showPanel();

    core::Settings& m_settings;
    Style m_style;
    QWidget* m_view;
    QWidget* m_owner;
    QRect m_normal;
    QPoint m_barPos;
    bool m_visible = true;
    bool m_hiddenWithOwner = false;
    bool m_hiddenForView = false;
    bool m_folded = false;
    bool m_started = false;
    // Geometry changes made by the panel itself do not count as the user's.
    int m_placing = 0;
    QToolButton* m_closeButton = nullptr;
    QToolButton* m_restoreButton = nullptr;
    QTimer* m_animation = nullptr;
    std::vector<QRect> m_steps;
    bool m_dragging = false;
    QPoint m_dragOffset;
};

}  // namespace sorvikan::ui
