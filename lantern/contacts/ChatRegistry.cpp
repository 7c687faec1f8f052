/*
 * Keeps one chat window per presence id in a vector indexed by the id itself. open and deliver
 * range-check the id, then reuse the window in that slot or make one through create. The QPointer
 * slots turn null when a window is destroyed, and windows() skips them. Every window shares ctx_,
 * and presence and connection broadcasts go to each live window.
 */
#include "lantern/contacts/ChatRegistry.h"

#include <QApplication>

namespace oa::lantern {

// kSlots + 1 entries, so slots_[id] is indexed directly by ids 1…10000 and slot 0 stays empty.
ChatRegistry::ChatRegistry() : slots_(kSlots + 1) {}

ChatRegistry::~ChatRegistry() { clear(); }

TFormChat* ChatRegistry::window(int id) const
{
    if (id < 1 || id > kSlots) return nullptr;
    return slots_[id].data();
}

QList<TFormChat*> ChatRegistry::windows() const
{
    QList<TFormChat*> out;
    for (const auto& w : slots_)
        if (w) out << w.data();
    return out;
}

TFormChat* ChatRegistry::create(int id, const QString& name)
{
    // create does no range check; open and deliver check the id before calling it.
    auto* w = new TFormChat(&ctx_);
    w->setColleague(name);
    w->setPresenceId(id);
    slots_[id] = w;
    return w;
}

TFormChat* ChatRegistry::open(int id, const QString& name, int state)
{
    if (id < 1 || id > kSlots) return nullptr;
    if (TFormChat* w = window(id)) {
        // The list was just read: its state is fresher than what the window last showed.
        w->setStatePicture(state);
        if (w->isMinimized()) w->showNormal();
        w->show();
        w->raise();
        w->activateWindow();
        return w;
    }
    TFormChat* w = create(id, name);
    w->setStatePicture(state);
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

bool ChatRegistry::deliver(int id, const QString& sender, const QDateTime& sent, const QString& rtf)
{
    if (id < 1 || id > kSlots) return false;
    TFormChat* w = window(id);
    if (!w) {
        // A new conversation: a minimised, flashing taskbar button.
        w = create(id, sender);
        // Without stateOf, or when it returns a negative value, the new window keeps its initial
        // state picture.
        const int state = stateOf ? stateOf(sender) : -1;
        if (state >= 0) w->setStatePicture(state);
        w->show();
        // show comes before showMinimized, so the window gets its taskbar button yet stays
        // minimised.
        w->showMinimized();
        w->flash();
    } else if (!w->isMinimized()) {
        w->show();
        w->raise();
        w->flash();
    } else {
        w->flash();
    }
    w->appendReceived(sender, sent, rtf);
    if (!w->isActiveWindow()) w->flash();
    return true;
}

void ChatRegistry::showPresence(const QHash<QString, int>& states)
{
    for (TFormChat* w : windows()) {
        // Windows are matched by the colleague's display name, not by presence id.
        const auto it = states.constFind(w->colleague());
        if (it != states.constEnd()) w->setStatePicture(it.value());
    }
}

void ChatRegistry::showConnectionLost()
{
    for (TFormChat* w : windows()) w->showConnectionLost();
}

void ChatRegistry::clear()
{
    for (auto& w : slots_) {
        // After clear, every slot is null, so later open or deliver calls build fresh windows.
        if (w) delete w.data();
        w = nullptr;
    }
}

}  // namespace oa::lantern
