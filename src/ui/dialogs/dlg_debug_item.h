#pragma once

// Every field of one auction as plain text, for looking into and repairing an entry by hand.
// The auction ID is shown but not edited: the document keeps its auctions sorted and found by
// it.

#include <QDate>
#include <QTime>
#include <vector>

#include "ui/dialogs/placed_dialog.h"

class QDateEdit;
class QLineEdit;
class QTimeEdit;

namespace sorvikan::core {
class AucItem;
}

namespace sorvikan::ui {

class DlgDebugItem : public PlacedDialog {
public:
    DlgDebugItem(const core::AucItem& item, core::Settings& settings, QWidget* parent = nullptr);

    // The field of a member, by its name in the record ("Title", "BidPrice", ...); nullptr
    // for the end time and for names not shown.
    QLineEdit* field(const char* name) const;
    QDateEdit& endDate() { return *m_endDate; }
    QTimeEdit& endTime() { return *m_endTime; }

    // Refuses with the integer message, focus on the field, when a number does not parse or
    // does not fit its field.
    void accept() override;
    // Writes every field into the auction (after OK).
    void applyTo(core::AucItem& item) const;

    struct Field;

private:
    std::vector<QLineEdit*> m_fields;  // in the order of the field table
    QDateEdit* m_endDate = nullptr;
    QTimeEdit* m_endTime = nullptr;
    QDate m_startDate;
    QTime m_startTime;
};

}  // namespace sorvikan::ui
