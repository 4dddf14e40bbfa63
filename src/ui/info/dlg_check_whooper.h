#pragma once

// "入札者分析": over several auctions' bid logs, in how many each bidder bid and in how many the
// bidder did not win.

#include <QDialog>
#include <vector>

#include "site/bid_history.h"
#include "tools/bidder_analysis.h"

class QLabel;
class QTableWidget;

namespace sorvikan::core {
class Settings;
}

namespace sorvikan::ui {

class DlgCheckWhooper : public QDialog {
public:
    DlgCheckWhooper(const std::vector<site::BidHistory>& histories, core::Settings& settings,
                    QWidget* parent = nullptr);

    QLabel& countText() { return *m_count; }
    QTableWidget& table() { return *m_table; }
    // As a click on the column's header: a new column sorts ascending, the same one reverses.
    void clickColumn(int column);

protected:
    void done(int result) override;

private:
    void fill();

    std::vector<tools::BidderStats> m_stats;
    tools::BidderSortState m_sort;
    core::Settings& m_settings;
    QLabel* m_count = nullptr;
    QTableWidget* m_table = nullptr;
};

}  // namespace sorvikan::ui
