#pragma once
#include <QList>
#include <QString>

#include "registrar/base/WindowIds.h"

namespace oa {

// One command of the main window. A menu item has both captions; a top-level command (工资导入, 值日值班) has
// an empty item caption; a button has kind Button.
struct Command {
    enum Kind { MenuItem, TopLevel, Button } kind;
    QString menu;        // top-level menu caption (menu items and top-level commands)
    QString caption;     // the command's own caption
    QString window;      // window id; empty for "关闭"
    bool gated = false;  // buttons: enabled only by a permission
    bool hidden = false; // never shown (课程表设置)
};

// The whole menu tree and the buttons, in display order.
const QList<Command>& registrarCommands();
// The top-level menu captions in order (the captions the login enables).
QList<QString> registrarMenus();

}  // namespace oa
