#pragma once
#include <QString>
#include <optional>

namespace oa {

enum class Engine { SQLite, PostgreSQL, SqlServer };

QString engineName(Engine e);

// Where a program's database lives. Three spellings are accepted, matching what the settings file's
// "OADataServer" may hold: "sqlite:PATH", "postgresql://user:password@host[:port]/database" and a plain
// server address, which means the school's existing SQL Server reached over ODBC.
struct ConnectionUrl {
    Engine engine = Engine::SQLite;
    QString path;        // SQLite file
    QString host;        // server engines
    int port = 0;        // 0: the engine's default
    QString user;        // empty: the fixed login "zembra"
    QString password;    // empty: taken from the deciphered key
    QString database;    // empty: the fixed catalogue "VEZevOZ"
    bool hasPassword = false;
    QString schema;      // PostgreSQL: a schema to work in ("?schema=NAME"), for tests that share a server

    static std::optional<ConnectionUrl> parse(const QString& text, QString* error = nullptr);
    QString display() const;   // what the status bar and login window show (no password)
};

// The text of a connection URL with its password replaced by "***", for messages and logs.
QString maskedUrl(const QString& text);

inline constexpr const char* kDatabaseLogin = "zembra";
inline constexpr const char* kDatabaseCatalogue = "VEZevOZ";

}  // namespace oa
