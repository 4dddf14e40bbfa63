#pragma once

// The comment a user keeps on one seller.

#include <QDialog>

class QLineEdit;

namespace sorvikan::core {
class Settings;
}

namespace sorvikan::ui {

class DlgEditPerson : public QDialog {
public:
    DlgEditPerson(core::Settings& settings, const QString& comment, QWidget* parent = nullptr);
    ~DlgEditPerson() override;
    QString comment() const;
    void setComment(const QString& text);
    // Refuses a comment the list file cannot hold; then the dialog stays open.
    void accept() override;

private:
    core::Settings& m_settings;
    QLineEdit* m_field;
};

}  // namespace sorvikan::ui
