#pragma once

// The display and download options: end-date and time-left styles of the list, how pages are
// opened in the browser, which thumbnails are fetched, and whether bid outcomes are told on the
// desktop.

#include <array>

#include "site/thumbnail_options.h"
#include "ui/dialogs/placed_dialog.h"

class QCheckBox;
class QRadioButton;

namespace sorvikan::ui {

struct OptionValues {
    int dateEndStyle = 0;   // 0 "xx月xx日 xx時xx分", 1 "xx/xx xx:xx"
    int timeLeftStyle = 0;  // 0 "x日xx時間xx分", 1 "x-xx:xx"
    bool ieAsNewInstance = false;
    site::ThumbnailOptions thumbnails;
    bool notifications = true;  // desktop notifications of bid outcomes and login failures

    bool operator==(const OptionValues& other) const {
        return notifications == other.notifications && dateEndStyle == other.dateEndStyle &&
               timeLeftStyle == other.timeLeftStyle && ieAsNewInstance == other.ieAsNewInstance &&
               thumbnails.HandleThumbnail == other.thumbnails.HandleThumbnail &&
               thumbnails.OutOfYahooThumbnail == other.thumbnails.OutOfYahooThumbnail;
    }
};

class DlgOption : public PlacedDialog {
public:
    // The three thumbnail choices, by their control numbers.
    enum ThumbnailChoice { FetchAll = 1266, OnlyInsideSite = 1156, FetchNone = 1159 };

    DlgOption(const OptionValues& start, core::Settings& settings, QWidget* parent = nullptr);

    static ThumbnailChoice choiceOf(const site::ThumbnailOptions& flags);
    static site::ThumbnailOptions flagsOf(ThumbnailChoice choice);

    QRadioButton& dateEndButton(int index) {
        return *m_dateEnd.at(static_cast<std::size_t>(index));
    }
    QRadioButton& timeLeftButton(int index) {
        return *m_timeLeft.at(static_cast<std::size_t>(index));
    }
    QRadioButton& browserButton(int index) {
        return *m_browser.at(static_cast<std::size_t>(index));
    }
    QRadioButton& thumbnailButton(ThumbnailChoice choice);
    QCheckBox& notificationsBox() { return *m_notifications; }

    // What the buttons say now.
    OptionValues values() const;

private:
    std::array<QRadioButton*, 2> m_dateEnd{};
    std::array<QRadioButton*, 2> m_timeLeft{};
    std::array<QRadioButton*, 2> m_browser{};
    std::array<QRadioButton*, 3> m_thumbnail{};  // FetchAll, OnlyInsideSite, FetchNone
    QCheckBox* m_notifications = nullptr;
};

}  // namespace sorvikan::ui
