// The school's login role on PostgreSQL: an ordinary role that owns the school, so a full server still lets
// an administrator in. Making and demoting roles needs a superuser connection; those cases skip elsewhere.
#include "cli_support.h"
#include "LoginRole.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace oa;
using namespace oa::test;

namespace {

int tableCount(Session& s)
{
    return s.scalar(QStringLiteral("select count(*) from pg_tables where schemaname = current_schema()")).toInt();
}

// A role of the test's own, made a superuser so the hand-over has something to take away; dropped again with
// the database's owner put back.
class ScratchRole {
public:
    // The name is oa_login_ plus a random number below 1000000000, so runs that share a server
    // rarely pick the same role. The database's current owner is read before the role exists, so
    // the destructor has an owner to hand the database back to.
    explicit ScratchRole(Session& admin)
        : s_(admin), name_(QStringLiteral("oa_login_%1").arg(QRandomGenerator::global()->generate() % 1000000000u)),
          dbOwner_(admin.scalar(QStringLiteral("select pg_get_userbyid(datdba) from pg_database where datname = current_database()")).toString())
    {
        // SUPERUSER, CREATEDB and CREATEROLE are all granted, so each of the three flags the
        // hand-over must clear starts out set and ownershipOf can show that it was cleared.
        admin.execRaw(QStringLiteral("CREATE ROLE %1 LOGIN SUPERUSER CREATEDB CREATEROLE").arg(name_));
    }
    // The order matters. The database goes back to its earlier owner first, then everything else
    // the role owns is reassigned to the connected user, and only then can DROP ROLE succeed,
    // since PostgreSQL refuses to drop a role that still owns objects. A DbError is swallowed so
    // that a failed cleanup never throws out of a destructor.
    ~ScratchRole()
    {
        try {
            s_.execRaw(QStringLiteral("ALTER DATABASE \"%1\" OWNER TO \"%2\"").arg(s_.scalar(QStringLiteral("select current_database()")).toString(), dbOwner_));
            s_.execRaw(QStringLiteral("REASSIGN OWNED BY %1 TO CURRENT_USER").arg(name_));
            s_.execRaw(QStringLiteral("DROP ROLE %1").arg(name_));
        } catch (const DbError&) {
        }
    }
    const QString& name() const { return name_; }

private:
    Session& s_;
    QString name_;
    QString dbOwner_;
};

// Holds what a hand-over must leave behind: the role's three attributes from pg_roles, the owners
// of the current database and schema by name, and a count of schema objects whose owner is any
// other role.
struct Ownership {
    bool superuser, createRole, createDb;
    QString databaseOwner, schemaOwner;
    int othersObjects;   // tables, views, sequences and routines of the schema the role does not own
};

// Expects a role that exists in pg_roles and reads it through the session's connection. All the
// queries work on the session's current database and current schema.
Ownership ownershipOf(Session& s, const QString& role)
{
    const Params p{{QStringLiteral("r"), role}};
    Ownership o{};
    const auto r = s.rows(QStringLiteral("select rolsuper, rolcreaterole, rolcreatedb from pg_roles where rolname = :r"), p);
    o.superuser = r.first().value(0).toBool();
    o.createRole = r.first().value(1).toBool();
    o.createDb = r.first().value(2).toBool();
    o.databaseOwner = s.scalar(QStringLiteral("select pg_get_userbyid(datdba)::text from pg_database where datname = current_database()")).toString();
    o.schemaOwner = s.scalar(QStringLiteral("select pg_get_userbyid(nspowner)::text from pg_namespace where nspname = current_schema()")).toString();
    // The role name is bound twice, under r1 and r2, one for each placeholder. Relkinds r, v, m
    // and S are ordinary tables, views, materialized views and sequences, and pg_proc adds
    // functions and procedures. A sum of 0 means the role owns everything in the schema.
    o.othersObjects = s.scalar(QStringLiteral(
        "select (select count(*) from pg_class c join pg_namespace n on n.oid = c.relnamespace where n.nspname = current_schema() "
        "and c.relkind in ('r','v','m','S') and pg_get_userbyid(c.relowner) <> :r1) + (select count(*) from pg_proc p join "
        "pg_namespace n on n.oid = p.pronamespace where n.nspname = current_schema() and pg_get_userbyid(p.proowner) <> :r2)"),
        {{QStringLiteral("r1"), role}, {QStringLiteral("r2"), role}}).toInt();
    return o;
}

}  // namespace

// The SQLite file does not exist yet. Both the exit code 1 with the PostgreSQL-only message and
// the empty table list on reopening are required, which shows the option is rejected before
// --create builds anything.
TEST(LoginRole, RefusedOnSqliteBeforeAnythingIsCreated)
{
    QTemporaryDir dir;
    const QString url = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("school.db"));
    const CliResult r = runCli({QStringLiteral("--database"), url, QStringLiteral("--create"),
                                QStringLiteral("--login-role"), QStringLiteral("school")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--login-role 只用于 PostgreSQL 数据库"))) << r.err.toStdString();
    auto s = Session::open(*ConnectionUrl::parse(url));
    EXPECT_TRUE(s->userTables().isEmpty());
}

// The database here is SQLite, yet the expected message is the one about combining options, not
// the PostgreSQL-only one. So pairing --login-role with --upgrade is rejected before the engine is
// looked at.
TEST(LoginRole, OnlyAloneOrWithCreate)
{
    TestDatabase db(Engine::SQLite);
    const CliResult r = runCli({QStringLiteral("--database"), databaseArg(db.url()), QStringLiteral("--upgrade"),
                                QStringLiteral("--login-role"), QStringLiteral("school")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--login-role 只能单独用，或和 --create 一起用"))) << r.err.toStdString();
}

// Every test in this fixture is skipped when pgUrl() is empty, so db is only made when a server is
// configured. superuser() asks whether the test's own connection is a superuser, which decides
// which of the tests below can run.
class LoginRolePg : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (pgUrl().isEmpty()) GTEST_SKIP() << "PostgreSQL only";
        db = std::make_unique<TestDatabase>(Engine::PostgreSQL);
    }
    Session& s() { return db->session(); }
    bool superuser() { return LoginRole::connectedAsSuperuser(s()); }
    std::unique_ptr<TestDatabase> db;
};

// An unknown role gives exit code 1 with an error that names it, and the schema still holds 0
// tables, so the role is looked up before the school is created.
TEST_F(LoginRolePg, MissingRoleIsNamedAndNothingIsCreated)
{
    const CliResult r = runCli({QStringLiteral("--database"), databaseArg(db->url()), QStringLiteral("--create"),
                                QStringLiteral("--login-role"), QStringLiteral("no_such_role_oa")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("登录角色 no_such_role_oa 不存在"))) << r.err.toStdString();
    EXPECT_EQ(tableCount(s()), 0);
}

// A school made by its own ordinary role (as the test servers are) needs nothing handed over, and --create
// has nothing to warn about.
TEST_F(LoginRolePg, OrdinaryRoleKeepsItsSchoolWithoutWarning)
{
    // A superuser running --create would be warned, so this case only holds for an ordinary
    // connection.
    if (superuser()) GTEST_SKIP() << "the connected role is a superuser";
    const QString me = s().scalar(QStringLiteral("select current_user::text")).toString();
    const CliResult created = runCli({QStringLiteral("--database"), databaseArg(db->url()), QStringLiteral("--create")});
    ASSERT_EQ(created.rc, 0) << created.err.toStdString();
    EXPECT_FALSE(created.out.contains(QStringLiteral("超级用户")));
    // The connected role made the school itself, so naming it as the login role needs no hand-over
    // and only reports that the role is ordinary.
    const CliResult r = runCli({QStringLiteral("--database"), databaseArg(db->url()), QStringLiteral("--login-role"), me});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("学校的登录角色 %1 是普通角色").arg(me))) << r.out.toStdString();
    // Another role is not this role's to hand the school to.
    const CliResult other = runCli({QStringLiteral("--database"), databaseArg(db->url()), QStringLiteral("--login-role"),
                                    QStringLiteral("postgres")});
    // From an ordinary connection, naming any other role, here postgres, fails with exit code 1
    // and the superuser-only message.
    EXPECT_EQ(other.rc, 1);
    EXPECT_TRUE(other.err.contains(QStringLiteral("只有超级用户"))) << other.err.toStdString();
}

// Run by an administrator: the school's role loses its superuser rights and owns the database, the schema
// and every table, view, sequence and routine in it, whether the school is new or already there.
TEST_F(LoginRolePg, AdministratorHandsTheSchoolToAnOrdinaryRole)
{
    if (!superuser()) GTEST_SKIP() << "needs a superuser connection (e.g. the server of bench/pg-bench-server.sh as postgres)";
    struct Case {
        const char* what;
        bool withCreate;
    } cases[] = {{"with --create", true}, {"an existing school", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own database and scratch role. ScratchRole is declared after fresh,
        // so it is destroyed first, while fresh's session is still open for its cleanup
        // statements.
        TestDatabase fresh(Engine::PostgreSQL);
        ScratchRole role(fresh.session());
        // For the existing-school case the connected superuser creates the school first. Its
        // objects then start out owned by someone other than the scratch role, and the hand-over
        // has to move all of them.
        if (!c.withCreate) ASSERT_EQ(runCli({QStringLiteral("--database"), databaseArg(fresh.url()), QStringLiteral("--create")}).rc, 0);
        QStringList args{QStringLiteral("--database"), databaseArg(fresh.url()), QStringLiteral("--login-role"), role.name()};
        if (c.withCreate) args << QStringLiteral("--create");
        const CliResult r = runCli(args);
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("学校的登录角色 %1 现在是普通角色").arg(role.name()))) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("注意：现在用超级用户")));
        const Ownership o = ownershipOf(fresh.session(), role.name());
        EXPECT_FALSE(o.superuser);
        EXPECT_FALSE(o.createRole);
        EXPECT_FALSE(o.createDb);
        EXPECT_EQ(o.databaseOwner, role.name());
        EXPECT_EQ(o.schemaOwner, role.name());
        EXPECT_EQ(o.othersObjects, 0);
        // More than 50 tables shows that a full school was built, so the ownership checks above
        // are not passing on an empty schema.
        EXPECT_GT(tableCount(fresh.session()), 50);
    }
}

// Creating as a superuser without --login-role still succeeds with exit code 0, but the output
// must warn about it and point to the --login-role option.
TEST_F(LoginRolePg, AdministratorCreatingWithoutALoginRoleIsWarned)
{
    if (!superuser()) GTEST_SKIP() << "needs a superuser connection";
    const CliResult r = runCli({QStringLiteral("--database"), databaseArg(db->url()), QStringLiteral("--create")});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("注意：现在用超级用户"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("--login-role")));
}

// Neither the administrator's own connection role nor one of the server's roles is ever made ordinary.
TEST_F(LoginRolePg, ServerRolesCannotBeTheLoginRole)
{
    if (!superuser()) GTEST_SKIP() << "needs a superuser connection";
    const QString me = s().scalar(QStringLiteral("select current_user::text")).toString();
    const struct {
        QString role, says;
    } cases[] = {{me, QStringLiteral("就是现在连接用的超级用户")}, {QStringLiteral("pg_monitor"), QStringLiteral("是数据库服务器自己的角色")}};
    for (const auto& c : cases) {
        const CliResult r = runCli({QStringLiteral("--database"), databaseArg(db->url()), QStringLiteral("--create"),
                                    QStringLiteral("--login-role"), c.role});
        EXPECT_EQ(r.rc, 1) << c.role.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_EQ(tableCount(s()), 0);
    }
    // After both refusals the connected role still has rolsuper, so a refused hand-over never
    // demoted it.
    EXPECT_TRUE(s().scalar(QStringLiteral("select rolsuper from pg_roles where rolname = current_user")).toBool());
}
