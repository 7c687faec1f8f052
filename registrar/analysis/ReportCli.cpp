/*
 * Runs the score analysis without a window. runReportCli parses the options with
 * QCommandLineParser and checks them, then opens a session with openHeadless. It checks the year,
 * grade and exams against the system lists and checks that each named exam has counted scores.
 * Only then does it analyse and export. Argument, database and data problems end with status 2
 * after a message on err; a SheetError from the export gives 3; success gives 0 after a summary on
 * out.
 */
#include "registrar/analysis/ReportCli.h"

#include "common/db/HeadlessOpen.h"
#include "common/sheets/Sheet.h"
#include "registrar/analysis/AnalysisExport.h"
#include "registrar/analysis/ScoreAnalysis.h"

#include <QCommandLineParser>

namespace oa {

namespace {

// Kept as UTF-8 bytes and turned into a QString with fromUtf8 when printed.
const char* const kUsage =
    "用法：registrar --database URL --report scores --year 学年度 --exam 考试名称 --grade 级别 [--compare 对比考试]\n"
    "                --output 文件.xlsx\n"
    "  成绩分析：班级科目、科任、学生名次、分数段四张表和图表写入一个 .xlsx 文件。\n"
    "  退出码：0 完成，2 参数或数据库错误、考试没有成绩，3 文件不能写入。\n"
    "  --password-file FILE  数据库密码文件（第一行）\n";

// On a miss, prints the rejected value together with every allowed value joined by 、.
bool inList(const QString& what, const QString& value, const QStringList& list, QTextStream& err)
{
    if (list.contains(value)) return true;
    err << what << "“" << value << "”不在系统列表中：" << list.join(QStringLiteral("、")) << Qt::endl;
    return false;
}

}  // namespace

// Only an exact "--report" or the "--report=" form matches, so an option such as "--reports" does
// not.
bool isReportCommand(const QStringList& arguments)
{
    for (const QString& a : arguments)
        if (a == QStringLiteral("--report") || a.startsWith(QStringLiteral("--report="))) return true;
    return false;
}

int runReportCli(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    QCommandLineParser p;
    p.addOptions({{QStringLiteral("database"), QStringLiteral("数据库"), QStringLiteral("URL")},
                  {QStringLiteral("settings"), QStringLiteral("连接设置文件"), QStringLiteral("FILE")},
                  {QStringLiteral("password-file"), QStringLiteral("数据库密码文件"), QStringLiteral("FILE")},
                  {QStringLiteral("report"), QStringLiteral("报表"), QStringLiteral("KIND")},
                  {QStringLiteral("year"), QStringLiteral("学年度"), QStringLiteral("Y")},
                  {QStringLiteral("exam"), QStringLiteral("考试名称"), QStringLiteral("E")},
                  {QStringLiteral("grade"), QStringLiteral("级别"), QStringLiteral("G")},
                  {QStringLiteral("compare"), QStringLiteral("对比考试"), QStringLiteral("EXAM")},
                  {QStringLiteral("output"), QStringLiteral("输出文件"), QStringLiteral("FILE")}});
    // Every return through usage gives exit status 2. The reason, when there is one, is printed
    // before the usage text and the password help.
    auto usage = [&](const QString& why) {
        if (!why.isEmpty()) err << why << Qt::endl;
        err << QString::fromUtf8(kUsage) << passwordHelp() << Qt::endl;
        return 2;
    };
    // The whole list, with the program name first, is passed in, which is what
    // QCommandLineParser::parse expects.
    if (!p.parse(arguments)) return usage(p.errorText());
    if (!p.positionalArguments().isEmpty())
        return usage(QStringLiteral("多余的参数：") + p.positionalArguments().join(QLatin1Char(' ')));
    if (p.value(QStringLiteral("report")) != QStringLiteral("scores")) return usage(QStringLiteral("--report 必须是 scores"));
    // An option given with an empty value counts as missing.
    for (const char* need : {"year", "exam", "grade", "output"})
        if (p.value(QString::fromLatin1(need)).isEmpty()) return usage(QStringLiteral("需要 --%1").arg(QString::fromLatin1(need)));
    AnalysisRequest req{p.value(QStringLiteral("year")), p.value(QStringLiteral("exam")), p.value(QStringLiteral("grade")),
                        p.value(QStringLiteral("compare"))};
    // This catches --compare given with an empty value, which the empty-means-absent rule used
    // elsewhere would otherwise let through silently.
    if (p.isSet(QStringLiteral("compare")) && req.compare.isEmpty()) return usage(QStringLiteral("--compare 需要考试名称"));
    if (!req.compare.isEmpty() && req.compare == req.exam) return usage(QStringLiteral("对比考试不能是同一次考试"));
    const QString output = p.value(QStringLiteral("output"));

    HeadlessTarget t{p.value(QStringLiteral("database")), p.value(QStringLiteral("settings")), std::nullopt, false};
    t.passwordFile = p.value(QStringLiteral("password-file"));
    std::unique_ptr<Session> s = openHeadless(t, err);
    // A null session ends the run with status 2 and no extra message here.
    if (!s) return 2;
    try {
        ScoreAnalysis a(*s);
        // Checked in order: year, grade, exam, then the compared exam when one is named.
        if (!inList(QStringLiteral("学年度"), req.year, a.years(), err)) return 2;
        if (!inList(QStringLiteral("级别"), req.grade, a.grades(), err)) return 2;
        if (!inList(QStringLiteral("考试名称"), req.exam, a.exams(), err)) return 2;
        if (!req.compare.isEmpty() && !inList(QStringLiteral("考试名称"), req.compare, a.exams(), err)) return 2;
        // An empty compare value is skipped, so a single exam is checked only once.
        for (const QString& exam : {req.exam, req.compare}) {
            if (exam.isEmpty() || a.hasScores(req.year, exam, req.grade)) continue;
            err << req.year << " " << req.grade << " " << exam << " 没有成绩" << Qt::endl;
            return 2;
        }
        const ScoreAnalysisResult r = a.analyse(req);
        exportAnalysis(r, output);
        out << "已写入 " << output << "：" << r.classes.size() << " 个班，" << r.subjects.size() << " 个科目，"
            << r.students.size() << " 名学生" << Qt::endl;
        return 0;
    } catch (const DbError& e) {
        err << "数据库错误：" << e.message() << Qt::endl;
        return 2;
    } catch (const SheetError& e) {
        err << QString::fromUtf8(e.what()) << Qt::endl;
        return 3;
    }
}

}  // namespace oa
