#pragma once

namespace oa {

// Every tool window registers its factory with the main window's registry here, before the main window
// builds its commands; a command whose tool is not registered stays visible and disabled. The program and the
// screenshot tool both call it, so they open the same windows.
void registerRegistrarWindows();

}  // namespace oa
