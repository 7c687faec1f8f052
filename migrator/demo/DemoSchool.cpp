/*
 * Fills the connected database with a fixed demonstration school inside one transaction.
 * populate() writes, in order: the varset configuration, permission groups and staff, and two
 * school years of students, where the second year repeats the first year's pupils one grade up. It
 * then adds exam scores and subject teachers, followed by notices, messages, mail, an official
 * document, leave, a calendar entry, a timetable and a chat. Last come populateScoreAnalysis() and
 * demo::addTermOfWork(), and then the commit. Every random choice comes from a seeded Lcg, so
 * repeated runs give the same names and marks. Tables whose columns vary go through RowWriter.
 */
#include "migrator/demo/DemoSchool.h"
#include "common/accounts/Accounts.h"
#include "migrator/demo/DemoWork.h"

#include <QHash>
#include <QSqlRecord>
#include <algorithm>
#include <QSet>

namespace oa {

namespace {

// A small deterministic generator, so every demo school is the same school.
class Lcg {
public:
    // The seed fixes the whole sequence, so two generators built with the same seed yield
    // identical draws.
    explicit Lcg(quint32 seed) : s_(seed) {}
    // One multiply-add step, wrapping modulo 2^32 through quint32 overflow. The low 8 bits are
    // dropped because the lowest bits of such a generator repeat with short periods. Results lie
    // in 0 to 2^24-1.
    quint32 next()
    {
        s_ = s_ * 1664525u + 1013904223u;
        return s_ >> 8;
    }
    // Returns 0 to n-1, so n must be positive. For example, below(2) is a coin toss and below(61)
    // gives 0 to 60.
    int below(int n) { return int(next() % quint32(n)); }

private:
    // The only state: each next() call advances it, so the order of draws decides every later
    // value.
    quint32 s_;
};

// Surnames picked with below(kSurnames.size()) for staff and pupils.
const QStringList kSurnames = {QStringLiteral("陈"), QStringLiteral("李"), QStringLiteral("黄"), QStringLiteral("张"),
                               QStringLiteral("梁"), QStringLiteral("刘"), QStringLiteral("林"), QStringLiteral("何"),
                               QStringLiteral("王"), QStringLiteral("吴"), QStringLiteral("罗"), QStringLiteral("郑"),
                               QStringLiteral("谢"), QStringLiteral("周"), QStringLiteral("邓"), QStringLiteral("冯")};
// Given-name characters. A name joins one surname with one or two of these.
const QStringList kGiven = {QStringLiteral("嘉"), QStringLiteral("子"), QStringLiteral("浩"), QStringLiteral("欣"),
                            QStringLiteral("怡"), QStringLiteral("俊"), QStringLiteral("伟"), QStringLiteral("婷"),
                            QStringLiteral("思"), QStringLiteral("明"), QStringLiteral("雅"), QStringLiteral("杰"),
                            QStringLiteral("文"), QStringLiteral("晓"), QStringLiteral("宇"), QStringLiteral("琳"),
                            QStringLiteral("丽"), QStringLiteral("强"), QStringLiteral("敏"), QStringLiteral("健")};

// Index 0 is the earlier school year and the last entry is the current one, which nowxueqi points
// at.
const QStringList kYears = {QStringLiteral("2025-2026"), QStringLiteral("2026-2027")};
// Index order is promotion order: a pupil of grade index g in the first year has index g+1 in the
// second.
const QStringList kGrades = {QStringLiteral("初一级"), QStringLiteral("初二级"), QStringLiteral("初三级")};
// 8 classes of 42 pupils make 336 pupils per grade and 1008 per school year.
constexpr int kClasses = 8;
constexpr int kPerClass = 42;

// name becomes the varset subject row's vname and group its shuoming.
struct SubjectDef { const char* name; const char* group; };
const SubjectDef kSubjects[] = {{"语文", "语文"}, {"数学", "数学"}, {"数学开卷", "数学"}, {"英语", "英语"},
                                {"物理", "物理"}, {"化学", "化学"}, {"政治", "政治"}, {"历史", "历史"},
                                {"地理", "地理"}, {"生物", "生物"}};
// The six subjects that get marks. The order also sets the iorder column in populate() and matches
// lines[] in populateScoreAnalysis().
const char* const kScoredSubjects[] = {"语文", "数学", "英语", "物理", "政治", "历史"};

// Pads the class number to two digits: cls(3) gives "03班" and cls(8) gives "08班".
QString cls(int c) { return QStringLiteral("%1班").arg(c, 2, 10, QLatin1Char('0')); }
// Substituted for null QStrings before they are bound, and used as the blank value for varset
// flags and similar columns.
QString empty() { return QString::fromLatin1("", 0); }

// Inserts the values whose columns the table has: the web site's tables differ between schools, and the demo
// only needs the columns the programs read.
class RowWriter {
public:
    explicit RowWriter(Session& s) : s_(s) {}
    // On first use for a table, caches its column names in lower case. Values are then matched
    // case-insensitively, but each column keeps the spelling the caller gave. Placeholders are
    // numbered over the kept values only. For example, Tno, tname and 手机 given to a table without
    // 手机 become "insert into Teachers(Tno,tname) values(:p0,:p1)".
    void insert(const QString& table, const Params& values)
    {
        if (!cols_.contains(table)) {
            QSet<QString> c;
            for (const QString& n : s_.columns(table)) c.insert(n.toLower());
            cols_.insert(table, c);
        }
        const QSet<QString>& have = cols_[table];
        QStringList names, marks;
        Params p;
        for (const auto& v : values) {
            if (!have.contains(v.first.toLower())) continue;
            names << v.first;
            marks << QStringLiteral(":p%1").arg(p.size());
            p.append({QStringLiteral("p%1").arg(p.size()), v.second});
        }
        s_.exec(QStringLiteral("insert into %1(%2) values(%3)").arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))), p);
    }

private:
    Session& s_;
    // Keyed by table name exactly as passed to insert(), holding that table's lower-cased column
    // names.
    QHash<QString, QSet<QString>> cols_;
};

}  // namespace

// Six fixed accounts whose password equals the login. populate() and populateScoreAnalysis() rely
// on the order: entry 0 is the administrator and entry 1 the head teacher.
QList<DemoSchool::Login> DemoSchool::logins()
{
    return {
        {QStringLiteral("admin"), QStringLiteral("admin"), QStringLiteral("管理员"), QString::fromUtf8(kAdminGroup), QStringLiteral("administrator: every permission")},
        {QStringLiteral("1001"), QStringLiteral("1001"), QStringLiteral("陈国华"), QStringLiteral("班主任"), QStringLiteral("head teacher of 初一级 01班")},
        {QStringLiteral("1002"), QStringLiteral("1002"), QStringLiteral("李慧敏"), QStringLiteral("科任教师"), QStringLiteral("subject teacher (语文)")},
        {QStringLiteral("1003"), QStringLiteral("1003"), QStringLiteral("黄志强"), QStringLiteral("科任教师"), QStringLiteral("subject teacher (数学)")},
        {QStringLiteral("1004"), QStringLiteral("1004"), QStringLiteral("张丽华"), QStringLiteral("教导处"), QStringLiteral("academic office: imports and exam settings")},
        {QStringLiteral("1005"), QStringLiteral("1005"), QStringLiteral("王建军"), QStringLiteral("后勤"), QStringLiteral("member without permissions")},
    };
}

void DemoSchool::populate()
{
    // Every write below, including populateScoreAnalysis() and addTermOfWork(), is committed only
    // by tx.commit() at the end.
    Transaction tx(s_);
    RowWriter w(s_);
    // Taken once from the server, so every timestamp in the demo relates to the same moment.
    const QDateTime now = s_.serverNow();

    // ---- configuration ----
    auto setting = [&](const QString& key, const QString& vname, const QString& vname1 = QString(), int vid = 1,
                       const QString& shuoming = QString()) {
        s_.exec(QStringLiteral("delete from varset where name=:name"), {{QStringLiteral("name"), key}});
        s_.exec(QStringLiteral("insert into varset(name,vid,vname,vname1,shuoming) values(:name,:vid,:vname,:vname1,:shuoming)"),
                {{QStringLiteral("name"), key}, {QStringLiteral("vid"), vid}, {QStringLiteral("vname"), vname.isNull() ? empty() : vname},
                 {QStringLiteral("vname1"), vname1.isNull() ? empty() : vname1}, {QStringLiteral("shuoming"), shuoming.isNull() ? empty() : shuoming}});
    };
    // Replaces all rows of a key with one row per item, numbered vid 1 to n. flags pair up with
    // items by index, and items without a flag get an empty vname1; for example, only the third
    // TestName row is marked 关闭.
    auto list = [&](const QString& key, const QStringList& items, const QStringList& flags = {}) {
        s_.exec(QStringLiteral("delete from varset where name=:name"), {{QStringLiteral("name"), key}});
        for (int i = 0; i < items.size(); ++i)
            s_.exec(QStringLiteral("insert into varset(name,vid,vname,vname1) values(:name,:vid,:vname,:vname1)"),
                    {{QStringLiteral("name"), key}, {QStringLiteral("vid"), i + 1}, {QStringLiteral("vname"), items[i]},
                     {QStringLiteral("vname1"), i < flags.size() ? flags[i] : empty()}});
    };
    list(QStringLiteral("xueqi"), kYears);
    setting(QStringLiteral("nowxueqi"), kYears.last());
    list(QStringLiteral("TestName"), {QStringLiteral("期中考试"), QStringLiteral("期末考试"), QStringLiteral("第一次月考")},
         {empty(), empty(), QStringLiteral("关闭")});
    setting(QStringLiteral("nowtestname"), QStringLiteral("期中考试"));
    list(QStringLiteral("grade"), kGrades);
    QStringList classes;
    for (int c = 1; c <= kClasses; ++c) classes << cls(c);
    list(QStringLiteral("class"), classes);
    // Written by hand instead of through list() because each subject row carries its group in
    // shuoming.
    s_.exec(QStringLiteral("delete from varset where name='subject'"));
    int vid = 1;
    for (const auto& sd : kSubjects)
        s_.exec(QStringLiteral("insert into varset(name,vid,vname,shuoming) values('subject',:vid,:vname,:shuoming)"),
                {{QStringLiteral("vid"), vid++}, {QStringLiteral("vname"), QString::fromUtf8(sd.name)},
                 {QStringLiteral("shuoming"), QString::fromUtf8(sd.group)}});
    list(QStringLiteral("beikeji"), kGrades);
    list(QStringLiteral("beikezu"), {QStringLiteral("语文组"), QStringLiteral("数学组"), QStringLiteral("英语组"), QStringLiteral("理化组"), QStringLiteral("文综组")});
    QStringList rooms;
    // Thirty rooms, padded the same way as classes: "第01试室" through "第30试室".
    for (int r = 1; r <= 30; ++r) rooms << QStringLiteral("第%1试室").arg(r, 2, 10, QLatin1Char('0'));
    list(QStringLiteral("shishihao"), rooms);
    list(QStringLiteral("studentquxiang"), {QStringLiteral("升学"), QStringLiteral("转学"), QStringLiteral("毕业"), QStringLiteral("退学"), QStringLiteral("出国")});
    list(QStringLiteral("评比小组名称"), {QStringLiteral("第一小组"), QStringLiteral("第二小组"), QStringLiteral("第三小组")});
    list(QStringLiteral("就读方式"), {QStringLiteral("走读"), QStringLiteral("住校")});
    list(QStringLiteral("外地生性质"), {QStringLiteral("本地生"), QStringLiteral("外地生")});
    list(QStringLiteral("wendangtype"), {QStringLiteral("教案"), QStringLiteral("课件"), QStringLiteral("试卷")});
    list(QStringLiteral("bumenfile"), {QStringLiteral("教务处文件"), QStringLiteral("政教处文件"), QStringLiteral("总务处文件")});
    list(QStringLiteral("节次"), {QStringLiteral("第一节"), QStringLiteral("第二节"), QStringLiteral("第三节"), QStringLiteral("第四节"),
                                QStringLiteral("第五节"), QStringLiteral("第六节"), QStringLiteral("第七节")});
    setting(QStringLiteral("changescore"), QStringLiteral("0"));
    // Backed up 40 days ago, so an administrator sees the reminder.
    const qint64 day = QDate(1899, 12, 30).daysTo(now.date()) - 40;
    setting(QStringLiteral("schoolname"), QStringLiteral("演示中学"), QString::number(day));
    // Unlike the other settings, subjectid is not deleted. An existing row keeps its vname and vid
    // and only gets the description, and a row is added only when none exists.
    s_.exec(QStringLiteral("update varset set shuoming='备课文件ID' where name='subjectid'"));
    if (s_.rows(QStringLiteral("select * from varset where name='subjectid'")).isEmpty())
        setting(QStringLiteral("subjectid"), QStringLiteral("subjectid"), QString(), 1, QStringLiteral("备课文件ID"));
    setting(QStringLiteral("IP"), empty());
    // An update only: without a 学校OA网地址 row, nothing is written.
    s_.exec(QStringLiteral("update varset set vname='http://127.0.0.1/oa' where name='学校OA网地址'"));

    // ---- staff and permissions ----
    const QStringList adminGrants = {QStringLiteral("Registrar"), QStringLiteral("导入管理学籍成绩"), QStringLiteral("考务设置"),
                                     QStringLiteral("信息管理"), QStringLiteral("工资管理"), QStringLiteral("系统参数"),
                                     QStringLiteral("学籍管理"), QStringLiteral("学籍查阅"), QStringLiteral("发送短信"),
                                     QStringLiteral("公文处理"), QStringLiteral("教务管理"), QStringLiteral("添加部门文件"),
                                     QStringLiteral("管理学校网站"), QStringLiteral("管理班务评比记录")};
    // Permission rows per group. 后勤 has none, which is why login 1005 has no permissions.
    const QList<QPair<QString, QStringList>> grants = {
        {QString::fromUtf8(kAdminGroup), adminGrants},
        {QStringLiteral("班主任"), {QStringLiteral("Registrar"), QStringLiteral("学籍管理"), QStringLiteral("学籍查阅"), QStringLiteral("发送短信")}},
        {QStringLiteral("科任教师"), {QStringLiteral("Registrar"), QStringLiteral("发送短信")}},
        {QStringLiteral("教导处"), {QStringLiteral("Registrar"), QStringLiteral("导入管理学籍成绩"), QStringLiteral("考务设置"), QStringLiteral("信息管理")}},
    };
    for (const auto& g : grants)
        for (const QString& p : g.second)
            s_.exec(QStringLiteral("insert into teacherpowder(powdergroup,powderdetail) values(:g,:p)"),
                    {{QStringLiteral("g"), g.first}, {QStringLiteral("p"), p}});
    // Incremented before use, so the first login gets the suffix 0001 and the short number 6001,
    // and the third gets 13800000003 and 6003.
    int phone = 0;
    QStringList staffNames;
    for (const Login& l : logins()) {
        w.insert(QStringLiteral("Teachers"), {{QStringLiteral("Tno"), l.tno}, {QStringLiteral("tname"), l.tname},
                                              {QStringLiteral("TPassWord"), l.password}, {QStringLiteral("powdergroup"), l.group},
                                              {QStringLiteral("show"), 1}, {QStringLiteral("手机"), QStringLiteral("1380000%1").arg(++phone, 4, 10, QLatin1Char('0'))},
                                              {QStringLiteral("短号"), QStringLiteral("6%1").arg(phone, 3, 10, QLatin1Char('0'))}});
        staffNames << l.tname;
    }
    // More colleagues so the contact list has groups worth browsing.
    Lcg rnd(20260901);
    // Twenty-four attempts. A generated name that already exists is skipped, so fewer colleagues
    // may be added. Tno follows the attempt number: attempt 5 gives 2005 as login, password and
    // phone suffix 0005.
    for (int i = 0; i < 24; ++i) {
        const QString name = kSurnames[rnd.below(kSurnames.size())] + kGiven[rnd.below(kGiven.size())] + kGiven[rnd.below(kGiven.size())];
        if (staffNames.contains(name)) continue;
        const QString tno = QString::number(2001 + i);
        w.insert(QStringLiteral("Teachers"), {{QStringLiteral("Tno"), tno}, {QStringLiteral("tname"), name},
                                              {QStringLiteral("TPassWord"), tno}, {QStringLiteral("powdergroup"), QStringLiteral("科任教师")},
                                              {QStringLiteral("show"), 1}, {QStringLiteral("手机"), QStringLiteral("1390000%1").arg(i, 4, 10, QLatin1Char('0'))}});
        staffNames << name;
    }
    const QStringList groups = {QStringLiteral("行政"), QStringLiteral("语文组"), QStringLiteral("数学组"), QStringLiteral("综合组")};
    for (int i = 0; i < staffNames.size(); ++i) {
        // The first two staff (administrator and head teacher) go to 行政. The rest cycle by i % 3:
        // i=2 gives 综合组 with groupid 4, and i=3 gives 语文组 with groupid 2.
        const int g = i < 2 ? 0 : 1 + i % 3;
        w.insert(QStringLiteral("teachergroup"), {{QStringLiteral("owner"), QStringLiteral("admin")}, {QStringLiteral("groupid"), g + 1},
                                                  {QStringLiteral("groupname"), groups[g]}, {QStringLiteral("tname"), staffNames[i]}});
    }

    // ---- students: two school years, the second promoted from the first ----
    Statement insStudent(s_, QStringLiteral(
        "insert into students(Years,grade,class,tongyibianhao,Number,Uname,sex,jifen,jiatingdizhi,birthday,minzu,"
        "upName,是否离校,入学年份,password) values(:years,:grade,:class,:tyb,:number,:uname,:sex,:jifen,:addr,:birthday,"
        ":minzu,:upname,:left,:enrol,:pw)"));
    // A pupil as generated once and then reused for both school years.
    struct Kid { QString tyb, name, sex; int enrol; QDate birthday; };
    // Key "g/c", e.g. "1/3" for grade index 1, class 3, holding that class's 42 pupils in number
    // order.
    QHash<QString, QList<Kid>> cohort;   // by grade index of the first year + class
    // This generator also feeds the new first grade further down, so the names there depend on
    // every draw made here first.
    Lcg names(7);
    for (int g = 0; g < kGrades.size(); ++g)
        for (int c = 1; c <= kClasses; ++c) {
            QList<Kid> kids;
            for (int n = 1; n <= kPerClass; ++n) {
                Kid k;
                // A higher grade index gives an earlier enrolment year, one year per grade.
                k.enrol = 2025 - g;
                // "G44", then the enrolment year, the class in two digits and the number in three:
                // class 3, pupil 7 ends in "03007".
                k.tyb = QStringLiteral("G44%1%2%3").arg(k.enrol).arg(c, 2, 10, QLatin1Char('0')).arg(n, 3, 10, QLatin1Char('0'));
                // below(3) is non-zero in two cases of three, and then a second given character is
                // added, so names have two or three characters.
                k.name = kSurnames[names.below(kSurnames.size())] + kGiven[names.below(kGiven.size())]
                    + (names.below(3) ? kGiven[names.below(kGiven.size())] : QString());
                k.sex = names.below(2) ? QStringLiteral("男") : QStringLiteral("女");
                // Born twelve years before enrolment. Days stop at 28 so that every month gives a
                // valid date.
                k.birthday = QDate(k.enrol - 12, 1 + names.below(12), 1 + names.below(28));
                kids << k;
            }
            cohort.insert(QStringLiteral("%1/%2").arg(g).arg(c), kids);
        }
    // The upName batch label joins a fixed file name with the current server time.
    const QString batch = QStringLiteral("文件:演示学生名单.xls") + now.toString(QStringLiteral("yyyy-M-d h:mm:ss"));
    // The pupil's number in class is n, and the password is the last six characters of tyb. Class
    // 03, pupil 007 gets the last digit of the enrolment year followed by "03007".
    auto addStudent = [&](const QString& year, int g, int c, int n, const Kid& k) {
        insStudent.bind(QStringLiteral("years"), year).bind(QStringLiteral("grade"), kGrades[g]).bind(QStringLiteral("class"), cls(c))
            .bind(QStringLiteral("tyb"), k.tyb).bind(QStringLiteral("number"), n).bind(QStringLiteral("uname"), k.name)
            .bind(QStringLiteral("sex"), k.sex).bind(QStringLiteral("jifen"), QStringLiteral("是"))
            .bind(QStringLiteral("addr"), QStringLiteral("广州市天河区%1号").arg(100 + n))
            .bind(QStringLiteral("birthday"), QDateTime(k.birthday, QTime(0, 0))).bind(QStringLiteral("minzu"), QStringLiteral("汉族"))
            .bind(QStringLiteral("upname"), batch).bind(QStringLiteral("left"), empty())
            .bind(QStringLiteral("enrol"), QString::number(k.enrol)).bind(QStringLiteral("pw"), k.tyb.right(6))
            .exec();
    };
    // Pupils of grade index g are written for the first year, and again with grade g+1 for the
    // second year. The top grade appears only in the first year, which yields 1008 first-year rows
    // and 672 promoted second-year rows.
    for (int g = 0; g < kGrades.size(); ++g)
        for (int c = 1; c <= kClasses; ++c) {
            const auto& kids = cohort[QStringLiteral("%1/%2").arg(g).arg(c)];
            for (int n = 0; n < kids.size(); ++n) {
                addStudent(kYears[0], g, c, n + 1, kids[n]);
                // Promoted a grade next year; the top grade has left, a new first grade arrives.
                if (g + 1 < kGrades.size()) addStudent(kYears[1], g + 1, c, n + 1, kids[n]);
            }
        }
    // The second year's new first grade: 336 more pupils, enrolled in that year, always with
    // three-character names.
    for (int c = 1; c <= kClasses; ++c) {
        for (int n = 1; n <= kPerClass; ++n) {
            Kid k;
            k.enrol = 2026;
            k.tyb = QStringLiteral("G44%1%2%3").arg(k.enrol).arg(c, 2, 10, QLatin1Char('0')).arg(n, 3, 10, QLatin1Char('0'));
            k.name = kSurnames[names.below(kSurnames.size())] + kGiven[names.below(kGiven.size())] + kGiven[names.below(kGiven.size())];
            k.sex = names.below(2) ? QStringLiteral("男") : QStringLiteral("女");
            k.birthday = QDate(2014, 1 + names.below(12), 1 + names.below(28));
            addStudent(kYears[1], 0, c, n, k);
        }
    }
    // One student of the current year has left school.
    s_.exec(QStringLiteral("update students set 是否离校='是', jifen='否', xsquxiang='转学' where years=:y and grade=:g and class='01班' and Number=42"),
            {{QStringLiteral("y"), kYears[1]}, {QStringLiteral("g"), kGrades[1]}});

    // ---- scores: last year's final exam and this year's mid-term ----
    Statement insScore(s_, QStringLiteral(
        "insert into stuscore(tongyibianhao,Years,grade,class,Number,Uname,jifen,sex,TestName,subject,score,iorder,upname) "
        "select tongyibianhao,Years,grade,class,Number,Uname,jifen,sex,:testname,:subject,:score,:iorder,:upname from students "
        "where Years=:years and grade=:grade and class=:class and Number=:number"));
    // Its own seed, so marks do not shift when the name draws change.
    Lcg marks(99);
    // The first year's final exam and the current year's mid-term.
    const QList<QPair<QString, QString>> exams = {{kYears[0], QStringLiteral("期末考试")}, {kYears[1], QStringLiteral("期中考试")}};
    for (const auto& ex : exams) {
        const QString up = QStringLiteral("文件:%1成绩.xls").arg(ex.second) + now.toString(QStringLiteral("yyyy-M-d h:mm:ss"));
        // Counts pupils across all grades and classes of one exam, from 1 to 1008. Together with
        // col it gives iorder = col * 100 + row: the second subject of row 5 has iorder 205.
        int row = 0;
        for (int g = 0; g < kGrades.size(); ++g)
            for (int c = 1; c <= kClasses; ++c)
                for (int n = 1; n <= kPerClass; ++n) {
                    ++row;
                    int col = 0;
                    for (const char* subj : kScoredSubjects) {
                        ++col;
                        // 40 to 100, plus 0.5 in half of the draws. The only value above 100,
                        // 100.5, is capped by std::min.
                        const double score = 40 + marks.below(61) + (marks.below(2) ? 0.5 : 0.0);
                        // The insert copies the pupil's details through a select from students, so
                        // a bind that matches no pupil inserts nothing.
                        insScore.bind(QStringLiteral("testname"), ex.second).bind(QStringLiteral("subject"), QString::fromUtf8(subj))
                            .bind(QStringLiteral("score"), std::min(score, 100.0)).bind(QStringLiteral("iorder"), col * 100 + row)
                            .bind(QStringLiteral("upname"), up).bind(QStringLiteral("years"), ex.first)
                            .bind(QStringLiteral("grade"), kGrades[g]).bind(QStringLiteral("class"), cls(c))
                            .bind(QStringLiteral("number"), n).exec();
                    }
                }
    }
    // Subject teachers of the current year.
    for (int g = 0; g < kGrades.size(); ++g)
        for (int c = 1; c <= kClasses; ++c)
            for (const char* subj : kScoredSubjects)
                w.insert(QStringLiteral("keren"), {{QStringLiteral("years"), kYears[1]}, {QStringLiteral("grade"), kGrades[g]},
                                                   {QStringLiteral("teacher"), staffNames[2 + (g * kClasses + c) % (staffNames.size() - 2)]},
                                                   {QStringLiteral("class"), cls(c)}, {QStringLiteral("subject"), QString::fromUtf8(subj)}});

    // ---- collaboration: enough that Lantern's counters and reminders show something ----
    const QString admin = staffNames[0];
    // Staff 0 and 1 are the first two logins, the administrator and the head teacher; the notices,
    // messages and timetable below use them.
    const QString head = staffNames[1];
    // Three notices dated one to three days back. Only the first asks for material to be handed
    // in, and each gets an unread row for every staff member.
    for (int i = 1; i <= 3; ++i) {
        w.insert(QStringLiteral("gonggao"), {{QStringLiteral("ftype"), QStringLiteral("通知")},
                                             {QStringLiteral("Title"), QStringLiteral("关于期中考试安排的通知（%1）").arg(i)},
                                             {QStringLiteral("fDate"), now.addDays(-i)}, {QStringLiteral("upName"), admin},
                                             {QStringLiteral("updatetime"), now.addDays(-i)}, {QStringLiteral("上交资料"), i == 1 ? QStringLiteral("是") : QStringLiteral("否")}});
        // The largest id is taken as the notice just inserted, which the read rows below point at.
        const int notice = s_.scalar(QStringLiteral("select max(id) from gonggao")).toInt();
        for (const QString& who : staffNames)
            w.insert(QStringLiteral("gonggaosee"), {{QStringLiteral("fid"), notice}, {QStringLiteral("tname"), who},
                                                    {QStringLiteral("Havesee"), QStringLiteral("未查阅")}, {QStringLiteral("updatetime"), now.addDays(-i)}});
    }
    // Two messages and two mails from the administrator to the head teacher. Each is linked to its
    // unread receipt row through the largest id read right after the insert.
    for (int i = 1; i <= 2; ++i) {
        w.insert(QStringLiteral("message"), {{QStringLiteral("sendname"), admin}, {QStringLiteral("content"), QStringLiteral("请按时提交成绩。")},
                                             {QStringLiteral("sendto"), head}, {QStringLiteral("updatetime"), now.addDays(-1)}});
        const int mid = s_.scalar(QStringLiteral("select max(mid) from message")).toInt();
        w.insert(QStringLiteral("seemessage"), {{QStringLiteral("mid"), mid}, {QStringLiteral("sendto"), head}, {QStringLiteral("havesee"), QStringLiteral("未查阅")},
                                                {QStringLiteral("isdel"), QStringLiteral("0")}, {QStringLiteral("updatetime"), now.addDays(-1)}});
        w.insert(QStringLiteral("email"), {{QStringLiteral("sendname"), admin}, {QStringLiteral("title"), QStringLiteral("本周工作安排")},
                                           {QStringLiteral("shouname"), head}, {QStringLiteral("updatetime"), now.addDays(-2)}});
        const int mail = s_.scalar(QStringLiteral("select max(id) from email")).toInt();
        w.insert(QStringLiteral("emailsee"), {{QStringLiteral("fid"), mail}, {QStringLiteral("shouname"), head}, {QStringLiteral("havesee"), QStringLiteral("未查阅")},
                                              {QStringLiteral("isdel"), 0}, {QStringLiteral("updatetime"), now.addDays(-2)}});
    }
    // The document gets id 1 explicitly, so the GongWenSee row below can point at it with fid 1.
    w.insert(QStringLiteral("GongWen"), {{QStringLiteral("id"), 1}, {QStringLiteral("编号"), QStringLiteral("教字〔2026〕1号")}, {QStringLiteral("发布人"), admin},
                                         {QStringLiteral("发布日期"), now.addDays(-1)}, {QStringLiteral("标题"), QStringLiteral("关于加强教学常规管理的通知")},
                                         {QStringLiteral("是否签署"), QStringLiteral("否")}, {QStringLiteral("签署领导"), head},
                                         {QStringLiteral("是否转发"), QStringLiteral("否")}, {QStringLiteral("upName"), admin}});
    w.insert(QStringLiteral("GongWenSee"), {{QStringLiteral("fid"), 1}, {QStringLiteral("上一级"), admin}, {QStringLiteral("处理人"), head},
                                            {QStringLiteral("处理IP"), empty()}});
    // A pending one-day leave request from the third login, with the head teacher as approver.
    w.insert(QStringLiteral("KaoQinQingJia"), {{QStringLiteral("类型"), QStringLiteral("事假")}, {QStringLiteral("申请人"), staffNames[2]},
                                               {QStringLiteral("开始日期"), now.addDays(1)}, {QStringLiteral("结束日期"), now.addDays(1)},
                                               {QStringLiteral("请假天数"), 1.0}, {QStringLiteral("申请时间"), now}, {QStringLiteral("审批状态"), QStringLiteral("等待审批")},
                                               {QStringLiteral("审批人"), head}});
    // A personal affair in ten minutes and a duty entry.
    const QDateTime affair = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())).addSecs(600);
    w.insert(QStringLiteral("CalendarPlan"), {{QStringLiteral("PlanType"), QStringLiteral("个人事务")}, {QStringLiteral("title"), QStringLiteral("家长会")},
                                              {QStringLiteral("planValue"), QStringLiteral("初二级01班家长会，地点：阶梯室")}, {QStringLiteral("planMan"), head},
                                              {QStringLiteral("userName"), head}, {QStringLiteral("curDate"), now.date().toString(QStringLiteral("yyyy-M-d"))},
                                              {QStringLiteral("beginTime"), affair.toString(QStringLiteral("hh:mm"))}, {QStringLiteral("begindatetime"), affair},
                                              {QStringLiteral("PlanOver"), QStringLiteral("未完成")}});
    // Today's lessons for the head teacher.
    const QStringList weekdays = {QStringLiteral("星期日"), QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
                                  QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六")};
    // Three lessons on each of the seven weekdays, so whatever today is, the head teacher has
    // lessons. Period p teaches class cls(1+p): p=2 is 03班 in 第五节.
    for (int d = 0; d < 7; ++d)
        for (int p = 0; p < 3; ++p)
            w.insert(QStringLiteral("kechengbiao"), {{QStringLiteral("学期"), kYears[1]}, {QStringLiteral("年级"), kGrades[1]}, {QStringLiteral("班别"), cls(1 + p)},
                                                     {QStringLiteral("星期"), weekdays[d]}, {QStringLiteral("节次"), QStringList{QStringLiteral("第一节"), QStringLiteral("第三节"), QStringLiteral("第五节")}[p]},
                                                     {QStringLiteral("自录科目"), QStringLiteral("语文")}, {QStringLiteral("导入科目"), QStringLiteral("语文")},
                                                     {QStringLiteral("教师"), head}, {QStringLiteral("upName"), admin}, {QStringLiteral("UpDatetime"), now}});
    // A short conversation between two colleagues, already read.
    for (int i = 0; i < 4; ++i) {
        // Each chat line takes its Mid from the AllID counter. Even lines come from the
        // administrator, and the four lines are one minute apart, starting an hour ago.
        const int mid = s_.incid(QStringLiteral("AllID"));
        const bool fromAdmin = i % 2 == 0;
        w.insert(QStringLiteral("tongxinMeg"), {{QStringLiteral("Mid"), mid}, {QStringLiteral("发送人"), fromAdmin ? admin : head},
                                                {QStringLiteral("发送人删"), 0}, {QStringLiteral("接收人"), fromAdmin ? head : admin},
                                                {QStringLiteral("接收人读"), 1}, {QStringLiteral("接收人删"), 0},
                                                {QStringLiteral("日期"), now.addSecs(-3600 + i * 60)}, {QStringLiteral("时间"), now.addSecs(-3600 + i * 60)},
                                                {QStringLiteral("内容"), QStringLiteral("{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\\f0\\fs20 %1\\par}")
                                                                              .arg(fromAdmin ? QStringLiteral("\\u25104?\\u32489?\\u24405?\\u20837?\\u22909?\\u20102?\\u21527?")
                                                                                             : QStringLiteral("\\u24050?\\u32463?\\u23436?\\u25104?"))}});
    }
    // Runs after the mid-term scores exist, because it reads them, and inside the same
    // transaction.
    populateScoreAnalysis();
    demo::addTermOfWork(s_, now);
    tx.commit();
}

// What the score analysis needs to open on real figures: a second exam of the current year (the first monthly
// test, scored around each student's mid-term mark), score lines for both exams and the class teachers.
void DemoSchool::populateScoreAnalysis()
{
    // Everything here belongs to the current school year.
    const QString year = kYears[1];
    const QString monthly = QStringLiteral("第一次月考");
    // Plain values, unlike populate()'s select-based insert, because every field comes from a
    // mid-term row already read.
    Statement insScore(s_, QStringLiteral(
        "insert into stuscore(tongyibianhao,Years,grade,class,Number,Uname,jifen,sex,TestName,subject,score,iorder,upname) "
        "values(:tyb,:years,:grade,:class,:number,:uname,:jifen,:sex,:testname,:subject,:score,:iorder,:upname)"));
    const QString up = QStringLiteral("文件:%1成绩.xls").arg(monthly);
    Lcg noise(2027);
    // Read in id order, so each noise draw meets the same row on every run.
    const QList<QSqlRecord> midterm = s_.rows(
        QStringLiteral("select tongyibianhao,Years,grade,class,Number,Uname,jifen,sex,subject,score,iorder from stuscore "
                       "where Years=:years and TestName=:testname order by id"),
        {{QStringLiteral("years"), year}, {QStringLiteral("testname"), QStringLiteral("期中考试")}});
    for (const QSqlRecord& r : midterm) {
        // The mid-term mark moves by -15 to +15 and is clamped to 0 to 100. A mark of 92 with a
        // draw of 20 becomes 97, and 95 with a draw of 30 becomes 100.
        const double score = std::clamp(r.value(QStringLiteral("score")).toDouble() + noise.below(31) - 15, 0.0, 100.0);
        insScore.bind(QStringLiteral("tyb"), r.value(QStringLiteral("tongyibianhao"))).bind(QStringLiteral("years"), year)
            .bind(QStringLiteral("grade"), r.value(QStringLiteral("grade"))).bind(QStringLiteral("class"), r.value(QStringLiteral("class")))
            .bind(QStringLiteral("number"), r.value(QStringLiteral("Number"))).bind(QStringLiteral("uname"), r.value(QStringLiteral("Uname")))
            .bind(QStringLiteral("jifen"), r.value(QStringLiteral("jifen"))).bind(QStringLiteral("sex"), r.value(QStringLiteral("sex")))
            .bind(QStringLiteral("testname"), monthly).bind(QStringLiteral("subject"), r.value(QStringLiteral("subject")))
            .bind(QStringLiteral("score"), score).bind(QStringLiteral("iorder"), r.value(QStringLiteral("iorder")))
            .bind(QStringLiteral("upname"), up).exec();
    }
    // One score line per entry of kScoredSubjects, in that order: 语文 80, 数学 75, and so on.
    const int lines[] = {80, 75, 78, 70, 72, 70};   // by kScoredSubjects
    // Two exams, three grades and six subjects give 36 stuQuXian rows.
    for (const QString& exam : {QStringLiteral("期中考试"), monthly})
        for (const QString& grade : kGrades) {
            int i = 0;
            for (const char* subj : kScoredSubjects)
                s_.exec(QStringLiteral("insert into stuQuXian(years,TestName,grade,subject,quxian) values(:years,:testname,:grade,:subject,:quxian)"),
                        {{QStringLiteral("years"), year}, {QStringLiteral("testname"), exam}, {QStringLiteral("grade"), grade},
                         {QStringLiteral("subject"), QString::fromUtf8(subj)}, {QStringLiteral("quxian"), lines[i++]}});
        }
    // Class teachers: 陈国华 (1001) has 初一级 01班, colleagues the others.
    QStringList staff;
    // Every Teachers row in id order. The first two are taken as the administrator and head
    // teacher and skipped below.
    Statement q = s_.exec(QStringLiteral("select tname from Teachers order by id"));
    while (q.next()) staff << q.value(0).toString();
    // The head teacher login, kept as the class teacher of the very first class.
    const QString head = logins()[1].tname;
    for (int g = 0; g < kGrades.size(); ++g)
        for (int c = 1; c <= kClasses; ++c) {
            // k runs from 0 to 23 across grades and classes. For example, with 30 staff, k=5 gives
            // staff[2 + 5 % 28], which is staff[7].
            const int k = g * kClasses + c - 1;
            const QString teacher = k == 0 ? head : staff[2 + k % (staff.size() - 2)];
            s_.exec(QStringLiteral("insert into keren(years,grade,teacher,class,subject) values(:years,:grade,:teacher,:class,:subject)"),
                    {{QStringLiteral("years"), year}, {QStringLiteral("grade"), kGrades[g]}, {QStringLiteral("teacher"), teacher},
                     {QStringLiteral("class"), cls(c)}, {QStringLiteral("subject"), QStringLiteral("班主任")}});
        }
}

}  // namespace oa
