#pragma once

// What MessageBox and DialogRunner share so that tests can stand in for the user: answers queued
// ahead and taken in order, an unattended switch for runs nobody watches, and the record of what
// was put in front of the user. GUI-thread only, like the windows themselves.

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <utility>

namespace sorvikan::ui {

template <typename Answer>
class ModalSeam {
public:
    void queue(Answer answer) { m_answers.push_back(std::move(answer)); }
    void clearQueue() { m_answers.clear(); }
    // The oldest queued answer, taken off the queue; nullopt when none waits.
    std::optional<Answer> takeNext() {
        if (m_answers.empty()) return std::nullopt;
        std::optional<Answer> next(std::move(m_answers.front()));
        m_answers.pop_front();
        return next;
    }

    bool unattended() const { return m_unattended; }
    void setUnattended(bool on) { m_unattended = on; }

    void record(const QString& what) { m_record.append(what); }
    const QStringList& recorded() const { return m_record; }
    void clearRecord() { m_record.clear(); }

private:
    std::deque<Answer> m_answers;
    bool m_unattended = false;
    QStringList m_record;
};

}  // namespace sorvikan::ui
