#pragma once

namespace oa {

// Registers the score analysis window (成绩管理 ▸ 成绩分析) with the main window's command table.
void registerAnalysisWindows();

}  // namespace oa
