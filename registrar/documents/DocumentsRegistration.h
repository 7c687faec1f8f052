#pragma once

namespace oa {

// Registers the four document exports and the activity photo upload with the main window's command table.
void registerDocumentWindows();

}  // namespace oa
