#pragma once
// The figures an academic office asks for after an exam: class by subject, by subject teacher, student totals
// and ranks (with the change since another exam), and the score distribution. Every definition lives here,
// computed from the stored scores of one year, exam and grade.
#include "common/db/Session.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace oa {

struct AnalysisRequest {
    QString year, exam, grade;
    QString compare;   // a second exam of the same year and grade, or empty
};

// 及格 and 优秀 as percentages of a subject's full marks.
struct AnalysisThresholds {
    double pass = 60;
    double excellent = 85;
};

// One group of scores of one subject (a class, a teacher's classes, or the grade).
struct SubjectFigures {
    int sat = 0;              // 参考人数: counted students with a score
    double sum = 0;
    double highest = 0, lowest = 0;
    int pass = 0, excellent = 0;
    bool hasLine = false;     // the subject has a 区线 for this year, grade and exam
    int aboveLine = 0;        // 上线人数

    void add(double score, double passMark, double excellentMark, std::optional<double> line);
    void merge(const SubjectFigures& other);
    double average() const { return sat ? sum / sat : 0; }
    double passRate() const { return sat ? 100.0 * pass / sat : 0; }
    double excellentRate() const { return sat ? 100.0 * excellent / sat : 0; }
};

struct ClassFigures {
    QString cls;        // "全级" on a grade row
    QString subject;
    SubjectFigures f;
    int rank = 0;       // among the grade's classes by average; 0 on a grade row
};

struct TeacherFigures {
    QString teacher;
    QString subject;
    QString cls;        // "合计" on a teacher's sum row
    SubjectFigures f;
};

struct StudentFigures {
    QString cls;
    int number = 0;
    QString name;
    QHash<QString, double> scores;   // counted scores by subject
    bool counted = false;            // has at least one counted score
    double total = 0;
    int classRank = 0, gradeRank = 0;          // 0: not ranked
    int compareRank = 0;                       // grade rank in the compared exam; 0: none
    std::optional<int> rankChange() const
    {
        if (!gradeRank || !compareRank) return std::nullopt;
        return compareRank - gradeRank;   // positive: rose
    }
};

struct Distribution {
    QString subject;
    double fullMarks = 100;
    QVector<int> bands = QVector<int>(10, 0);   // [0,10%), [10%,20%) … [90%,100%]; above full marks in the last
};

struct ScoreAnalysisResult {
    AnalysisRequest request;
    AnalysisThresholds thresholds;
    QStringList subjects;        // in the school's subject order
    QStringList classes;
    QList<ClassFigures> classRows;     // one per class and subject (subject order, then class), then the grade rows
    QList<TeacherFigures> teacherRows;
    QList<StudentFigures> students;    // by grade rank, the unranked last
    QList<Distribution> distribution;
    bool compared = false;
};

// Texts as the tables show them.
namespace analysis {
QString average(double v);              // two decimals
QString rate(double percent);           // one decimal and "%"
QString score(double v);                // as typed: no ".0"
QString rankChange(std::optional<int> change);   // "+3", "-2", "0", or empty
QString bandLabel(double fullMarks, int band);   // "90-100"
inline const QString kGradeRow = QStringLiteral("全级");
inline const QString kTeacherSum = QStringLiteral("合计");
// Competition ranks (1, 1, 3) of values, higher first.
QVector<int> competitionRanks(const QVector<double>& values);
}  // namespace analysis

class ScoreAnalysis {
public:
    explicit ScoreAnalysis(Session& s) : s_(s) {}

    QStringList years();
    QStringList grades();
    QStringList exams();
    QString currentYear();
    QString currentExam();

    // Full marks of a subject for a year and grade (100 unless set), and the school's two thresholds, kept
    // in varset so every desktop agrees: "成绩分析满分" rows (vname subject, vname1 year, vname2 grade, vid
    // the marks), "成绩分析及格线" and "成绩分析优秀线" (vid the percentage).
    int fullMarks(const QString& year, const QString& grade, const QString& subject);
    QHash<QString, int> fullMarksOf(const QString& year, const QString& grade);
    // Whole marks from 1 to 1000; false for anything else.
    bool setFullMarks(const QString& year, const QString& grade, const QString& subject, int marks);
    AnalysisThresholds thresholds();
    // Percentages from 1 to 100, the excellent one not below the pass one; false otherwise.
    bool setThresholds(int pass, int excellent);

    // Whether the exam has any counted score for the grade.
    bool hasScores(const QString& year, const QString& exam, const QString& grade);
    // Subjects that have scores in the exam for the grade, in the school's order.
    QStringList subjectsOf(const QString& year, const QString& exam, const QString& grade);

    ScoreAnalysisResult analyse(const AnalysisRequest& r);

private:
    struct Row {
        QString cls, name, subject;
        int number;
        std::optional<double> score;
        bool counted;
    };
    QList<Row> scoreRows(const QString& year, const QString& exam, const QString& grade);
    QStringList subjectOrder();

    Session& s_;
};

}  // namespace oa
