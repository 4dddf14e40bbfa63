#pragma once

// The detail page of the main view: an embedded browser showing the chosen auction's stored
// page (or a local page), with the buttons to add the shown auction, go back and forward, and
// zoom. Zoom is the BODY element's zoom style, as the site's pages expect.

#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/doc_observer.h"
#include "core/site_config.h"
#include "ui/browser/page_choice.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QWebEngineView;

namespace sorvikan::core {
class AucItem;
class CVeltoDoc;
}  // namespace sorvikan::core

namespace sorvikan::ui {

class BrowserPane : public QWidget, public core::DocObserver {
public:
    BrowserPane(core::CVeltoDoc& doc, core::SiteConfig site, std::filesystem::path tempFolder,
                QWidget* parent = nullptr);
    ~BrowserPane() override;

    QWebEngineView& view() { return *m_view; }

    // Shows the page chosen for the auction (null: nothing or a marker row).
    void showAuction(const core::AucItem* item);
    const PageChoice& lastChoice() const { return m_choice; }

    // "<<戻る" and "進む>>": a beep when there is no page that way.
    void back();
    void forward();
    // "ズームイン" (+10) and "ズームアウト" (-10). The page is asked for its zoom, so the change
    // lands once it answers; done (if given) hears whether it was made.
    void zoomBy(int step, std::function<void(bool)> done = {});
    // The zoom label's text ("100%").
    QString zoomLabelText() const;
    // Reads the shown page's zoom into the label.
    void refreshZoomLabel();

    // "このオークションを一覧に追加".
    void addShownAuction();
    // Site pages that name no auction (a listing or a search) go to the import wizard.
    void setImportWizardOpener(std::function<void(const std::vector<std::string>& pages)> open) {
        m_openImportWizard = std::move(open);
    }
    // The address box: one or many auction addresses or IDs typed or pasted, added on Enter.
    QLineEdit& addressBox() { return *m_address; }
    void addTypedAddresses();

    // The keys held while the tab is switched (Ctrl keeps the page shown before); tests
    // replace where they come from.
    Qt::KeyboardModifiers keyboardModifiers() const { return m_modifiers(); }
    void setKeyboardModifiersSource(std::function<Qt::KeyboardModifiers()> source) {
        m_modifiers = std::move(source);
    }

    // An auction shown here that leaves the list takes its page file with it.
    void onUpdate(const void* sender, core::UpdateHint hint,
                  const core::UpdateObject& object) override;

    // How often a refusal beeped; tests read it.
    int beepCount() const { return m_beeps; }

private:
    void beep();
    void setZoomLabel(int zoom);

    core::CVeltoDoc& m_doc;
    core::SiteConfig m_site;
    std::filesystem::path m_tempFolder;
    QWebEngineView* m_view = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_forward = nullptr;
    QPushButton* m_zoomIn = nullptr;
    QPushButton* m_zoomOut = nullptr;
    QLabel* m_zoomLabel = nullptr;
    QLineEdit* m_address = nullptr;
    PageChoice m_choice;
    std::string m_shownId;
    std::function<void(const std::vector<std::string>&)> m_openImportWizard;
    std::function<Qt::KeyboardModifiers()> m_modifiers;
    int m_beeps = 0;
};

}  // namespace sorvikan::ui
