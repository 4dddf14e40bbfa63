/*
 * Builds the option dialog from radio groups and one checkbox, seeds them from an OptionValues and
 * reads them back in values(). Each group keeps its buttons in an array by position. In the
 * two-choice groups, index 1 stands for the stored value 1 (or true). The three thumbnail buttons
 * map to a ThumbnailChoice, which choiceOf and flagsOf translate to and from the two thumbnail
 * flags.
 */
#include "ui/dialogs/dlg_option.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/text_table.h"
#include "ui/dialogs/dialog_buttons.h"
#include "ui/qt_text.h"

namespace sorvikan::ui {
namespace {

// The QButtonGroup, owned by the box, makes the buttons exclusive and gives each one its index as
// its id. No button is checked here; the constructor checks one in each group.
template <std::size_t N>
QGroupBox* radioGroup(QDialog& owner, const QString& title, const std::array<const char*, N>& texts,
                      std::array<QRadioButton*, N>& buttons) {
    auto* box = new QGroupBox(title, &owner);
    auto* layout = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    for (std::size_t i = 0; i < N; ++i) {
        buttons[i] = new QRadioButton(QString::fromUtf8(texts[i]), box);
        group->addButton(buttons[i], static_cast<int>(i));
        layout->addWidget(buttons[i]);
    }
    return box;
}

}  // namespace

DlgOption::ThumbnailChoice DlgOption::choiceOf(const site::ThumbnailOptions& flags) {
    // With HandleThumbnail off the result is FetchNone, whatever the second flag says. Otherwise
    // the second flag chooses between FetchAll and OnlyInsideSite.
    if (!flags.HandleThumbnail) return FetchNone;
    return flags.OutOfYahooThumbnail ? FetchAll : OnlyInsideSite;
}

site::ThumbnailOptions DlgOption::flagsOf(ThumbnailChoice choice) {
    site::ThumbnailOptions flags;
    // FetchNone gives (false, true), FetchAll (true, true) and OnlyInsideSite (true, false). Each
    // choice survives a round trip through choiceOf. Flags of (false, false) come back as (false,
    // true).
    flags.HandleThumbnail = choice != FetchNone;
    flags.OutOfYahooThumbnail = choice != OnlyInsideSite;
    return flags;
}

DlgOption::DlgOption(const OptionValues& start, core::Settings& settings, QWidget* parent)
    : PlacedDialog(settings, "DlgOption", Placement::WindowRect, parent) {
    setWindowTitle(QStringLiteral("オプション"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(radioGroup<2>(*this, QStringLiteral("終了日時の表示形式(&D)"),
                                    {"xx月xx日 xx時xx分", "xx/xx xx:xx"}, m_dateEnd));
    layout->addWidget(radioGroup<2>(*this, QStringLiteral("残り時間の表示形式(&T)"),
                                    {"x日xx時間xx分", "x-xx:xx"}, m_timeLeft));
    layout->addWidget(radioGroup<2>(
        *this, QStringLiteral("IEの起動方法(&I)"),
        {"特別な制御を行わない（通常は同じウィンドウで起動）", "新しいウィンドウでIEを起動する"},
        m_browser));
    QGroupBox* thumbnails = radioGroup<3>(
        *this, QStringLiteral("縮小画像の取得(&B)"),
        {"画像を取得する", "オークションの外にある画像は取得しない", "画像を取得しない"},
        m_thumbnail);
    auto* note = new QLabel(QStringLiteral("ただし、「画像の最新情報更新」コマンドを実行した場合は"
                                           "、常に画像を（オク外も）取得します。"),
                            thumbnails);
    note->setWordWrap(true);
    thumbnails->layout()->addWidget(note);
    layout->addWidget(thumbnails);
    auto* notices =
        new QGroupBox(fromEngine(core::text(core::TextId::OptionNotificationsHeading)), this);
    m_notifications =
        new QCheckBox(fromEngine(core::text(core::TextId::OptionNotifications)), notices);
    (new QVBoxLayout(notices))->addWidget(m_notifications);
    layout->addWidget(notices);
    layout->addWidget(okCancelButtons(*this));
    // The width is fixed at the hint measured once every group exists, which gives the
    // word-wrapped note a set width to wrap in.
    setFixedWidth(sizeHint().width());
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Any stored style other than 1 selects the first button. For example, 2 shows as the first
    // button and is saved as 0 on OK.
    dateEndButton(start.dateEndStyle == 1 ? 1 : 0).setChecked(true);
    timeLeftButton(start.timeLeftStyle == 1 ? 1 : 0).setChecked(true);
    browserButton(start.ieAsNewInstance ? 1 : 0).setChecked(true);
    thumbnailButton(choiceOf(start.thumbnails)).setChecked(true);
    m_notifications->setChecked(start.notifications);
}

// FetchNone, and any value outside the three named choices, falls through to the third button.
QRadioButton& DlgOption::thumbnailButton(ThumbnailChoice choice) {
    switch (choice) {
        case FetchAll:
            return *m_thumbnail[0];
        case OnlyInsideSite:
            return *m_thumbnail[1];
        case FetchNone:
            break;
    }
    return *m_thumbnail[2];
}

OptionValues DlgOption::values() const {
    OptionValues out;
    out.dateEndStyle = m_dateEnd[1]->isChecked() ? 1 : 0;
    out.timeLeftStyle = m_timeLeft[1]->isChecked() ? 1 : 0;
    out.ieAsNewInstance = m_browser[1]->isChecked();
    // A checked third button wins, then the second. Otherwise the result is FetchAll, which is
    // also what it gives if no button were checked.
    const ThumbnailChoice choice = m_thumbnail[2]->isChecked()
                                       ? FetchNone
                                       : (m_thumbnail[1]->isChecked() ? OnlyInsideSite : FetchAll);
    out.thumbnails = flagsOf(choice);
    out.notifications = m_notifications->isChecked();
    return out;
}

}  // namespace sorvikan::ui
