/*
 * Runs the migrator from the command line. runMigratorCli parses the options, and commandsAgree
 * rejects conflicting ones. At most one command is then dispatched: backup, restore, verify,
 * history, --login-role alone, or create and upgrade through runSchemaChange. Each command opens
 * what it needs from --database or the settings file, prints progress to out and problems to err,
 * and returns the exit code: 0 on success, 1 on failure, 2 when no command was given. Create and
 * upgrade share one UpgradeEngine and one UpgradeLock, and the lock's finish is called only after
 * all their work succeeded.
 */
#include "MigratorCli.h"

#include "ProgressLine.h"
#include "SchemaCheck.h"
#include "UpgradeEngine.h"
#include "WizardService.h"
#include "LoginRole.h"
#include "common/backup/BackupService.h"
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
    // An unset --password stays an empty optional rather than an empty string, so it can be told
    // apart from an empty password that was given.
    std::optional<QString> password;
    if (p.isSet(QStringLiteral("password"))) password = p.value(QStringLiteral("password"));
    HeadlessTarget t{p.value(QStringLiteral("database")), p.value(QStringLiteral("settings")), password, creating};
    t.passwordFile = p.value(QStringLiteral("password-file"));
    return openHeadless(t, err);
}

UpgradeEngine::Progress printer(QTextStream& out)
{
    // The lambda keeps a reference to out, so the stream must outlive every run of the engine it
    // is given to.
    return [&out](int i, int total, const UpgradeStep& st, const StepOutcome& o) { out << progressLine(i, total, st, o) << Qt::endl; };
}

// The database a restore goes to: it may not exist yet, so it is not opened here.
bool targetFromArguments(const QCommandLineParser& p, QTextStream& err, ConnectionUrl* url, QString* password)
{
    std::optional<QString> typed;
    if (p.isSet(QStringLiteral("password"))) typed = p.value(QStringLiteral("password"));
    HeadlessTarget t{p.value(QStringLiteral("database")), p.value(QStringLiteral("settings")), typed, true};
    t.passwordFile = p.value(QStringLiteral("password-file"));
    // Both --restore and --backup come through here, so each needs --database even though
    // openFromArguments alone could use the settings file.
    if (t.database.isEmpty()) {
        err << "请用 --database 指定要恢复到的数据库" << Qt::endl;
        return false;
    }
    QString why;
    // On failure, why receives the parse error text.
    const auto u = ConnectionUrl::parse(t.database, &why);
    if (!u) {
        err << why << Qt::endl;
        return false;
    }
    // A non-empty why after headlessPassword is the failure signal; the returned password itself
    // is not checked.
    ConnectionSettings settings(ConnectionSettings::effectivePath(t.settingsPath));
    *password = headlessPassword(t, *u, settings.encipheredKey(), &why);
    if (!why.isEmpty()) {
        err << why << Qt::endl;
        return false;
    }
    *url = *u;
    return true;
}

int runBackup(const QCommandLineParser& p, QTextStream& out, QTextStream& err)
{
    ConnectionUrl url;
    QString password;
    // The target and its password are resolved first and the session opened only afterwards;
    // either failing returns 1.
    if (!targetFromArguments(p, err, &url, &password)) return 1;
    auto session = openFromArguments(p, err, false);
    if (!session) return 1;
    // The command line has no one to ask: the question is answered Yes, and every message is printed.
    ScriptedPrompter prompter;
    prompter.answer(true);
    BackupService backup(*session, prompter, password);
    const bool ok = backup.backup(p.value(QStringLiteral("backup")));
    // Messages are printed after the backup finishes, not as they happen. Error-icon messages go
    // to err, the rest to out, and questions are skipped.
    for (const Shown& m : prompter.shown())
        if (m.kind != Shown::Question) (m.icon == Prompter::Icon::Error ? err : out) << m.text << Qt::endl;
    return ok ? 0 : 1;
}

int runRestore(const QCommandLineParser& p, QTextStream& out, QTextStream& err)
{
    ConnectionUrl url;
    QString password;
    if (!targetFromArguments(p, err, &url, &password)) return 1;
    // The restore works from the URL and password alone; no Session is opened on the target.
    RestoreService restore(url, password);
    // --replace lets the restore overwrite a target database that is not empty.
    if (!restore.restore(p.value(QStringLiteral("restore")), p.isSet(QStringLiteral("replace")))) {
        err << "恢复失败：" << restore.error() << Qt::endl;
        return 1;
    }
    out << "已经恢复到 " << url.display() << "。请再运行 --verify 检查，必要时 --upgrade。" << Qt::endl;
    return 0;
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
        // Statements are listed under every step, whatever its outcome. Continuation lines of a
        // multi-line statement are indented to match, and each statement ends with a semicolon.
        // The copy is needed because replace changes the string in place.
        for (const QString& sql : o.statements) out << "    " << QString(sql).replace(QLatin1Char('\n'), QStringLiteral("\n    ")) << ';' << Qt::endl;
    };
}
UpgradeChoice choiceFrom(const QCommandLineParser& p, Session& s, QTextStream& out)
{
    // Explicit --v3 and --v5 are taken as given; only when neither is set are they chosen from the
    // database.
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
    // An unrecognised module adds no scripts, so the list holds only the version scripts. For
    // example, with v3 and v5 both on, a count of 2 means the module was not matched and a note is
    // printed. The module name still stays in the choice.
    if (!choice.module.isEmpty() && WizardService::scriptsFor(choice).size() == int(v3) + int(v5))
        out << "模块 \"" << choice.module << "\" 不是 图书管理 或 新生报名，不运行模块脚本。" << Qt::endl;
    return choice;
}

// --upgrade --dry-run: the probes read, nothing is written (no lock, no history either).
int runPreview(Session& s, UpgradeEngine& engine, const QCommandLineParser& p, QTextStream& out, QTextStream& err)
{
    // Dry-run is set before anything runs, so every engine.run and stampRelease below only probes.
    engine.setDryRun(true);
    engine.setProgress(previewPrinter(out));
    const UpgradeChoice choice = choiceFrom(p, s, out);
    try {
        for (const QString& name : WizardService::scriptsFor(choice)) {
            out << "== " << name << " ==" << Qt::endl;
            // Each step is printed by previewPrinter through the progress callback as it is
            // probed.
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

// Every option the command line takes; --password is still taken for older scripts but not offered.
void addCliOptions(QCommandLineParser& p)
{
    p.setApplicationDescription(QStringLiteral("学校OA系统升级向导\n") + passwordHelp());
    p.addHelpOption();
    p.addOptions({
        {QStringLiteral("database"), QStringLiteral("数据库地址：sqlite:文件路径、postgresql://用户@主机[:端口]/VEZevOZ 或 SQL Server 地址；不给时读连接设置文件"), QStringLiteral("URL")},
        {QStringLiteral("password-file"), QStringLiteral("数据库密码文件（取第一行）"), QStringLiteral("FILE")},
        {QStringLiteral("settings"), QStringLiteral("连接设置文件"), QStringLiteral("FILE")},
        {QStringLiteral("create"), QStringLiteral("创建新的学校数据库")},
        {QStringLiteral("demo"), QStringLiteral("和 --create 一起用：同时填入演示学校的数据")},
        {QStringLiteral("upgrade"), QStringLiteral("升级已有的数据库")},
        {QStringLiteral("v3"), QStringLiteral("运行 V3 升级脚本（向导的“升级数据库V3”）")},
        {QStringLiteral("v5"), QStringLiteral("运行 V5 升级脚本（向导的“升级数据库V%1”）").arg(QString::fromLatin1(kReleaseNumber))},
        {QStringLiteral("module"), QStringLiteral("同时运行模块脚本：图书管理 或 新生报名"), QStringLiteral("NAME")},
        {QStringLiteral("dry-run"), QStringLiteral("和 --upgrade 一起用：只列出升级会执行的语句，不改动数据库")},
        {QStringLiteral("verify"), QStringLiteral("检查数据库结构是否和这个版本一致（一致时退出代码 0，否则 1，每处差异一行）")},
        {QStringLiteral("history"), QStringLiteral("列出这个数据库运行过的升级步骤（最新的在最后）")},
        {QStringLiteral("backup"), QStringLiteral("备份数据库到这个文件夹（和向导、Registrar 的一键备份数据库相同的备份）"), QStringLiteral("DIR")},
        {QStringLiteral("restore"), QStringLiteral("把备份文件恢复到 --database 指定的空数据库"), QStringLiteral("FILE")},
        {QStringLiteral("replace"), QStringLiteral("和 --restore 一起用：目标数据库不是空的也覆盖它")},
        {QStringLiteral("login-role"), QStringLiteral("PostgreSQL：让这个登录角色成为普通角色并拥有学校的数据库（单独用，或和 --create 一起用）"), QStringLiteral("NAME")},
    });
    // Still taken, for scripts written before, but not offered: a password on the command line is what the
    // help tells the user to avoid.
    QCommandLineOption password(QStringLiteral("password"), QStringLiteral("数据库密码"), QStringLiteral("PASSWORD"));
    // HiddenFromHelp keeps the option out of helpText while parse still accepts it.
    password.setFlags(QCommandLineOption::HiddenFromHelp);
    p.addOption(password);
}

// At most one command per run, and the options that only go with one command are not given alone.
bool commandsAgree(const QCommandLineParser& p, QTextStream& err)
{
    // Counting commands as integers lets one test cover every pair. --login-role, --demo,
    // --dry-run, --module and --replace are not counted as commands.
    const int commands = int(p.isSet(QStringLiteral("create"))) + int(p.isSet(QStringLiteral("upgrade")))
        + int(p.isSet(QStringLiteral("verify"))) + int(p.isSet(QStringLiteral("history")))
        + int(p.isSet(QStringLiteral("backup"))) + int(p.isSet(QStringLiteral("restore")));
    if (commands > 1) {
        err << "--create、--upgrade、--verify、--history、--backup、--restore 每次只能用一个" << Qt::endl;
        return false;
    }
    if (p.isSet(QStringLiteral("replace")) && !p.isSet(QStringLiteral("restore"))) {
        err << "--replace 只能和 --restore 一起用" << Qt::endl;
        return false;
    }
    // --login-role may stand alone (commands is 0) or go with --create. Example: --login-role x
    // --verify gives commands 1 without create, so the run is refused.
    if (p.isSet(QStringLiteral("login-role")) && !p.isSet(QStringLiteral("create")) && commands > 0) {
        err << "--login-role 只能单独用，或和 --create 一起用" << Qt::endl;
        return false;
    }
    return true;
}

int runVerify(const QCommandLineParser& p, QTextStream& out, QTextStream& err)
{
    auto session = openFromArguments(p, err, false);
    if (!session) return 1;
    try {
        // Differences are printed one per line before the summary, and any difference makes the
        // exit code 1.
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

int runHistory(const QCommandLineParser& p, QTextStream& out, QTextStream& err)
{
    auto session = openFromArguments(p, err, false);
    if (!session) return 1;
    try {
        // A database without a history table is reported as a normal state with exit code 0, not
        // as an error.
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

// --create: both upgrade scripts on an empty database, then the demo school when asked.
int runCreate(Session& session, UpgradeEngine& engine, UpgradeLock& lock, const QCommandLineParser& p, QTextStream& out,
              QTextStream& err)
{
    // The engine from runSchemaChange is passed in so that, if creation throws, the caller's
    // handler still reaches its history.
    UpgradeEngine::createSchool(session, printer(out), &engine);
    // Both success lines are printed together only after createSchool returns; a failure throws
    // before them.
    out << "升级数据库V3顺利完成！" << Qt::endl << "升级数据库V5顺利完成！" << Qt::endl;
    if (p.isSet(QStringLiteral("demo"))) {
        DemoSchool(session).populate();
        out << "演示学校数据已经填入。" << Qt::endl;
    }
    // The login role is handed over before lock.finish, so a failure there returns 1 with the lock
    // left unfinished.
    if (!LoginRole::afterCreate(session, p.value(QStringLiteral("login-role")), out, err)) return 1;
    // finish is reached only on success; every early return or exception leaves the lock without
    // it.
    lock.finish();
    out << "数据库已经创建：" << session.url().display() << Qt::endl;
    return 0;
}

// --upgrade: the chosen scripts in the wizard's order, then the release stamp.
int runUpgrade(Session& session, UpgradeEngine& engine, UpgradeLock& lock, const QCommandLineParser& p, QTextStream& out)
{
    engine.setProgress(printer(out));
    const QStringList scripts = WizardService::scriptsFor(choiceFrom(p, session, out));
    // run returns each script's summary line, which is printed after that script's progress lines.
    for (const QString& s : scripts) out << engine.run(UpgradeScript::load(s)) << Qt::endl;
    // The release stamp comes only after all chosen scripts succeeded.
    engine.stampRelease();
    lock.finish();
    out << "数据库版本：" << kReleaseNumber << Qt::endl;
    return 0;
}

// --create and --upgrade (with or without --dry-run) share the session, the engine and the lock.
int runSchemaChange(const QCommandLineParser& p, QTextStream& out, QTextStream& err)
{
    const bool create = p.isSet(QStringLiteral("create"));
    const bool upgrade = p.isSet(QStringLiteral("upgrade"));
    // --dry-run is checked here, where create or upgrade is already set. Example: with --create
    // instead of --upgrade it is refused.
    if (p.isSet(QStringLiteral("dry-run")) && !upgrade) {
        err << "--dry-run 只能和 --upgrade 一起用" << Qt::endl;
        return 1;
    }
    const bool preview = p.isSet(QStringLiteral("dry-run"));
    // The session is opened for creating only with --create.
    auto session = openFromArguments(p, err, create);
    if (!session) return 1;
    const QString loginRole = p.value(QStringLiteral("login-role"));
    // A null role passes; an invalid one returns 1 here, before the engine and the lock exist.
    if (create && !LoginRole::checkBeforeCreate(*session, loginRole, err)) return 1;
    // Outlives the lock: a failed upgrade on SQLite is rolled back when the lock goes, and its history is
    // written again afterwards.
    UpgradeEngine engine(*session);
    try {
        // A preview returns before the lock is taken, so it never waits on another upgrade or
        // holds one up.
        if (preview) return runPreview(*session, engine, p, out, err);
        // If another upgrade holds the lock, the callback receives the holder's description and
        // prints it.
        UpgradeLock lock(*session, [&out](const QString& holder) {
            out << "另一个升级正在进行（" << holder << "），等它完成后继续……" << Qt::endl;
        });
        if (create) return runCreate(*session, engine, lock, p, out, err);
        return runUpgrade(*session, engine, lock, p, out);
    } catch (const UpgradeError& e) {
        // By the time this runs, the lock, declared inside the try, has already been destroyed,
        // which is the order the engine's comment relies on. Only UpgradeError keeps the history.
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
}  // namespace

int runMigratorCli(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    QCommandLineParser p;
    addCliOptions(p);
    // Parse errors, such as an unknown option or a missing value, print the parser's error text
    // and exit 1.
    if (!p.parse(arguments)) {
        err << p.errorText() << Qt::endl;
        return 1;
    }
    if (p.isSet(QStringLiteral("help"))) {
        out << p.helpText();
        return 0;
    }
    if (!commandsAgree(p, err)) return 1;
    // Commands are tested in a fixed order; commandsAgree has already ensured at most one is set.
    if (p.isSet(QStringLiteral("backup"))) return runBackup(p, out, err);
    if (p.isSet(QStringLiteral("restore"))) return runRestore(p, out, err);
    if (p.isSet(QStringLiteral("verify"))) return runVerify(p, out, err);
    if (p.isSet(QStringLiteral("history"))) return runHistory(p, out, err);
    // --login-role alone opens its own session and hands over an existing school; with --create it
    // is handled inside runSchemaChange instead.
    if (p.isSet(QStringLiteral("login-role")) && !p.isSet(QStringLiteral("create"))) {
        auto session = openFromArguments(p, err, false);
        return session ? LoginRole::run(*session, p.value(QStringLiteral("login-role")), out, err) : 1;
    }
    // Exit code 2, with nothing printed, means no command was given, which is distinct from a
    // failure.
    if (!p.isSet(QStringLiteral("create")) && !p.isSet(QStringLiteral("upgrade"))) return 2;
    return runSchemaChange(p, out, err);
}

}  // namespace oa
