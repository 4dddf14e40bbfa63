#pragma once

// Every question and notice of the program goes through here, so that tests can answer them
// without a person (queued answers are taken first, in order) and can read what was shown.

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace sorvikan::ui {

class MessageBox {
public:
    // Modal box with the program's title; the answer is the button pressed (Cancel or the
    // escape button when closed).
    static QMessageBox::StandardButton ask(
        QWidget* parent, const QString& text,
        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
        QMessageBox::Icon icon = QMessageBox::Question);
    static void inform(QWidget* parent, const QString& text);
    static void warn(QWidget* parent, const QString& text);

    // Test seam: the next box is not shown and answers this instead.
    static void setNextAnswer(QMessageBox::StandardButton answer);
    static void clearAnswers();
    // Unattended runs (the tests) never block on a box: with no queued answer a box answers its
    // default button (or NoButton) without being shown.
    static void setUnattended(bool on);
    // The texts of the boxes shown (or answered) since the last clearShown(), oldest first.
    static QStringList shown();
    static void clearShown();

    // Told true when the first of the program's modal boxes or file dialogs opens and false
    // when the last one has closed (the floating windows step out of the way meanwhile).
    static void setAroundModal(std::function<void(bool modal)> hook);

    // Held while a modal box or file dialog of the program is up.
    class ModalScope {
    public:
        ModalScope();
        ~ModalScope();
        ModalScope(const ModalScope&) = delete;
        ModalScope& operator=(const ModalScope&) = delete;
    };
};

}  // namespace sorvikan::ui
