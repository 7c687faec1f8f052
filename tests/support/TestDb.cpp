/*
 * Builds throw-away databases for parameterised tests. SQLite is always listed and PostgreSQL only
 * when OA_TEST_PG_URL is set. Each PostgreSQL TestDatabase works in its own schema, which its
 * destructor drops. SchoolDatabase adds the school tables and, on request, the demo school on top.
 */
#include "TestDb.h"

#include "UpgradeEngine.h"
#include "migrator/demo/DemoSchool.h"

#include <QCoreApplication>
#include <QRandomGenerator>

namespace oa::test {

QString pgUrl() { return qEnvironmentVariable("OA_TEST_PG_URL"); }

std::vector<Engine> testEngines()
{
    std::vector<Engine> e{Engine::SQLite};
    // The PostgreSQL case is added only with a URL, so a machine without one runs every
    // parameterised test on SQLite alone.
    if (!pgUrl().isEmpty()) e.push_back(Engine::PostgreSQL);
    return e;
}

std::string engineParamName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::SQLite ? "SQLite" : info.param == Engine::PostgreSQL ? "PostgreSQL" : "SqlServer";
}

TestDatabase::TestDatabase(Engine e)
{
    if (e == Engine::SQLite) {
        url_.engine = Engine::SQLite;
        url_.path = dir_.filePath(QStringLiteral("school.db"));
    } else {
        auto u = ConnectionUrl::parse(pgUrl());
        if (!u) throw std::runtime_error("bad OA_TEST_PG_URL");
        url_ = *u;
        // The process id plus a random number keeps parallel test processes, and several databases
        // in one process, in schemas of their own.
        url_.schema = QStringLiteral("t_%1_%2").arg(QCoreApplication::applicationPid()).arg(QRandomGenerator::global()->generate());
    }
    session_ = Session::open(url_);
}

TestDatabase::~TestDatabase()
{
    if (url_.engine == Engine::PostgreSQL && session_) {
        // Errors are swallowed here because a destructor must not throw; a failed drop only leaves
        // the schema behind.
        try {
            session_->execRaw(QStringLiteral("DROP SCHEMA \"%1\" CASCADE").arg(url_.schema));
        } catch (...) {
        }
    }
}

std::unique_ptr<Session> TestDatabase::open() const { return Session::open(url_); }

SchoolDatabase::SchoolDatabase(Engine e, bool demo) : TestDatabase(e)
{
    UpgradeEngine::createSchool(session());
    if (demo) DemoSchool(session()).populate();
}

QString fixture(const QString& relative) { return QStringLiteral(OA_FIXTURES_DIR "/") + relative; }

}  // namespace oa::test
