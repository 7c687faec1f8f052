#pragma once

namespace oa {

struct WindowContext;
struct ScoreDesk;

// Registers the score entry, score record and change-log windows with the main window's command table, and
// the score display the student search opens.
void registerScoreWindows();

// The member and computer of the main window the context comes from.
ScoreDesk scoreDesk(const WindowContext& ctx);

}  // namespace oa
