#pragma once

// The reservation dialogs: one auction (DlgBidReserves), several at once (DlgBidReserveMulti) and
// the absolute moment (DlgBidTimeAbs) that the single dialog turns into seconds before the end.
// The rules (what is proposed, refused and asked) are the engine's; these only show them.

#include <QDialog>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/ole_date.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class QTimer;

namespace sorvikan::core {
class AucItem;
class Clock;
class Settings;
}  // namespace sorvikan::core

namespace sorvikan::ui {

// What the two reservation dialogs share: the time and amount groups and the check on OK.
class BidReserveDialog : public QDialog {
public:
    // After OK: the confirmed seconds before the end and the amount.
    std::int32_t seconds() const { return m_seconds; }
    std::int32_t amount() const { return m_amount; }

    QLineEdit& secondsField() { return *m_secondsField; }
    QLineEdit& amountField() { return *m_amountField; }
    QLineEdit& priceField() { return *m_priceField; }

    // Checks the fields; refusals and the short-notice question go through MessageBox and keep
    // the dialog open.
    void accept() override;

protected:
    // single: the end-time field and the "日時指定" button are shown.
    BidReserveDialog(core::Settings& settings, bool single, QWidget* parent);
    void fill(std::int32_t seconds, const QString& amountText, std::int32_t lowestAmount,
              const QString& priceText, const QString& endTimeText);

    QLineEdit* m_endTimeField = nullptr;
    QPushButton* m_absoluteButton = nullptr;

private:
    void amountEdited(const QString& text);

    core::Settings& m_settings;
    QLineEdit* m_secondsField = nullptr;
    QLineEdit* m_amountField = nullptr;
    QLineEdit* m_priceField = nullptr;
    std::int32_t m_lowestAmount = 0;
    std::int32_t m_seconds = 0;
    std::int32_t m_amount = 0;
    bool m_reformatting = false;
};

class DlgBidReserves : public BidReserveDialog {
public:
    // The item is read when the dialog opens and when "日時指定" is pressed; it is not changed.
    DlgBidReserves(const core::AucItem& item, core::Settings& settings,
                   std::shared_ptr<const core::Clock> clock, QWidget* parent = nullptr);

    QLineEdit& endTimeField() { return *m_endTimeField; }
    QPushButton& absoluteButton() { return *m_absoluteButton; }

    // "日時指定(&A)...": the absolute-time dialog over the stored reservation; its moment becomes
    // the seconds field.
    void chooseAbsoluteTime();

private:
    core::OleDate m_endTime;
    std::int32_t m_absoluteSeconds;
    std::shared_ptr<const core::Clock> m_clock;
};

class DlgBidReserveMulti : public BidReserveDialog {
public:
    DlgBidReserveMulti(const std::vector<core::AucItem*>& items, core::Settings& settings,
                       QWidget* parent = nullptr);
};

class DlgBidTimeAbs : public QDialog {
public:
    // seconds: the stored reservation's seconds before the end, or -1 without one.
    DlgBidTimeAbs(core::OleDate endTime, std::int32_t seconds,
                  std::shared_ptr<const core::Clock> clock, QWidget* parent = nullptr);

    // The moment in the two pickers (date from the first, clock time from the second).
    core::OleDate chosen() const;
    void setChosen(core::OleDate moment);

    QDateEdit& datePicker() { return *m_date; }
    QTimeEdit& timePicker() { return *m_time; }
    QLabel& clockLabel() { return *m_clockLabel; }
    // The clock label is red while the chosen moment is not in the future.
    bool clockShownRed() const { return m_red; }
    // One tick of the one-second clock; public so tests need not wait.
    void tick();

    void accept() override;

private:
    std::shared_ptr<const core::Clock> m_clock;
    QDateEdit* m_date = nullptr;
    QTimeEdit* m_time = nullptr;
    QLabel* m_clockLabel = nullptr;
    QTimer* m_timer = nullptr;
    bool m_red = false;
};

}  // namespace sorvikan::ui
