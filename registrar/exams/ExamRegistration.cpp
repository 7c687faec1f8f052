/*
 * Adds four window factories to WindowRegistry, keyed by the window ids: seating, room statistics,
 * question bank and exam control. Each factory builds its form on the given parent from the
 * context's session and prompter.
 */
#include "registrar/exams/ExamRegistration.h"

#include "registrar/exams/TFormKaoShiSheZhi.h"
#include "registrar/exams/TFormKaoShiShiJuan.h"
#include "registrar/exams/TFormKaoShiZuoWei.h"
#include "registrar/exams/TFormShiShiTongJi.h"
#include "registrar/base/WindowIds.h"
#include "registrar/base/MainHost.h"
#include "registrar/base/WindowRegistry.h"

namespace oa {

void registerExamWindows()
{
    WindowRegistry::add(QString::fromLatin1(win::ExamSeating), [](const WindowContext& ctx, QWidget* parent) -> QWidget* {
        return new TFormKaoShiZuoWei(ctx.session, ctx.prompter, parent);
    });
    WindowRegistry::add(QString::fromLatin1(win::ExamRooms), [](const WindowContext& ctx, QWidget* parent) -> QWidget* {
        return new TFormShiShiTongJi(ctx.session, ctx.prompter, parent);
    });
    // The question bank and exam control forms also take the main window's tname and open
    // maximised; the question bank also takes the context's clock.
    WindowRegistry::add(QString::fromLatin1(win::QuestionBank), [](const WindowContext& ctx, QWidget* parent) -> QWidget* {
        auto* w = new TFormKaoShiShiJuan(ctx.session, ctx.prompter, ctx.clock, ctx.main.tname(), parent);
        w->setWindowState(Qt::WindowMaximized);
        return w;
    });
    WindowRegistry::add(QString::fromLatin1(win::ExamControl), [](const WindowContext& ctx, QWidget* parent) -> QWidget* {
        auto* w = new TFormKaoShiSheZhi(ctx.session, ctx.prompter, ctx.main.tname(), parent);
        w->setWindowState(Qt::WindowMaximized);
        return w;
    });
}

}  // namespace oa
