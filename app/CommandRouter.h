// Commands: one QAction per command id, routed to the active view, its
// document, the child frame, the main frame and the application, the first
// target with a handler winning. The update pass asks the same chain for each
// command's enabled and checked state, when a menu opens and on a short idle
// timer; a command that nothing in the chain handles is disabled.
//
// Adding a command:
//   1. its id in resources/app/AppCommands.h, its prompt ("status text\ntool tip")
//      in resources/app/AppStrings.cpp, its menu item in resources/app/AppMenus.cpp;
//   2. in the target's constructor (a CCommandTarget: view, document, frames, app):
//        OnCommand(ID_MY_COMMAND, [this] { OnMyCommand(); });
//        OnUpdateCommand(ID_MY_COMMAND, [this](CCmdUI& ui) { ui.Enable(...); ui.SetCheck(...); });
//   Handlers run inside RunGuarded (the five catch clauses): throw ids, never catch to hide.
//   Tests trigger commands with theApp.Router().Execute(id) or the QAction itself.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;

namespace corvale {

// State of one command gathered by the update pass.
class CCmdUI {
public:
    explicit CCmdUI(int id) : m_nID(id) {}
    void Enable(bool on = true) { m_bEnabled = on; }
    // 0 unchecked, 1 checked; a command whose update sets a check shows a check mark.
    void SetCheck(int check = 1)
    {
        m_nCheck = check;
        m_bCheckable = true;
    }
    // For status-bar panes: the pane's new text.
    void SetText(const std::string& text) { m_text = text; }

    int m_nID;
    bool m_bEnabled = true;
    int m_nCheck = 0;
    bool m_bCheckable = false;
    std::optional<std::string> m_text;
};

class CCommandTarget {
public:
    virtual ~CCommandTarget() = default;

    bool HasCommand(int id) const;
    bool HasUpdate(int id) const;
    // Runs this target's handler of id (guarded); false when it has none.
    bool ExecuteCommand(int id);
    // Runs this target's update handler of id (guarded); false when it has none.
    bool UpdateCommand(CCmdUI& ui);

protected:
    void OnCommand(int id, std::function<void()> handler);
    // One handler for the ids first..last; it receives the id.
    void OnCommandRange(int first, int last, std::function<void(int)> handler);
    void OnUpdateCommand(int id, std::function<void(CCmdUI&)> handler);
    void OnUpdateCommandRange(int first, int last, std::function<void(CCmdUI&)> handler);

private:
    struct Range {
        int first;
        int last;
    };
    std::vector<std::pair<Range, std::function<void(int)>>> m_commands;
    std::vector<std::pair<Range, std::function<void(CCmdUI&)>>> m_updates;
};

class CCommandRouter : public QObject {
    Q_OBJECT
public:
    // The chain, asked afresh for every command: nulls are skipped.
    using Chain = std::function<std::vector<CCommandTarget*>()>;

    CCommandRouter(QObject* parent, Chain chain);

    // The one action of a command id, created on first use with its prompt
    // (status tip and tool tip from the string of the same id).
    QAction* Action(int id);
    // Routes id along the chain; false when no target handles it.
    bool Execute(int id);
    // The update pass over every action, then Updated() for the other user
    // interface (status-bar panes) to run theirs.
    void UpdateAll();
    // The idle timer's pass: the update pass, except while a long operation
    // runs (nothing of the program runs between its rows).
    void OnIdle();
    // Asks the chain for the state of id without an action (status-bar panes).
    CCmdUI Query(int id);
    // Runs the update pass whenever the menu is about to show.
    void WatchMenu(QMenu* menu);

signals:
    void Updated();

private:
    void Update(int id, QAction* action);
    void SetPrompt(int id, QAction* action);

    Chain m_chain;
    std::map<int, QAction*> m_actions;
    QTimer m_idle;
};

} // namespace corvale
