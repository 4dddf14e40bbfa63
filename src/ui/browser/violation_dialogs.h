#pragma once

// The two dialogs that confirm the auctions of a violation report: the guideline report form
// (with the reason) and the piracy report. Both start with every given auction checked, keep
// OK enabled only while at least one is, and hand back the checked auctions in ID order.

#include <QDialog>
#include <string>
#include <vector>

#include "tools/history_combo_box.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace sorvikan::core {
class AucItem;
class Settings;
}  // namespace sorvikan::core

namespace sorvikan::ui {

class ViolationDialog : public QDialog {
public:
    // The checked auctions, each once, in the list's ID key order.
    std::vector<core::AucItem*> chosen() const;
    int checkedCount() const;
    bool okEnabled() const;
    // Test seam: checks or unchecks a row as the user would.
    void setRowChecked(int row, bool checked);
    int rowCount() const;
    QString countText() const;

    void accept() override;
    void done(int result) override;

protected:
    ViolationDialog(QWidget* parent, core::Settings& settings, std::string placementSection,
                    std::vector<core::AucItem*> items);
    // The auction list with its label and count line, for the derived layout.
    QWidget* buildListBlock();
    QPushButton* okButton() const { return m_ok; }
    QWidget* buildButtons();
    void placeOnScreen();
    // After the auctions were collected; false keeps the dialog open.
    virtual bool confirm() { return true; }

    core::Settings& m_settings;

private:
    void checksChanged();

    std::string m_section;
    std::vector<core::AucItem*> m_items;
    QTreeWidget* m_list = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_ok = nullptr;
    std::vector<core::AucItem*> m_chosen;
};

// "違反申告フォーム": the auctions and the reason for the site's guideline report form.
class DlgViolationReportForm : public ViolationDialog {
public:
    DlgViolationReportForm(QWidget* parent, core::Settings& settings,
                           std::vector<core::AucItem*> items);
    ~DlgViolationReportForm() override;

    // The reason as confirmed with OK (CP932).
    const std::string& reason() const { return m_reason; }

    // Test seams: the reason box's text, the drop-down entries, the count line, "履歴をクリア".
    void setReasonText(const QString& text);
    QString reasonText() const;
    QStringList historyEntries() const;
    QString characterCountText() const;
    void clearHistory();

protected:
    bool confirm() override;

private:
    void updateCharacterCount();
    void fillHistory();

    tools::HistoryComboBox m_history;
    std::string m_reason;
    QComboBox* m_reasonBox = nullptr;
    QLabel* m_characters = nullptr;
    QString m_characterFormat;
};

// "海賊版違反申告フォーム": the auctions to report as pirated goods.
class DlgViolationSingle : public ViolationDialog {
public:
    DlgViolationSingle(QWidget* parent, core::Settings& settings,
                       std::vector<core::AucItem*> items);
};

// Characters as the user counts them: a double-byte character is one, like a single-byte one.
int characterCount(const QString& text);

}  // namespace sorvikan::ui
