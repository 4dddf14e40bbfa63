/*
 * Builds the reservation dialogs: a base form for bid time and amount, its single-auction and
 * many-auction forms, and a picker for an absolute bid moment. The base reformats the amount as it
 * is typed. On OK it runs bidding::checkReservation, whose verdict accepts, asks for confirmation
 * or refuses. Only an accepted check stores the seconds and amount and remembers the seconds in
 * the settings. Each subclass fills the base once through fill() with a proposal from the bidding
 * rules. The single form opens DlgBidTimeAbs and turns the moment picked there back into seconds
 * before the end; the picker refreshes its clock line once a second from the injected clock.
 */
#include "ui/bidding/reservation_dialogs.h"

#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>

#include "bidding/reservation_rules.h"
#include "core/auc_item.h"
#include "core/clock.h"
#include "core/settings.h"
#include "ui/dialog_runner.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"
#include "ui/window_placement.h"

namespace sorvikan::ui {

namespace {

QLabel* note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Wrapping lets the long notes break within the width of their group instead of widening the
    // dialog.
    label->setWordWrap(true);
    return label;
}

QLineEdit* readOnlyField(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setReadOnly(true);
    // With no focus, Tab skips these display-only fields.
    field->setFocusPolicy(Qt::NoFocus);
    return field;
}

// OK and キャンセル at the bottom right, OK the default.
QHBoxLayout* okCancel(QDialog* dialog) {
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), dialog);
    ok->setObjectName(QStringLiteral("ok"));
    // OK is the default, so Enter goes through accept(), and a subclass's accept() override runs
    // its checks there.
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

QDateTime localDateTime(core::OleDate date) {
    // tm_year counts from 1900 and tm_mon from 0, so tm_mon 0 becomes month 1.
    const auto tm = date.toTm();
    // An unconvertible date gives an invalid QDateTime, which setChosen then ignores.
    if (!tm) return {};
    return QDateTime(QDate(tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday),
                     QTime(tm->tm_hour, tm->tm_min, tm->tm_sec));
}

// The locale's short date and its time of day with seconds: the clock ticks every second.
QString localeDateTimeText(const QDateTime& at) {
    if (!at.isValid()) return QStringLiteral("Invalid DateTime");
    const QLocale locale = QLocale::system();
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    // Short time formats often have no seconds; in that case seconds are added after the minutes,
    // so "HH:mm" becomes "HH:mm:ss". A format with neither 's' nor "mm" stays as it is.
    if (!timeFormat.contains(QLatin1Char('s')))
        timeFormat.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
    return locale.toString(at.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(at.time(), timeFormat);
}

}  // namespace

// --- BidReserveDialog ----------------------------------------------------------------------

BidReserveDialog::BidReserveDialog(core::Settings& settings, bool single, QWidget* parent)
    : QDialog(parent), m_settings(settings) {
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);

    auto* timeGroup = new QGroupBox(QStringLiteral("入札時間(&T)"), this);
    auto* timeGrid = new QGridLayout(timeGroup);
    m_endTimeField = readOnlyField(timeGroup);
    m_endTimeField->setObjectName(QStringLiteral("endTime"));
    auto* endLabel = new QLabel(QStringLiteral("終了日時"), timeGroup);
    timeGrid->addWidget(endLabel, 0, 0);
    timeGrid->addWidget(m_endTimeField, 0, 1, 1, 2);
    auto* secondsRow = new QHBoxLayout;
    secondsRow->addWidget(new QLabel(QStringLiteral("終了日時の"), timeGroup));
    m_secondsField = new QLineEdit(timeGroup);
    m_secondsField->setObjectName(QStringLiteral("seconds"));
    m_secondsField->setMaximumWidth(80);
    m_secondsField->setAlignment(Qt::AlignRight);
    secondsRow->addWidget(m_secondsField);
    secondsRow->addWidget(new QLabel(QStringLiteral("秒前に入札する"), timeGroup));
    secondsRow->addStretch();
    timeGrid->addLayout(secondsRow, 1, 0, 1, 2);
    m_absoluteButton = new QPushButton(QStringLiteral("日時指定(&A)..."), timeGroup);
    timeGrid->addWidget(m_absoluteButton, 1, 2);
    timeGrid->addWidget(note(QStringLiteral("Yahoo! Auction "
                                            "が混雑している場合、サーバーの応答が遅く、時間切れにな"
                                            "ってしまう可能性もあります。"),
                             timeGroup),
                        2, 0, 1, 3);
    timeGrid->addWidget(
        note(QStringLiteral("あまりギリギリに設定しない方が良い場合もありますのでご注意ください。"),
             timeGroup),
        3, 0, 1, 3);
    // The many-auction form has no single end time, so the end field, its label and the
    // absolute-time button are hidden. Only DlgBidReserves connects that button.
    if (!single) {
        endLabel->hide();
        m_endTimeField->hide();
        m_absoluteButton->hide();
    }

    auto* amountGroup = new QGroupBox(QStringLiteral("入札額(&P)"), this);
    auto* amountGrid = new QGridLayout(amountGroup);
    m_priceField = readOnlyField(amountGroup);
    m_priceField->setObjectName(QStringLiteral("price"));
    m_priceField->setAlignment(Qt::AlignRight);
    // One auction shows its current price and several show the highest price, matching priceText
    // from the proposals.
    amountGrid->addWidget(
        new QLabel(single ? QStringLiteral("現在価格") : QStringLiteral("最高額"), amountGroup), 0,
        0);
    amountGrid->addWidget(m_priceField, 0, 1);
    amountGrid->addWidget(new QLabel(QStringLiteral("円"), amountGroup), 0, 2);
    m_amountField = new QLineEdit(amountGroup);
    m_amountField->setObjectName(QStringLiteral("amount"));
    m_amountField->setMaxLength(20);
    m_amountField->setAlignment(Qt::AlignRight);
    amountGrid->addWidget(new QLabel(QStringLiteral("入札予定額"), amountGroup), 1, 0);
    amountGrid->addWidget(m_amountField, 1, 1);
    amountGrid->addWidget(new QLabel(QStringLiteral("円"), amountGroup), 1, 2);
    amountGrid->addWidget(note(QStringLiteral("ここで指定した金額で入札を試みます。"), amountGroup),
                          2, 0, 1, 3);
    amountGrid->addWidget(note(QStringLiteral("Yahoo! Auction "
                                              "の「自動入札」扱いとなりますので、「この金額までなら"
                                              "出せる」という上限金額を指定してください。"),
                               amountGroup),
                          3, 0, 1, 3);
    amountGrid->addWidget(
        note(QStringLiteral("入札予定時間になった時に、金額が既に上昇してしまっている可能性もありま"
                            "すので、必ずしも入札できるとは限りません。"),
             amountGroup),
        4, 0, 1, 3);
    amountGrid->setColumnStretch(1, 1);

    layout->addWidget(timeGroup);
    layout->addWidget(amountGroup);
    layout->addLayout(okCancel(this));

    // setText also emits textChanged, so the amount that fill() sets is reformatted as well.
    connect(m_amountField, &QLineEdit::textChanged, this,
            [this](const QString& text) { amountEdited(text); });
}

// Each subclass constructor calls this once. lowestAmount is kept only for the check in accept(),
// and the multi form passes an empty end-time text because that field is hidden.
void BidReserveDialog::fill(std::int32_t seconds, const QString& amountText,
                            std::int32_t lowestAmount, const QString& priceText,
                            const QString& endTimeText) {
    m_secondsField->setText(QString::number(seconds));
    m_amountField->setText(amountText);
    m_lowestAmount = lowestAmount;
    m_priceField->setText(priceText);
    m_endTimeField->setText(endTimeText);
}

void BidReserveDialog::amountEdited(const QString& text) {
    // m_reformatting keeps the setText below from running this again. An empty field is left as it
    // is so that the user can retype.
    if (m_reformatting || text.isEmpty()) return;
    const auto formatted = bidding::reformatAmountText(toEngine(text));
    // When the rules give no formatted text, the field keeps what the user typed.
    if (!formatted) return;
    m_reformatting = true;
    m_amountField->setText(fromEngine(*formatted));
    // The cursor goes to the end of the reformatted text, where typing continues.
    m_amountField->setCursorPosition(static_cast<int>(m_amountField->text().size()));
    m_reformatting = false;
}

void BidReserveDialog::accept() {
    // The loop repeats the check with shortNoticeConfirmed set after the user confirms, so the
    // same question is not asked again for that input.
    bool shortNoticeConfirmed = false;
    for (;;) {
        const bidding::ReservationCheck check = bidding::checkReservation(
            toEngine(m_secondsField->text()), toEngine(m_amountField->text()), m_lowestAmount,
            shortNoticeConfirmed);
        switch (check.verdict) {
            case bidding::ReservationCheck::Verdict::Accepted:
                // The seconds are stored in the settings before the dialog closes, and only on
                // acceptance.
                bidding::rememberSeconds(m_settings, check.seconds);
                m_seconds = check.seconds;
                m_amount = check.amount;
                QDialog::accept();
                return;
            case bidding::ReservationCheck::Verdict::Ask:
                // Any answer other than Yes keeps the dialog open with focus on the seconds.
                if (MessageBox::ask(this, fromEngine(check.message)) != QMessageBox::Yes) {
                    m_secondsField->setFocus();
                    return;
                }
                shortNoticeConfirmed = true;
                continue;
            case bidding::ReservationCheck::Verdict::Refused: {
                MessageBox::warn(this, fromEngine(check.message));
                // The check names the field at fault. Any value other than Amount focuses the
                // seconds field, whose text is then selected for retyping.
                QLineEdit* field = check.focus == bidding::ReservationField::Amount
                                       ? m_amountField
                                       : m_secondsField;
                field->setFocus();
                field->selectAll();
                return;
            }
        }
    }
}

// --- DlgBidReserves ------------------------------------------------------------------------

DlgBidReserves::DlgBidReserves(const core::AucItem& item, core::Settings& settings,
                               std::shared_ptr<const core::Clock> clock, QWidget* parent)
    : BidReserveDialog(settings, true, parent),
      m_endTime(item.EndTime),
      m_absoluteSeconds(bidding::absoluteDialogSeconds(item)),
      m_clock(std::move(clock)) {
    setObjectName(QStringLiteral("DlgBidReserves"));
    setWindowTitle(QStringLiteral("入札予約"));
    // The proposal gives the starting seconds, amount, lowest amount, price and end time from the
    // item and the settings.
    const bidding::ReservationProposal proposal = bidding::proposeForOne(item, settings);
    fill(proposal.seconds, fromEngine(proposal.amountText), proposal.lowestAmount,
         fromEngine(proposal.priceText), fromEngine(proposal.endTimeText));
    connect(m_absoluteButton, &QPushButton::clicked, this, [this] { chooseAbsoluteTime(); });
    fixDialogSize(*this, 460);
    // Focus starts on the amount, the field most often changed.
    amountField().setFocus();
}

void DlgBidReserves::chooseAbsoluteTime() {
    DlgBidTimeAbs dialog(m_endTime, m_absoluteSeconds, m_clock, this);
    if (DialogRunner::exec(dialog) != QDialog::Accepted) return;
    // secondsBeforeEnd turns the picked moment into a count of seconds and overwrites the seconds
    // field. A cancelled picker changes nothing.
    secondsField().setText(QString::number(bidding::secondsBeforeEnd(m_endTime, dialog.chosen())));
}

// --- DlgBidReserveMulti --------------------------------------------------------------------

DlgBidReserveMulti::DlgBidReserveMulti(const std::vector<core::AucItem*>& items,
                                       core::Settings& settings, QWidget* parent)
    : BidReserveDialog(settings, false, parent) {
    setObjectName(QStringLiteral("DlgBidReserveMulti"));
    setWindowTitle(QStringLiteral("まとめて入札予約"));
    // For several auctions, one proposal covers the whole selection.
    const bidding::ReservationProposal proposal = bidding::proposeForMany(items, settings);
    fill(proposal.seconds, fromEngine(proposal.amountText), proposal.lowestAmount,
         fromEngine(proposal.priceText), {});
    fixDialogSize(*this, 460);
    amountField().setFocus();
}

// --- DlgBidTimeAbs -------------------------------------------------------------------------

DlgBidTimeAbs::DlgBidTimeAbs(core::OleDate endTime, std::int32_t seconds,
                             std::shared_ptr<const core::Clock> clock, QWidget* parent)
    : QDialog(parent), m_clock(std::move(clock)) {
    setObjectName(QStringLiteral("DlgBidTimeAbs"));
    setWindowTitle(QStringLiteral("入札タイミングを日時指定"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* pickers = new QHBoxLayout;
    m_date = new QDateEdit(this);
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    // The range lets any valid year be picked, so the date editor itself rejects little.
    m_date->setDateRange(QDate(1900, 1, 1), QDate(9999, 12, 31));
    m_time = new QTimeEdit(this);
    m_time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    pickers->addWidget(m_date);
    pickers->addWidget(m_time);
    layout->addLayout(pickers);
    auto* clockRow = new QHBoxLayout;
    clockRow->addWidget(new QLabel(QStringLiteral("現在時刻："), this));
    m_clockLabel = new QLabel(this);
    m_clockLabel->setObjectName(QStringLiteral("clock"));
    clockRow->addWidget(m_clockLabel);
    clockRow->addStretch();
    layout->addLayout(clockRow);
    layout->addLayout(okCancel(this));
    fixDialogSize(*this, 360);

    // The start moment comes from the end time, the seconds and the current local time. The change
    // signals are connected after this, so tick() is called once explicitly below.
    setChosen(bidding::initialAbsoluteMoment(endTime, seconds, m_clock->nowLocal()));
    connect(m_date, &QDateEdit::dateChanged, this, [this] { tick(); });
    connect(m_time, &QTimeEdit::timeChanged, this, [this] { tick(); });
    m_timer = new QTimer(this);
    // The clock line is refreshed every 1000 ms, matching the seconds it shows.
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] { tick(); });
    m_timer->start();
    tick();
}

core::OleDate DlgBidTimeAbs::chosen() const {
    const QDate date = m_date->date();
    const QTime time = m_time->time();
    // An invalid date or time gives OleDate::invalid(), which makes accept() do nothing.
    if (!date.isValid() || !time.isValid()) return core::OleDate::invalid();
    return core::OleDate::fromParts(date.year(), date.month(), date.day(), time.hour(),
                                    time.minute(), time.second());
}

void DlgBidTimeAbs::setChosen(core::OleDate moment) {
    const QDateTime at = localDateTime(moment);
    if (!at.isValid()) return;
    m_date->setDate(at.date());
    m_time->setTime(at.time());
}

void DlgBidTimeAbs::tick() {
    // Milliseconds since the epoch go through QDateTime::fromMSecsSinceEpoch, which shows them in
    // local time.
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_clock->now().time_since_epoch())
            .count();
    m_clockLabel->setText(localeDateTimeText(QDateTime::fromMSecsSinceEpoch(now)));
    // The clock turns red once the chosen moment has passed by the clock's local time. The check
    // is repeated on every tick and on every picker change.
    m_red = bidding::isMomentPassed(chosen(), m_clock->nowLocal());
    m_clockLabel->setStyleSheet(m_red ? QStringLiteral("color: rgb(255, 0, 0);") : QString());
}

void DlgBidTimeAbs::accept() {
    // An invalid moment leaves the dialog open without a message.
    if (!chosen().isValid()) return;
    QDialog::accept();
}

}  // namespace sorvikan::ui
