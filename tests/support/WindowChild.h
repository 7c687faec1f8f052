#pragma once
// Windows keep their controls to themselves; a test reaches one by its object name.
#include <QObject>
#include <QString>
#include <gtest/gtest.h>

namespace oa::test {

// The control of `window` named `name`; a failure (and nullptr) when the window has none of that type.
template <class T>
T* child(const QObject& window, const char* name)
{
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (!found) ADD_FAILURE() << "no control named " << name;
    return found;
}

}  // namespace oa::test
