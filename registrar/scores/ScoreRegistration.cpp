/*
 * Registers each score window's constructor under its window id. Each window is built from the
 * context's session, prompter and clock, plus a desk read from the main window. Registration also
 * installs the opener that the student search uses for the score display.
 */
#include "registrar/scores/ScoreRegistration.h"

#include "registrar/scores/ScoreCommon.h"
#include "registrar/scores/TFChangejilu.h"
#include "registrar/scores/TFShiShiAddMark.h"
#include "registrar/scores/TFormShowMark.h"
#include "registrar/scores/TFormscore.h"
#include "registrar/scores/TFaddMark.h"
#include "registrar/base/WindowIds.h"
#include "registrar/base/ShowMarkLink.h"
#include "registrar/base/MainHost.h"
#include "registrar/base/WindowRegistry.h"

namespace oa {

ScoreDesk scoreDesk(const WindowContext& ctx)
{
    // Member, group and computer name, in ScoreDesk's field order. They are read afresh each time
    // a window is created, so each window keeps the desk as it stood when it opened.
    return {ctx.main.tname(), ctx.main.powdergroup(), ctx.main.LocalComputerName()};
}

void registerScoreWindows()
{
    WindowRegistry::add(QString::fromLatin1(win::ScoreEntryByClass), [](const WindowContext& ctx, QWidget* parent) -> QWidget* {
        return new TFaddMark(ctx.session, ctx.prompter, ctx.clock, scoreDesk(ctx), parent);
    });
    WindowRegistry::add(QString::fromLatin1(win::ScoreEntryByRoom), [](const WindowContext& ctx, QWidget* parent) -> QWidget* {
        return new TFShiShiAddMark(ctx.session, ctx.prompter, ctx.clock, scoreDesk(ctx), parent);
    });
    WindowRegistry::add(QString::fromLatin1(win::ScoreChangeLog), [](const WindowContext& ctx, QWidget* parent) -> QWidget* {
        // The change-log window is the only one built without the clock.
        return new TFChangejilu(ctx.session, ctx.prompter, scoreDesk(ctx), parent);
    });
    WindowRegistry::add(QString::fromLatin1(win::ScoreRecords), [](const WindowContext& ctx, QWidget* parent) -> QWidget* {
        auto* w = new TFormscore(ctx.session, ctx.prompter, ctx.clock, scoreDesk(ctx), parent);
        // Of these windows, only the score-records window opens maximized.
        w->setWindowState(Qt::WindowMaximized);
        return w;
    });
    setShowMarkOpener([](const WindowContext& ctx, const ShowMarkRequest& request) { TFormShowMark::open(ctx, request); });
}

}  // namespace oa
