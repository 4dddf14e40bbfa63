/*
 * Installs handlers for five commands. Each opens a modal dialog through DialogRunner and, only
 * when it is accepted, writes the result to the document, the settings or the view. The handlers
 * hold window, context and table by reference, so all three must outlive the table's handlers.
 * Handlers that edit auctions carry IDs, not pointers, across exec(), and use stillPresent()
 * afterwards to reach what is left.
 */
#include "ui/dialogs/dialog_commands.h"

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "bidding/bid_notifications.h"
#include "core/settings.h"
#include "core/velto_doc.h"
#include "qtimage/qt_image_codec.h"
#include "site/thumbnail_options.h"
#include "ui/app_context.h"
#include "ui/command_ids.h"
#include "ui/command_table.h"
#include "ui/dialog_runner.h"
#include "ui/dialogs/dlg_debug_item.h"
#include "ui/dialogs/dlg_edit_comment.h"
#include "ui/dialogs/dlg_edit_label.h"
#include "ui/dialogs/dlg_option.h"
#include "ui/dialogs/dlg_replace_image.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"

namespace sorvikan::ui {
namespace {

// The IDs are copied as strings before the dialog opens, because the item pointers may be gone by
// the time it closes.
std::vector<std::string> idsOf(const std::vector<core::AucItem*>& items) {
    std::vector<std::string> ids;
    ids.reserve(items.size());
    for (const core::AucItem* item : items) ids.push_back(item->AuctionId);
    return ids;
}

// A modal dialog lets job completions run, and one of them may remove an auction (the import's
// filter does): after the dialog the auctions are looked up again by ID.
std::vector<core::AucItem*> stillPresent(const core::CVeltoDoc& doc,
                                         const std::vector<std::string>& ids) {
    // IDs no longer in the document are dropped silently, and the order is kept.
    std::vector<core::AucItem*> items;
    for (const std::string& id : ids) {
        if (core::AucItem* item = doc.findAuction(id)) items.push_back(item);
    }
    return items;
}

void redraw(MainWindow& window, const std::vector<core::AucItem*>& items) {
    for (core::AucItem* item : items) window.model().onRedrawItem(*item);
}

// The one selected auction, or nothing after telling the user to pick exactly one.
core::AucItem* singleSelected(MainWindow& window) {
    // Zero auctions or several both get the same warning.
    const std::vector<core::AucItem*> selected = window.selectedAuctions();
    if (selected.size() != 1) {
        MessageBox::warn(&window, uiText(core::TextId::SelectOneAuction));
        return nullptr;
    }
    return selected.front();
}

void editComment(MainWindow& window, AppContext& context) {
    const std::vector<core::AucItem*> selected = window.selectedAuctions();
    // With nothing selected there is only a beep, not the warning that singleSelected gives.
    if (selected.empty()) {
        QApplication::beep();
        return;
    }
    const std::vector<std::string> ids = idsOf(selected);
    DlgEditComment dialog(selected, context.settings, &window);
    if (DialogRunner::exec(dialog) != QDialog::Accepted) return;
    const std::vector<core::AucItem*> items = stillPresent(context.doc, ids);
    // If every auction has gone, nothing is written.
    if (items.empty()) return;
    // One comment and one break setting go to every auction still present.
    context.doc.setComments(items, dialog.comment(), dialog.commentBreak());
    redraw(window, items);
}

void editLabels(MainWindow& window, AppContext& context) {
    // No auction pointer crosses the dialog here, so nothing needs looking up again. Every row is
    // redrawn afterwards, and the label filter is refilled with the new labels.
    DlgEditLabel dialog(context.doc.labels(), context.settings, &window);
    if (DialogRunner::exec(dialog) != QDialog::Accepted) return;
    context.doc.replaceLabels(dialog.labels());
    redraw(window, window.model().allAuctions());
    window.refillLabelFilter();
}

void editOptions(MainWindow& window, AppContext& context) {
    core::Settings& settings = context.settings;
    OptionValues start;
    start.dateEndStyle = window.model().dateEndStyle();
    start.timeLeftStyle = window.model().timeLeftStyle();
    // A missing key reads as 0, which means the option is off.
    start.ieAsNewInstance = settings.getInt("MainView", "IeAsNewInstance", 0) != 0;
    start.thumbnails = site::readThumbnailOptions(settings);
    start.notifications = bidding::notificationsOn(settings);
    DlgOption dialog(start, settings, &window);
    if (DialogRunner::exec(dialog) != QDialog::Accepted) return;
    const OptionValues chosen = dialog.values();
    // The model takes the new styles at once, and the settings keep them under "MainList" for
    // later runs.
    window.model().setStyles(chosen.dateEndStyle, chosen.timeLeftStyle);
    settings.setInt("MainList", "DateEndStyle", chosen.dateEndStyle);
    settings.setInt("MainList", "TimeLeftStyle", chosen.timeLeftStyle);
    settings.setInt("MainView", "IeAsNewInstance", chosen.ieAsNewInstance ? 1 : 0);
    site::writeThumbnailOptions(settings, chosen.thumbnails);
    bidding::setNotificationsOn(settings, chosen.notifications);
}

void replacePicture(CommandTable& table, MainWindow& window, AppContext& context) {
    core::AucItem* item = singleSelected(window);
    if (!item) return;
    const std::string id = item->AuctionId;
    // Built on first use, and used only when the context has no codec.
    static const qtimage::QtImageCodec fallbackCodec;
    const site::ImageCodec& codec = context.codec ? *context.codec : fallbackCodec;
    // The dialog's callback goes through table.trigger(). OpenPages therefore meets its update
    // function, its enabled check and the batch check, like any other command.
    DlgReplaceImage dialog(
        item->ThumbnailData, codec, context.settings, [&table] { table.trigger(cmd::OpenPages); },
        &window);
    if (DialogRunner::exec(dialog) != QDialog::Accepted) return;
    const std::vector<core::AucItem*> items = stillPresent(context.doc, {id});
    if (items.empty()) return;
    context.doc.replaceThumbnails(items, dialog.picture());
    redraw(window, items);
}

void debugEdit(MainWindow& window, AppContext& context) {
    core::AucItem* item = singleSelected(window);
    if (!item) return;
    const std::string id = item->AuctionId;
    DlgDebugItem dialog(*item, context.settings, &window);
    if (DialogRunner::exec(dialog) != QDialog::Accepted) return;
    const std::vector<core::AucItem*> items = stillPresent(context.doc, {id});
    if (items.empty()) return;
    // applyTo writes to the item found again by ID. The document is then marked modified by hand.
    dialog.applyTo(*items.front());
    context.doc.setModified();
    redraw(window, items);
}

}  // namespace

// setHandler ignores any id missing from the table, so a handler installed for such an id is
// simply never reached.
void installDialogCommands(CommandTable& table, MainWindow& window, AppContext& context) {
    table.setHandler(cmd::Comment, [&window, &context] { editComment(window, context); });
    table.setHandler(cmd::EditLabels, [&window, &context] { editLabels(window, context); });
    table.setHandler(cmd::Options, [&window, &context] { editOptions(window, context); });
    table.setHandler(cmd::ReplacePicture,
                     [&table, &window, &context] { replacePicture(table, window, context); });
    table.setHandler(cmd::DebugEditItem, [&window, &context] { debugEdit(window, context); });
}

}  // namespace sorvikan::ui
