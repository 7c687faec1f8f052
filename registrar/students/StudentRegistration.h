#pragma once

namespace oa {

// Registers the student list, the profile window, score lines and subject teachers with the main window's
// command table.
void registerStudentWindows();

}  // namespace oa
