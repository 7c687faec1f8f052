/*
 * Maps each window id to a factory that builds that window from the context's session and prompter
 * and opens it maximised. The four document export windows share one template factory. The photo
 * upload window also gets a callback that reports the main window's height.
 */
#include "registrar/documents/DocumentsRegistration.h"

#include "registrar/documents/TFormDocumentExport.h"
#include "registrar/documents/TFormHuoDongJianYing.h"
#include "registrar/base/MainHost.h"

#include <QPointer>
#include "registrar/base/WindowIds.h"
#include "registrar/base/WindowRegistry.h"

namespace oa {

namespace {

// Form must take (Session&, Prompter&, QWidget*), as each TFormDocumentExport subclass does; the
// factory owns nothing beyond handing the widget to the caller.
template <typename Form>
WindowFactory exportWindow()
{
    return [](const WindowContext& ctx, QWidget* parent) -> QWidget* {
        auto* w = new Form(ctx.session, ctx.prompter, parent);
        w->setWindowState(Qt::WindowMaximized);
        return w;
    };
}

}  // namespace

void registerDocumentWindows()
{
    WindowRegistry::add(QString::fromLatin1(win::TeacherFiles), exportWindow<TFormTeacherFile>());
    WindowRegistry::add(QString::fromLatin1(win::DepartmentFiles), exportWindow<TFormBuMenFiles>());
    WindowRegistry::add(QString::fromLatin1(win::PrintingFiles), exportWindow<TFormYinShuaFile>());
    WindowRegistry::add(QString::fromLatin1(win::LessonPlanFiles), exportWindow<TFormBeiKeFile>());
    WindowRegistry::add(QString::fromLatin1(win::PhotoUpload), [](const WindowContext& ctx, QWidget* parent) -> QWidget* {
        auto* w = new TFormHuoDongJianYing(ctx.session, ctx.prompter, parent);
        QPointer<MainHost> main(&ctx.main);
        // The main window is held through a QPointer, so the callback, which lives as long as the
        // upload window, returns 0 instead of touching a destroyed main window.
        w->setMainHeight([main] { return main ? main->height() : 0; });
        w->setWindowState(Qt::WindowMaximized);
        return w;
    });
}

}  // namespace oa
