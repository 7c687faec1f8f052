#include "MigratorCli.h"

#include "ProgressLine.h"
#include "SchemaCheck.h"
#include "UpgradeEngine.h"
#include "WizardService.h"
#include "common/config/VarSet.h"
#include "common/db/ConnectionSettings.h"
#include "common/db/HeadlessOpen.h"
#include "migrator/demo/DemoSchool.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace oa {

namespace {
// The database a headless run works on: --database, else the workstation's settings file.
std::unique_ptr<Session> openFromArguments(const QCommandLineParser& p, QTextStream& err, bool creating)
{
    std::optional<QString> password;
    if (p.isSet(QStringLiteral("password"))) password = p.value(QStringLiteral("password"));
    HeadlessTarget t{p.value(QStringLiteral("database")), p.value(QStringLiteral("settings")), password, creating};
    t.passwordFile = p.value(QStringLiteral("password-file"));
    return openHeadless(t, err);
}

UpgradeEngine::Progress printer(QTextStream& out)
{
    return [&out](int i, int total, const UpgradeStep& st, const StepOutcome& o) { out << progressLine(i, total, st, o) << Qt::endl; };
}

// A preview lists each step with what its probe found, and under a step that would run, its statements.
UpgradeEngine::Progress previewPrinter(QTextStream& out)
{
    return [&out](int i, int total, const UpgradeStep& st, const StepOutcome& o) {
        if (o.result == StepOutcome::Done)   // a closing message, or a step this engine has no statement for
            out << QStringLiteral("[%1/%2] %3  %4").arg(i + 1).arg(total).arg(
                       st.kind == UpgradeStep::Message ? QStringLiteral("消息") : QStringLiteral("无需执行"), st.describe())
                << Qt::endl;
        else
            out << progressLine(i, total, st, o) << Qt::endl;
        for (const QString& sql : o.statements) out << "    " << QString(sql).replace(QLatin1Char('\n'), QStringLiteral("\n    ")) << ';' << Qt::endl;
    };
}
UpgradeChoice choiceFrom(const QCommandLineParser& p, Session& s, QTextStream& out)
{
    bool v3 = p.isSet(QStringLiteral("v3"));
    bool v5 = p.isSet(QStringLiteral("v5"));
    if (!v3 && !v5) {
        // As the wizard offers them: V3 only where it has not run before.
        v3 = VarSet::value(s, QStringLiteral("Version"), QStringLiteral("vname1")) != QStringLiteral("数据库V3");
        v5 = true;
    }
    UpgradeChoice choice;
    choice.v3 = v3;
    choice.v5 = v5;
    choice.module = p.value(QStringLiteral("module"));
    if (!choice.module.isEmpty() && WizardService::scriptsFor(choice).size() == int(v3) + int(v5))
        out << "模块 \"" << choice.module << "\" 不是 图书管理 或 新生报名，不运行模块脚本。" << Qt::endl;
    return choice;
}

// --upgrade --dry-run: the probes read, nothing is written (no lock, no history either).
int runPreview(Session& s, UpgradeEngine& engine, const QCommandLineParser& p, QTextStream& out, QTextStream& err)
{
    engine.setDryRun(true);
    engine.setProgress(previewPrinter(out));
    const UpgradeChoice choice = choiceFrom(p, s, out);
    try {
        for (const QString& name : WizardService::scriptsFor(choice)) {
            out << "== " << name << " ==" << Qt::endl;
            engine.run(UpgradeScript::load(name));
        }
        out << "== release ==" << Qt::endl;
        engine.stampRelease();
    } catch (const UpgradeError& e) {
        err << "升级会在这一步停止：" << e.step() << Qt::endl << e.message() << Qt::endl;
        out << "预览结束：数据库没有改动。" << Qt::endl;
        return 1;
    }
    out << "预览结束：数据库没有改动。" << Qt::endl;
    return 0;
}
}  // namespace

int runMigratorCli(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("学校OA系统升级向导\n") + passwordHelp());
    p.addHelpOption();
    p.addOptions({
        {QStringLiteral("database"), QStringLiteral("数据库地址: sqlite:PATH, postgresql://user@host[:port]/VEZevOZ, 或 SQL Server 地址"), QStringLiteral("URL")},
        {QStringLiteral("password-file"), QStringLiteral("数据库密码文件（第一行）"), QStringLiteral("FILE")},
        {QStringLiteral("settings"), QStringLiteral("连接设置文件"), QStringLiteral("FILE")},
        {QStringLiteral("password"), QStringLiteral("数据库密码（不经解密）"), QStringLiteral("PASSWORD")},
        {QStringLiteral("create"), QStringLiteral("创建新的学校数据库")},
        {QStringLiteral("demo"), QStringLiteral("同时填入演示学校的数据")},
        {QStringLiteral("upgrade"), QStringLiteral("升级已有的数据库")},
        {QStringLiteral("v3"), QStringLiteral("运行升级数据库V3")},
        {QStringLiteral("v5"), QStringLiteral("运行升级数据库V")},
        {QStringLiteral("module"), QStringLiteral("模块: 图书管理 或 新生报名"), QStringLiteral("NAME")},
        {QStringLiteral("history"), QStringLiteral("列出这个数据库运行过的升级步骤（最新的在最后）")},
        {QStringLiteral("dry-run"), QStringLiteral("和 --upgrade 一起用：只列出升级会执行的语句，不改动数据库")},
        {QStringLiteral("verify"), QStringLiteral("检查数据库结构是否和这个版本一致（一致时退出代码 0，否则 1，每处差异一行）")},
    });
    if (!p.parse(arguments)) {
        err << p.errorText() << Qt::endl;
        return 1;
    }
    if (p.isSet(QStringLiteral("help"))) {
        out << p.helpText();
        return 0;
    }
    const bool create = p.isSet(QStringLiteral("create"));
    const bool upgrade = p.isSet(QStringLiteral("upgrade"));
    if (p.isSet(QStringLiteral("verify"))) {
        if (create || upgrade || p.isSet(QStringLiteral("history"))) {
            err << "--verify 只能单独使用" << Qt::endl;
            return 1;
        }
        auto session = openFromArguments(p, err, false);
        if (!session) return 1;
        try {
            const QStringList diffs = SchemaCheck::differences(*session);
            for (const QString& d : diffs) out << d << Qt::endl;
            if (!diffs.isEmpty()) {
                out << "数据库结构和版本 " << kReleaseNumber << " 有 " << diffs.size() << " 处不同。" << Qt::endl;
                return 1;
            }
            out << "数据库结构和版本 " << kReleaseNumber << " 一致。" << Qt::endl;
            return 0;
        } catch (const DbError& e) {
            err << e.message() << Qt::endl;
            return 1;
        } catch (const std::exception& e) {
            err << QString::fromUtf8(e.what()) << Qt::endl;
            return 1;
        }
    }
    if (p.isSet(QStringLiteral("history"))) {
        if (create || upgrade) {
            err << "--history 不能和 --create 或 --upgrade 一起用" << Qt::endl;
            return 1;
        }
        auto session = openFromArguments(p, err, false);
        if (!session) return 1;
        try {
            if (!UpgradeHistory::exists(*session)) {
                out << "这个数据库还没有升级记录（下一次升级时开始记录）。" << Qt::endl;
                return 0;
            }
            for (const QString& line : UpgradeHistory::lines(*session)) out << line << Qt::endl;
            return 0;
        } catch (const DbError& e) {
            err << e.message() << Qt::endl;
            return 1;
        }
    }
    if (!create && !upgrade) return 2;
    if (create && upgrade) {
        err << "--create 和 --upgrade 只能选一个" << Qt::endl;
        return 1;
    }

    if (p.isSet(QStringLiteral("dry-run")) && !upgrade) {
        err << "--dry-run 只能和 --upgrade 一起用" << Qt::endl;
        return 1;
    }
    const bool preview = p.isSet(QStringLiteral("dry-run"));
    auto session = openFromArguments(p, err, create);
    if (!session) return 1;
    // Outlives the lock: a failed upgrade on SQLite is rolled back when the lock goes, and its history is
    // written again afterwards.
    UpgradeEngine engine(*session);
    try {
        if (preview) return runPreview(*session, engine, p, out, err);
        UpgradeLock lock(*session, [&out](const QString& holder) {
            out << "另一个升级正在进行（" << holder << "），等它完成后继续……" << Qt::endl;
        });
        if (create) {
            UpgradeEngine::createSchool(*session, printer(out), &engine);
            out << "升级数据库V3顺利完成！" << Qt::endl << "升级数据库V5顺利完成！" << Qt::endl;
            if (p.isSet(QStringLiteral("demo"))) {
                DemoSchool(*session).populate();
                out << "演示学校数据已经填入。" << Qt::endl;
            }
            lock.finish();
            out << "数据库已经创建：" << session->url().display() << Qt::endl;
            return 0;
        }
        engine.setProgress(printer(out));
        const QStringList scripts = WizardService::scriptsFor(choiceFrom(p, *session, out));
        for (const QString& s : scripts) out << engine.run(UpgradeScript::load(s)) << Qt::endl;
        engine.stampRelease();
        lock.finish();
        out << "数据库版本：" << kReleaseNumber << Qt::endl;
        return 0;
    } catch (const UpgradeError& e) {
        engine.history().keepAfterRollback();
        err << "升级停止：" << e.step() << Qt::endl << e.message() << Qt::endl;
        return 1;
    } catch (const DbError& e) {
        err << e.message() << Qt::endl;
        return 1;
    } catch (const std::exception& e) {
        err << QString::fromUtf8(e.what()) << Qt::endl;
        return 1;
    }
}

}  // namespace oa
