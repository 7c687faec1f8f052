/*
 * Binds each import window id to a factory that builds its form from the window context and opens
 * it maximised. The score imports share one template per form class, and the ScoreLayout captured
 * with it picks the form's layout, so each of the three score form classes serves two ids. The
 * roster, seat, unified-number and check windows get their own lambdas because their constructors
 * take no layout; the check window's constructor also takes no clock.
 */
#include "registrar/imports/ImportRegistration.h"

#include "registrar/base/HelpPages.h"
#include "registrar/imports/ScoreImportForm.h"
#include "registrar/imports/StudentUpdateForms.h"
#include "registrar/imports/TFTongBianHaoHeDui.h"
#include "registrar/imports/TFormstudent.h"
#include "registrar/base/WindowIds.h"
#include "registrar/base/TFHelp.h"
#include "registrar/base/WindowRegistry.h"

namespace oa {

namespace {

// Import windows open maximised inside the main window.
QWidget* maximised(QWidget* w, const QString& caption)
{
    // An empty caption leaves the title the form set for itself. Only the score factories pass the
    // command text from the context.
    if (!caption.isEmpty()) w->setWindowTitle(caption);
    w->setWindowState(Qt::WindowMaximized);
    return w;
}

// The layout is captured by value, so each registered factory keeps its own: for example A for the
// class-number-name id and B for the number-name id, both building TFInputScore.
template <typename Form>
WindowFactory scoreWindow(ScoreLayout shown)
{
    return [shown](const WindowContext& ctx, QWidget* parent) -> QWidget* {
        return maximised(new Form(ctx.session, ctx.prompter, ctx.clock, shown, parent), ctx.command);
    };
}

}  // namespace

void registerImportWindows()
{
    // Only the factory is handed over here, and no form is built until it is called with a context
    // and a parent.
    WindowRegistry::add(QString::fromLatin1(win::StudentImport), [](const WindowContext& ctx, QWidget* parent) -> QWidget* {
        return maximised(new TFormstudent(ctx.session, ctx.prompter, ctx.clock, parent), QString());
    });
    WindowRegistry::add(QString::fromLatin1(win::ScoreImportClassNumberName), scoreWindow<TFInputScore>(ScoreLayout::A));
    WindowRegistry::add(QString::fromLatin1(win::ScoreImportNumberName), scoreWindow<TFInputScore>(ScoreLayout::B));
    WindowRegistry::add(QString::fromLatin1(win::ScoreImportUnifiedName), scoreWindow<TFInputTongBianHaoScore>(ScoreLayout::C));
    WindowRegistry::add(QString::fromLatin1(win::ScoreImportUnified), scoreWindow<TFInputTongBianHaoScore>(ScoreLayout::D));
    WindowRegistry::add(QString::fromLatin1(win::ScoreImportExamNumberName), scoreWindow<TFormInputKaoHaoScore>(ScoreLayout::E));
    WindowRegistry::add(QString::fromLatin1(win::ScoreImportClassName), scoreWindow<TFormInputKaoHaoScore>(ScoreLayout::F));
    // The seat import follows the roster pattern: its own constructor, no layout, the form's own
    // title.
    WindowRegistry::add(QString::fromLatin1(win::ExamSeatImport), [](const WindowContext& ctx, QWidget* parent) -> QWidget* {
        return maximised(new TFInputShiShiHao(ctx.session, ctx.prompter, ctx.clock, parent), QString());
    });
    WindowRegistry::add(QString::fromLatin1(win::UnifiedNumberImport), [](const WindowContext& ctx, QWidget* parent) -> QWidget* {
        return maximised(new TFormTongBianHao(ctx.session, ctx.prompter, ctx.clock, parent), QString());
    });
    // The check form is built from the session and prompter alone.
    WindowRegistry::add(QString::fromLatin1(win::UnifiedNumberCheck), [](const WindowContext& ctx, QWidget* parent) -> QWidget* {
        return maximised(new TFTongBianHaoHeDui(ctx.session, ctx.prompter, parent), QString());
    });
}

}  // namespace oa
