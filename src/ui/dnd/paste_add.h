#pragma once

// Adding auctions by text: Ctrl+V on the auction list, the "追加" command (a box to paste or type
// into) and the browser pane's address box. The text may hold one or many auction addresses or
// IDs; they are taken as dropped links are, and whatever is neither is refused with a message.

#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "core/site_config.h"

class QAction;
class QWidget;

namespace sorvikan::core {
class CVeltoDoc;
}

namespace sorvikan::ui {

class MainWindow;
struct AppContext;

class PasteAdd : public QObject {
public:
    // Installs the command, the list's Ctrl+V and its context menu entry on the window.
    PasteAdd(MainWindow& window, AppContext& context);

    // The one installed on the window, or nullptr.
    static PasteAdd* of(MainWindow& window);

    // Listing and search pages found in the text go to the import wizard through this.
    void setImportWizardOpener(std::function<void(const std::vector<std::string>&)> open) {
        m_openWizard = std::move(open);
    }

    // Adds what the text names; messages go over `parent`. The number of auctions (new or
    // already listed) and site pages the text named; 0 when nothing was taken.
    int addFromText(const QString& text, QWidget* parent);
    // Ctrl+V on the list: the clipboard's links or text.
    int pasteClipboard();
    // The "追加" command: asks for the text, starting with the clipboard's when it names
    // auctions.
    void askAndAdd();

    // The address box of the browser pane uses the same door.
    static int addFromText(core::CVeltoDoc& doc, const core::SiteConfig& site, const QString& text,
                           QWidget* parent,
                           const std::function<void(const std::vector<std::string>&)>& openWizard);

private:
    MainWindow& m_window;
    core::CVeltoDoc& m_doc;
    core::SiteConfig m_site;
    std::function<void(const std::vector<std::string>&)> m_openWizard;
};

// The clipboard's links (one a line) or its text.
QString clipboardText();

}  // namespace sorvikan::ui
