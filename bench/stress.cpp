// Many desktops on one database, for a while, then a count. Not a test and not a benchmark: a program to run by
// hand against SQLite and PostgreSQL.
//
//   stress [--engine sqlite|postgresql] [--processes N] [--seconds S]
//
// The parent makes a school database (a temporary SQLite file, or a schema of its own on the PostgreSQL that
// OA_TEST_PG_URL names), starts N copies of itself, each of which imports small score sheets, enters single
// scores under the exam's lock and sends chat messages (a counter value and two rows in one transaction) as
// fast as it can, and now and then runs one of the saves that check what is stored before writing (promotion
// of the grade, enrolment of the same new students, the same staff accounts, the same pay sheet), and reports
// what it stored. Then the parent counts: no score twice, no row lost, every message number once, each of
// those saves stored exactly once, and on SQLite a clean integrity check.
#include "TestDb.h"

#include "common/platform/Machine.h"
#include "common/ui/Prompter.h"
#include "registrar/imports/ScoreImport.h"
#include "common/sheets/SheetReader.h"
#include "registrar/staff/PayrollImport.h"
#include "registrar/staff/StaffAccounts.h"
#include "registrar/students/StudentChanges.h"
#include "registrar/students/StudentRoll.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTextStream>
#include <cstdio>

using namespace oa;

namespace {

const QString kYear = QStringLiteral("2026-2027");
const QStringList kExams = {QStringLiteral("期中考试"), QStringLiteral("期末考试"), QStringLiteral("月考")};
const QStringList kSubjects = {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语")};
constexpr int kStudents = 400;
const QString kNextYear = QStringLiteral("2027-2028");
constexpr int kNewStudents = 50;   // enrolled into 初三级 09班 by every desktop (not the promoted grade), stored once
constexpr int kNewStaff = 40;      // the same accounts sheet on every desktop
constexpr int kPaid = 10;          // people on the same pay sheet, two items each
const QStringList kPayItems = {QStringLiteral("基本工资"), QStringLiteral("津贴")};

QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

void setList(Session& s, const QString& key, const QStringList& values)
{
    s.exec(QStringLiteral("delete from varset where name=:n"), {{QStringLiteral("n"), key}});
    for (int i = 0; i < values.size(); ++i)
        s.exec(QStringLiteral("insert into varset(name,vid,vname,vname1,shuoming) values(:n,:v,:x,'','')"),
               {{QStringLiteral("n"), key}, {QStringLiteral("v"), i + 1}, {QStringLiteral("x"), values[i]}});
}

void prepare(Session& s)
{
    setList(s, QStringLiteral("xueqi"), {kYear});
    setList(s, QStringLiteral("nowxueqi"), {kYear});
    setList(s, QStringLiteral("TestName"), kExams + QStringList{QStringLiteral("录入")});
    setList(s, QStringLiteral("nowtestname"), {kExams.first()});
    setList(s, QStringLiteral("subject"), kSubjects);
    setList(s, QStringLiteral("grade"), {QStringLiteral("初一级")});
    setList(s, QStringLiteral("xueqi"), {kYear, kNextYear});
    for (int i = 0; i < kPaid; ++i)
        s.exec(QStringLiteral("insert into Teachers(Tno,tname,TPassWord,powdergroup,show) values(:n,:t,'pw','科任教师',1)"),
               {{QStringLiteral("n"), QStringLiteral("G%1").arg(i)}, {QStringLiteral("t"), QStringLiteral("工资%1").arg(i)}});
    Transaction tx(s);
    Statement st(s, QStringLiteral("insert into students(Years,grade,class,Number,Uname,tongyibianhao,sex,jifen,是否离校) "
                                   "values(:y,'初一级',:c,:n,:u,:t,'男','是','')"));
    for (int i = 0; i < kStudents; ++i)
        st.bind({{QStringLiteral("y"), kYear}, {QStringLiteral("c"), QStringLiteral("%1班").arg(i / 50 + 1, 2, 10, QLatin1Char('0'))},
                 {QStringLiteral("n"), i % 50 + 1}, {QStringLiteral("u"), QStringLiteral("学生%1").arg(i)},
                 {QStringLiteral("t"), QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0'))}})
            .exec();
    tx.commit();
}

// One of the saves that must come out once however many desktops run it; every question answered Yes except
// "the same batch again?", which a desktop that finds its pay sheet stored answers No (the window's default).
void onceSave(Session& s, int which)
{
    ScriptedPrompter p;
    switch (which) {
    case 0: {
        StudentRoll roll(s, p);
        const auto rows = roll.search({kYear, QStringLiteral("初一级"), {}, {}, true}).value_or(QList<QSqlRecord>());
        for (int i = 0; i < 3; ++i) p.answer(true);
        roll.promote(rows, kNextYear, QStringLiteral("初二级"));
        break;
    }
    case 1: {
        StudentChanges changes(s, p);
        for (int i = 1; i <= kNewStudents; ++i)
            changes.enrol({kYear, QStringLiteral("初三级"), QStringLiteral("09班"), QString::number(i),
                           QStringLiteral("新生%1").arg(i), QStringLiteral("男")});
        break;
    }
    case 2: {
        QList<QStringList> rows = {{QStringLiteral("用户"), QStringLiteral("教师姓名"), QStringLiteral("密码"), QStringLiteral("权限组")}};
        for (int i = 1; i <= kNewStaff; ++i)
            rows << QStringList{QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("新教师%1").arg(i),
                                QStringLiteral("pw"), QStringLiteral("科任教师")};
        StaffAccounts(s, p).importAccountsSheet(Sheet(rows));
        break;
    }
    default: {
        QList<QStringList> rows = {{QStringLiteral("2026年9月工资表")}, QStringList{QStringLiteral("序号"), QStringLiteral("姓名")} + kPayItems};
        for (int i = 0; i < kPaid; ++i)
            rows << QStringList{QString::number(i + 1), QStringLiteral("工资%1").arg(i), QStringLiteral("100"), QStringLiteral("5")};
        const Clock clock;
        PayrollImport pay(s, p, clock);
        if (!pay.loadSheet(Sheet(rows), QStringLiteral("九月工资.xls")).ok || !pay.check().ok) throw DbError(QStringLiteral("pay sheet refused"));
        p.answer(true);
        pay.save({QDateTime(QDate(2026, 9, 30), QTime(9, 0)), QStringLiteral("stress"), false});
        break;
    }
    }
}

// One desktop: imports, typed scores and messages for `seconds`; prints "stored imports scores entries
// messages refused errors".
int child(const QString& urlText, int id, int seconds)
{
    QString why;
    const auto url = ConnectionUrl::parse(urlText, &why);
    if (!url) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 2;
    }
    std::unique_ptr<Session> s = Session::open(*url);
    ScriptedPrompter prompter;
    Clock clock;
    QRandomGenerator rnd(quint32(id * 7919 + 1));
    int imports = 0, importedScores = 0, entries = 0, messages = 0, refused = 0, errors = 0;
    QStringList firstErrors;
    auto error = [&](const QString& what) {
        ++errors;
        if (firstErrors.size() < 3) firstErrors << what;
    };
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < seconds * 1000) {
        const int what = int(rnd.bounded(10));
        try {
            if (rnd.bounded(25) == 0) {
                onceSave(*s, int(rnd.bounded(4)));
                continue;
            }
            if (what < 2) {
                // An import of ten students' scores into one of the exams; many overlap with other desktops'.
                ScoreImport tab(*s, prompter, clock, ScoreLayout::D);
                tab.setExam(kExams[int(rnd.bounded(kExams.size()))]);
                QList<QStringList> rows;
                rows << QStringList{QStringLiteral("学籍号")} + kSubjects;
                const int first = int(rnd.bounded(kStudents - 10));
                for (int i = first; i < first + 10; ++i)
                    rows << QStringList{QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("80"),
                                        QStringLiteral("81"), QStringLiteral("82")};
                tab.loadSheet(Sheet(rows), QStringLiteral("desk%1.xls").arg(id));
                if (!tab.check().ok) {
                    ++refused;
                    continue;
                }
                prompter.answer(true);
                const ImportOutcome o = tab.save();
                if (o.ok) {
                    ++imports;
                    importedScores += 10 * int(kSubjects.size());
                } else if (o.message.contains(QStringLiteral("已经存在了"))) {
                    ++refused;
                } else {
                    error(o.message);
                }
            } else if (what < 6) {
                // A typed score: entered once; a second desktop typing the same one finds it there.
                const int i = int(rnd.bounded(kStudents));
                const QString subject = kSubjects[int(rnd.bounded(kSubjects.size()))];
                Transaction tx(*s);
                s->lockForTransaction(QStringLiteral("stuscore:录入"));
                // The promoted copy of the student (next year) has the same number: the score is this year's.
                const Params key{{QStringLiteral("t"), QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0'))},
                                 {QStringLiteral("sub"), subject}, {QStringLiteral("y"), kYear}};
                if (s->scalar(QStringLiteral("select count(*) from stuscore where TestName='录入' and tongyibianhao=:t and subject=:sub"), key)
                        .toInt() > 0) {
                    ++refused;
                    continue;
                }
                s->exec(QStringLiteral("insert into stuscore(tongyibianhao,Years,grade,class,Number,Uname,TestName,subject,score,upname) "
                                       "select tongyibianhao,Years,grade,class,Number,Uname,'录入',:sub,75,'typed' from students "
                                       "where tongyibianhao=:t and Years=:y"),
                        key);
                tx.commit();
                ++entries;
            } else {
                // A chat message: its number from the counter, the message and its queue row together.
                Transaction tx(*s);
                const int mid = s->incid(QStringLiteral("AllID"));
                const Params p{{QStringLiteral("mid"), mid}, {QStringLiteral("from"), QStringLiteral("desk%1").arg(id)}};
                s->exec(QStringLiteral("insert into tongxinMeg(Mid,发送人,发送人删,接收人,接收人读,接收人删,内容) "
                                       "values(:mid,:from,0,'office',0,0,'hello')"),
                        p);
                s->exec(QStringLiteral("insert into tongxinMegNew(Mid,Tid,发送人,接收人) values(:mid,0,:from,'office')"), p);
                tx.commit();
                ++messages;
            }
        } catch (const DbError& e) {
            error(e.message());
        }
    }
    out() << "stored " << imports << ' ' << importedScores << ' ' << entries << ' ' << messages << ' ' << refused << ' '
          << errors << Qt::endl;
    for (const QString& e : firstErrors) std::fprintf(stderr, "desk %d: %s\n", id, qPrintable(e));
    return 0;
}

int parent(Engine engine, int processes, int seconds)
{
    if (engine == Engine::PostgreSQL && oa::test::pgUrl().isEmpty()) {
        std::fprintf(stderr, "OA_TEST_PG_URL is not set\n");
        return 2;
    }
    oa::test::SchoolDatabase db(engine);
    Session& s = db.session();
    prepare(s);
    const QString urlText = engine == Engine::SQLite ? QStringLiteral("sqlite:") + db.url().path
                                                     : oa::test::pgUrl() + QStringLiteral("?schema=") + db.url().schema;
    const int mid0 = s.scalar(QStringLiteral("select vid from varset where name='AllID'")).toInt();
    QList<QProcess*> children;
    for (int i = 0; i < processes; ++i) {
        auto* p = new QProcess;
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--child"), QString::number(i), QStringLiteral("--url"), urlText, QStringLiteral("--seconds"),
                  QString::number(seconds)});
        children << p;
    }
    int imports = 0, importedScores = 0, entries = 0, messages = 0, refused = 0, errors = 0;
    for (QProcess* p : children) {
        p->waitForFinished(-1);
        const QStringList f = QString::fromUtf8(p->readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        if (f.size() == 7 && f[0] == QLatin1String("stored")) {
            imports += f[1].toInt();
            importedScores += f[2].toInt();
            entries += f[3].toInt();
            messages += f[4].toInt();
            refused += f[5].toInt();
            errors += f[6].toInt();
        } else {
            ++errors;
        }
        delete p;
    }
    const int scores = s.scalar(QStringLiteral("select count(*) from stuscore")).toInt();
    const int doubled = s.scalar(QStringLiteral(
        "select count(*) from (select tongyibianhao, TestName, subject from stuscore "
        "group by tongyibianhao, TestName, subject having count(*) > 1) d")).toInt();
    const int stored = s.scalar(QStringLiteral("select count(*) from tongxinMeg")).toInt();
    const int queued = s.scalar(QStringLiteral("select count(*) from tongxinMegNew")).toInt();
    const int distinctMids = s.scalar(QStringLiteral("select count(distinct Mid) from tongxinMeg")).toInt();
    const int mid1 = s.scalar(QStringLiteral("select vid from varset where name='AllID'")).toInt();
    // Each once-only save: the rows one run makes, however many desktops ran it how often.
    struct Once {
        const char* name;
        QString sql;
        int expected;
    };
    const Once onces[] = {
        {"promoted students", QStringLiteral("select count(*) from students where Years='2027-2028'"), kStudents},
        {"enrolled students", QStringLiteral("select count(*) from students where grade='初三级' and class='09班'"), kNewStudents},
        {"staff accounts", QStringLiteral("select count(*) from teachers where Tno like 'T%'"), kNewStaff},
        {"pay rows", QStringLiteral("select count(*) from gongzi"), kPaid * int(kPayItems.size())},
    };
    bool oncesOk = true;
    QString onceLine;
    for (const Once& o : onces) {
        const int n = s.scalar(o.sql).toInt();
        // Nobody may have run it at all in a short run: none is fine, more than one run's rows is not.
        if (n != 0 && n != o.expected) oncesOk = false;
        onceLine += QStringLiteral(", %1 %2 (%3)").arg(QString::fromUtf8(o.name)).arg(n).arg(o.expected);
    }
    QString integrity = QStringLiteral("(not checked on this engine)");
    if (engine == Engine::SQLite) integrity = s.scalar(QStringLiteral("PRAGMA integrity_check")).toString();

    out() << engineName(engine) << ": " << processes << " processes, " << seconds << " s" << Qt::endl
          << "  imports saved " << imports << " (" << importedScores << " scores), typed scores " << entries << ", messages "
          << messages << ", refused as already there " << refused << ", errors " << errors << Qt::endl
          << "  stuscore rows " << scores << " (expected " << importedScores + entries << "), scores stored twice " << doubled
          << Qt::endl
          << "  messages " << stored << ", queue rows " << queued << ", distinct numbers " << distinctMids
          << ", counter advanced by " << mid1 - mid0 << " (expected " << messages << ")" << Qt::endl
          << "  once-only saves" << onceLine.mid(1) << Qt::endl
          << "  integrity check: " << integrity << Qt::endl;
    const bool ok = oncesOk && errors == 0 && doubled == 0 && scores == importedScores + entries && stored == messages &&
                    queued == messages && distinctMids == messages && mid1 - mid0 == messages &&
                    (engine != Engine::SQLite || integrity == QLatin1String("ok"));
    out() << (ok ? "OK" : "FAILED") << Qt::endl;
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    auto value = [&](const char* name, const QString& def) {
        const int i = a.indexOf(QString::fromLatin1(name));
        return i >= 0 && i + 1 < a.size() ? a[i + 1] : def;
    };
    const int seconds = value("--seconds", QStringLiteral("60")).toInt();
    if (a.contains(QStringLiteral("--child")))
        return child(value("--url", QString()), value("--child", QStringLiteral("0")).toInt(), seconds);
    const QString e = value("--engine", QStringLiteral("sqlite"));
    const Engine engine = e.startsWith(QLatin1String("p"), Qt::CaseInsensitive) ? Engine::PostgreSQL : Engine::SQLite;
    return parent(engine, value("--processes", QStringLiteral("4")).toInt(), seconds);
}
