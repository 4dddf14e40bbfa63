#pragma once

// The comment of the selected auctions and its line-break flag. When the auctions do not share
// one comment the field says so, and the comments stay as they are unless the user types one.

#include <optional>
#include <string>
#include <vector>

#include "ui/dialogs/placed_dialog.h"

class QCheckBox;
class QLineEdit;

namespace sorvikan::core {
class AucItem;
}

namespace sorvikan::ui {

class DlgEditComment : public PlacedDialog {
public:
    // items is not empty.
    DlgEditComment(const std::vector<core::AucItem*>& items, core::Settings& settings,
                   QWidget* parent = nullptr);

    QLineEdit& commentField() { return *m_comment; }
    QCheckBox& breakBox() { return *m_break; }
    bool severalMode() const { return m_several; }

    // After OK: the comment every auction gets (none keeps each its own) and the break flag.
    std::optional<std::string> comment() const;
    bool commentBreak() const;

    void accept() override;

private:
    QLineEdit* m_comment;
    QCheckBox* m_break;
    bool m_several = false;
};

}  // namespace sorvikan::ui
