#pragma once

// "検索": keywords to look for among the selected auctions, with their histories and the
// search target. The search filter is stored when the dialog goes, after OK or Cancel alike.

#include <QDialog>
#include <functional>

#include "tools/search_inside_form.h"

class QRadioButton;

namespace sorvikan::core {
class Settings;
}

namespace sorvikan::ui {
class HistoryComboBox;
}

namespace sorvikan::ui {

class DlgSearchInside : public QDialog {
public:
    static constexpr const char* kSection = "DlgSearchInside";

    DlgSearchInside(core::Settings& settings, QWidget* parent = nullptr);
    ~DlgSearchInside() override;

    HistoryComboBox& includeBox() { return *m_include; }
    HistoryComboBox& excludeBox() { return *m_exclude; }
    QRadioButton& titleOnlyButton() { return *m_titleOnly; }
    QRadioButton& wholePageButton() { return *m_wholePage; }
    const tools::AuctionFilter& filter() const { return m_form.filter(); }

    // Both boxes empty: refused with a message, the dialog stays.
    void accept() override;
    void clearHistories();

private:
    core::Settings& m_settings;
    tools::SearchInsideForm m_form;
    HistoryComboBox* m_include = nullptr;
    HistoryComboBox* m_exclude = nullptr;
    QRadioButton* m_titleOnly = nullptr;
    QRadioButton* m_wholePage = nullptr;
};

}  // namespace sorvikan::ui
