/*
 * Shows WizardPage widgets one at a time in a stacked area, driven by back, next, finish and
 * cancel buttons. Pages are added first, then start() activates the first one. Each page's change
 * handler re-evaluates which buttons are enabled. A move asks the leaving page for a target,
 * deactivates it, activates the new page and switches the stack, so m_index and the shown widget
 * stay in step. Finishing commits the frame, then the page, and closes with kFinishResult.
 */
#include "ui/imports/wizard_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace sorvikan::ui {

WizardDialog::WizardDialog(QWidget* parent) : QDialog(parent) {
    setWindowIcon(QApplication::windowIcon());
    auto* column = new QVBoxLayout(this);
    m_placeholder = new QWidget(this);
    m_stack = new QStackedLayout(m_placeholder);
    m_stack->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_placeholder, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_back = new QPushButton(QStringLiteral("&< 戻る"), this);
    m_next = new QPushButton(QStringLiteral("次へ &>"), this);
    m_finish = new QPushButton(QStringLiteral("この条件で完了"), this);
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    // Only the finish button is default, so Enter finishes rather than pressing whichever button
    // has focus.
    m_back->setAutoDefault(false);
    m_next->setAutoDefault(false);
    cancel->setAutoDefault(false);
    m_finish->setDefault(true);
    for (QPushButton* button : {m_back, m_next, m_finish, cancel}) buttons->addWidget(button);
    column->addLayout(buttons);
    connect(m_back, &QPushButton::clicked, this, [this] { back(); });
    connect(m_next, &QPushButton::clicked, this, [this] { next(); });
    connect(m_finish, &QPushButton::clicked, this, [this] { finish(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

void WizardDialog::addPage(WizardPage* page) {
    m_stack->addWidget(page);
    // The stacked layout reparents the page into the placeholder, which is how the frame comes to
    // own it.
    page->setChangedHandler([this] { updateButtons(); });
    m_pages.push_back(page);
}

void WizardDialog::start() {
    if (m_pages.empty()) return;
    m_index = 0;
    m_pages[0]->setActive(true);
    m_stack->setCurrentIndex(0);
    updateButtons();
}

void WizardDialog::updateButtons() {
    if (m_pages.empty()) return;
    const bool proceed = currentPage().canProceed();
    m_back->setEnabled(m_index > 0);
    // Next also needs a later page. With 3 pages on index 2 it stays disabled even when the page
    // can proceed.
    m_next->setEnabled(m_index + 1 < static_cast<int>(m_pages.size()) && proceed);
    m_finish->setEnabled(proceed);
}

void WizardDialog::moveTo(int target, int fallback, bool forward) {
    int index = fallback;
    // A nonzero target is looked up by resource id, and the last matching page wins. A target of 0
    // takes the neighbour passed as fallback.
    if (target != 0) {
        index = m_index;
        for (std::size_t i = 0; i < m_pages.size(); ++i)
            if (m_pages[i]->resourceId() == target) index = static_cast<int>(i);
    }
    // The old page is told before m_index changes, so currentPage() still names it here.
    currentPage().killActive(forward);
    m_index = index;
    currentPage().setActive(forward);
    m_stack->setCurrentIndex(m_index);
    updateButtons();
}

void WizardDialog::back() {
    if (m_index == 0) return;
    const int target = currentPage().onBack();
    if (target < 0) return;
    moveTo(target, m_index - 1, false);
}

void WizardDialog::next() {
    if (m_index + 1 >= static_cast<int>(m_pages.size()) || !currentPage().canProceed()) return;
    const int target = currentPage().onNext();
    if (target < 0) return;
    moveTo(target, m_index + 1, true);
}

void WizardDialog::finish() {
    if (m_pages.empty() || !currentPage().canProceed()) return;
    // The frame's fields are committed before the page's. A false from either keeps the dialog
    // open and leaves finishedIndex unchanged.
    if (!commitFrame() || !currentPage().onFinish()) return;
    m_finishedIndex = m_index;
    done(kFinishResult);
}

}  // namespace sorvikan::ui
