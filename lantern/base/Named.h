#pragma once
#include <QLatin1String>
#include <QObject>

namespace oa::lantern {

// A control named as its window's member is: tests and the screenshot tour find it by that name, so the
// window keeps the pointer to itself.
template <class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

}  // namespace oa::lantern
