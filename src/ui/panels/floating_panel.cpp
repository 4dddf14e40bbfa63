/*
 * Implements a tool window that holds one view and can fold into a painted bar with its own close
 * and restore buttons. Fold and unfold animate through a timer that applies a queue of precomputed
 * rectangles. start() must run once before stored placement is used: it reads the rectangle and
 * the states from the panel's settings section, and the destructor writes them back only if
 * start() ran. m_normal keeps the unfolded rectangle; move and resize events update it only for
 * changes the panel did not make itself, which the Placing guard and the running timer mark.
 * Showing is gated by m_visible (the user's choice) and two remembered hidings, for the owner and
 * for the view.
 */
#include "ui/panels/floating_panel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "core/settings.h"
#include "ui/window_placement.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace sorvikan::ui {

namespace {

// Since animateTo applies the first step at once, a fold lasts about 3 × 25 = 75 ms and an unfold
// about 9 × 10 = 90 ms.
constexpr int kFoldSteps = 4;
constexpr int kFoldStepMs = 25;
constexpr int kUnfoldSteps = 10;
constexpr int kUnfoldStepMs = 10;

// Marks the geometry changes the panel makes itself.
struct Placing {
    // Counts rather than flags, so guards nest: fold holds one while the finishAnimation it calls
    // adds another, and m_placing returns to 0 only when both are gone. Copying is deleted so one
    // guard never decrements twice.
    explicit Placing(int& counter) : m_counter(counter) { ++m_counter; }
    ~Placing() { --m_counter; }
    Placing(const Placing&) = delete;
    Placing& operator=(const Placing&) = delete;
    int& m_counter;
};

// Interpolates left, top, width and height linearly with integer division. From width 300 to 200
// in 4 steps, step 1 gives 300 + (-100)·1/4 = 275, and step 4 gives exactly 200, so the last step
// always lands on the target.
QRect between(const QRect& from, const QRect& to, int step, int steps) {
    auto at = [&](int a, int b) { return a + (b - a) * step / steps; };
    return QRect(QPoint(at(from.left(), to.left()), at(from.top(), to.top())),
                 QSize(at(from.width(), to.width()), at(from.height(), to.height())));
}

// The button takes no keyboard focus when clicked, and its icon comes from the panel's own style.
QToolButton* captionButton(QWidget* parent, QStyle::StandardPixmap icon) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(false);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(parent->style()->standardIcon(icon, nullptr, parent));
    return button;
}

}  // namespace

FloatingPanel::FloatingPanel(core::Settings& settings, Style style, QWidget* view, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_settings(settings),
      m_style(std::move(style)),
      m_view(view),
      m_owner(owner) {
    setWindowTitle(m_style.title);
    setWindowIcon(QApplication::windowIcon());
    // Showing the panel, including after the owner is restored, does not activate it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    // The view's buttons must not hold the panel wider than its own minimum.
    view->setMinimumSize(1, 1);
    setMinimumSize(kMinWidth, kMinHeight);
    // A precise timer keeps the 10 and 25 ms steps close to their intervals.
    m_animation = new QTimer(this);
    m_animation->setTimerType(Qt::PreciseTimer);
    // Each tick applies the next queued rectangle under a Placing guard, so that moveEvent and
    // resizeEvent do not take it as the user's. After the last one, finishAnimation gives the
    // panel its final state: the bar's buttons and size limits, or the unfolded minimum.
    connect(m_animation, &QTimer::timeout, this, [this] {
        if (m_steps.empty()) {
            m_animation->stop();
            return;
        }
        const QRect next = m_steps.front();
        m_steps.erase(m_steps.begin());
        const Placing placing(m_placing);
        setGeometry(next);
        if (m_steps.empty()) finishAnimation();
    });
}

FloatingPanel::~FloatingPanel() {
    // Before start() m_normal is still an empty rectangle and would overwrite the stored
    // placement.
    if (m_started) store();
}

// Takes the larger of the style's title-bar height and the font height plus 6. With a metric of 23
// and a font of 16 the bar is max(23, 22) = 23 pixels high.
int FloatingPanel::barHeight() const {
    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    return std::max(caption, fontMetrics().height() + 6);
}

// Runs once. The rectangle comes from the owner's rectangle (or the screen area when there is no
// owner), then the style's default (or 200×300 at the owner's corner), then the stored "Pos" if
// any. It is then kept on screen and grown to the minimum; a stored 80×400, for example, becomes
// 100×400. Folding runs without animation, and the panel is shown only if no followOwner or
// followView call made before start has hidden it.
void FloatingPanel::start() {
    if (m_started) return;
    m_started = true;
    const QRect ownerRect = m_owner ? m_owner->geometry() : screenArea(this);
    QRect rect = m_style.defaultRect ? m_style.defaultRect(ownerRect)
                                     : QRect(ownerRect.topLeft(), QSize(200, 300));
    if (const auto stored = readRect(m_settings, m_style.section, "Pos")) rect = *stored;
    rect = keepOnScreen(rect, screenArea(m_owner), screenMargin());
    rect.setSize(rect.size().expandedTo(QSize(kMinWidth, kMinHeight)));
    m_visible = m_settings.getInt(m_style.section, "Visible", 1) != 0;
    const bool folded = m_settings.getInt(m_style.section, "Minimized", 0) != 0;
    m_normal = rect;
    setGeometry(rect);
    if (folded) fold(false);
    if (m_visible && !m_hiddenWithOwner && !m_hiddenForView) showPanel();
}

void FloatingPanel::showPanel() {
    show();
    raise();
}

void FloatingPanel::toggle() {
    // A running fold or unfold is completed first, so the choice below sees the final state.
    finishAnimation();
    if (!isVisible()) {
        // An explicit showing by the user overrides both remembered hidings.
        m_hiddenWithOwner = false;
        m_hiddenForView = false;
        showPanel();
    } else if (m_folded) {
        unfold(true);
    } else {
        hide();
    }
    m_visible = isVisible();
}

// The window's own close routes here too (see closeEvent). The panel only hides, and its folded
// state is kept for the next showing.
void FloatingPanel::closePanel() {
    finishAnimation();
    hide();
    m_visible = false;
}

void FloatingPanel::followOwner(bool ownerMinimised) {
    if (ownerMinimised) {
        // The hiding is remembered only when the panel was actually up, so a panel the user had
        // closed stays closed when the owner comes back.
        if (isVisible()) {
            m_hiddenWithOwner = true;
            hide();
        }
    } else if (m_hiddenWithOwner) {
        m_hiddenWithOwner = false;
        if (m_visible && !m_hiddenForView) showPanel();
    }
}

void FloatingPanel::followView(bool detailShown) {
    if (detailShown) {
        // A second notice of the detail page must not overwrite what the first remembered.
        if (m_hiddenForView) return;
        // Before the first showing the panel is not up yet: it stays down when it starts.
        m_hiddenForView = m_visible;
        if (isVisible()) hide();
    } else if (m_hiddenForView) {
        m_hiddenForView = false;
        if (m_started && m_visible && !m_hiddenWithOwner) showPanel();
    }
}

void FloatingPanel::setFrameless(bool frameless) {
    // Changing window flags hides a Qt window, so the geometry is kept beforehand and the panel is
    // shown again afterwards if it was up.
    const bool wasVisible = isVisible();
    const QRect rect = geometry();
    setWindowFlags(frameless ? Qt::Tool | Qt::FramelessWindowHint
                             : Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setGeometry(rect);
    if (wasVisible) showPanel();
}

void FloatingPanel::fold(bool animate) {
    // Any running animation is completed first, so that the fold starts from a settled rectangle.
    finishAnimation();
    if (m_folded) return;
    const Placing placing(m_placing);
    // Only a full-size rectangle is remembered; anything smaller would be a bar or a step of an
    // animation.
    if (width() >= kMinWidth && height() >= kMinHeight) m_normal = geometry();
    m_folded = true;
    // The bar starts at the outer corner of the frame, so it stays where the window's corner was.
    // Its width is at most 200: a panel 320 wide gives a 200-wide bar, one 150 wide a 150-wide
    // bar.
    const QRect bar(frameGeometry().topLeft(), QSize(std::min(width(), kMaxBarWidth), barHeight()));
    m_barPos = bar.topLeft();
    m_view->hide();
    // The unfolded minimum of 100×150 would keep the panel from shrinking to the bar.
    setMinimumSize(0, 0);
    setFrameless(true);
    if (animate && isVisible()) {
        animateTo(bar, kFoldSteps, kFoldStepMs);
    } else {
        setGeometry(bar);
        finishAnimation();
    }
}

void FloatingPanel::unfold(bool animate) {
    finishAnimation();
    if (!m_folded) return;
    const Placing placing(m_placing);
    m_folded = false;
    // The bar's buttons are children drawn over the view, so they go; the next fold creates new
    // ones in finishAnimation.
    delete m_closeButton;
    delete m_restoreButton;
    m_closeButton = nullptr;
    m_restoreButton = nullptr;
    // While folded, finishAnimation fixed the maximum at the bar's size, and that limit would keep
    // the panel from growing back.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setFrameless(false);
    m_view->show();
    if (animate && isVisible()) {
        animateTo(m_normal, kUnfoldSteps, kUnfoldStepMs);
    } else {
        setGeometry(m_normal);
        finishAnimation();
    }
    update();
}

// All steps are computed from the current geometry at once. The first is applied immediately, so
// the change starts without waiting a tick, and the timer applies the rest. steps must be at least
// 1 because front() is read. fold and unfold call this inside a Placing guard.
void FloatingPanel::animateTo(const QRect& target, int steps, int intervalMs) {
    const QRect from = geometry();
    m_steps.clear();
    for (int step = 1; step <= steps; ++step) m_steps.push_back(between(from, target, step, steps));
    const QRect first = m_steps.front();
    m_steps.erase(m_steps.begin());
    setGeometry(first);
    m_animation->start(intervalMs);
}

bool FloatingPanel::animating() const {
    return m_animation->isActive();
}

// Also serves as the step that settles the state when nothing is running. Folded, the maximum size
// is fixed at the bar so the bar cannot be resized, and m_barPos records where the bar is, which
// moveEvent needs. The buttons are created only once per fold. Unfolded, the minimum size comes
// back.
void FloatingPanel::finishAnimation() {
    const Placing placing(m_placing);
    m_animation->stop();
    if (!m_steps.empty()) {
        setGeometry(m_steps.back());
        m_steps.clear();
    }
    if (m_folded) {
        setMaximumSize(geometry().size());
        m_barPos = geometry().topLeft();
        if (!m_closeButton) {
            m_closeButton = captionButton(this, QStyle::SP_TitleBarCloseButton);
            m_restoreButton = captionButton(this, QStyle::SP_TitleBarNormalButton);
            connect(m_closeButton, &QToolButton::clicked, this, [this] { closePanel(); });
            connect(m_restoreButton, &QToolButton::clicked, this, [this] { restore(); });
        }
        placeButtons();
        m_closeButton->show();
        m_restoreButton->show();
    } else {
        setMinimumSize(kMinWidth, kMinHeight);
    }
    update();
}

void FloatingPanel::placeButtons() {
    if (!m_closeButton) return;
    // The buttons are squares of the bar's height minus 4, 2 pixels from the top and right edges,
    // with restore 1 pixel left of close. For a bar 200×23 the side is 19, close sits at x = 179
    // and restore at x = 159.
    const int side = std::max(4, height() - 4);
    m_closeButton->setGeometry(width() - 2 - side, 2, side, side);
    m_restoreButton->setGeometry(width() - 2 - side - side - 1, 2, side, side);
}

void FloatingPanel::paintEvent(QPaintEvent* event) {
    if (!m_folded) {
        QWidget::paintEvent(event);
        return;
    }
    // The folded bar paints a gradient from left to right, with bold white text elided so it ends
    // 2 pixels before the restore button. With restore at x = 159 the text gets 157 − 4 = 153
    // pixels.
    QPainter painter(this);
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0, m_style.barFrom);
    gradient.setColorAt(1, m_style.barTo);
    painter.fillRect(rect(), gradient);
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const int textRight = m_restoreButton ? m_restoreButton->x() - 2 : width() - 2;
    const QRect textRect(4, 0, std::max(0, textRight - 4), height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(barText(), Qt::ElideRight, textRect.width()));
}

void FloatingPanel::mousePressEvent(QMouseEvent* event) {
    if (!m_folded || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The whole bar is the title bar.
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    m_dragging = true;
    m_dragOffset = event->globalPosition().toPoint() - geometry().topLeft();
}

void FloatingPanel::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging && m_folded) move(event->globalPosition().toPoint() - m_dragOffset);
    QWidget::mouseMoveEvent(event);
}

void FloatingPanel::mouseReleaseEvent(QMouseEvent* event) {
    m_dragging = false;
    // A right click on the bar toggles the fold, which here means unfolding.
    if (m_folded && event->button() == Qt::RightButton) {
        toggleFold(true);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void FloatingPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (m_folded && event->button() == Qt::LeftButton) {
        m_dragging = false;
        toggleFold(true);
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void FloatingPanel::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Changes made before start, during an animation or under a Placing guard are not the user's
    // and leave m_normal alone.
    if (!m_started || animating() || m_placing > 0) return;
    if (m_folded) {
        // The bar carries the unfolded rectangle along. Measured from where the bar was put
        // rather than from the event, since the window system may report the fold's own move
        // late.
        const QPoint at = geometry().topLeft();
        // If the bar moves from (100, 50) to (130, 70), the unfolded rectangle moves by (30, 20).
        m_normal.translate(at - m_barPos);
        m_barPos = at;
    } else if (width() >= kMinWidth && height() >= kMinHeight) {
        m_normal = geometry();
    }
}

void FloatingPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeButtons();
    // Only a user's resize of the unfolded panel at full size becomes the new unfolded rectangle.
    if (m_started && m_placing == 0 && !m_folded && !animating() && width() >= kMinWidth &&
        height() >= kMinHeight)
        m_normal = geometry();
}

void FloatingPanel::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window from closing; closePanel hides it and records that the
    // user closed it.
    event->ignore();
    closePanel();
}

void FloatingPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Where the window system owns the caption and offers to minimise the panel, that is what
    // folding is: the bar stays where the panel was.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        // The fold waits for the event loop, so it runs only after the current state-change
        // handling has returned.
        QTimer::singleShot(0, this, [this] {
            if (!m_folded) fold(true);
        });
    }
}

void FloatingPanel::store() {
    // m_normal is stored rather than the current geometry, so a folded panel stores its unfolded
    // rectangle and "Minimized" brings the fold back at start.
    writeRect(m_settings, m_style.section, "Pos", m_normal);
    m_settings.setInt(m_style.section, "Maximized", 0);
    m_settings.setInt(m_style.section, "Visible", m_visible ? 1 : 0);
    m_settings.setInt(m_style.section, "Minimized", m_folded ? 1 : 0);
}

#ifdef Q_OS_WIN
bool FloatingPanel::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    // The caption belongs to the system here: a double click or a right click on it folds.
    if (eventType == "windows_generic_MSG") {
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->wParam == HTCAPTION) {
            if (msg->message == WM_NCLBUTTONDBLCLK || msg->message == WM_NCRBUTTONUP) {
                toggleFold(true);
                *result = 0;
                return true;
            }
            // The press on the caption is consumed as well, so that only the release acts. Setting
            // the result to 0 and returning true keeps Qt from passing the message on.
            if (msg->message == WM_NCRBUTTONDOWN) {
                *result = 0;
                return true;
            }
        }
    }
    return QWidget::nativeEvent(eventType, message, result);
}
#endif

}  // namespace sorvikan::ui
