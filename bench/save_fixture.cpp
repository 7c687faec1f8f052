// Fills a school database made by `migrator --create` for the whole-process save comparison
// (bench/save_vs_bare.sh): 8,000 students on the roll with an earlier exam's 80,000 scores, 5,000 roster rows
// to come, and writes beside it what both sides of the comparison read — the score sheet (.xlsx) the
// registrar imports and the same 80,000 rows as CSV for the bare insert (Python executemany, psql \copy).
//
//     save_fixture --database URL --dir DIR
#include "common/db/Session.h"
#include "common/sheets/SheetWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

using namespace oa;

namespace {

const QString kYear = QStringLiteral("2026-2027");
const QStringList kSubjects = {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语"), QStringLiteral("物理"),
                               QStringLiteral("化学"), QStringLiteral("政治"), QStringLiteral("历史"), QStringLiteral("地理"),
                               QStringLiteral("生物"), QStringLiteral("体育")};
const QStringList kGrades = {QStringLiteral("初一级"), QStringLiteral("初二级"), QStringLiteral("初三级"), QStringLiteral("高一级")};
constexpr int kStudents = 8000;

QString className(int c) { return QStringLiteral("%1班").arg(c, 2, 10, QLatin1Char('0')); }

struct Who {
    QString grade, cls, name;
    int number;
};
Who student(int i)
{
    return {kGrades[(i / 2000) % kGrades.size()], className((i / 50) % 40 + 1), QStringLiteral("学生%1").arg(i), i % 50 + 1};
}
int scoreOf(int i, int k) { return (i * 7 + k * 13) % 101; }

void setList(Session& s, const QString& key, const QStringList& values)
{
    s.exec(QStringLiteral("delete from varset where name=:n"), {{QStringLiteral("n"), key}});
    Statement ins(s, QStringLiteral("insert into varset(name,vid,vname,vname1,shuoming) values(:n,:v,:x,'','')"));
    for (int i = 0; i < values.size(); ++i)
        ins.bind(QStringLiteral("n"), key).bind(QStringLiteral("v"), i + 1).bind(QStringLiteral("x"), values[i]).exec();
}

void fill(Session& s)
{
    QStringList classes;
    for (int c = 1; c <= 40; ++c) classes << className(c);
    Transaction tx(s);
    setList(s, QStringLiteral("xueqi"), {kYear});
    setList(s, QStringLiteral("nowxueqi"), {kYear});
    setList(s, QStringLiteral("grade"), kGrades);
    setList(s, QStringLiteral("class"), classes);
    setList(s, QStringLiteral("subject"), kSubjects);
    setList(s, QStringLiteral("TestName"), {QStringLiteral("期中考试"), QStringLiteral("期末考试")});
    setList(s, QStringLiteral("nowtestname"), {QStringLiteral("期末考试")});
    Statement st(s, QStringLiteral("insert into students(Years,grade,class,Number,Uname,tongyibianhao,sex,jifen,是否离校) "
                                   "values(:y,:g,:c,:n,:u,:t,'男','是','')"));
    Statement sc(s, QStringLiteral("insert into stuscore(Years,grade,class,Number,Uname,TestName,subject,score,iorder,upname) "
                                   "values(:y,:g,:c,:n,:u,'期中考试',:sub,80,1,'文件:期中.xls')"));
    for (int i = 0; i < kStudents; ++i) {
        const Who w = student(i);
        st.bind({{QStringLiteral("y"), kYear}, {QStringLiteral("g"), w.grade}, {QStringLiteral("c"), w.cls},
                 {QStringLiteral("n"), w.number}, {QStringLiteral("u"), w.name}, {QStringLiteral("t"), QStringLiteral("G%1").arg(i)}})
            .exec();
        for (const QString& sub : kSubjects)
            sc.bind({{QStringLiteral("y"), kYear}, {QStringLiteral("g"), w.grade}, {QStringLiteral("c"), w.cls},
                     {QStringLiteral("n"), w.number}, {QStringLiteral("u"), w.name}, {QStringLiteral("sub"), sub}})
                .exec();
    }
    tx.commit();
}

void writeSheet(const QString& path)
{
    SheetWriter w;
    const QStringList head = QStringList{QStringLiteral("级别"), QStringLiteral("班别"), QStringLiteral("学号"), QStringLiteral("姓名")} + kSubjects;
    for (int c = 0; c < head.size(); ++c) w.setCell(0, c, head[c]);
    for (int i = 0; i < kStudents; ++i) {
        const Who w0 = student(i);
        w.setCell(i + 1, 0, w0.grade);
        w.setCell(i + 1, 1, w0.cls);
        w.setCell(i + 1, 2, w0.number);
        w.setCell(i + 1, 3, w0.name);
        for (int k = 0; k < kSubjects.size(); ++k) w.setCell(i + 1, 4 + k, scoreOf(i, k));
    }
    w.save(path);
}

// The rows the save writes, column for column (tongyibianhao … upIp), upIp empty meaning NULL.
void writeCsv(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw DbError(QStringLiteral("cannot write ") + path);
    QTextStream out(&f);
    for (int i = 0; i < kStudents; ++i) {
        const Who w = student(i);
        for (int k = 0; k < kSubjects.size(); ++k)
            out << QStringLiteral("G%1,%2,%3,%4,%5,%6,是,男,期末考试,%7,%8,%9,文件:期末成绩.xlsx,\n")
                       .arg(i).arg(kYear, w.grade, w.cls).arg(w.number).arg(w.name, kSubjects[k]).arg(scoreOf(i, k))
                       .arg((5 + k) * 100 + i + 1);  // the grid's column 0 is the row number
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int d = args.indexOf(QStringLiteral("--database")), o = args.indexOf(QStringLiteral("--dir"));
    if (d < 0 || o < 0 || d + 1 >= args.size() || o + 1 >= args.size()) {
        QTextStream(stderr) << "usage: save_fixture --database URL --dir DIR\n";
        return 2;
    }
    try {
        QString why;
        const auto url = ConnectionUrl::parse(args[d + 1], &why);
        if (!url) throw DbError(why);
        auto s = Session::open(*url);
        fill(*s);
        writeSheet(args[o + 1] + QStringLiteral("/scores8000.xlsx"));
        writeCsv(args[o + 1] + QStringLiteral("/scores80000.csv"));
    } catch (const std::exception& e) {
        QTextStream(stderr) << e.what() << "\n";
        return 1;
    }
    return 0;
}
