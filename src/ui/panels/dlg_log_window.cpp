/*
 * Modeless window for the lines of a shared StatusLog. The constructor makes appendLine the log's
 * target and lets the check box switch the log on and off. The destructor turns the log off and
 * empties the target, so the log holds no callback into a destroyed window. Every showing sets the
 * check box from the log's current state. The estimate label shows whatever setChainEstimate last
 * gave it.
 */
#include "ui/panels/dlg_log_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include "ui/panels/status_log.h"
#include "ui/qt_text.h"
#include "ui/window_placement.h"

namespace sorvikan::ui {

namespace {

// One section name for both loading and storing the placement, so the stored geometry is found
// again.
constexpr const char* kSection = "DlgLogWindow";

}  // namespace

DlgLogWindow::DlgLogWindow(core::Settings& settings, std::shared_ptr<StatusLog> log,
                           QWidget* parent)
    : QDialog(parent), m_settings(settings), m_log(std::move(log)) {
    setWindowTitle(QStringLiteral("処理状況表示"));
    setModal(false);
    setWindowIcon(QApplication::windowIcon());
    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_enable = new QCheckBox(QStringLiteral("状況表示を有効にする"), this);
    m_clear = new QPushButton(QStringLiteral("クリア"), this);
    m_clear->setAutoDefault(false);
    top->addWidget(m_enable);
    top->addStretch(1);
    top->addWidget(m_clear);
    column->addLayout(top);
    m_estimate = new QLabel(this);
    m_estimate->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_estimate);
    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Once there are more than kMaxLines lines, the oldest are dropped, which bounds the memory a
    // long session uses.
    m_text->setMaximumBlockCount(kMaxLines);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A fixed-pitch face that holds Japanese too, so a line is drawn in one face throughout.
    for (const QString& family :
         {QStringLiteral("MS Gothic"), QStringLiteral("Noto Sans Mono CJK JP")}) {
        if (QFontDatabase::hasFamily(family)) {
            fixed.setFamily(family);
            break;
        }
    }
    // pointSizeF is negative for a font set in pixels; then the system fixed font keeps its own
    // size.
    if (font().pointSizeF() > 0) fixed.setPointSizeF(font().pointSizeF());
    m_text->setFont(fixed);
    m_text->document()->setDefaultFont(fixed);
    column->addWidget(m_text, 1);
    resize(560, 320);
    connect(m_enable, &QCheckBox::toggled, this, [this](bool on) {
        if (m_log) m_log->setEnabled(on);
    });
    connect(m_clear, &QPushButton::clicked, m_text, &QPlainTextEdit::clear);
    if (m_log) m_log->setTarget([this](const std::string& line) { appendLine(line); });
    m_storedShow = loadPlacement(*this, m_settings, kSection, true, 0);
}

DlgLogWindow::~DlgLogWindow() {
    storePlacement(*this, m_settings, kSection);
    // Without a log, no target was set, so there is nothing to undo.
    if (m_log) {
        m_log->setEnabled(false);
        m_log->setTarget({});
    }
}

void DlgLogWindow::showEvent(QShowEvent* event) {
    // The log may have been switched elsewhere while the window was hidden. Setting the box to the
    // same state emits no toggled signal.
    m_enable->setChecked(m_log && m_log->isEnabled());
    QDialog::showEvent(event);
}

void DlgLogWindow::toggle() {
    if (isVisible())
        hide();
    else
        show();
}

void DlgLogWindow::appendLine(const std::string& cp932Line) {
    QString line = fromEngine(cp932Line);
    // Trailing line breaks are removed because appendPlainText starts a block itself: "abc\r\n"
    // becomes "abc", one line with no empty line after it.
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (line.endsWith(QLatin1Char('\n'))) line.chop(1);
    // appendPlainText starts a line of its own at the end and keeps the view on the newest line
    // when it was there.
    m_text->appendPlainText(line);
    // Pulls the view to the newest line even when the user had scrolled up.
    m_text->verticalScrollBar()->setValue(m_text->verticalScrollBar()->maximum());
}

void DlgLogWindow::setChainEstimate(const QString& text) {
    // Skips setText when the text is unchanged, so repeating the same estimate does not relabel.
    if (m_estimate->text() != text) m_estimate->setText(text);
}

QString DlgLogWindow::chainEstimate() const {
    return m_estimate->text();
}

QString DlgLogWindow::text() const {
    return m_text->toPlainText();
}

}  // namespace sorvikan::ui
