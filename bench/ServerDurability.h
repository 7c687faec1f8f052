#pragma once
// The durability of the PostgreSQL a benchmark writes to. The test cluster runs with fsync=off, which makes
// every save look several times faster than on a school's server, so a run on such a server says so in its
// report instead of passing the figures off as a school's.
#include "common/db/Session.h"

#include <QString>

namespace oa::bench {

// The warning for a server's settings; empty when writes are as durable as the server's defaults make them.
inline QString durabilityWarning(const QString& fsync, const QString& synchronousCommit)
{
    QStringList off;
    if (fsync != QLatin1String("on")) off << QStringLiteral("fsync=%1").arg(fsync);
    if (synchronousCommit == QLatin1String("off")) off << QStringLiteral("synchronous_commit=off");
    if (off.isEmpty()) return QString();
    return QStringLiteral("this PostgreSQL runs with %1: its write figures flatter; measure on a server with the "
                          "default durability (bench/pg-bench-server.sh)").arg(off.join(QStringLiteral(", ")));
}

// Reads the server's settings (throws DbError).
inline QString durabilityWarning(Session& s)
{
    return durabilityWarning(s.scalar(QStringLiteral("select current_setting('fsync')")).toString(),
                             s.scalar(QStringLiteral("select current_setting('synchronous_commit')")).toString());
}

}  // namespace oa::bench
