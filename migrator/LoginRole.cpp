/*
 * Checks and carries out the hand-over of a PostgreSQL school to an ordinary login role. problem
 * decides whether the hand-over may run from this connection and returns the reason when it may
 * not. handOver strips the role's attributes and makes it owner of the current database, the
 * current schema and that schema's objects, all before one commit. checkBeforeCreate and
 * afterCreate wrap these around --create, and run serves --login-role on its own. The last two
 * turn a DbError into a message on err and a failing result.
 */
#include "LoginRole.h"

namespace oa {

namespace {
// Identifiers cannot be parameters of ALTER: the server quotes them itself (format's %I), from bound values.
void runFormatted(Session& s, const QString& formatSql, const Params& p)
{
    // This takes two round trips: the server first builds the statement with format from the bound
    // values, and the text it returns is then executed as it stands.
    s.execRaw(s.scalar(formatSql, p).toString());
}

QString currentUser(Session& s) { return s.scalar(QStringLiteral("select current_user::text")).toString(); }
}  // namespace

bool LoginRole::connectedAsSuperuser(Session& s)
{
    // Other engines are answered false rather than sent a query on pg_roles.
    if (s.engine() != Engine::PostgreSQL) return false;
    return s.scalar(QStringLiteral("select rolsuper from pg_roles where rolname = current_user")).toBool();
}

QString LoginRole::problem(Session& s, const QString& role)
{
    if (s.engine() != Engine::PostgreSQL) return QStringLiteral("--login-role 只用于 PostgreSQL 数据库");
    if (role.trimmed().isEmpty()) return QStringLiteral("请在 --login-role 后面写登录角色的名字");
    // Role names are compared exactly as given, so a role that differs only in letter case is not
    // found. The second column is true only for the role with oid 10.
    const auto found = s.rows(QStringLiteral("select rolsuper, oid = 10 from pg_roles where rolname = :role"), {{QStringLiteral("role"), role}});
    if (found.isEmpty())
        return QStringLiteral("登录角色 %1 不存在：请先由数据库管理员建立它，例如 createuser --pwprompt %1").arg(role);
    const bool superuser = connectedAsSuperuser(s);
    // When the role is the one connected, nothing is altered. A superuser is refused, and an
    // ordinary role passes, after which handOver only reports it because the connection is not a
    // superuser.
    if (role == currentUser(s)) {
        if (superuser)
            return QStringLiteral("登录角色 %1 就是现在连接用的超级用户：请用管理员角色（例如 postgres）连接来运行，"
                                  "学校的程序用 %1 登录").arg(role);
        return QString();   // already ordinary; it keeps what it owns
    }
    // Every remaining case changes another role's attributes and ownership, which this code allows
    // only from a superuser connection.
    if (!superuser) return QStringLiteral("只有超级用户（例如 postgres）能把学校交给登录角色 %1").arg(role);
    // The role initdb made administers the whole server, and pg_* roles are the server's own: never demoted.
    if (found.first().value(1).toBool() || role.startsWith(QLatin1String("pg_")))
        return QStringLiteral("%1 是数据库服务器自己的角色，不能做学校的登录角色：请另建一个，例如 createuser --pwprompt school").arg(role);
    return QString();
}

QString LoginRole::handOver(Session& s, const QString& role)
{
    // These names are read before anything changes and are used only in the closing message.
    const QString database = s.scalar(QStringLiteral("select current_database()::text")).toString();
    const QString schema = s.scalar(QStringLiteral("select current_schema()::text")).toString();
    // Without superuser rights nothing is altered and only a report is returned; an ordinary role
    // connected as itself reaches this after problem.
    if (!connectedAsSuperuser(s))
        return QStringLiteral("学校的登录角色 %1 是普通角色（数据库 %2，schema %3）").arg(role, database, schema);
    // Tables, views and free-standing sequences of the school's schema (a column's sequence goes with its
    // table), then its functions and procedures.
    const QString objects = QStringLiteral(
        "select format('ALTER %s %I.%I OWNER TO %I', case c.relkind when 'v' then 'VIEW' when 'm' then 'MATERIALIZED VIEW' "
        "when 'S' then 'SEQUENCE' else 'TABLE' end, n.nspname, c.relname, :role1::text) "
        "from pg_class c join pg_namespace n on n.oid = c.relnamespace "
        "where n.nspname = current_schema() and c.relkind in ('r','p','v','m','S') "
        "and c.relowner <> (select oid from pg_roles where rolname = :role2) "
        "and not (c.relkind = 'S' and exists (select 1 from pg_depend d where d.classid = 'pg_class'::regclass "
        "and d.objid = c.oid and d.deptype in ('a','i'))) "
        "union all "
        "select format('ALTER ROUTINE %s OWNER TO %I', p.oid::regprocedure, :role3::text) from pg_proc p "
        "where p.pronamespace = (select oid from pg_namespace where nspname = current_schema()) and p.prokind <> 'a' "
        "and p.proowner <> (select oid from pg_roles where rolname = :role4)");
    // commit is reached only when every statement below succeeded; a DbError leaves before it.
    Transaction tx(s);
    // LOGIN is granted in the same statement, so a role created without it can still be used to
    // connect afterwards.
    runFormatted(s, QStringLiteral("select format('ALTER ROLE %I LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION "
                                   "NOBYPASSRLS', :role::text)"),
                 {{QStringLiteral("role"), role}});
    // Database and schema are the connection's current ones, so the migrator must be connected to
    // the school's database and schema.
    runFormatted(s, QStringLiteral("select format('ALTER DATABASE %I OWNER TO %I', current_database(), :role::text)"),
                 {{QStringLiteral("role"), role}});
    runFormatted(s, QStringLiteral("select format('ALTER SCHEMA %I OWNER TO %I', current_schema(), :role::text)"),
                 {{QStringLiteral("role"), role}});
    // Each row is a ready ALTER statement for an object in the current schema that the role does
    // not yet own. The role is bound four times because each named parameter appears once.
    // Sequences with an auto or internal dependency are skipped, and aggregates are left out.
    // regprocedure text carries the argument types, so overloaded routines are told apart.
    const auto statements = s.rows(objects, {{QStringLiteral("role1"), role}, {QStringLiteral("role2"), role},
                                             {QStringLiteral("role3"), role}, {QStringLiteral("role4"), role}});
    // The statements run one by one in row order, and their count is what the message reports as
    // objects.
    for (const QSqlRecord& r : statements) s.execRaw(r.value(0).toString());
    tx.commit();
    return QStringLiteral("学校的登录角色 %1 现在是普通角色，拥有数据库 %2、schema %3 和其中的 %4 个对象")
        .arg(role, database, schema)
        .arg(statements.size());
}

bool LoginRole::checkBeforeCreate(Session& s, const QString& role, QTextStream& err)
{
    // A null role counts as no role given and passes. A non-null empty one goes on to problem,
    // which rejects it.
    if (role.isNull()) return true;
    const QString why = problem(s, role);
    if (why.isEmpty()) return true;
    err << why << Qt::endl;
    return false;
}

bool LoginRole::afterCreate(Session& s, const QString& role, QTextStream& out, QTextStream& err)
{
    try {
        // Without a role, creation succeeds either way; a superuser connection only gets a warning
        // on out.
        if (role.isNull()) {
            if (connectedAsSuperuser(s))
                out << "注意：现在用超级用户 " << currentUser(s) << " 连接。学校的程序（Registrar、Lantern）要用普通的登录角色连接，"
                    << "否则 Lantern 多了会占用服务器留给管理员的连接；用 --login-role 角色名 把学校交给它（见 README）。" << Qt::endl;
            return true;
        }
        out << handOver(s, role) << Qt::endl;
        return true;
    } catch (const DbError& e) {
        err << e.message() << Qt::endl;
        return false;
    }
}

// Unlike afterCreate, this checks problem itself because no checkBeforeCreate ran. It returns 1
// for both a refusal and a database error.
int LoginRole::run(Session& s, const QString& role, QTextStream& out, QTextStream& err)
{
    try {
        const QString why = problem(s, role);
        if (!why.isEmpty()) {
            err << why << Qt::endl;
            return 1;
        }
        out << handOver(s, role) << Qt::endl;
        return 0;
    } catch (const DbError& e) {
        err << e.message() << Qt::endl;
        return 1;
    }
}

}  // namespace oa
