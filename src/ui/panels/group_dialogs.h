#pragma once

// The group-name dialog and the win-limit dialog of the group view.

#include <QDialog>
#include <cstdint>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace sorvikan::core {
class Settings;
}

namespace sorvikan::ui {

class DlgEditGroup : public QDialog {
public:
    // name: the starting name (engine text).
    DlgEditGroup(core::Settings& settings, const std::string& name, QWidget* parent = nullptr);
    ~DlgEditGroup() override;

    // The name as typed, in engine text; valid after accept().
    const std::string& name() const { return m_name; }
    QLineEdit& nameField() { return *m_field; }
    QPushButton& okButton() { return *m_ok; }

    // Refuses a reserved name and one the engine cannot hold; then the dialog stays open.
    void accept() override;

private:
    core::Settings& m_settings;
    QLineEdit* m_field;
    QPushButton* m_ok;
    std::string m_name;
};

class DlgMaxBuyItems : public QDialog {
public:
    DlgMaxBuyItems(core::Settings& settings, std::int32_t maxWins, bool countLeadingAsWon,
                   QWidget* parent = nullptr);
    ~DlgMaxBuyItems() override;

    std::int32_t maxWins() const { return m_maxWins; }
    bool countLeadingAsWon() const;
    QLineEdit& maxWinsField() { return *m_field; }
    QCheckBox& countLeadingBox() { return *m_countLeading; }
    QPushButton& checkOverlapButton() { return *m_checkOverlap; }

    // Refuses what is not a whole number from 0 up; then the dialog stays open.
    void accept() override;

private:
    core::Settings& m_settings;
    QLineEdit* m_field;
    QCheckBox* m_countLeading;
    QPushButton* m_checkOverlap;
    std::int32_t m_maxWins;
};

}  // namespace sorvikan::ui
