/*
 * Builds the score analysis of one exam for a year and grade from stuscore rows. Its settings are
 * kept in varset: full marks per subject, and pass and excellent lines as percents of full marks.
 * analyse reads these and the score lines, loads the exam's rows once and derives the subject and
 * class lists. It then folds each counted score into class, grade and distribution figures in one
 * pass, and builds the class, teacher and student rows from them. Only rows with jifen equal to 是
 * and a non-null score enter any figure; a student is identified by class, number and name
 * together.
 */
#include "registrar/analysis/ScoreAnalysis.h"

#include "common/db/Locks.h"

#include "common/config/VarSet.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <map>

namespace oa {

namespace {

const QString kFullMarksKey = QStringLiteral("成绩分析满分");
const QString kPassKey = QStringLiteral("成绩分析及格线");
const QString kExcellentKey = QStringLiteral("成绩分析优秀线");
// The jifen value that marks a score as counted.
const QString kCounted = QStringLiteral("是");

// A student key needs all three parts to match; the same number under another name or class counts
// as a different student.
QString studentKey(const QString& cls, int number, const QString& name)
{
    return cls + QChar(0x1f) + QString::number(number) + QChar(0x1f) + name;
}

}  // namespace

// The first score sets both extremes, so the zero initial values never leak into highest or
// lowest. The pass, excellent and line checks use >=, so a score exactly on a mark counts: with
// full marks 120 and a 60% pass line, 72 passes.
void SubjectFigures::add(double score, double passMark, double excellentMark, std::optional<double> line)
{
    if (sat == 0) highest = lowest = score;
    highest = std::max(highest, score);
    lowest = std::min(lowest, score);
    ++sat;
    sum += score;
    if (score >= passMark) ++pass;
    if (score >= excellentMark) ++excellent;
    // hasLine follows the latest call; in analyse every call for one subject gets the same line,
    // so the flag stays consistent.
    hasLine = line.has_value();
    if (line && score >= *line) ++aboveLine;
}

void SubjectFigures::merge(const SubjectFigures& o)
{
    // An empty group is ignored so its zero extremes cannot pull lowest down; an empty receiver
    // takes the other group's extremes as they are.
    if (o.sat == 0) return;
    if (sat == 0) {
        highest = o.highest;
        lowest = o.lowest;
    } else {
        highest = std::max(highest, o.highest);
        lowest = std::min(lowest, o.lowest);
    }
    sat += o.sat;
    sum += o.sum;
    pass += o.pass;
    excellent += o.excellent;
    aboveLine += o.aboveLine;
    hasLine = hasLine || o.hasLine;
}

namespace analysis {

QString average(double v) { return QString::number(v, 'f', 2); }
QString rate(double percent) { return QString::number(percent, 'f', 1) + QLatin1Char('%'); }
QString score(double v) { return QString::number(v, 'g', 12); }

// Positive changes get an explicit sign: 3 gives "+3", while -2 and 0 print as "-2" and "0". No
// value gives an empty string.
QString rankChange(std::optional<int> change)
{
    if (!change) return QString();
    return *change > 0 ? QStringLiteral("+%1").arg(*change) : QString::number(*change);
}

// With full marks 150, band 2 gives "30-45"; the 'g' format with 12 digits drops trailing zeros.
QString bandLabel(double fullMarks, int band)
{
    return score(fullMarks * band / 10) + QLatin1Char('-') + score(fullMarks * (band + 1) / 10);
}

// Competition ranking, returned in input order. For {90, 85, 90, 70}, the stable sort gives
// indices 0, 2, 1, 3 and the ranks are {1, 3, 1, 4}: ties share the first one's rank and the next
// rank skips. Empty input gives an empty result.
QVector<int> competitionRanks(const QVector<double>& values)
{
    QVector<int> order(values.size());
    for (int i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return values[a] > values[b]; });
    QVector<int> ranks(values.size(), 0);
    for (int k = 0; k < order.size(); ++k)
        ranks[order[k]] = (k > 0 && values[order[k]] == values[order[k - 1]]) ? ranks[order[k - 1]] : k + 1;
    return ranks;
}

}  // namespace analysis

// These lists and the current year and exam come straight from varset.
QStringList ScoreAnalysis::years() { return VarSet::list(s_, QStringLiteral("xueqi")); }
QStringList ScoreAnalysis::grades() { return VarSet::list(s_, QStringLiteral("grade")); }
QStringList ScoreAnalysis::exams() { return VarSet::list(s_, QStringLiteral("TestName")); }
QString ScoreAnalysis::currentYear() { return VarSet::value(s_, QStringLiteral("nowxueqi")); }
QString ScoreAnalysis::currentExam() { return VarSet::value(s_, QStringLiteral("nowtestname")); }

QHash<QString, int> ScoreAnalysis::fullMarksOf(const QString& year, const QString& grade)
{
    QHash<QString, int> out;
    Statement q = s_.exec(QStringLiteral("select vname, vid from varset where name=:name and vname1=:years and vname2=:grade order by vid"),
                          {{QStringLiteral("name"), kFullMarksKey}, {QStringLiteral("years"), year}, {QStringLiteral("grade"), grade}});
    // Rows come in ascending vid order and QHash::insert replaces, so when a subject has several
    // rows the largest positive mark wins. Values of zero or below are dropped.
    while (q.next())
        if (q.value(1).toInt() > 0) out.insert(q.value(0).toString(), q.value(1).toInt());
    return out;
}

int ScoreAnalysis::fullMarks(const QString& year, const QString& grade, const QString& subject)
{
    // A subject with no stored full marks counts as 100.
    return fullMarksOf(year, grade).value(subject, 100);
}

bool ScoreAnalysis::setFullMarks(const QString& year, const QString& grade, const QString& subject, int marks)
{
    // Out-of-range marks or an empty key return false without touching the database.
    if (marks < 1 || marks > 1000 || year.isEmpty() || grade.isEmpty() || subject.isEmpty()) return false;
    const Params key = {{QStringLiteral("name"), kFullMarksKey}, {QStringLiteral("subject"), subject},
                        {QStringLiteral("years"), year}, {QStringLiteral("grade"), grade}};
    Transaction tx(s_);
    s_.lockForTransaction(locks::settings());
    // Delete then insert, inside one transaction under the settings lock, leaves exactly one row
    // for the subject, year and grade.
    s_.exec(QStringLiteral("delete from varset where name=:name and vname=:subject and vname1=:years and vname2=:grade"), key);
    Params p = key;
    p.append({QStringLiteral("marks"), marks});
    p.append({QStringLiteral("note"), QStringLiteral("科目满分（学期、级别、科目）")});
    s_.exec(QStringLiteral("insert into varset(name,vid,vname,vname1,vname2,shuoming) values(:name,:marks,:subject,:years,:grade,:note)"), p);
    tx.commit();
    return true;
}

AnalysisThresholds ScoreAnalysis::thresholds()
{
    AnalysisThresholds t;
    // A missing row or a stored value outside 1..100 falls back to the AnalysisThresholds default.
    const auto read = [&](const QString& key, double fallback) {
        const QVariant v = s_.scalar(QStringLiteral("select vid from varset where name=:name"), {{QStringLiteral("name"), key}});
        const int pct = v.isNull() ? 0 : v.toInt();
        return pct >= 1 && pct <= 100 ? double(pct) : fallback;
    };
    t.pass = read(kPassKey, t.pass);
    t.excellent = read(kExcellentKey, t.excellent);
    return t;
}

bool ScoreAnalysis::setThresholds(int pass, int excellent)
{
    // Both lines must lie in 1..100 and the excellent line may not be below the pass line;
    // otherwise false is returned and nothing is written.
    if (pass < 1 || pass > 100 || excellent < 1 || excellent > 100 || excellent < pass) return false;
    Transaction tx(s_);
    s_.lockForTransaction(locks::settings());
    const auto write = [&](const QString& key, int pct, const QString& note) {
        s_.exec(QStringLiteral("delete from varset where name=:name"), {{QStringLiteral("name"), key}});
        s_.exec(QStringLiteral("insert into varset(name,vid,vname,shuoming) values(:name,:vid,:vname,:note)"),
                {{QStringLiteral("name"), key}, {QStringLiteral("vid"), pct}, {QStringLiteral("vname"), QString::number(pct)},
                 {QStringLiteral("note"), note}});
    };
    write(kPassKey, pass, QStringLiteral("成绩分析：及格线，满分的百分数"));
    write(kExcellentKey, excellent, QStringLiteral("成绩分析：优秀线，满分的百分数"));
    tx.commit();
    return true;
}

bool ScoreAnalysis::hasScores(const QString& year, const QString& exam, const QString& grade)
{
    // Only counted, non-null scores are counted, matching what analyse puts into its figures.
    const QVariant n = s_.scalar(QStringLiteral("select count(*) from stuscore where Years=:years and grade=:grade and "
                                                "TestName=:testname and jifen=:jifen and score is not null"),
                                 {{QStringLiteral("years"), year}, {QStringLiteral("grade"), grade},
                                  {QStringLiteral("testname"), exam}, {QStringLiteral("jifen"), kCounted}});
    return n.toLongLong() > 0;
}

QStringList ScoreAnalysis::subjectOrder()
{
    QStringList out;
    Statement q = s_.exec(QStringLiteral("select subject from subjectorder order by vid"));
    while (q.next()) out << q.value(0).toString();
    return out;
}

QStringList ScoreAnalysis::subjectsOf(const QString& year, const QString& exam, const QString& grade)
{
    QSet<QString> have;
    // Unlike analyse, this takes subjects from every row, counted or not. Subjects in subjectorder
    // come first in that order and the rest follow sorted.
    Statement q = s_.exec(QStringLiteral("select distinct subject from stuscore where Years=:years and grade=:grade and TestName=:testname"),
                          {{QStringLiteral("years"), year}, {QStringLiteral("grade"), grade}, {QStringLiteral("testname"), exam}});
    while (q.next()) have.insert(q.value(0).toString());
    QStringList out;
    for (const QString& sname : subjectOrder())
        if (have.remove(sname)) out << sname;
    QStringList rest(have.begin(), have.end());
    rest.sort();
    return out + rest;
}

QList<ScoreAnalysis::Row> ScoreAnalysis::scoreRows(const QString& year, const QString& exam, const QString& grade)
{
    QList<Row> out;
    Statement q(s_, QStringLiteral("select class, Number, Uname, subject, score, jifen from stuscore "
                                   "where Years=:years and grade=:grade and TestName=:testname"));
    // Forward-only reading lets the driver drop each row once it is read; every row is copied into
    // out.
    q.query().setForwardOnly(true);
    q.bind(QStringLiteral("years"), year).bind(QStringLiteral("grade"), grade).bind(QStringLiteral("testname"), exam).exec();
    while (q.next()) {
        Row r;
        r.cls = q.value(0).toString();
        r.number = q.value(1).toInt();
        r.name = q.value(2).toString();
        r.subject = q.value(3).toString();
        const QVariant v = q.value(4);
        // A null score stays an empty optional, so it is distinguishable from a real 0.
        if (!v.isNull()) r.score = v.toDouble();
        r.counted = q.value(5).toString() == kCounted;
        out << r;
    }
    return out;
}

namespace {

// Totals and ranks of one exam's students; only counted scores add up, only students with one are ranked.
struct Ranking {
    QHash<QString, int> index;   // student key -> position in students
    QList<StudentFigures> students;
};

// Students appear in the order of their first row, and two rows of one subject add up. A student
// without any counted score keeps gradeRank and classRank at 0.
template <typename Rows>
Ranking rankStudents(const Rows& rows)
{
    Ranking r;
    for (const auto& row : rows) {
        const QString key = studentKey(row.cls, row.number, row.name);
        auto it = r.index.find(key);
        if (it == r.index.end()) {
            it = r.index.insert(key, int(r.students.size()));
            StudentFigures s;
            s.cls = row.cls;
            s.number = row.number;
            s.name = row.name;
            r.students << s;
        }
        StudentFigures& s = r.students[*it];
        if (row.counted && row.score) {
            s.counted = true;
            s.total += *row.score;
            s.scores.insert(row.subject, s.scores.value(row.subject) + *row.score);
        }
    }
    QVector<double> totals;
    QVector<int> who;
    // Per class, the totals and the positions in students are kept side by side, so the ranks can
    // be written back.
    QHash<QString, QPair<QVector<double>, QVector<int>>> byClass;
    for (int i = 0; i < r.students.size(); ++i) {
        const StudentFigures& s = r.students[i];
        if (!s.counted) continue;
        totals << s.total;
        who << i;
        auto& c = byClass[s.cls];
        c.first << s.total;
        c.second << i;
    }
    const QVector<int> grade = analysis::competitionRanks(totals);
    // grade[k] belongs to the student at who[k], because both vectors were filled in the same
    // loop.
    for (int k = 0; k < who.size(); ++k) r.students[who[k]].gradeRank = grade[k];
    for (auto it = byClass.cbegin(); it != byClass.cend(); ++it) {
        const QVector<int> cr = analysis::competitionRanks(it->first);
        for (int k = 0; k < cr.size(); ++k) r.students[it->second[k]].classRank = cr[k];
    }
    return r;
}

using ClassSubjectFigures = std::map<std::pair<QString, QString>, SubjectFigures>;   // (class, subject)

// Score lines: the first typed line of a subject counts (the table does not forbid a second row).
QHash<QString, double> scoreLines(Session& s, const Params& exam)
{
    QHash<QString, double> lines;
    // Ordered by id, so the row typed first wins for each subject; later rows are skipped by the
    // contains check.
    Statement q = s.exec(QStringLiteral("select subject, quxian from stuQuXian where years=:years and grade=:grade and "
                                        "TestName=:testname and quxian is not null order by id"), exam);
    while (q.next())
        if (!lines.contains(q.value(0).toString())) lines.insert(q.value(0).toString(), q.value(1).toDouble());
    return lines;
}

// Subject teachers: each assigned teacher's classes of a subject, and their sum when there are several.
QList<TeacherFigures> teacherRows(Session& s, const AnalysisRequest& req, const QStringList& subjects,
                                  const ClassSubjectFigures& byClass)
{
    QList<TeacherFigures> out;
    Statement q = s.exec(QStringLiteral("select teacher, class, subject from keren where years=:years and grade=:grade"),
                         {{QStringLiteral("years"), req.year}, {QStringLiteral("grade"), req.grade}});
    // A year copied twice holds every row twice: one assignment counts once.
    std::map<QString, std::map<int, QSet<QString>>> assigned;   // teacher -> subject index -> classes
    while (q.next()) {
        const QString teacher = q.value(0).toString().trimmed();
        // Rows with a blank teacher or a subject outside the analysed subjects are skipped.
        const int si = int(subjects.indexOf(q.value(2).toString()));
        if (teacher.isEmpty() || si < 0) continue;
        assigned[teacher][si].insert(q.value(1).toString());
    }
    // std::map keys give teachers in sorted order and each teacher's subjects in analysis order.
    for (const auto& [teacher, bySubject] : assigned)
        for (const auto& [si, classes] : bySubject) {
            const QString& sname = subjects[si];
            QStringList sorted(classes.begin(), classes.end());
            sorted.sort();
            SubjectFigures sum;
            int n = 0;
            for (const QString& c : sorted) {
                auto it = byClass.find({c, sname});
                // A class of the assignment with no counted scores in that subject produces no
                // row.
                if (it == byClass.end() || it->second.sat == 0) continue;
                out << TeacherFigures{teacher, sname, c, it->second};
                sum.merge(it->second);
                ++n;
            }
            // The sum row is added only when a teacher has more than one class in a subject. Two
            // classes averaging 80 over 40 students and 70 over 10 give 78 together, because sums
            // and counts merge.
            if (n > 1) out << TeacherFigures{teacher, sname, analysis::kTeacherSum, sum};
        }
    return out;
}

// Each class's figures per subject with its rank among the classes (competition ranking of the averages),
// then the grade's row per subject.
QList<ClassFigures> classRows(const QStringList& classes, const QStringList& subjects, const ClassSubjectFigures& byClass,
                              const QHash<QString, SubjectFigures>& byGrade)
{
    QList<ClassFigures> out;
    QHash<QString, QHash<QString, int>> classRank;   // subject -> class -> rank
    for (const QString& sname : subjects) {
        QVector<double> avgs;
        QStringList who;
        for (const QString& c : classes) {
            auto it = byClass.find({c, sname});
            if (it == byClass.end() || it->second.sat == 0) continue;
            avgs << it->second.average();
            who << c;
        }
        // Classes are ranked by their averages within each subject; averages 82.5, 79.0 and 82.5
        // give ranks 1, 3 and 1.
        const QVector<int> ranks = analysis::competitionRanks(avgs);
        for (int k = 0; k < who.size(); ++k) classRank[sname].insert(who[k], ranks[k]);
    }
    for (const QString& c : classes)
        for (const QString& sname : subjects) {
            auto it = byClass.find({c, sname});
            if (it == byClass.end() || it->second.sat == 0) continue;
            out << ClassFigures{c, sname, it->second, classRank[sname].value(c)};
        }
    // The grade row always has rank 0, so it is never shown as ranked.
    for (const QString& sname : subjects) out << ClassFigures{analysis::kGradeRow, sname, byGrade.value(sname), 0};
    return out;
}

}  // namespace

ScoreAnalysisResult ScoreAnalysis::analyse(const AnalysisRequest& req)
{
    ScoreAnalysisResult res;
    res.request = req;
    res.thresholds = thresholds();
    const QHash<QString, int> full = fullMarksOf(req.year, req.grade);
    const Params exam = {{QStringLiteral("years"), req.year}, {QStringLiteral("grade"), req.grade}, {QStringLiteral("testname"), req.exam}};

    const QHash<QString, double> lines = scoreLines(s_, exam);

    const QList<Row> rows = scoreRows(req.year, req.exam, req.grade);

    // Subjects and classes present, in the school's order.
    QSet<QString> subjectSet, classSet;
    // Classes come from every row, but subjects only from counted scores, so a class with nothing
    // counted appears in res.classes without any class row.
    for (const Row& r : rows) {
        classSet.insert(r.cls);
        if (r.counted && r.score) subjectSet.insert(r.subject);
    }
    for (const QString& sname : subjectOrder())
        if (subjectSet.remove(sname)) res.subjects << sname;
    QStringList rest(subjectSet.begin(), subjectSet.end());
    rest.sort();
    res.subjects += rest;
    res.classes = QStringList(classSet.begin(), classSet.end());
    res.classes.sort();

    auto fullOf = [&](const QString& subject) { return double(full.value(subject, 100)); };

    // Class by subject and grade figures, and the distribution, in one pass.
    ClassSubjectFigures byClass;
    QHash<QString, SubjectFigures> byGrade;
    QHash<QString, Distribution> dist;
    for (const QString& sname : res.subjects) {
        Distribution d;
        d.subject = sname;
        d.fullMarks = fullOf(sname);
        dist.insert(sname, d);
    }
    for (const Row& r : rows) {
        if (!r.counted || !r.score) continue;
        const double fm = fullOf(r.subject);
        // With full marks 150 and a pass line of 60, the pass mark is 90.
        const double passMark = fm * res.thresholds.pass / 100;
        const double excellentMark = fm * res.thresholds.excellent / 100;
        const std::optional<double> line = lines.contains(r.subject) ? std::optional<double>(lines.value(r.subject)) : std::nullopt;
        byClass[{r.cls, r.subject}].add(*r.score, passMark, excellentMark, line);
        byGrade[r.subject].add(*r.score, passMark, excellentMark, line);
        // A score of 75 out of 100 gives floor(7.5) = 7, the 70–80% band. A full score gives 10
        // and is clamped into band 9; a negative score goes to band 0.
        const int band = std::clamp(int(std::floor(*r.score * 10 / fm)), 0, 9);
        ++dist[r.subject].bands[band];
    }
    res.classRows = classRows(res.classes, res.subjects, byClass, byGrade);
    for (const QString& sname : res.subjects) res.distribution << dist.value(sname);

    res.teacherRows = teacherRows(s_, req, res.subjects, byClass);

    // Students: totals and ranks, and the grade rank of the compared exam.
    Ranking now = rankStudents(rows);
    res.students = now.students;
    if (!req.compare.isEmpty()) {
        res.compared = true;
        // The compared exam is ranked on its own. A student absent from it, or uncounted there,
        // keeps compareRank 0.
        const Ranking before = rankStudents(scoreRows(req.year, req.compare, req.grade));
        for (StudentFigures& s : res.students) {
            const auto it = before.index.constFind(studentKey(s.cls, s.number, s.name));
            if (it != before.index.cend()) s.compareRank = before.students[*it].gradeRank;
        }
    }
    // Ranked students come first by grade rank, unranked ones last; ties fall back to class, then
    // number.
    std::stable_sort(res.students.begin(), res.students.end(), [](const StudentFigures& a, const StudentFigures& b) {
        if ((a.gradeRank == 0) != (b.gradeRank == 0)) return b.gradeRank == 0;
        if (a.gradeRank != b.gradeRank) return a.gradeRank < b.gradeRank;
        if (a.cls != b.cls) return a.cls < b.cls;
        return a.number < b.number;
    });
    return res;
}

}  // namespace oa
