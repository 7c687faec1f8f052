/*
 * Adds the score analysis window to WindowRegistry under win::ScoreAnalysis; the factory builds a
 * TFormChengJiFenXi from the context's session and prompter under the given parent and opens it
 * maximised.
 */
#include "registrar/analysis/AnalysisRegistration.h"

#include "registrar/analysis/TFormChengJiFenXi.h"
#include "registrar/base/WindowIds.h"
#include "registrar/base/WindowRegistry.h"

namespace oa {

void registerAnalysisWindows()
{
    WindowRegistry::add(QString::fromLatin1(win::ScoreAnalysis), [](const WindowContext& ctx, QWidget* parent) -> QWidget* {
        auto* w = new TFormChengJiFenXi(ctx.session, ctx.prompter, parent);
        w->setWindowState(Qt::WindowMaximized);
        return w;
    });
}

}  // namespace oa
