/*
 * Registers four window factories with WindowRegistry under ids from win::. Each factory builds
 * its window from the context's session and prompter and opens it maximized. The student list also
 * gets a score-display callback when showMarkOpener is set at the moment the window is built.
 */
#include "registrar/students/StudentRegistration.h"

#include "registrar/base/WindowIds.h"
#include "registrar/base/ShowMarkLink.h"
#include "registrar/base/MainHost.h"
#include "registrar/base/WindowRegistry.h"
#include "registrar/students/TFormFindStudents.h"
#include "registrar/students/TFormKeren.h"
#include "registrar/students/TFormStuQuXian.h"
#include "registrar/students/TFormStudentSZiLiao.h"

namespace oa {

void registerStudentWindows()
{
    WindowRegistry::add(QString::fromLatin1(win::StudentList), [](const WindowContext& ctx, QWidget* parent) -> QWidget* {
        auto* w = new TFormFindStudents(ctx.session, ctx.prompter, parent);
        // The score display is opened through the link the score module fills; until then the button stays off.
        if (showMarkOpener()) {
            // The callback keeps its own copy of the context, because ctx is a reference valid
            // only during this call.
            const WindowContext copy = ctx;
            w->setShowMark([copy](const ShowMarkRequest& r) {
                // The opener is looked up again at each click; if it is empty by then, the click
                // does nothing.
                if (const ShowMarkOpener& open = showMarkOpener()) open(copy, r);
            });
        }
        w->setWindowState(Qt::WindowMaximized);
        return w;
    });
    WindowRegistry::add(QString::fromLatin1(win::StudentProfile), [](const WindowContext& ctx, QWidget* parent) -> QWidget* {
        // The profile window also gets the teacher name from the main window.
        auto* w = new TFormStudentSZiLiao(ctx.session, ctx.prompter, ctx.main.tname(), parent);
        w->setWindowState(Qt::WindowMaximized);
        return w;
    });
    WindowRegistry::add(QString::fromLatin1(win::ScoreLines), [](const WindowContext& ctx, QWidget* parent) -> QWidget* {
        auto* w = new TFormStuQuXian(ctx.session, ctx.prompter, parent);
        w->setWindowState(Qt::WindowMaximized);
        return w;
    });
    WindowRegistry::add(QString::fromLatin1(win::SubjectTeachers), [](const WindowContext& ctx, QWidget* parent) -> QWidget* {
        auto* w = new TFormKeren(ctx.session, ctx.prompter, parent);
        w->setWindowState(Qt::WindowMaximized);
        return w;
    });
}

}  // namespace oa
