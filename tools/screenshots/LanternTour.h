#pragma once
#include <QString>

namespace oa {

struct LanternTourOptions {
    QString dir;              // where the pictures go
    QString database;         // URL; empty: the connection settings file
    QString settingsPath;
    QString desktopSettings;
    QString login;            // staff number
    QString password;
};

// Logs in to Lantern with the given account and saves pictures of its login, main, reminder, chat and
// history windows into dir, printing each path. Exit status: 0 done; 1 the login or a picture failed;
// 2 wrong arguments.
int runLanternTour(const LanternTourOptions& o);

}  // namespace oa
