/*
 * Declares the three pages of the take-in wizard and the dialog that holds them. The start page
 * drives a tools::ListingFetch with a poll timer and exposes what it found. The item-list page
 * reads that list through a const reference to the start page, lets the user check rows, and
 * copies the checked entries into its chosen list on commit. The filter page edits a
 * tools::AuctionFilter. After Finish, DlgTakeInWizard turns the pages' state into a TakeInChoice
 * through the page pointers it keeps.
 */
#pragma once

// "オークションをまとめて取り込む": the listing pages are read (start page), the user picks
// auctions from what was found (item list page) and sets the take-in filter (filter page).

#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/site_config.h"
#include "net/connection_info.h"
#include "site/listing_page_reader.h"
#include "tools/auction_filter.h"
#include "tools/listing_fetch.h"
#include "ui/imports/wizard_dialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTreeWidget;

namespace sorvikan::core {
class PersonList;
class Settings;
}  // namespace sorvikan::core

namespace sorvikan::ui {
class HistoryComboBox;
}

namespace sorvikan::ui {

class DlgTakeInWizStart : public WizardPage {
public:
    static constexpr int kResourceId = 546;

    DlgTakeInWizStart(net::ConnectionInfo connection, core::SiteConfig site,
                      std::vector<std::string> addresses, core::Settings& settings,
                      QWidget* parent = nullptr);
    ~DlgTakeInWizStart() override;

    // The page adds no condition of its own: Next follows the fetch's own verdict.
    bool canProceed() const override { return m_fetch.canProceed(); }
    void setActive(bool forward) override;

    // The reference stays valid only as long as this page and its m_fetch live; the item-list page
    // reaches the list through its reference to this page.
    const std::vector<site::SearchResultEntry>& found() const { return m_fetch.found(); }
    const tools::ListingFetch& fetch() const { return m_fetch; }

    // The 500 ms poll; public so that tests drive it.
    void tick();
    // "現時点で取得できたところまでで終了"
    void stopNow();
    // "再試行"
    void retry();
    void refresh();

    // These accessors dereference widget pointers that start as null, so they are usable only once
    // the controls exist.
    QSlider& slider() { return *m_slider; }
    QPushButton& stopButton() { return *m_stop; }
    QPushButton& retryButton() { return *m_retry; }
    QString runningText() const;
    QString foundText() const;
    QString resultText() const;
    QString limitText() const;
    QString progressText() const;
    // Reports whether the poll is still scheduled, which shows whether fetching goes on.
    bool pollRunning() const { return m_timer.isActive(); }

private:
    // Declared before m_timer, so it is built first and destroyed last; the timer is gone before
    // the fetch it polls.
    tools::ListingFetch m_fetch;
    QTimer m_timer;
    QLabel* m_running = nullptr;
    QLabel* m_found = nullptr;
    QLabel* m_result = nullptr;
    QLabel* m_limit = nullptr;
    QLabel* m_progress = nullptr;
    QSlider* m_slider = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_retry = nullptr;
};

class DlgTakeInWizItemList : public WizardPage {
public:
    static constexpr int kResourceId = 545;
    static constexpr const char* kSection = "DlgTakeInWizItemList";

    DlgTakeInWizItemList(const DlgTakeInWizStart& start, const core::PersonList& blacklist,
                         core::Settings& settings, QWidget* parent = nullptr);
    ~DlgTakeInWizItemList() override;

    // Next is enabled only while at least one row is checked; with zero checked rows the wizard
    // cannot go on.
    bool canProceed() const override { return checkedCount() > 0; }
    void setActive(bool forward) override;

    void rebuild(bool forward);
    void checkAll(bool on);
    // Sorts by a column's text; the same column again reverses the order.
    void sortByColumn(int column);
    int checkedCount() const;
    // The checked rows' entries in row order, as committed.
    const std::vector<site::SearchResultEntry>& chosen() const { return m_chosen; }

    HistoryComboBox& includeBox() { return *m_include; }
    HistoryComboBox& excludeBox() { return *m_exclude; }
    QCheckBox& blacklistBox() { return *m_applyBlacklist; }
    QTreeWidget& list() { return *m_list; }
    QString countText() const;

protected:
    bool commit() override;

private:
    void countChanged();

    // The start page must outlive this page, because the found entries are read through this
    // reference.
    const DlgTakeInWizStart& m_start;
    const core::PersonList& m_blacklist;
    core::Settings& m_settings;
    std::vector<site::SearchResultEntry> m_chosen;
    HistoryComboBox* m_include = nullptr;
    HistoryComboBox* m_exclude = nullptr;
    QCheckBox* m_applyBlacklist = nullptr;
    QLabel* m_count = nullptr;
    QTreeWidget* m_list = nullptr;
    QTimer m_keywordDelay;
    QTimer m_checkDelay;
    bool m_rebuilding = false;
    // Stays -1 until the first sort, so the first column clicked never counts as a repeat of the
    // same column.
    int m_sortColumn = -1;
    bool m_sortDescending = false;
};

class DlgTakeInWizFilter : public WizardPage {
public:
    static constexpr int kResourceId = 543;
    static constexpr const char* kSection = "DlgTakeInWizFilter";

    explicit DlgTakeInWizFilter(core::Settings& settings, QWidget* parent = nullptr);
    ~DlgTakeInWizFilter() override;

    bool applyFilter() const;
    const tools::AuctionFilter& filter() const { return m_filter; }

    QCheckBox& applyBox() { return *m_apply; }
    QCheckBox& minPriceBox() { return *m_minPrice; }
    QCheckBox& storeBox() { return *m_store; }
    QCheckBox& blacklistBox() { return *m_blacklist; }
    QLineEdit& priceFromBox() { return *m_priceFrom; }
    QLineEdit& priceToBox() { return *m_priceTo; }
    // The index goes straight to operator[] with no bounds check, so it must lie in 0..3 for the
    // four bank boxes.
    QCheckBox& bankBox(int index) { return *m_banks[static_cast<std::size_t>(index)]; }
    HistoryComboBox& includeBox() { return *m_include; }
    HistoryComboBox& excludeBox() { return *m_exclude; }
    // The controls that follow "取得時に除外フィルタを適用する".
    std::vector<QWidget*> dependentControls() const;

protected:
    bool commit() override;

private:
    void updateEnabling();
    void reformatPrice(QLineEdit& box);

    core::Settings& m_settings;
    tools::AuctionFilter m_filter;
    bool m_applyStored = false;
    QCheckBox* m_apply = nullptr;
    QCheckBox* m_minPrice = nullptr;
    QCheckBox* m_store = nullptr;
    QCheckBox* m_blacklist = nullptr;
    QLineEdit* m_priceFrom = nullptr;
    QLineEdit* m_priceTo = nullptr;
    // Value-initialised to four null pointers, which are filled when the controls are built.
    std::array<QCheckBox*, 4> m_banks{};
    HistoryComboBox* m_include = nullptr;
    HistoryComboBox* m_exclude = nullptr;
    QPushButton* m_clear = nullptr;
    bool m_reformatting = false;
};

// What the import goes on with after the wizard finished.
struct TakeInChoice {
    std::vector<site::SearchResultEntry> entries;
    // Only when finished on the filter page with the filter switched on.
    std::unique_ptr<tools::AuctionFilter> filter;
};

class DlgTakeInWizard : public WizardDialog {
public:
    static constexpr const char* kSection = "DlgTakeInWizard";

    DlgTakeInWizard(net::ConnectionInfo connection, const core::SiteConfig& site,
                    std::vector<std::string> addresses, const core::PersonList& blacklist,
                    core::Settings& settings, QWidget* parent = nullptr);
    ~DlgTakeInWizard() override;

    DlgTakeInWizStart& startPage() { return *m_start; }
    DlgTakeInWizItemList& itemListPage() { return *m_itemList; }
    DlgTakeInWizFilter& filterPage() { return *m_filter; }
    // The listing addresses the wizard reads (CP932).
    const std::vector<std::string>& addresses() const { return m_addresses; }

    // After the Finish result: the whole found list from the start page, else the chosen
    // list; the filter only from the filter page.
    TakeInChoice choice() const;

private:
    core::Settings& m_settings;
    std::vector<std::string> m_addresses;
    // The item-list page holds a reference to *m_start, so the start page must stay alive as long
    // as that page does.
    DlgTakeInWizStart* m_start = nullptr;
    DlgTakeInWizItemList* m_itemList = nullptr;
    DlgTakeInWizFilter* m_filter = nullptr;
};

}  // namespace sorvikan::ui
