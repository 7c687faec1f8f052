#pragma once
// Small pieces the staff, payroll and duty windows share.
#include "common/db/Session.h"
#include "common/ui/Prompter.h"
#include "registrar/imports/framework/ImportWidgets.h"

#include <QWidget>
#include <functional>

namespace oa::staffui {

// Runs one step of a window: one import step at a time in the program, the panel disabled meanwhile (window
// messages are processed between rows), and a database error shown instead of ending the program.
inline void runStep(Prompter& p, QWidget* panel, bool& busy, const std::function<void()>& step)
{
    if (ImportRunGuard::active()) {
        p.show(ImportRunGuard::busyMessage());
        return;
    }
    const ImportRunGuard guard;
    busy = true;
    if (panel) panel->setEnabled(false);
    try {
        step();
    } catch (const DbError& e) {
        p.error(e.message());
    }
    if (panel) panel->setEnabled(true);
    busy = false;
}

}  // namespace oa::staffui
