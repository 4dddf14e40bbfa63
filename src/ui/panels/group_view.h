#pragma once

// The groups of the document as a tree: "all groups" with the user's groups under it and the
// exclusion group beside it, each with its auction count and win limit. Choosing an item makes
// the auction list show that group; the buttons add, rename and delete groups and set a group's
// win limit.

#include <QColor>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/doc_observer.h"
#include "core/site_config.h"
#include "ui/dnd/drag_data.h"

class QMimeData;
class QPushButton;

namespace sorvikan::core {
class CVeltoDoc;
class Group;
class Settings;
}  // namespace sorvikan::core

namespace sorvikan::ui {

// The tree's background is a gradient fixed to the window, from white at the top to the
// instance colour at the bottom; the rows move over it.
class GradientTree : public QTreeWidget {
public:
    explicit GradientTree(QWidget* parent = nullptr);
    void setInstanceColour(const QColor& colour);
    QColor instanceColour() const { return m_colour; }

    // Drops: what a drop of the data on an item would do (IgnoreAction: refused), and the drop
    // itself, which must copy what it needs before it returns.
    std::function<Qt::DropAction(const QTreeWidgetItem*, const QMimeData&, Qt::KeyboardModifiers)>
        dropAction;
    std::function<void(QTreeWidgetItem*, const QMimeData&)> dropped;
    QTreeWidgetItem* dropHighlight() const { return m_dropHighlight; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    // The lines that join the groups to "all groups".
    void drawBranches(QPainter* painter, const QRect& rect,
                      const QModelIndex& index) const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void highlight(QTreeWidgetItem* item);
    // The action for a drag or drop at the event's place; IgnoreAction when refused there.
    Qt::DropAction actionAt(const QDropEvent& event) const;

    QColor m_colour;
    QTreeWidgetItem* m_dropHighlight = nullptr;
};

class GroupView : public QWidget, public core::DocObserver {
public:
    // What an item stands for; the buttons follow it.
    enum class Kind { User = 0, Root = 1, Main = 2, Exclusion = 3 };

    // Import of auctions from a listing or search page of the site (its address, engine text).
    using ListingImporter = std::function<void(const std::vector<std::string>& listingUrls)>;

    GroupView(core::CVeltoDoc& doc, core::Settings& settings, core::SiteConfig site,
              QWidget* parent = nullptr);
    ~GroupView() override;

    void setInstanceColour(const QColor& colour) { m_tree->setInstanceColour(colour); }
    void setListingImporter(ListingImporter importer) { m_importer = std::move(importer); }

    // A dropped address or text on a group: that group takes the new auctions in.
    void dropAddress(const std::string& groupName, const QString& text);
    // Dropped auctions data (the bytes of the auctions format) on a group: the auctions join
    // that group, new ones are added. Data that is not ours changes nothing.
    void dropAuctions(const std::string& groupName, const QByteArray& data);
    // What the tree takes and from where (the document's auction list: a move from it only
    // regroups).
    const DropTarget& dropTarget() const { return m_target; }

    void rebuild();
    void refreshLabels();

    // The buttons' actions; public so that the tests press them.
    void newGroup();
    void editGroup();
    void deleteGroup();
    void limitGroup();

    Kind selectedKind() const;
    // The group of the selected item; none for the root or no selection.
    std::optional<std::string> selectedGroup() const;
    // Selects the item of a group (none: the root), as a click would.
    bool selectGroup(std::optional<std::string> name);

    GradientTree& tree() { return *m_tree; }
    QTreeWidgetItem* rootItem() const;
    QTreeWidgetItem* itemOf(const std::string& groupName) const;
    // The label of a group's item (none: the root); empty when there is no such item.
    QString labelOf(std::optional<std::string> groupName) const;
    QPushButton& newButton() { return *m_new; }
    QPushButton& editButton() { return *m_edit; }
    QPushButton& deleteButton() { return *m_delete; }
    QPushButton& limitButton() { return *m_limit; }

    // core::DocObserver
    void onUpdate(const void* sender, core::UpdateHint hint,
                  const core::UpdateObject& object) override;

private:
    QTreeWidgetItem* insertItem(const core::Group& group);
    QString label(const core::Group* group) const;
    void setLabel(QTreeWidgetItem* item);
    void sortChildren();
    void choose(QTreeWidgetItem* item);
    void selectionChanged();
    void updateButtons();
    static std::optional<std::string> groupOf(const QTreeWidgetItem* item);
    void takeDrop(QTreeWidgetItem* item, const QMimeData& data);
    // Runs `merge` with the group as the document's take-in group, then refreshes the labels.
    void intoGroup(const std::string& groupName, const std::function<void()>& merge);

    core::CVeltoDoc& m_doc;
    core::Settings& m_settings;
    GradientTree* m_tree;
    QPushButton* m_new;
    QPushButton* m_edit;
    QPushButton* m_delete;
    QPushButton* m_limit;
    core::SiteConfig m_site;
    ListingImporter m_importer;
    DropTarget m_target;
    bool m_rebuilding = false;
};

}  // namespace sorvikan::ui
