/*
 * Connects command ids to handlers and keeps the state of the actions in step with them. Targets
 * register handlers for id ranges, and the router walks the chain until one target accepts an id.
 * Execute follows a handled command with UpdateAll, which queries each action made so far and then
 * emits Updated. The idle timer and watched menus start the same pass.
 */
#include "app/CommandRouter.h"

#include <QAction>
#include <QMenu>
#include <QString>

#include "app/QtEngineHost.h"
#include "engine/ErrorReport.h"
#include "platform/StringTable.h"

namespace corvale {

namespace {

// Often enough that check marks and the clock follow at once, rarely enough to cost nothing.
constexpr int kIdleUpdateMs = 250;

} // namespace

bool CCommandTarget::HasCommand(int id) const
{
    for (const auto& [range, handler] : m_commands)
        if (id >= range.first && id <= range.last)
            return true;
    return false;
}

bool CCommandTarget::HasUpdate(int id) const
{
    for (const auto& [range, handler] : m_updates)
        if (id >= range.first && id <= range.last)
            return true;
    return false;
}

bool CCommandTarget::ExecuteCommand(int id)
{
    // Ranges include both ends and are searched in order of registration: where two overlap, the
    // earlier one wins.
    for (const auto& [range, handler] : m_commands) {
        if (id >= range.first && id <= range.last) {
            // A copy: the handler may replace the target's handlers or close its window.
            auto run = handler;
            RunGuarded([&] { run(id); });
            // True means that a handler was found, not that its work succeeded; the router stops
            // at this target either way.
            return true;
        }
    }
    return false;
}

bool CCommandTarget::UpdateCommand(CCmdUI& ui)
{
    for (const auto& [range, handler] : m_updates) {
        if (ui.m_nID >= range.first && ui.m_nID <= range.last) {
            auto run = handler;
            RunGuarded([&] { run(ui); });
            return true;
        }
    }
    return false;
}

void CCommandTarget::OnCommand(int id, std::function<void()> handler)
{
    // Single ids are stored as ranges of one, with a wrapper that drops the id, so one search
    // serves both kinds.
    m_commands.push_back({{id, id}, [h = std::move(handler)](int) { h(); }});
}

void CCommandTarget::OnCommandRange(int first, int last, std::function<void(int)> handler)
{
    m_commands.push_back({{first, last}, std::move(handler)});
}

void CCommandTarget::OnUpdateCommand(int id, std::function<void(CCmdUI&)> handler)
{
    m_updates.push_back({{id, id}, std::move(handler)});
}

void CCommandTarget::OnUpdateCommandRange(int first, int last, std::function<void(CCmdUI&)> handler)
{
    m_updates.push_back({{first, last}, std::move(handler)});
}

CCommandRouter::CCommandRouter(QObject* parent, Chain chain) : QObject(parent), m_chain(std::move(chain))
{
    m_idle.setInterval(kIdleUpdateMs);
    connect(&m_idle, &QTimer::timeout, this, [this] { OnIdle(); });
    m_idle.start();
}

QAction* CCommandRouter::Action(int id)
{
    // The same action is returned for an id each time, so menu and toolbar share its enabled and
    // checked state.
    auto it = m_actions.find(id);
    if (it != m_actions.end())
        return it->second;
    auto* action = new QAction(this);
    action->setObjectName(QStringLiteral("cmd%1").arg(id));
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { Execute(id); });
    m_actions.emplace(id, action);
    SetPrompt(id, action);
    // Sets the state at once, so a new action need not wait for the next pass.
    Update(id, action);
    return action;
}

bool CCommandRouter::Execute(int id)
{
    // The chain is fetched once and kept for the loop. After a handler has run its target is not
    // touched again, since the command may have closed it.
    for (CCommandTarget* target : m_chain())
        if (target != nullptr && target->ExecuteCommand(id)) {
            // What the command changed shows at once, as after the framework's idle pass.
            UpdateAll();
            return true;
        }
    return false;
}

void CCommandRouter::OnIdle()
{
    if (CQtEngineHost* host = QtEngineHost(); host != nullptr && host->IsBusy())
        return;
    UpdateAll();
}

void CCommandRouter::UpdateAll()
{
    for (const auto& [id, action] : m_actions)
        Update(id, action);
    emit Updated();
}

void CCommandRouter::Update(int id, QAction* action)
{
    const CCmdUI ui = Query(id);
    if (action->isEnabled() != ui.m_bEnabled)
        action->setEnabled(ui.m_bEnabled);
    if (ui.m_bCheckable) {
        // Comes before the mark is set, as only a checkable action shows one. It is not taken back
        // later.
        action->setCheckable(true);
        // Qt flips the mark of a checkable action on a click, before the command runs. This
        // comparison brings it back to the state the target reports; setChecked does not emit
        // triggered, so no command starts again.
        if (action->isChecked() != (ui.m_nCheck != 0))
            action->setChecked(ui.m_nCheck != 0);
    }
}

CCmdUI CCommandRouter::Query(int id)
{
    CCmdUI ui(id);
    const std::vector<CCommandTarget*> chain = m_chain();
    bool updated = false;
    for (CCommandTarget* target : chain)
        if (target != nullptr && target->UpdateCommand(ui)) {
            updated = true;
            break;
        }
    // Without an update handler, having a command handler decides: an id registered by OnCommand
    // alone is enabled with no check mark. The update search covers the whole chain first, so a
    // later target's update handler outranks an earlier target's plain command.
    if (!updated) {
        ui.m_bEnabled = false;
        for (CCommandTarget* target : chain)
            if (target != nullptr && target->HasCommand(id)) {
                ui.m_bEnabled = true;
                break;
            }
    }
    return ui;
}

void CCommandRouter::WatchMenu(QMenu* menu)
{
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateAll(); });
}

void CCommandRouter::SetPrompt(int id, QAction* action)
{
    // "status text\ntool tip"; a prompt without a tool tip shows its status text as tip.
    const QString prompt = QString::fromStdString(LoadString(id));
    // "Opens a file\nOpen" gives the status text "Opens a file" and the tip "Open". With both
    // parts empty the action's tool tip is left alone.
    const int newline = prompt.indexOf('\n');
    const QString status = (newline < 0 ? prompt : prompt.left(newline)).trimmed();
    const QString tip = newline < 0 ? QString() : prompt.mid(newline + 1);
    action->setStatusTip(status);
    if (!status.isEmpty() || !tip.isEmpty())
        action->setToolTip(tip.isEmpty() ? status : tip);
}

} // namespace corvale
