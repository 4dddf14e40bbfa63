#pragma once

// "詳細な入札履歴": the bid logs of several auctions, one at a time, as a table with a time
// column and one column per bidder.

#include <QDialog>
#include <vector>

#include "site/bid_history.h"
#include "tools/bid_history_table.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace sorvikan::core {
class Settings;
}

namespace sorvikan::ui {

class DlgBidHistDetail : public QDialog {
public:
    DlgBidHistDetail(std::vector<site::BidHistory> histories, core::Settings& settings,
                     QWidget* parent = nullptr);
    ~DlgBidHistDetail() override;

    // 0-based; clamped to the histories.
    void showHistory(int index);
    int current() const { return m_current; }

    QLabel& caption() { return *m_caption; }
    QTableWidget& table() { return *m_table; }
    QPushButton& previousButton() { return *m_previous; }
    QPushButton& nextButton() { return *m_next; }

    // What a row's text and background are drawn in: red for bids and cancellations, blue for
    // buy-it-now, else black (white on the selection); rows alternate white and light cyan.
    static QColor textColour(tools::BidHistoryTable::Colour colour, bool selected);
    static QColor background(int row, bool selected);

protected:
    void done(int result) override;

private:
    std::vector<site::BidHistory> m_histories;
    core::Settings& m_settings;
    int m_current = 0;
    QLabel* m_caption = nullptr;
    QTableWidget* m_table = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
};

}  // namespace sorvikan::ui
