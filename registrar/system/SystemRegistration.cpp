/*
 * Registers five system windows with the window registry under their ids, each as a factory that
 * builds its form from the session, prompter and main host in the context. Settings and About are
 * registered as modal dialogs. Backup, cleanup and attendance times are registered with no mode
 * given and are set to open maximised.
 */
#include "registrar/system/SystemRegistration.h"

#include "registrar/base/WindowIds.h"
#include "registrar/base/MainHost.h"
#include "registrar/base/WindowRegistry.h"
#include "registrar/system/TFormAbout.h"
#include "registrar/system/TFormBackup.h"
#include "registrar/system/TFormCleanup.h"
#include "registrar/system/TFormKaoQinTime.h"
#include "registrar/system/TFormSysSet.h"

#include <QPointer>

namespace oa {

namespace {

// Sets the state before the window is first shown, so it appears maximised; it returns the same
// widget so a factory can return it directly.
QWidget* maximised(QWidget* w)
{
    w->setWindowState(Qt::WindowMaximized);
    return w;
}

}  // namespace

void registerSystemWindows()
{
    WindowRegistry::add(QString::fromLatin1(win::SystemSettings),
                        [](const WindowContext& ctx, QWidget* parent) -> QWidget* {
                            // The settings form receives the logged-in member's name from the main
                            // host.
                            return new TFormSysSet(ctx.session, ctx.prompter, ctx.main.tname(), parent);
                        },
                        WindowMode::Modal);
    WindowRegistry::add(QString::fromLatin1(win::About),
                        [](const WindowContext& ctx, QWidget* parent) -> QWidget* {
                            return new TFormAbout(ctx.session, parent);
                        },
                        WindowMode::Modal);
    WindowRegistry::add(QString::fromLatin1(win::Backup), [](const WindowContext& ctx, QWidget* parent) -> QWidget* {
        auto* w = new TFormBackup(ctx.session, ctx.prompter, parent);
        // A made backup ends the reminder, however the window was opened.
        QPointer<MainHost> main(&ctx.main);
        w->setOnDone([main] {
            if (main) main->hideBackupReminder();
        });
        return maximised(w);
    });
    WindowRegistry::add(QString::fromLatin1(win::Cleanup), [](const WindowContext& ctx, QWidget* parent) -> QWidget* {
        return maximised(new TFormCleanup(ctx.session, ctx.prompter, parent));
    });
    WindowRegistry::add(QString::fromLatin1(win::AttendanceTimes),
                        [](const WindowContext& ctx, QWidget* parent) -> QWidget* {
                            return maximised(new TFormKaoQinTime(ctx.session, ctx.prompter, parent));
                        });
}

}  // namespace oa
