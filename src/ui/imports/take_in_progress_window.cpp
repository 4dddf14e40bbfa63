/*
 * Shows the progress of a filtered take-in and runs the wait loop that follows it. waitForTakeIn
 * polls the import every 200 ms in a nested event loop so that job replies reach the document.
 * Each round updates the window and drops from its waiting set every created auction that is no
 * longer pending filter. It also moves the list to an accepted auction when the import asks for
 * it. A stop breaks the loop and calls stopRemaining while the window is still up.
 */
#include "ui/imports/take_in_progress_window.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <set>
#include <string>

#include "core/velto_doc.h"
#include "tools/take_in_import.h"
#include "ui/main_window.h"
#include "ui/qt_text.h"
#include "ui/window_placement.h"

namespace sorvikan::ui {

namespace {
// A function-local static holding one observer shared by every window.
TakeInProgressWindow::Observer& observerSlot() {
    static TakeInProgressWindow::Observer o;
    return o;
}
}  // namespace

void TakeInProgressWindow::setObserver(Observer observer) {
    observerSlot() = std::move(observer);
}
const TakeInProgressWindow::Observer& TakeInProgressWindow::observer() {
    return observerSlot();
}

TakeInProgressWindow::TakeInProgressWindow(QWidget* owner, core::Settings* settings)
    : QDialog(owner), m_owner(owner), m_settings(settings) {
    setWindowTitle(QStringLiteral("処理中..."));
    auto* column = new QVBoxLayout(this);
    column->addWidget(
        new QLabel(QStringLiteral("除外フィルタを適用しながらデータを取得しています。\nフィルタ適用"
                                  "中は他の操作を行うことはできません。"),
                   this));
    m_text = new QLabel(this);
    column->addWidget(m_text);
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    column->addWidget(m_bar);
    auto* row = new QHBoxLayout;
    m_follow = new QCheckBox(QStringLiteral("処理中の様子を見る"), this);
    row->addWidget(m_follow);
    row->addStretch(1);
    auto* stopButton = new QPushButton(QStringLiteral("残りは取り込まずに中断"), this);
    row->addWidget(stopButton);
    column->addLayout(row);
    connect(stopButton, &QPushButton::clicked, this, [this] { stop(); });
    setMinimumWidth(380);
    if (m_owner) m_owner->setEnabled(false);
    setEnabled(true);
    if (m_settings) restoreProgressPosition(*this, *m_settings);
    // Qualified because this class's own show(text, processed, total) hides the base class's show.
    QDialog::show();
}

TakeInProgressWindow::~TakeInProgressWindow() {
    if (m_settings) storeProgressPosition(*this, *m_settings);
    if (m_owner) m_owner->setEnabled(true);
}

void TakeInProgressWindow::show(const QString& text, int processed, int total) {
    m_text->setText(text);
    m_bar->setRange(0, total);
    m_bar->setValue(processed);
}

QString TakeInProgressWindow::text() const {
    return m_text->text();
}

void waitForTakeIn(MainWindow& window, core::CVeltoDoc& doc, core::Settings& settings,
                   tools::TakeInImport& import) {
    if (!import.filtering()) return;
    // Each id stays in the set until its auction is gone or no longer pending filter.
    std::set<std::string> waiting(import.createdIds().begin(), import.createdIds().end());
    TakeInProgressWindow progress(&window, &settings);
    const int total = import.total();
    int processed = 0;
    // The loop body runs at least once, even when total is 0.
    do {
        processed = import.processed();
        progress.show(fromEngine(import.progressText()), processed, total);
        if (TakeInProgressWindow::observer()) TakeInProgressWindow::observer()(progress);
        // The job ends reach the document while the window waits here.
        if (!progress.stopped()) {
            QEventLoop loop;
            QTimer::singleShot(200, &loop, &QEventLoop::quit);
            loop.exec();
        }
        if (progress.stopped()) break;
        import.setShowWhileFiltering(progress.followBox().isChecked());
        // The list follows the newest accepted auction when asked.
        core::AucItem* accepted = nullptr;
        // Ids whose auction is missing or no longer pending are erased. If several present
        // auctions leave in one round, the last in the set's string order becomes the accepted
        // one.
        for (auto it = waiting.begin(); it != waiting.end();) {
            core::AucItem* item = doc.findAuction(*it);
            if (item && item->PendingFilter) {
                ++it;
                continue;
            }
            if (item) accepted = item;
            it = waiting.erase(it);
        }
        // takeAcceptedToShow is evaluated first, so it is consumed every round even when nothing
        // was accepted.
        if (import.takeAcceptedToShow() && accepted) {
            const int row = window.model().rowOf(accepted);
            // A negative row means the auction is not in the list model, so nothing is selected.
            if (row >= 0) {
                const QModelIndex index = window.model().index(row, 0);
                window.listView().selectionModel()->setCurrentIndex(
                    index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                window.listView().scrollTo(index);
            }
        }
    } while (processed < total);
    // Only a stop calls stopRemaining; a normal end leaves the import untouched.
    if (progress.stopped()) import.stopRemaining();
}

}  // namespace sorvikan::ui
