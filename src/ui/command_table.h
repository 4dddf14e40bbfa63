#pragma once

// One table of every command of the main window: its action (menu text, shortcut, prompt),
// what it does and when it is enabled or ticked. Menus, buttons, accelerators and gestures all
// reach a command through here. A command nobody has taken on yet says so when chosen and
// changes nothing.

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace sorvikan::ui {

class CommandTable : public QObject {
public:
    struct Definition {
        int id;
        const char* text;      // UTF-8 menu text, with its mnemonic
        const char* shortcut;  // portable key sequence text, or nullptr
    };
    static const std::vector<Definition>& definitions();

    // The actions belong to owner, which also holds them so their shortcuts work everywhere in
    // its window.
    explicit CommandTable(QWidget* owner);

    // nullptr for an id outside the table.
    QAction* action(int id) const;

    using Run = std::function<void()>;
    // Sets enabled, checked and text before a menu opens or a button is drawn.
    using Update = std::function<void(QAction&)>;
    void setHandler(int id, Run run, Update update = {});
    bool hasHandler(int id) const;

    // Runs the command as if chosen; false when the id is not in the table.
    bool trigger(int id);
    void updateAll();

    // Builds a popup from ids (0 is a separator) into menu.
    void fill(QMenu& menu, const std::vector<int>& ids) const;

    // The clean-up when a popup opens: the internal entries go, then sub-menus left empty and
    // separators at an edge or after another separator.
    static void tidyMenu(QMenu& menu);
    static bool isInternal(int id);

    // The prompt of a command: its text up to the line break.
    static QString promptText(int id);

private:
    void run(int id);

    QWidget* m_owner;
    std::map<int, QAction*> m_actions;
    std::map<int, Run> m_run;
    std::map<int, Update> m_update;
};

}  // namespace sorvikan::ui
