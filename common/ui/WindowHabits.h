#pragma once

class QWidget;

namespace oa {

// Where a tool window sits when it opens inside the main window's visible area.
enum class Placement {
    Centred,      // its own size, no larger than the area, centred
    FullHeight,   // centred across, 3 pixels from the top and as tall as the area (score entry and its kin)
};

// A window states how it wants to be placed; the habits read it when the window opens.
void setPlacement(QWidget* window, Placement placement);
Placement placementOf(const QWidget* window);

// What every tool window gets from the main window that opens it, so no window has to remember it:
// Escape closes the window, and it opens inside the main window's visible area (the MDI area when it is an
// MDI child, else the main window's frame), never partly under the status bar or past an edge.
// Dialogs keep Qt's own Escape (reject).
void installWindowHabits(QWidget* window, QWidget* mainWindow);

// Places the window (or the MDI sub-window holding it) inside the visible area as its placement says.
void placeInside(QWidget* window, QWidget* mainWindow);

}  // namespace oa
