#include "ServerDurability.h"
#include "TestDb.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <iostream>

namespace {
// Puts the server's durability into the run's context (and a warning on stderr) when a PostgreSQL is given.
void reportServerDurability(const QString& url)
{
    if (url.isEmpty()) {
        benchmark::AddCustomContext("postgresql", "not given: SQLite only (OA_TEST_PG_URL names a server)");
        return;
    }
    QString warning;
    try {
        const auto parsed = oa::ConnectionUrl::parse(url);
        if (!parsed) throw oa::DbError(QStringLiteral("OA_TEST_PG_URL is not a database URL"));
        auto s = oa::Session::open(*parsed);
        warning = oa::bench::durabilityWarning(*s);
        benchmark::AddCustomContext("postgresql_fsync", s->scalar(QStringLiteral("select current_setting('fsync')")).toString().toStdString());
    } catch (const oa::DbError& e) {
        warning = QStringLiteral("the server's durability could not be read: ") + e.message();
    }
    if (warning.isEmpty()) return;
    benchmark::AddCustomContext("WARNING", warning.toStdString());
    std::cerr << "WARNING: " << warning.toStdString() << std::endl;
}

}  // namespace

// Benchmarks may build windows offscreen, so a QApplication exists for the whole run.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    reportServerDurability(oa::test::pgUrl());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
