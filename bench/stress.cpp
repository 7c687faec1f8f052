// Many desktops on one database, for a while, then a count. Not a test and not a benchmark: a program to run by
// hand against SQLite and PostgreSQL.
//
//   stress [--engine sqlite|postgresql] [--processes N] [--seconds S]
//
// The parent makes a school database (a temporary SQLite file, or a schema of its own on the PostgreSQL that
// OA_TEST_PG_URL names), starts N copies of itself, each of which imports small score sheets, enters single
// scores under the exam's lock and sends chat messages (a counter value and two rows in one transaction) as
// fast as it can, and reports what it stored. Then the parent counts: no score twice, no row lost, every
// message number once, and on SQLite a clean integrity check.
#include "TestDb.h"

#include "common/platform/Machine.h"
#include "common/ui/Prompter.h"
#include "registrar/imports/ScoreImport.h"
#include "common/sheets/SheetReader.h"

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
                const Params key{{QStringLiteral("t"), QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0'))},
                                 {QStringLiteral("sub"), subject}};
                if (s->scalar(QStringLiteral("select count(*) from stuscore where TestName='录入' and tongyibianhao=:t and subject=:sub"), key)
                        .toInt() > 0) {
                    ++refused;
                    continue;
                }
                s->exec(QStringLiteral("insert into stuscore(tongyibianhao,Years,grade,class,Number,Uname,TestName,subject,score,upname) "
                                       "select tongyibianhao,Years,grade,class,Number,Uname,'录入',:sub,75,'typed' from students "
                                       "where tongyibianhao=:t"),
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
    QString integrity = QStringLiteral("(not checked on this engine)");
    if (engine == Engine::SQLite) integrity = s.scalar(QStringLiteral("PRAGMA integrity_check")).toString();

    out() << engineName(engine) << ": " << processes << " processes, " << seconds << " s" << Qt::endl
          << "  imports saved " << imports << " (" << importedScores << " scores), typed scores " << entries << ", messages "
          << messages << ", refused as already there " << refused << ", errors " << errors << Qt::endl
          << "  stuscore rows " << scores << " (expected " << importedScores + entries << "), scores stored twice " << doubled
          << Qt::endl
          << "  messages " << stored << ", queue rows " << queued << ", distinct numbers " << distinctMids
          << ", counter advanced by " << mid1 - mid0 << " (expected " << messages << ")" << Qt::endl
          << "  integrity check: " << integrity << Qt::endl;
    const bool ok = errors == 0 && doubled == 0 && scores == importedScores + entries && stored == messages &&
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
