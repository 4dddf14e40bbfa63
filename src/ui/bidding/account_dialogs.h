#pragma once

// The account windows of the main form: the site ID and password (DlgEditUserId) and the
// explanation shown when the account could not sign in (DlgLoginFailed).

#include <QDialog>
#include <QString>
#include <string_view>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace sorvikan::core {
class Settings;
}

namespace sorvikan::ui {

class DlgEditUserId : public QDialog {
public:
    static constexpr std::string_view kSection = "DlgEditUserId";
    static constexpr int kMaxLength = 1000;

    DlgEditUserId(const QString& userId, const QString& password, core::Settings& settings,
                  QWidget* parent = nullptr);

    QLineEdit& userIdField() { return *m_userId; }
    QLineEdit& passwordField() { return *m_password; }
    QPushButton& okButton() { return *m_ok; }

    // After OK, as the engine keeps them (CP932).
    std::string userId() const;
    std::string password() const;

    // Refuses text the list file cannot keep as typed; the dialog then stays open.
    void accept() override;

protected:
    void done(int result) override;

private:
    void updateOk();

    core::Settings& m_settings;
    QLineEdit* m_userId = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_ok = nullptr;
};

class DlgLoginFailed : public QDialog {
public:
    // reason: the document's LoginMessage (CP932 converted by the caller).
    explicit DlgLoginFailed(const QString& reason, QWidget* parent = nullptr);

    QString reasonText() const;

private:
    QPlainTextEdit* m_reason = nullptr;
};

}  // namespace sorvikan::ui
