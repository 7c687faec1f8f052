#include "registrar/staff/StaffCli.h"

#include "registrar/imports/framework/CliIo.h"
#include "registrar/imports/framework/ImportKinds.h"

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
    const std::optional<ImportKind> kind = importKindFromName(importKindArgument(arguments));
    return kind && isStaffImportKind(*kind);
}

int runStaffImportCli(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    QCommandLineParser p;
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
    auto usage = [&](const QString& why) {
        if (!why.isEmpty()) err << why << Qt::endl;
        err << QString::fromUtf8(kUsage);
        return 2;
    };
    if (!p.parse(arguments)) return usage(p.errorText());
    if (p.positionalArguments().size() != 1) return usage(QStringLiteral("需要一个表格文件"));
    const QString file = p.positionalArguments().first();
    const std::optional<ImportKind> named = importKindFromName(p.value(QStringLiteral("import")));
    if (!named || !isStaffImportKind(*named)) return usage(QStringLiteral("--import 必须是 staff、addressbook、personnel、payroll 或 duty"));
    const ImportKind kind = *named;
    const bool saving = p.isSet(QStringLiteral("save"));
    const bool texts = p.isSet(QStringLiteral("send-sms"));
    const QString sender = p.value(QStringLiteral("sender"));
    if (texts && (kind != ImportKind::Payroll || !saving)) return usage(QStringLiteral("--send-sms 只用于 payroll，并且需要 --save"));
    if (texts && sender.isEmpty()) return usage(QStringLiteral("发送工资短信需要 --sender"));
    if (kind == ImportKind::Duty && saving && (p.value(QStringLiteral("title")).isEmpty() || sender.isEmpty()))
        return usage(QStringLiteral("保存值日值班需要 --title 和 --sender"));
    QDateTime payDate = QDateTime::currentDateTime();
    if (p.isSet(QStringLiteral("date"))) {
        const QString d = p.value(QStringLiteral("date"));
        payDate = QDateTime::fromString(d, ImportText::dateTimeFormat());
        if (!payDate.isValid())
            if (const auto day = ImportText::toShortDate(d)) payDate = day->startOfDay();
        if (!payDate.isValid()) return usage(QStringLiteral("--date 不是日期：") + d);
    }

    std::unique_ptr<Session> s = openHeadless({p.value(QStringLiteral("database")), p.value(QStringLiteral("settings")), std::nullopt, false}, err);
    if (!s) return 2;
    CliPrompter prompter(out, err);
    CliObserver observer(out);
    Clock clock;
    try {
        if (texts && !SmsModuleOn(*s)) {
            err << "学校没有使用手机短信模块（系统模块“手机短信”设为“不使用”），不能发送工资短信。" << Qt::endl;
            return 2;
        }
        if (kind == ImportKind::Staff || kind == ImportKind::AddressBook) {
            StaffAccounts accounts(*s, prompter);
            // Without --save the rows are written and taken back, so the messages are those of a real import.
            Transaction tx(*s);
            return runHeadlessImport(*s, saving,
                                     {{},
                                      [&] {
                                          const StaffAccounts::Result r = kind == ImportKind::Staff
                                                                              ? accounts.importAccountsFile(file)
                                                                              : accounts.importAddressBookFile(file);
                                          for (const QString& line : r.skipped)
                                              if (kind == ImportKind::AddressBook) out << line << Qt::endl;
                                          if (!r.ok) return r.inserted == 0 && r.skipped.isEmpty() ? 2 : 3;
                                          return 0;
                                      },
                                      [&] { out << "没有 --save：什么也没有写入。" << Qt::endl; },
                                      [&] {
                                          tx.commit();
                                          return 0;
                                      }});
        }
        if (kind == ImportKind::Personnel) {
            PersonnelImport tab(*s, prompter, clock);
            tab.setObserver(&observer);
            return runHeadlessImport(*s, saving, {[&] { return tab.loadFile(file).ok ? 0 : 2; },
                                                  [&] { return tab.check().ok ? 0 : 1; }, {},
                                                  [&] { return tab.save().ok ? 0 : 3; }});
        }
        if (kind == ImportKind::Duty) {
            DutyImport tab(*s, prompter, clock);
            tab.setObserver(&observer);
            const QString time = p.isSet(QStringLiteral("time")) ? p.value(QStringLiteral("time")) : DutyImport::defaultTime();
            tab.setRepeatAnswer(p.isSet(QStringLiteral("again")));
            return runHeadlessImport(*s, saving, {[&] { return tab.loadFile(file).ok ? 0 : 2; },
                                                  [&] { return tab.check().ok ? 0 : 1; }, {},
                                                  [&] {
                                                      const ImportOutcome saved = tab.save(p.value(QStringLiteral("title")), time, sender);
                                                      return saved.ok ? 0 : saved.repeated ? 1 : 3;
                                                  }});
        }
        // payroll
        PayrollImport tab(*s, prompter, clock);
        tab.setObserver(&observer);
        tab.setRepeatAnswer(p.isSet(QStringLiteral("again")));
        ImportOutcome saved;
        const int rc = runHeadlessImport(*s, saving, {[&] { return tab.loadFile(file).ok ? 0 : 2; },
                                                      [&] { return tab.check().ok ? 0 : 1; }, {},
                                                      [&] {
                                                          saved = tab.save({payDate, sender, texts});
                                                          return saved.ok ? 0 : saved.repeated ? 1 : 3;
                                                      }});
        if (rc != 0 || !saving) return rc;
        out << "批次：" << saved.batch << Qt::endl;
        if (!texts) return 0;
        const QString settingsPath = ConnectionSettings::effectivePath(p.value(QStringLiteral("settings")));
        SmsGateway gateway = SmsGateway::fromSettings(settingsPath);
        const PayTextTally tally = PayrollImport::sendTexts(gateway, tab.smsAccount(), tab.pendingTexts(),
                                                            [&](int, const QString& line, bool) { out << line << Qt::endl; });
        tab.finishTexts(tally, sender, s->url().display());
        return tally.failed > 0 ? 4 : 0;
    } catch (const DbError& e) {
        err << "数据库错误：" << e.message() << Qt::endl;
        return saving ? 3 : 2;
    }
}

}  // namespace oa
