#pragma once

// A wizard frame: pages shown one at a time in the same place, with "&< 戻る", "次へ &>",
// "この条件で完了" (the default button) and "キャンセル". Each page decides whether the user may
// go on and commits its own fields when it is left forward or finished on.

#include <QDialog>
#include <QWidget>
#include <functional>
#include <vector>

class QPushButton;
class QStackedLayout;

namespace sorvikan::ui {

class WizardPage : public QWidget {
public:
    explicit WizardPage(int resourceId, QWidget* parent = nullptr)
        : QWidget(parent), m_id(resourceId) {}

    // The page's own id; on back and on next may name it to jump there.
    int resourceId() const { return m_id; }

    virtual bool canProceed() const { return true; }
    // The id of the page to go to, 0 for the neighbour, negative to stay. Back commits nothing.
    virtual int onBack() { return 0; }
    virtual int onNext() { return commit() ? 0 : -1; }
    virtual bool onFinish() { return commit(); }
    virtual void setActive(bool forward) { (void)forward; }
    virtual void killActive(bool forward) { (void)forward; }

    // The frame hears of every change that may alter what the buttons allow.
    void setChangedHandler(std::function<void()> handler) { m_changed = std::move(handler); }

protected:
    // Takes the page's fields; false keeps the user on the page.
    virtual bool commit() { return true; }
    void changed() {
        if (m_changed) m_changed();
    }

private:
    int m_id;
    std::function<void()> m_changed;
};

class WizardDialog : public QDialog {
public:
    static constexpr int kFinishResult = 12325;

    explicit WizardDialog(QWidget* parent = nullptr);

    // Pages go in before start(); the frame owns them.
    void addPage(WizardPage* page);
    // The first page becomes active (forward) and is shown.
    void start();

    int currentIndex() const { return m_index; }
    WizardPage& currentPage() const { return *m_pages[static_cast<std::size_t>(m_index)]; }
    // The page the wizard was finished on, -1 before.
    int finishedIndex() const { return m_finishedIndex; }

    void back();
    void next();
    void finish();
    void updateButtons();

    QPushButton& backButton() { return *m_back; }
    QPushButton& nextButton() { return *m_next; }
    QPushButton& finishButton() { return *m_finish; }

protected:
    // The frame's own fields, committed before the current page finishes.
    virtual bool commitFrame() { return true; }
    QWidget& placeholder() { return *m_placeholder; }

private:
    void moveTo(int target, int fallback, bool forward);

    std::vector<WizardPage*> m_pages;
    int m_index = 0;
    int m_finishedIndex = -1;
    QWidget* m_placeholder = nullptr;
    QStackedLayout* m_stack = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_finish = nullptr;
};

}  // namespace sorvikan::ui
