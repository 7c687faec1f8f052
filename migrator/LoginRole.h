#pragma once
#include "common/db/Session.h"

#include <QTextStream>

namespace oa {

// The role the school's programs log in with on PostgreSQL. It should be an ordinary role that owns the
// school's database and schema: a superuser login lets the Lanterns take the connections the server keeps
// for its administrators, so when the server is full nobody can get in to help.
class LoginRole {
public:
    // Why `role` cannot be made the school's login role from this connection; empty when it can.
    static QString problem(Session& s, const QString& role);
    // Makes `role` an ordinary role (no superuser, role or database creation, replication, row-security
    // bypass) and the owner of the database, the current schema and everything in it. Returns a line that
    // says what it did. Throws DbError.
    static QString handOver(Session& s, const QString& role);
    static bool connectedAsSuperuser(Session& s);

    // The migrator's --login-role: checked before --create writes anything (false: err says why), then
    // handed over once the school exists. Without a role, --create on PostgreSQL as a superuser only warns.
    static bool checkBeforeCreate(Session& s, const QString& role, QTextStream& err);
    static bool afterCreate(Session& s, const QString& role, QTextStream& out, QTextStream& err);
    // --login-role on its own: hands an existing school over. Returns the exit code.
    static int run(Session& s, const QString& role, QTextStream& out, QTextStream& err);
};

}  // namespace oa
