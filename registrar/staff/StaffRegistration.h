#pragma once

namespace oa {

// Registers the staff (three commands), payroll and duty windows with the main window's command table.
void registerStaffWindows();

}  // namespace oa
