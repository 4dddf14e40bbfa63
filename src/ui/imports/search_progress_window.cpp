/*
 * Implements tools::SearchProgress as a dialog. The search calls step once per auction; step
 * updates the counter and the bar, pumps events so the stop button can be pressed, and returns
 * whether to go on. The owner is disabled from construction to destruction.
 */
#include "ui/imports/search_progress_window.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/qt_text.h"
#include "ui/window_placement.h"

namespace sorvikan::ui {

SearchProgressWindow::SearchProgressWindow(QWidget* owner, core::Settings* settings)
    : QDialog(owner), m_owner(owner), m_settings(settings) {
    setWindowTitle(QStringLiteral("処理中..."));
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(QStringLiteral("指定条件で商品を検索中です・・・"), this));
    m_counter = new QLabel(QStringLiteral("0 / 0\n見つかった件数：0"), this);
    column->addWidget(m_counter);
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    column->addWidget(m_bar);
    auto* stop = new QPushButton(QStringLiteral("中断"), this);
    column->addWidget(stop, 0, Qt::AlignRight);
    connect(stop, &QPushButton::clicked, this, [this] { interrupt(); });
    setMinimumWidth(320);
    if (m_owner) m_owner->setEnabled(false);
    // Stays enabled while its owner is disabled.
    setEnabled(true);
    if (m_settings) restoreProgressPosition(*this, *m_settings);
    show();
}

SearchProgressWindow::~SearchProgressWindow() {
    if (m_settings) storeProgressPosition(*this, *m_settings);
    if (m_owner) m_owner->setEnabled(true);
}

bool SearchProgressWindow::step(int index, int total, int hits) {
    // The range is set on every call, so a changed total is picked up. With total 0, both bounds
    // are 0 and the bar shows Qt's busy indicator.
    m_bar->setRange(0, total);
    m_bar->setValue(index);
    m_counter->setText(fromEngine(tools::searchCounterText(index, total, hits)));
    // Events are pumped before the flag is read, so a click on the stop button during this step
    // ends the search at the next one.
    QApplication::processEvents();
    return !m_interrupted;
}

QString SearchProgressWindow::counterText() const {
    return m_counter->text();
}

}  // namespace sorvikan::ui
