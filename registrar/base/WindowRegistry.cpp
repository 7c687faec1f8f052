/*
 * Stores window factories by id in one hash; lookup tries the command id, then the caption. This
 * file also holds the process-wide score-display opener.
 */
#include "registrar/base/WindowRegistry.h"

namespace oa {

WindowRegistry& WindowRegistry::global()
{
    static WindowRegistry r;
    return r;
}

void WindowRegistry::put(const QString& id, WindowFactory factory, WindowMode mode)
{
    // An empty factory removes the entry, so find then returns null.
    if (!factory) {
        entries_.remove(id);
        return;
    }
    entries_.insert(id, Entry{std::move(factory), mode});
}

const WindowRegistry::Entry* WindowRegistry::find(const QString& id, const QString& caption) const
{
    auto it = entries_.constFind(id);
    if (it != entries_.cend()) return &it.value();
    // The caption is tried only when it is non-empty.
    if (!caption.isEmpty()) {
        it = entries_.constFind(caption);
        if (it != entries_.cend()) return &it.value();
    }
    return nullptr;
}

}  // namespace oa

#include "registrar/base/ShowMarkLink.h"

namespace oa {

ShowMarkOpener& showMarkOpener()
{
    static ShowMarkOpener opener;
    return opener;
}

}  // namespace oa
