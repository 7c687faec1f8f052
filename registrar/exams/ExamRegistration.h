#pragma once

namespace oa {

// Registers the seating, room statistics, question bank and exam control windows with the main window's
// command table.
void registerExamWindows();

}  // namespace oa
