/*
 * Runs the staff imports from the command line. The options are parsed and checked into a
 * StaffRun, a database session is opened without any window, and the chosen kind goes to the same
 * services the windows use. Steps are passed to runHeadlessImport as callbacks: load, check, a
 * note for check-only runs, and save. Accounts and the address book share one path that writes
 * inside a transaction and commits it only in the save step. Personnel, duty and payroll load,
 * check and save their tab, and payroll may then send texts. Each outcome maps to one of the exit
 * statuses in the usage text.
 */
#include "registrar/staff/StaffCli.h"

#include "registrar/imports/framework/CliIo.h"
#include "registrar/imports/framework/ImportKinds.h"

#include "common/config/VarSet.h"
#include "common/db/ConnectionSettings.h"
#include "common/db/HeadlessOpen.h"
#include "common/platform/Machine.h"
#include "common/sms/Sms.h"
#include "registrar/imports/framework/ImportText.h"
#include "registrar/staff/DutyImport.h"
#include "registrar/staff/PayrollImport.h"
#include "registrar/staff/PersonnelImport.h"
#include "registrar/staff/StaffAccounts.h"

#include <QCommandLineParser>

namespace oa {

namespace {

// Printed after any refused argument; the exit statuses it lists are the ones returned by the
// functions below.
const char* const kUsage =
    "用法：registrar --database URL --import KIND [选项] [--save] 文件\n"
    "  staff        系统用户（用户、教师姓名、密码、权限组）\n"
    "  addressbook  校通讯录（姓名、家庭电话、手机、短号、电子邮箱）\n"
    "  personnel    学校员工资料\n"
    "  payroll      工资表  [--date 2026-9-30] [--sender 发送人] [--send-sms]\n"
    "  duty         值日值班  --title 标题 [--time 20:00] --sender 安排人\n"
    "没有 --save 时只检查，不写数据库；--send-sms 只和 --save 一起用。\n"
    "工资表或值班表已经保存过时不再保存（退出码 1），除非加 --again。\n"
    "退出码：0 完成，1 检查发现问题，2 参数、数据库或文件错误，3 保存失败，4 已保存但有短信没有发出。\n";

}  // namespace

bool isStaffImportCommand(const QStringList& arguments)
{
    // Decided from the raw arguments alone: an unknown name or a kind outside the staff imports
    // gives false.
    const std::optional<ImportKind> kind = importKindFromName(importKindArgument(arguments));
    return kind && isStaffImportKind(*kind);
}

namespace {

// What the command line asked for, checked.
struct StaffRun {
    QString file, sender, title, time, settings;
    ImportKind kind = ImportKind::Payroll;
    bool saving = false, texts = false, again = false;
    // The time of the run unless --date replaces it.
    QDateTime payDate = QDateTime::currentDateTime();
};

// Reads and checks the options; the exit status 2 (with the usage shown) when they do not make a run.
std::optional<int> parseStaffRun(const QStringList& arguments, StaffRun& run, QCommandLineParser& p, QTextStream& err)
{
    // The options are registered on the caller's parser, so runStaffImportCli can read --database
    // from it after this returns.
    p.addOptions({{QStringLiteral("database"), QStringLiteral("数据库"), QStringLiteral("URL")},
                  {QStringLiteral("settings"), QStringLiteral("连接设置文件"), QStringLiteral("FILE")},
                  {QStringLiteral("import"), QStringLiteral("导入的种类"), QStringLiteral("KIND")},
                  {QStringLiteral("date"), QStringLiteral("工资日期"), QStringLiteral("DATE")},
                  {QStringLiteral("sender"), QStringLiteral("发送人或安排人（教师姓名）"), QStringLiteral("NAME")},
                  {QStringLiteral("title"), QStringLiteral("值班标题"), QStringLiteral("TITLE")},
                  {QStringLiteral("time"), QStringLiteral("提示时间"), QStringLiteral("TIME")},
                  {QStringLiteral("send-sms"), QStringLiteral("同时发送到手机")},
                  {QStringLiteral("again"), QStringLiteral("工资表或值班表已经保存过时，再保存一次")},
                  {QStringLiteral("save"), QStringLiteral("检查没有问题时保存")}});
    // Prints the reason when one is given, then the usage text, and yields exit status 2.
    auto usage = [&](const QString& why) {
        if (!why.isEmpty()) err << why << Qt::endl;
        err << QString::fromUtf8(kUsage);
        return 2;
    };
    if (!p.parse(arguments)) return usage(p.errorText());
    // Exactly one positional argument is accepted: the sheet file.
    if (p.positionalArguments().size() != 1) return usage(QStringLiteral("需要一个表格文件"));
    run.file = p.positionalArguments().first();
    const std::optional<ImportKind> named = importKindFromName(p.value(QStringLiteral("import")));
    if (!named || !isStaffImportKind(*named)) return usage(QStringLiteral("--import 必须是 staff、addressbook、personnel、payroll 或 duty"));
    run.kind = *named;
    run.saving = p.isSet(QStringLiteral("save"));
    run.texts = p.isSet(QStringLiteral("send-sms"));
    run.again = p.isSet(QStringLiteral("again"));
    run.sender = p.value(QStringLiteral("sender"));
    run.title = p.value(QStringLiteral("title"));
    // When --time is absent the duty default is taken, whatever the kind.
    run.time = p.isSet(QStringLiteral("time")) ? p.value(QStringLiteral("time")) : DutyImport::defaultTime();
    run.settings = p.value(QStringLiteral("settings"));
    // --send-sms needs payroll, --save and --sender. Duty needs --title and --sender only when
    // saving, so a check-only duty run may leave them out.
    if (run.texts && (run.kind != ImportKind::Payroll || !run.saving))
        return usage(QStringLiteral("--send-sms 只用于 payroll，并且需要 --save"));
    if (run.texts && run.sender.isEmpty()) return usage(QStringLiteral("发送工资短信需要 --sender"));
    if (run.kind == ImportKind::Duty && run.saving && (run.title.isEmpty() || run.sender.isEmpty()))
        return usage(QStringLiteral("保存值日值班需要 --title 和 --sender"));
    if (p.isSet(QStringLiteral("date"))) {
        const QString d = p.value(QStringLiteral("date"));
        // The value is first tried as a full date-time in ImportText's format, then as a short
        // date taken at the start of that day; if both fail, the run is refused.
        run.payDate = QDateTime::fromString(d, ImportText::dateTimeFormat());
        if (!run.payDate.isValid())
            if (const auto day = ImportText::toShortDate(d)) run.payDate = day->startOfDay();
        if (!run.payDate.isValid()) return usage(QStringLiteral("--date 不是日期：") + d);
    }
    // nullopt means the run is accepted, with run filled in place.
    return std::nullopt;
}

int runAccounts(Session& s, CliPrompter& prompter, const StaffRun& run, QTextStream& out)
{
    StaffAccounts accounts(s, prompter);
    const bool staff = run.kind == ImportKind::Staff;
    // Without --save the rows are written and taken back, so the messages are those of a real import.
    Transaction tx(s);
    return runHeadlessImport(s, run.saving,
                             {{},
                              [&] {
                                  // The import itself runs in the second step whatever --save
                                  // says, so a check-only run reports the same skips and errors as
                                  // a real one.
                                  const StaffAccounts::Result r =
                                      staff ? accounts.importAccountsFile(run.file) : accounts.importAddressBookFile(run.file);
                                  // Skipped lines are printed only for the address book; for staff
                                  // accounts the skip list is already part of the message that
                                  // writeAccounts shows.
                                  for (const QString& line : r.skipped)
                                      if (!staff) out << line << Qt::endl;
                                  // A failure with nothing inserted or skipped (unreadable file,
                                  // empty sheet, or a refusal on the first row) gives 2; a failure
                                  // after some rows were handled gives 3.
                                  if (!r.ok) return r.inserted == 0 && r.skipped.isEmpty() ? 2 : 3;
                                  return 0;
                              },
                              [&] { out << "没有 --save：什么也没有写入。" << Qt::endl; },
                              [&] {
                                  tx.commit();
                                  return 0;
                              }});
}

int runPayroll(Session& s, PayrollImport& tab, const StaffRun& run, QTextStream& out, QTextStream& err)
{
    ImportOutcome saved;
    const int rc = runHeadlessImport(s, run.saving, {[&] { return tab.loadFile(run.file).ok ? 0 : 2; },
                                                     [&] { return tab.check().ok ? 0 : 1; }, {},
                                                     [&] {
                                                         saved = tab.save({run.payDate, run.sender, run.texts});
                                                         // A repeated batch gives 1, as the usage text
                                                         // describes for a run without --again; any other
                                                         // save failure gives 3.
                                                         return saved.ok ? 0 : saved.repeated ? 1 : 3;
                                                     }});
    // Nothing below runs after a failure or a check-only run, so saved is read only once the save
    // step has filled it.
    if (rc != 0 || !run.saving) return rc;
    out << "批次：" << saved.batch << Qt::endl;
    if (!run.texts) return 0;
    // The gateway reads the same settings file the connection used, resolved through
    // ConnectionSettings::effectivePath.
    SmsGateway gateway = SmsGateway::fromSettings(ConnectionSettings::effectivePath(run.settings));
    const QString ledgerAddress = s.url().display();
    const PayTextTally tally = PayrollImport::sendTexts(gateway, tab.smsAccount(), tab.pendingTexts(),
                                                        [&](int, const QString& line, bool sent) {
                                                            out << line << Qt::endl;
                                                            // The ledger row as soon as a text went out: a run cut off later keeps it.
                                                            if (sent) tab.textWentOut(run.sender, ledgerAddress);
                                                        });
    // finishTexts receives the full tally after the last text; when sending stopped early, the
    // tally line also goes to err.
    tab.finishTexts(tally, run.sender, ledgerAddress);
    if (tally.stopped) err << PayrollImport::tallyLine(tally) << Qt::endl;
    // Any failed text gives 4 even though the payroll itself is already saved.
    return tally.failed > 0 ? 4 : 0;
}

int runStaffKind(Session& s, CliPrompter& prompter, const StaffRun& run, QTextStream& out, QTextStream& err)
{
    CliObserver observer(out);
    Clock clock;
    // Checked before any kind runs, so a --send-sms run against a school without the text module
    // stops with 2 before the file is loaded.
    if (run.texts && !VarSet::moduleOn(s, kSmsModule)) {
        err << "学校没有使用手机短信模块（系统模块“手机短信”设为“不使用”），不能发送工资短信。" << Qt::endl;
        return 2;
    }
    // Accounts and the address book use neither the observer nor the clock.
    if (run.kind == ImportKind::Staff || run.kind == ImportKind::AddressBook)
        return runAccounts(s, prompter, run, out);
    if (run.kind == ImportKind::Personnel) {
        PersonnelImport tab(s, prompter, clock);
        tab.setObserver(&observer);
        return runHeadlessImport(s, run.saving, {[&] { return tab.loadFile(run.file).ok ? 0 : 2; },
                                                 [&] { return tab.check().ok ? 0 : 1; }, {},
                                                 [&] { return tab.save().ok ? 0 : 3; }});
    }
    if (run.kind == ImportKind::Duty) {
        DutyImport tab(s, prompter, clock);
        tab.setObserver(&observer);
        // Whether a duty table that was already saved is saved once more follows --again.
        tab.setRepeatAnswer(run.again);
        return runHeadlessImport(s, run.saving, {[&] { return tab.loadFile(run.file).ok ? 0 : 2; },
                                                 [&] { return tab.check().ok ? 0 : 1; }, {},
                                                 [&] {
                                                     const ImportOutcome saved = tab.save(run.title, run.time, run.sender);
                                                     return saved.ok ? 0 : saved.repeated ? 1 : 3;
                                                 }});
    }
    // Payroll is the remaining kind, since parseStaffRun admits only the five staff kinds.
    PayrollImport tab(s, prompter, clock);
    tab.setObserver(&observer);
    tab.setRepeatAnswer(run.again);
    return runPayroll(s, tab, run, out, err);
}

}  // namespace

int runStaffImportCli(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    QCommandLineParser p;
    StaffRun run;
    // A refused command line returns its status before any database is opened.
    if (const auto refused = parseStaffRun(arguments, run, p, err)) return *refused;
    // The session is opened from --database and --settings; with no session the run ends with 2.
    std::unique_ptr<Session> s = openHeadless({p.value(QStringLiteral("database")), run.settings, std::nullopt, false}, err);
    if (!s) return 2;
    CliPrompter prompter(out, err);
    try {
        return runStaffKind(*s, prompter, run, out, err);
    } catch (const DbError& e) {
        err << "数据库错误：" << e.message() << Qt::endl;
        // A DbError escaping any step gives 3 for a saving run and 2 for a check-only run.
        return run.saving ? 3 : 2;
    }
}

}  // namespace oa
