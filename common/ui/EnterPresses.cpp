/*
 * Lets a button be pressed by Return or the keypad's Enter while it has focus; pressOnEnter
 * installs an EnterFilter owned by the button that clicks it.
 */
#include "common/ui/EnterPresses.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>

namespace oa {

namespace {
class EnterFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) return false;
        // Any modifier besides the keypad flag, such as Ctrl+Enter, lets the key pass on.
        if (k->modifiers() & ~Qt::KeypadModifier) return false;
        auto* b = qobject_cast<QAbstractButton*>(watched);
        if (!b || !b->isEnabled()) return false;
        b->click();
        return true;
    }
};
}  // namespace

void pressOnEnter(QAbstractButton* button)
{
    if (!button) return;
    button->installEventFilter(new EnterFilter(button));
}

}  // namespace oa
