/*
 * Helpers for the migrator tests that build the --database text for a test database and run the
 * CLI in process, capturing its exit code and both output streams.
 */
#pragma once
#include "MigratorCli.h"
#include "TestDb.h"

#include <QTextStream>

namespace oa::test {

// The --database text for a test database.
inline QString databaseArg(const ConnectionUrl& url)
{
    // SQLite takes the file path after "sqlite:". PostgreSQL takes pgUrl() with "?schema=" added,
    // so the CLI works in the test's own schema.
    return url.engine == Engine::SQLite ? QStringLiteral("sqlite:") + url.path : pgUrl() + QStringLiteral("?schema=") + url.schema;
}

struct CliResult {
    int rc;
    QString out, err;
};

inline CliResult runCli(const QStringList& args)
{
    QString o, e;
    QTextStream out(&o), err(&e);
    const int rc = runMigratorCli(QStringList{QStringLiteral("migrator")} + args, out, err);
    out.flush();
    err.flush();
    return {rc, o, e};
}

}  // namespace oa::test
