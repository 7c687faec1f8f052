#include "common/ui/WindowHabits.h"

#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QShortcut>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace oa {

namespace {
const char* const kPlacement = "oaPlacement";
constexpr int kTop = 3;   // the gap above a full-height panel

QMdiArea* areaOf(QWidget* w)
{
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* a = qobject_cast<QMdiArea*>(p)) return a;
    return nullptr;
}

// The rectangle `want` centred in `room`, shrunk to fit it.
QRect centredIn(const QRect& room, QSize want, Placement placement)
{
    want = want.boundedTo(room.size());
    if (placement == Placement::FullHeight) want.setHeight(std::max(0, room.height() - 2 * kTop));
    const int x = room.left() + (room.width() - want.width()) / 2;
    const int y = placement == Placement::FullHeight ? room.top() + kTop
                                                     : room.top() + (room.height() - want.height()) / 2;
    return QRect(QPoint(x, y), want);
}
}  // namespace

void setPlacement(QWidget* window, Placement placement)
{
    if (window) window->setProperty(kPlacement, int(placement));
}

Placement placementOf(const QWidget* window)
{
    const QVariant v = window ? window->property(kPlacement) : QVariant();
    return v.isValid() ? Placement(v.toInt()) : Placement::Centred;
}

void placeInside(QWidget* window, QWidget* mainWindow)
{
    if (!window || (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) return;
    const Placement placement = placementOf(window);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        QMdiArea* area = areaOf(sub);
        if (!area || sub->isMaximized()) return;
        const QSize want = sub->sizeHint().expandedTo(sub->minimumSizeHint()).expandedTo(sub->size());
        sub->setGeometry(centredIn(area->viewport()->rect(), want, placement));
        return;
    }
    if (!mainWindow || !window->isWindow()) return;
    // A window of its own: inside the main window's frame, in screen coordinates.
    const QRect room(mainWindow->mapToGlobal(QPoint(0, 0)), mainWindow->size());
    const QSize want = window->sizeHint().expandedTo(window->minimumSizeHint()).expandedTo(window->size());
    const QRect r = centredIn(room, want, placement);
    window->resize(r.size());
    window->move(r.topLeft());
}

void installWindowHabits(QWidget* window, QWidget* mainWindow)
{
    if (!window) return;
    if (!qobject_cast<QDialog*>(window) && !window->property("oaEscapeCloses").toBool()) {
        window->setProperty("oaEscapeCloses", true);
        // On the MDI frame when there is one, which holds the focus while no control of the window does.
        // With children: Escape reaches the window from whichever of its controls has the focus and from no
        // other window; an open combo list or cell editor takes its own Escape first.
        auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        QWidget* target = sub ? static_cast<QWidget*>(sub) : window;
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), target);
        escape->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(escape, &QShortcut::activated, target, [target] { target->close(); });
    }
    placeInside(window, mainWindow);
}

}  // namespace oa
