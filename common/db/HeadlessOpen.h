#pragma once
#include "common/db/Session.h"

#include <QTextStream>
#include <memory>
#include <optional>

namespace oa {

// What a command-line run (no windows) connects to: --database, else the workstation's settings file.
struct HeadlessTarget {
    QString database;                   // a URL or server address; empty: the settings file's
    QString settingsPath;               // empty: the usual place (or OA_SETTINGS)
    std::optional<QString> password;    // typed on the command line; else see headlessPassword
    bool creating = false;              // a new SQLite file must not exist yet; otherwise it must
    QString passwordFile;               // --password-file: a file whose first line is the password
};

// Where a command-line run finds the database password, first found wins: --password, the URL's own,
// --password-file, the environment variable PGPASSWORD (PostgreSQL), a matching line of the PostgreSQL
// password file (PGPASSFILE, else ~/.pgpass: host:port:database:user:password), the settings file's
// enciphered key, and last the built-in default key. Keeping it out of the URL keeps it out of `ps`.
QString headlessPassword(const HeadlessTarget& t, const ConnectionUrl& url, const QString& settingsKey, QString* error);

// The password of a PostgreSQL password file line that matches, or a null text.
QString pgpassLookup(const QString& file, const ConnectionUrl& url);

// The text --help shows about the password.
QString passwordHelp();

// Opens the session, or writes one line saying why not to err and returns null.
std::unique_ptr<Session> openHeadless(const HeadlessTarget& t, QTextStream& err);

}  // namespace oa
