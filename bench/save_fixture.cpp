// Fills a school database made by `migrator --create` for the whole-process save comparison
// (bench/save_vs_bare.sh): 8,000 students on the roll with an earlier exam's 80,000 scores, and writes beside it
// what both sides of the comparison read — the score sheet (.xlsx) and the roster of 5,000 new students (.xlsx)
// the registrar imports, and the same rows as CSV for the bare insert (Python executemany, psql \copy). In the
// CSV files \N stands for NULL.
//
//     save_fixture --database URL --dir DIR
#include "school_fixture.h"

#include "common/db/Session.h"
#include "common/sheets/SheetWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

using namespace oa;
using namespace oa::fixture;

namespace {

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

// The rows the save writes, column for column (tongyibianhao … upIp).
void writeCsv(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw DbError(QStringLiteral("cannot write ") + path);
    QTextStream out(&f);
    for (int i = 0; i < kStudents; ++i) {
        const Who w = student(i);
        for (int k = 0; k < kSubjects.size(); ++k)
            out << QStringLiteral("G%1,%2,%3,%4,%5,%6,是,男,期末考试,%7,%8,%9,文件:期末成绩.xlsx,\\N\n")
                       .arg(i).arg(kYear, w.grade, w.cls).arg(w.number).arg(w.name, kSubjects[k]).arg(scoreOf(i, k))
                       .arg((5 + k) * 100 + i + 1);  // the grid's column 0 is the row number
    }
}

constexpr int kRoster = 5000;

void writeRosterSheet(const QString& path)
{
    const QList<QStringList> rows = rosterRows(kRoster);
    SheetWriter w;
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            if (r > 0 && c == 2) w.setCell(r, c, rows[r][c].toInt());  // 学号 as a number, as schools keep it
            else w.setCell(r, c, rows[r][c]);
        }
    w.save(path);
}

// The students rows the roster import writes: Years, grade, class, tongyibianhao, Number, Uname, jifen, sex,
// jiazhangxingming, jiatingdizhi, birthday, minzu, phoneNo, 身份证号码, xsquxiang, upName, 专业代码, 专业名称 (the
// import writes NULL into the last two, whose default is empty text; every other column is NULL on both sides).
void writeRosterCsv(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw DbError(QStringLiteral("cannot write ") + path);
    QTextStream out(&f);
    const QList<QStringList> rows = rosterRows(kRoster);
    for (int r = 1; r < rows.size(); ++r) {
        const QStringList& c = rows[r];
        const QDate born = QDate::fromString(c[6], QStringLiteral("yyyy-M-d"));
        out << kRosterYear << ',' << c[0] << ',' << c[1] << ',' << c[4] << ',' << c[2] << ',' << c[3] << ",是," << c[5] << ','
            << c[7] << ',' << c[8] << ',' << born.toString(QStringLiteral("yyyy-MM-dd 00:00:00.000")) << ',' << c[10] << ','
            << c[9] << ',' << c[11] << ",\"\",文件:roster5000.xlsx,\\N,\\N\n";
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
        fillLists(*s);
        fillSchool(*s);
        writeSheet(args[o + 1] + QStringLiteral("/scores8000.xlsx"));
        writeCsv(args[o + 1] + QStringLiteral("/scores80000.csv"));
        writeRosterSheet(args[o + 1] + QStringLiteral("/roster5000.xlsx"));
        writeRosterCsv(args[o + 1] + QStringLiteral("/roster5000.csv"));
    } catch (const std::exception& e) {
        QTextStream(stderr) << e.what() << "\n";
        return 1;
    }
    return 0;
}
