/*
 * Runs a headless import from the command line: staff-type kinds go to their own parser, and the
 * rest are parsed here, refused with the usage text when incomplete, and only then connected to
 * the database. Roster, seat/number and score imports use the same import classes as the windows.
 * Each is handed to runHeadlessImport as load, check and save steps whose results map to the exit
 * codes 0, 1, 2 and 3. A DbError in any step is caught once, at the end, and turned into an exit
 * code.
 */
#include "registrar/shell/ImportCli.h"

#include "registrar/imports/framework/CliIo.h"
#include "registrar/imports/framework/ImportKinds.h"

#include "common/db/HeadlessOpen.h"
#include "registrar/imports/NumberImport.h"
#include "registrar/imports/SeatImport.h"
#include "registrar/imports/RosterImport.h"
#include "registrar/imports/ScoreImport.h"
#include "registrar/staff/StaffCli.h"

#include <QCommandLineParser>
#include <algorithm>
#include <QFileInfo>

namespace oa {

namespace {

// Printed with the password help whenever arguments are refused or fail to parse.
const char* const kUsage =
    "用法：registrar --database URL --import roster|seats|numbers|A|B|C|D|E|F --year 学年度 [--exam 考试名称] [--grade 级别]\n"
    "                [--skip-number] [--skip-name] [--save] 文件\n"
    "  roster  学生资料导入\n"
    "  seats   考号、试室号、座位号导入（导入EXCEL考试座位号）  numbers  学籍号导入（学籍号再导入，不能用 --skip-name）\n"
    "  A  按【班别】【学号】【姓名】导入成绩    B  按【学号】【姓名】导入成绩（需要 --grade）\n"
    "  C  按【学籍号】【姓名】导入成绩          D  按【学籍号】导入成绩\n"
    "  E  按【考号】【姓名】导入成绩            F  按【班别】【姓名】导入成绩\n"
    "检查表格；有 --save 并且检查没有发现问题时保存。退出码：0 完成，1 检查发现问题，2 参数、数据库或文件错误，3 保存失败。\n"
    "  --password-file FILE  数据库密码文件（第一行）\n"
    "谁有数据库地址和密码，谁就能导入：每次导入都以本机用户和计算机名记入登录记录。\n";

std::unique_ptr<Session> openDatabase(const QCommandLineParser& p, QTextStream& err)
{
    // Built from --database and --settings; the password file is added separately. A null session
    // makes runImportCli exit with 2.
    HeadlessTarget t{p.value(QStringLiteral("database")), p.value(QStringLiteral("settings")), std::nullopt, false};
    t.passwordFile = p.value(QStringLiteral("password-file"));
    return openHeadless(t, err);
}

// The value must equal an entry exactly; otherwise the whole list is printed and the caller exits
// with 2.
bool chosen(const QString& what, const QString& value, const QStringList& list, QTextStream& err)
{
    if (list.contains(value)) return true;
    err << what << "“" << value << "”不在系统列表中：" << list.join(QStringLiteral("、")) << Qt::endl;
    return false;
}

// What the command line asks for, read once.
struct CliRequest {
    QString file;
    QString kindName;
    QString year;
    std::optional<ImportKind> kind;
    std::optional<ScoreLayout> layout;   // score imports
    bool saving = false;
};

CliRequest readRequest(const QCommandLineParser& p)
{
    CliRequest r;
    // With zero or several positional arguments the file stays empty; refusal rejects that case
    // first.
    if (p.positionalArguments().size() == 1) r.file = p.positionalArguments().first();
    r.kindName = p.value(QStringLiteral("import"));
    r.year = p.value(QStringLiteral("year"));
    r.kind = importKindFromName(r.kindName);
    // A layout letter is only looked for when the kind is Scores, so an unknown --import leaves
    // both kind and layout empty.
    if (r.kind == ImportKind::Scores) r.layout = scoreLayoutFromLetter(r.kindName);
    r.saving = p.isSet(QStringLiteral("save"));
    return r;
}

// Why the arguments cannot run, in the order a person fixes them; empty when they can.
QString refusal(const QCommandLineParser& p, const CliRequest& r)
{
    // Checks stop at the first problem: with neither file nor year given, only the file message is
    // shown.
    if (p.positionalArguments().size() != 1) return QStringLiteral("需要一个表格文件");
    if (r.year.isEmpty()) return QStringLiteral("需要 --year");
    // These three kinds need no layout; any other kind is accepted only with a layout.
    const bool rosterOrUpdate = r.kind == ImportKind::Roster || r.kind == ImportKind::Seats || r.kind == ImportKind::Numbers;
    if (!rosterOrUpdate && !r.layout) return QStringLiteral("--import 必须是 roster、seats、numbers、A、B、C、D、E 或 F");
    if (r.kind == ImportKind::Numbers && p.isSet(QStringLiteral("skip-name"))) return QStringLiteral("学籍号导入没有“不检查【姓名】字段”");
    if (r.layout) {
        const ScoreLayoutInfo& info = scoreLayoutInfo(*r.layout);
        // Whether a skip option is allowed depends on the layout's info, not on the kind name.
        if (p.isSet(QStringLiteral("skip-number")) && !info.numberOption) return info.command + QStringLiteral("没有“不检查【学号】字段”");
        if (p.isSet(QStringLiteral("skip-name")) && !info.nameOption) return info.command + QStringLiteral("没有“不检查【姓名】字段”");
        // Only the presence of --grade is checked here; whether it is one of the system's grades
        // is checked after the database opens.
        if (info.usesGrade && !p.isSet(QStringLiteral("grade"))) return info.command + QStringLiteral("需要 --grade");
    }
    return {};
}

// One run's database, messages and arguments.
struct CliRun {
    Session& s;
    CliPrompter& prompter;
    CliObserver& observer;
    const Clock& clock;
    const QCommandLineParser& p;
    const CliRequest& r;
    QTextStream& out;
    QTextStream& err;
};

int runRoster(CliRun& run)
{
    RosterImport tab(run.s, run.prompter, run.clock);
    tab.setObserver(&run.observer);
    // The year must be one of the import's own years before anything is loaded.
    if (!chosen(QStringLiteral("学年度"), run.r.year, tab.years(), run.err)) return 2;
    // Load failure gives 2, check problems give 1, and a failed save gives 3; the third step is
    // left empty. The batch name is printed only after a successful save.
    return runHeadlessImport(run.s, run.r.saving, {[&] { return tab.loadFile(run.r.file).ok ? 0 : 2; },
                                                   [&] { return tab.check(run.r.year).ok ? 0 : 1; }, {},
                                                   [&] {
                                                       const ImportOutcome saved = tab.save(run.r.year);
                                                       if (!saved.ok) return 3;
                                                       run.out << "批次：" << saved.batch << Qt::endl;
                                                       return 0;
                                                   }});
}

int runStudentUpdate(CliRun& run)
{
    std::unique_ptr<StudentUpdateImport> tab;
    // Seats and numbers share one base type, so the same steps run for either; only Seats and
    // Numbers reach this function.
    if (run.r.kind == ImportKind::Seats) tab = std::make_unique<SeatImport>(run.s, run.prompter, run.clock);
    else tab = std::make_unique<NumberImport>(run.s, run.prompter, run.clock);
    tab->setObserver(&run.observer);
    if (!chosen(QStringLiteral("学年度"), run.r.year, tab->years(), run.err)) return 2;
    tab->setYear(run.r.year);
    tab->setSkipNumber(run.p.isSet(QStringLiteral("skip-number")));
    tab->setSkipName(run.p.isSet(QStringLiteral("skip-name")));
    return runHeadlessImport(run.s, run.r.saving, {[&] { return tab->loadFile(run.r.file).ok ? 0 : 2; },
                                                   [&] { return tab->check().ok ? 0 : 1; }, {},
                                                   [&] { return tab->save().ok ? 0 : 3; }});
}

int runScores(CliRun& run)
{
    const QCommandLineParser& p = run.p;
    ScoreImport tab(run.s, run.prompter, run.clock, *run.r.layout);
    tab.setObserver(&run.observer);
    if (!chosen(QStringLiteral("学年度"), run.r.year, tab.years(), run.err)) return 2;
    tab.setYear(run.r.year);
    // Without --exam the import's current exam is used; either way it must be in the exam list.
    const QString exam = p.isSet(QStringLiteral("exam")) ? p.value(QStringLiteral("exam")) : tab.currentExam();
    if (!chosen(QStringLiteral("考试名称"), exam, tab.exams(), run.err)) return 2;
    tab.setExam(exam);
    // refusal already made sure --grade is present for layouts that use it; here its value is
    // checked against the grades.
    if (tab.info().usesGrade) {
        if (!chosen(QStringLiteral("级别"), p.value(QStringLiteral("grade")), tab.grades(), run.err)) return 2;
        tab.setGrade(p.value(QStringLiteral("grade")));
    }
    tab.setSkipNumber(p.isSet(QStringLiteral("skip-number")));
    tab.setSkipName(p.isSet(QStringLiteral("skip-name")));
    return runHeadlessImport(run.s, run.r.saving, {[&] { return tab.loadFile(run.r.file).ok ? 0 : 2; },
                                                   [&] { return tab.check().ok ? 0 : 1; }, {},
                                                   [&] {
                                                       const ImportOutcome saved = tab.save();
                                                       if (!saved.ok) return 3;
                                                       run.out << "批次：" << saved.batch << Qt::endl;
                                                       return 0;
                                                   }});
}

}  // namespace

bool isImportCommand(const QStringList& arguments)
{
    // Accepts both "--import KIND" and "--import=KIND" forms.
    return arguments.contains(QStringLiteral("--import"))
           || std::any_of(arguments.cbegin(), arguments.cend(), [](const QString& a) { return a.startsWith(QStringLiteral("--import=")); });
}

int runImportCli(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    // Staff, address book, personnel, payroll and duty sheets have their own options.
    const std::optional<ImportKind> named = importKindFromName(importKindArgument(arguments));
    if (named && isStaffImportKind(*named)) return runStaffImportCli(arguments, out, err);
    QCommandLineParser p;
    p.addOptions({{QStringLiteral("database"), QStringLiteral("数据库"), QStringLiteral("URL")},
                  {QStringLiteral("settings"), QStringLiteral("连接设置文件"), QStringLiteral("FILE")},
                  {QStringLiteral("password-file"), QStringLiteral("数据库密码文件"), QStringLiteral("FILE")},
                  {QStringLiteral("import"), QStringLiteral("导入的种类"), QStringLiteral("KIND")},
                  {QStringLiteral("year"), QStringLiteral("学年度"), QStringLiteral("Y")},
                  {QStringLiteral("exam"), QStringLiteral("考试名称"), QStringLiteral("E")},
                  {QStringLiteral("grade"), QStringLiteral("级别"), QStringLiteral("G")},
                  {QStringLiteral("skip-number"), QStringLiteral("不检查【学号】字段")},
                  {QStringLiteral("skip-name"), QStringLiteral("不检查【姓名】字段")},
                  {QStringLiteral("save"), QStringLiteral("检查没有问题时保存")}});
    auto usage = [&](const QString& why) {
        if (!why.isEmpty()) err << why << Qt::endl;
        err << QString::fromUtf8(kUsage) << passwordHelp() << Qt::endl;
        return 2;
    };
    // The parser expects the program name first; unknown options or missing values fail here with
    // exit 2.
    if (!p.parse(arguments)) return usage(p.errorText());
    const CliRequest r = readRequest(p);
    if (const QString why = refusal(p, r); !why.isEmpty()) return usage(why);

    // The database is only opened after every argument check has passed.
    std::unique_ptr<Session> s = openDatabase(p, err);
    if (!s) return 2;
    CliPrompter prompter(out, err);
    CliObserver observer(out);
    Clock clock;
    CliRun run{*s, prompter, observer, clock, p, r, out, err};
    try {
        // runScores is reached only with a layout set, since refusal rejects every other kind
        // without one.
        if (r.kind == ImportKind::Roster) return runRoster(run);
        if (r.kind == ImportKind::Seats || r.kind == ImportKind::Numbers) return runStudentUpdate(run);
        return runScores(run);
    } catch (const DbError& e) {
        err << "数据库错误：" << e.message() << Qt::endl;
        // With --save a database error counts as a failed save (3), even when it happened while
        // loading or checking.
        return r.saving ? 3 : 2;
    }
}

}  // namespace oa
