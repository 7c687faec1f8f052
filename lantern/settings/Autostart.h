#pragma once
#include "common/config/DesktopSettings.h"

#include <QString>

namespace oa::lantern {

// Lantern starting with the system, the value "QXoa": on Windows the registry's Run key; on Linux and other
// XDG desktops an autostart entry in $XDG_CONFIG_HOME/autostart (~/.config when unset). A desktop of its
// own (OA_DESKTOP_SETTINGS, the demo) keeps it in its settings file instead, so trying Lantern out does not
// register it with the real desktop. The installed package may start Lantern for everyone from the system's
// autostart folder; the user's own entry (or its Hidden=true) then decides.
class Autostart {
public:
    explicit Autostart(DesktopSettings& desktop) : desktop_(desktop) {}

    // The program that starts with the system; empty when none.
    QString value() const;
    bool enable(const QString& program);      // false when it could not be written
    bool disable();
    QString location() const;                 // where the value lives, for messages and tests

    static QString thisProgram();             // the full path of the running executable
    static QString xdgEntryPath();
    // The entry installed for every user ($XDG_CONFIG_DIRS/autostart, /etc/xdg when unset); empty when none.
    static QString systemEntryPath();

private:
    enum class Store { Registry, Desktop, Xdg };
    Store store() const;
    DesktopSettings& desktop_;
};

}  // namespace oa::lantern
