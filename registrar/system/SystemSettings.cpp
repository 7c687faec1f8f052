/*
 * Holds the administrator's maintenance operations on the varset settings table and on the banner
 * row of tongxinFile, together with the plain helpers they use. Initialisation is the main path.
 * It checks the marker row (varset name subjectid, column shuoming) and asks for the access code
 * and a confirmation. Then, inside one locked transaction, it checks the marker again, reseeds the
 * grade lists, empties each listed table and sets the marker so it cannot run twice. The banner
 * helpers turn a name and an address into an escaped link, store both as bytes whose encoding
 * depends on the engine, and try UTF-8 first when reading.
 */
#include "registrar/system/SystemSettings.h"

#include "common/accounts/Accounts.h"

#include "common/db/Session.h"
#include "common/ui/Prompter.h"

#include <QLocale>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

namespace oa {

namespace {

// Turns a UTF-8 literal into a QString.
QString u(const char* s) { return QString::fromUtf8(s); }

// The marker value that means "never initialised"; initialise and markInitialised write the value
// on the next line.
const char* const kNeverInitialised = "备课文件的ID";
const char* const kInitialised = "备课文件ID";

}  // namespace

// The school types add their grades independently and in order; for example, junior plus senior
// gives vids 7 to 13 and then 15. With no type set, the list is empty and seeding only deletes the
// old grade rows.
QList<SeedRow> gradeRows(const SchoolTypes& t)
{
    QList<SeedRow> rows;
    if (t.primary)
        rows << SeedRow{1, u("一年级")} << SeedRow{2, u("二年级")} << SeedRow{3, u("三年级")} << SeedRow{4, u("四年级")}
             << SeedRow{5, u("五年级")} << SeedRow{6, u("六年级")};
    if (t.junior) rows << SeedRow{7, u("七年级")} << SeedRow{8, u("八年级")} << SeedRow{9, u("九年级")};
    // There has never been a 14: the third senior year's science class is 15.
    if (t.senior)
        rows << SeedRow{10, u("高一级")} << SeedRow{11, u("高二文科")} << SeedRow{12, u("高二理科")}
             << SeedRow{13, u("高三文科")} << SeedRow{15, u("高三理科")};
    return rows;
}

// Like gradeRows, except that each senior year is a single row with vids 10 to 12.
QList<SeedRow> beikejiRows(const SchoolTypes& t)
{
    QList<SeedRow> rows;
    if (t.primary)
        rows << SeedRow{1, u("一年级")} << SeedRow{2, u("二年级")} << SeedRow{3, u("三年级")} << SeedRow{4, u("四年级")}
             << SeedRow{5, u("五年级")} << SeedRow{6, u("六年级")};
    if (t.junior) rows << SeedRow{7, u("七年级")} << SeedRow{8, u("八年级")} << SeedRow{9, u("九年级")};
    if (t.senior) rows << SeedRow{10, u("高一级")} << SeedRow{11, u("高二级")} << SeedRow{12, u("高三级")};
    return rows;
}

// Built once on the first call as a function-local static, and split on spaces with empty pieces
// skipped.
const QStringList& initialisedTables()
{
    static const QStringList tables = QString::fromLatin1(
        "teachers teacherGroup affair affairFile affairsee banwurizhi bbsDetail bbszhuti booking bookingdetail "
        "bumenfile bumenfilevalue CalendarPlan changguifile dayiDetail dayizhuti email emailsee Employee "
        "EmployeeGongZuo EmployeeHuoJiang EmployeeJiaoYu EmployeeJiaTing EmployeeJixujiaoyu Employeexueli "
        "EmployeeXueXi EmployeeZhengshu EmployeeZYJS gonggao gonggaoFile gonggaopic gonggaosee gongzi huiyi "
        "huiyisee jiaqi JiXuJiaoYu kaoqin KaoQinQingJia keren LoginData message MyClass seemessage shiwu students "
        "stuKaoqin stukaoqindetail stuscore stuscoreJilu subject subjectFile JiXuJiaoYu teacherGroup wendang "
        "wendangFile WenDangRenWu yinshua yinshuaFile zhiban zhibandetail zhuanfawen zhuanfawenFile zhuanfawensee "
        "zhuanfawenyijian ZiChanMingCheng ZiChanWuPin zuoyebanji zuoyebuzhi zuoyebuzhiFile zuoyeshangjiao "
        "zuoyeshangjiaoFile GongZuoRiZhi GongWen GongWenFile GongWenSee duanxinCount SchoolWebPic SchoolWebFile "
        "SchoolWeb stuXuanKe teacherZhiXiao teacherZhiXiaodetail gonggaoSeeFile stuQuXian kechengbiao "
        "kechengYiDong ShenQing ShenQingChuLi ShenQingFile ShenQingChe KaoShi KaoShiList KaoShiMingXi "
        "KaoShiShiJuan stuPingYu stuHuoJiang stuFuDao tongxinMeg tongxinMegNew tongxinV5 stuKaoHao "
        "DeYuFenZuGeRen DeYuFenZu")
                                          .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return tables;
}

// The whole code must match: a short prefix followed by the access code. Anything else, the bare
// access code included, gives None.
MaintenancePanel panelForCode(const QString& code)
{
    const QString access = QString::fromLatin1(kAccessCode);
    if (code == QStringLiteral("cj") + access) return MaintenancePanel::Options;
    if (code == QStringLiteral("sb") + access) return MaintenancePanel::Banner;
    if (code == QStringLiteral("sql") + access) return MaintenancePanel::SqlConsole;
    return MaintenancePanel::None;
}

QString bannerLink(const QString& address, const QString& name)
{
    // The web site puts this text into its pages as it stands: what was typed must not become markup.
    return QStringLiteral("<a href=\"") + address.toHtmlEscaped() + QStringLiteral("\" target=\"_blank\">")
        + name.toHtmlEscaped() + QStringLiteral("</a>");
}

// On SQL Server, GB18030 is written when the Qt build has that codec. Without it, or on any other
// engine, UTF-8 is written.
QByteArray bannerBytes(Engine e, const QString& text)
{
    if (e == Engine::SqlServer) {
        QStringEncoder gbk("GB18030");
        if (gbk.isValid()) return gbk.encode(text);
    }
    return text.toUtf8();
}

// Valid UTF-8 is accepted first. Otherwise GB18030 is used when available, and Latin-1 when it is
// not, so any bytes still give some text. Plain ASCII reads the same either way.
QString bannerText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString t = utf8.decode(bytes);
    if (!utf8.hasError()) return t;
    QStringDecoder gbk("GB18030");
    return gbk.isValid() ? QString(gbk.decode(bytes)) : QString::fromLatin1(bytes);
}

bool SystemSettings::askCode(const QString& caption, const QString& label)
{
    const auto answer = p_.input(caption, label, QString(), true);
    // A cancelled prompt (no answer) counts as a wrong code and shows the same message.
    if (!answer || *answer != QString::fromLatin1(kAccessCode)) {
        p_.show(QStringLiteral("密码错误！"));
        return false;
    }
    return true;
}

// True only when the subjectid row exists and its shuoming holds the never-initialised marker. A
// missing row gives false, so initialisation refuses to run.
bool SystemSettings::initialisable()
{
    const auto rows = s_.rows(QStringLiteral("select * from varset where name=:name"),
                              {{QStringLiteral("name"), QStringLiteral("subjectid")}});
    return !rows.isEmpty() && fieldText(rows.first().value(QStringLiteral("shuoming"))) == u(kNeverInitialised);
}

SystemSettings::InitResult SystemSettings::initialise(const SchoolTypes& types)
{
    InitResult r;
    const QString caption = QStringLiteral("系统数据会被初始化，关系重大");
    // The marker as stored now, not as it was when the window opened: another desktop may have initialised
    // (or marked) the school since.
    if (!initialisable()) return alreadyInitialised();
    // A wrong code or a No returns r with done false, and nothing has been changed.
    if (!askCode(caption, QStringLiteral("请输入密码"))) return r;
    if (!p_.question(caption, QStringLiteral("初始化会删除学生、成绩、文件、通知、邮件等全部工作数据，"
                                             "只保留系统设置和内置帐号，不能恢复。确定初始化吗？")))
        return r;

    // Which tables this database has is read before the transaction: on PostgreSQL a failed probe would
    // abort it.
    QSet<QString> present;
    // Names are lowercased so the membership test below ignores how the database cases them.
    for (const QString& t : s_.userTables()) present.insert(t.toLower());

    try {
        Transaction tx(s_);
        // Again under the lock: two desktops answering the questions at the same time initialise once.
        s_.lockForTransaction(QStringLiteral("系统初始化"));
        // Checked again after the lock. The transaction is committed with no changes, and the
        // result is reported as already initialised.
        if (!initialisable()) {
            tx.commit();
            return alreadyInitialised();
        }
        // Replaces every row of one varset key: deletes them, then inserts one row per SeedRow
        // with its name, vid and vname.
        auto seed = [&](const QString& key, const QList<SeedRow>& rows) {
            s_.exec(QStringLiteral(" delete from varset where  name=:name"), {{QStringLiteral("name"), key}});
            for (const SeedRow& row : rows)
                s_.exec(QStringLiteral("insert into varset(name, vid,vname)  VALUES(:name, :vid, :vname)"),
                        {{QStringLiteral("name"), key}, {QStringLiteral("vid"), row.vid}, {QStringLiteral("vname"), row.vname}});
        };
        seed(QStringLiteral("grade"), gradeRows(types));
        seed(QStringLiteral("beikeji"), beikejiRows(types));

        for (const QString& table : initialisedTables()) {
            if (!present.contains(table.toLower())) {
                // A table this database lacks is listed once and skipped; the transaction carries
                // on.
                if (!r.missing.contains(table)) r.missing << table;
                continue;
            }
            // Built-in accounts (show other than 1) survive, and so do the member running this and an
            // administrator; the table names come from the fixed list above.
            const int n = table == QLatin1String("teachers")
                ? Accounts::deleteOrdinaryAccounts(s_, runner_)
                : std::max(0, s_.exec(QStringLiteral(" delete from ") + table + QLatin1Char(' ')).rowsAffected());
            // A table named more than once in the list adds each later count to its first entry,
            // so deleted holds one pair per table.
            bool counted = false;
            for (auto& d : r.deleted)
                if (d.first == table) { d.second += n; counted = true; }
            if (!counted) r.deleted.append({table, n});
        }

        // The marker is written inside the same transaction, so a rollback also leaves the
        // database initialisable.
        s_.exec(QStringLiteral("update varset set shuoming=:shuoming where  name='subjectid' "),
                {{QStringLiteral("shuoming"), u(kInitialised)}});
        // The server time as this desktop shows it: longer than a day number, so it reads as "never backed
        // up" and the backup reminder appears until a backup is made.
        const QDateTime now = toDateTime(s_.scalar(QStringLiteral("select getdate() as  serverdate")));
        // The schoolname row's vname1 receives the server time, formatted in this desktop's short
        // locale format.
        s_.exec(QStringLiteral("update varset set vname1=:vname1 where name='schoolname'"),
                {{QStringLiteral("vname1"), QLocale().toString(now, QLocale::ShortFormat)}});
        tx.commit();
    } catch (const DbError& e) {
        // The counts are dropped because the transaction was not committed; error carries the
        // database message.
        r.deleted.clear();
        r.error = e.message();
        p_.error(QStringLiteral("初始化没有完成，数据没有改变：\n") + e.message());
        return r;
    }
    r.done = true;
    p_.show(QStringLiteral("数据已经成功初始化！！！！！！！！！"));
    return r;
}

SystemSettings::InitResult SystemSettings::alreadyInitialised()
{
    InitResult r;
    r.alreadyInitialised = true;
    p_.show(QStringLiteral("数据已经初始化过了，不能再初始化！"));
    return r;
}

// The marker is not checked first, so marking a database that is already marked just writes the
// same value again.
bool SystemSettings::markInitialised()
{
    if (!askCode(QStringLiteral("请输入密码"), QStringLiteral("请输入密码"))) return false;
    s_.exec(QStringLiteral("update varset set shuoming=:shuoming where  name='subjectid' "),
            {{QStringLiteral("shuoming"), u(kInitialised)}});
    p_.show(QStringLiteral("数据已经标记为初始化！不能再初始化了！"));
    return true;
}

// An option is on when a 系统个性设置 row has that caption as its vname.
bool SystemSettings::optionOn(const QString& caption)
{
    return !s_.rows(QStringLiteral("select *  from varSet where name='系统个性设置'  and    vname=:vname"),
                    {{QStringLiteral("vname"), caption}})
                .isEmpty();
}

// Switching on inserts only if no row exists yet. Switching off deletes every matching row,
// duplicates included.
void SystemSettings::setOption(const QString& caption, bool on)
{
    if (on) {
        // Another desktop may have switched it on meanwhile: one row per option.
        if (optionOn(caption)) return;
        s_.exec(QStringLiteral("insert into varset(name, vid,vname,vname1,vname2)  VALUES('系统个性设置', 1, :vname, '', '')  "),
                {{QStringLiteral("vname"), caption}});
    } else {
        s_.exec(QStringLiteral("delete  from varSet where name='系统个性设置'  and    vname=:vname"),
                {{QStringLiteral("vname"), caption}});
    }
}

// Deleting and then inserting in one transaction replaces the fid 0 row. FileValue holds the
// escaped link, and Filepic holds only the name, both encoded for the engine.
void SystemSettings::saveBanner(const QString& name, const QString& address)
{
    Transaction tx(s_);
    s_.exec(QStringLiteral("delete from tongxinFile where fid=0"));
    s_.exec(QStringLiteral("insert into tongxinFile(Fid, FileValue, Filepic) values(0, :filevalue, :filepic)"),
            {{QStringLiteral("filevalue"), bannerBytes(s_.engine(), bannerLink(address, name))},
             {QStringLiteral("filepic"), bannerBytes(s_.engine(), name)}});
    tx.commit();
}

// Only Filepic, the name, is read back; the link column is not.
QString readBannerName(Session& s, bool* hasBanner)
{
    const auto rows = s.rows(QStringLiteral("select * from tongxinFile where fid=0"));
    if (hasBanner) *hasBanner = !rows.isEmpty();
    if (rows.isEmpty()) return {};
    return bannerText(rows.first().value(QStringLiteral("Filepic")).toByteArray());
}

// Duplicates are dropped ignoring case, keeping the first spelling met, and the result is sorted
// case-insensitively.
QStringList SystemSettings::tableNames()
{
    QStringList out;
    QSet<QString> seen;
    for (const QString& t : s_.userTables())
        if (!seen.contains(t.toLower())) {
            seen.insert(t.toLower());
            out << t;
        }
    out.sort(Qt::CaseInsensitive);
    return out;
}

}  // namespace oa
