#pragma once

namespace oa {

// Registers the system settings, backup, cleanup, attendance times and about windows with the main window.
void registerSystemWindows();

}  // namespace oa
