/*
 * Layout helpers for tool windows that use the window's current size and MainHost's colour.
 */
#include "registrar/base/MainHost.h"

#include <algorithm>

namespace oa {

void centrePanel(QWidget* window, QWidget* panel)
{
    // Sizing first makes the panel's width reflect its contents.
    panel->adjustSize();
    panel->move(std::max(0, (window->width() - panel->width() - 15) / 2), window->height() / 4);
}

void useMainColour(QWidget* window)
{
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, MainHost::windowColour());
    window->setPalette(pal);
    window->setAutoFillBackground(true);
}

}  // namespace oa
