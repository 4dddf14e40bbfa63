#pragma once

// Drag and drop on the main window's auction list. Dragging rows offers the selected auctions
// (and, for one auction, its page address); the list takes auctions dragged from another
// view or another running copy, and addresses or text from a web browser. A drop is only
// copied during the drop itself and merged into the document once the drop has returned.
// After a move to anywhere but this list, the dragged auctions leave the document.

#include <QObject>
#include <QPoint>
#include <Qt>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/site_config.h"
#include "ui/dnd/drag_data.h"

class QMimeData;
class QTableView;
class QWidget;

namespace sorvikan::core {
class AucItem;
class CVeltoDoc;
}  // namespace sorvikan::core

namespace sorvikan::ui {

class MainWindow;
struct AppContext;

// Installs on window.listView(); a second call does nothing.
void installListDragDrop(MainWindow& window, AppContext& context);

class ListDragDrop : public QObject {
public:
    ListDragDrop(MainWindow& window, AppContext& context);

    // The one installed on the window, or nullptr.
    static ListDragDrop* of(MainWindow& window);

    // Runs a drag to its end and returns the action the drop took; by default a QDrag. Tests
    // drop the data where they like instead.
    using DragRunner =
        std::function<Qt::DropAction(std::unique_ptr<QMimeData> data, Qt::DropActions allowed)>;
    void setDragRunner(DragRunner runner) { m_runner = std::move(runner); }
    // A dropped listing or search page starts the import wizard through this.
    void setImportWizardOpener(std::function<void(const std::string& startAddress)> open) {
        m_openWizard = std::move(open);
    }

    // Drags the selected auctions; IgnoreAction when none is selected.
    Qt::DropAction dragSelected();
    // The data offered for these auctions.
    std::unique_ptr<QMimeData> dragData(const std::vector<core::AucItem*>& items) const;
    const DropTarget& target() const { return m_target; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Payload {
        DropFormat format = DropFormat::None;
        QByteArray auctions;
        std::string address;
    };
    bool mouseEvent(QEvent* event);
    bool dragEvent(QEvent* event);
    void takeDrop(const Payload& payload);
    void resetViewPress();
    Qt::DropAction runDrag(std::unique_ptr<QMimeData> data, Qt::DropActions allowed);

    MainWindow& m_window;
    QTableView& m_view;
    // The view's viewport, which this filters.
    QWidget* const m_viewport;
    core::CVeltoDoc& m_doc;
    core::SiteConfig m_site;
    DropTarget m_target;
    DragRunner m_runner;
    std::function<void(const std::string&)> m_openWizard;
    // The press a drag may start from; a press on a row of a larger selection is held back
    // until it is clear whether it starts a drag or is a click.
    QPoint m_pressAt;
    bool m_armed = false;
    bool m_heldBack = false;
    bool m_replaying = false;
};

}  // namespace sorvikan::ui
