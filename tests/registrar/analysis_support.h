/*
 * Builds a small two-class grade in a test database and reads exported workbooks back, for the
 * score analysis tests. The add helpers each insert one row into the score, line or teacher table,
 * taking year, grade and exam from the scoretest constants unless told otherwise. fillGrade calls
 * scoretest::fillLists first and then these helpers to lay down the figures tabulated beside it.
 * It also adds rows of another grade and another year that must be ignored, and it stores a full
 * mark of 120 for 数学 through ScoreAnalysis. readSheet, zipNames and zipPart each load the whole
 * .xlsx into a sheets::ZipArchive. readSheet resolves the shared strings before it reads any sheet
 * cells.
 */
#pragma once
// A small grade for the score analysis tests: two classes with ties, NULLs, zeros, an uncounted student and
// a score on the line, whose figures were worked out by hand (see the comments beside the expectations), and
// a reader for the sheets of an exported workbook.
#include "scores_support.h"

#include "common/sheets/ZipArchive.h"
#include "registrar/analysis/ScoreAnalysis.h"

#include <QFile>
#include <QXmlStreamReader>

namespace oa::analysistest {

using scoretest::kExam;
using scoretest::kGrade;
using scoretest::kYear;
inline const QString kMonthly = QStringLiteral("第一次月考");
inline const QString kChinese = QStringLiteral("语文");
inline const QString kMaths = QStringLiteral("数学");

// Inserts one stuscore row for one student, subject and exam. An invalid QVariant score becomes a
// null double, so the column is bound as SQL NULL; that is how the fixture gives a student no
// score. Every row gets the same sex value. jifen defaults to 是, while the single 否 student is the
// one the tests expect to be left out of every figure.
inline void addScore(Session& s, const QString& cls, int number, const QString& name, const QString& subject,
                     const QVariant& score, const QString& exam = kExam, const QString& jifen = QStringLiteral("是"),
                     const QString& grade = kGrade, const QString& year = kYear)
{
    s.exec(QStringLiteral("insert into stuscore(Years,grade,class,Number,Uname,jifen,sex,TestName,subject,score) "
                          "values(:y,:g,:c,:n,:u,:j,:sex,:t,:s,:score)"),
           {{QStringLiteral("y"), year}, {QStringLiteral("g"), grade}, {QStringLiteral("c"), cls}, {QStringLiteral("n"), number},
            {QStringLiteral("u"), name}, {QStringLiteral("j"), jifen}, {QStringLiteral("sex"), QStringLiteral("男")},
            {QStringLiteral("t"), exam}, {QStringLiteral("s"), subject},
            {QStringLiteral("score"), score.isValid() ? score : QVariant(QMetaType::fromType<double>())}});
}

// Inserts the line for one subject of an exam in this grade and year. As in addScore, an invalid
// value is stored as NULL, and the tests expect such a subject to show an empty 上线人数.
inline void addLine(Session& s, const QString& subject, const QVariant& line, const QString& exam = kExam)
{
    s.exec(QStringLiteral("insert into stuQuXian(years,TestName,grade,subject,quxian) values(:y,:t,:g,:s,:q)"),
           {{QStringLiteral("y"), kYear}, {QStringLiteral("t"), exam}, {QStringLiteral("g"), kGrade},
            {QStringLiteral("s"), subject}, {QStringLiteral("q"), line.isValid() ? line : QVariant(QMetaType::fromType<double>())}});
}

// Inserts one keren row tying a teacher to a class and subject. Rows are not deduplicated, so
// calling it twice stores two rows.
inline void addTeacher(Session& s, const QString& teacher, const QString& cls, const QString& subject)
{
    s.exec(QStringLiteral("insert into keren(years,grade,teacher,class,subject) values(:y,:g,:t,:c,:s)"),
           {{QStringLiteral("y"), kYear}, {QStringLiteral("g"), kGrade}, {QStringLiteral("t"), teacher},
            {QStringLiteral("c"), cls}, {QStringLiteral("s"), subject}});
}

// 语文 full marks 100 (pass 60, excellent 85, line 85); 数学 full marks 120 (pass 72, excellent 102, no line).
//            语文   数学    total  class rank  grade rank   第一次月考 total / rank
// 01班 1 陈一  95    102     197     1           1            90 / 2
// 01班 2 李二 100    120      (not counted)                    —
// 01班 3 王三  95    NULL     95     2           4           100 / 1
// 01班 4 赵四   0     72      72     3           6            50 / 6
// 02班 1 黄五  60    71.5    131.5   2           3            80 / 3
// 02班 2 周六  59.5  110     169.5   1           2            70 / 4
// 02班 3 吴七 NULL   NULL     (no score: not ranked)           —
// 02班 4 郑八  85     10      95     3           4            60 / 5
inline void fillGrade(Session& s)
{
    scoretest::fillLists(s);
    const QString c1 = QStringLiteral("01班"), c2 = QStringLiteral("02班");
    // QVariant scores let an invalid value reach addScore and become NULL; jifen is per student,
    // so the 否 row applies to both of that student's subjects.
    struct S { QString cls; int n; QString name; QVariant chinese, maths; QString jifen; };
    const QList<S> rows = {
        {c1, 1, QStringLiteral("陈一"), 95, 102, QStringLiteral("是")},
        {c1, 2, QStringLiteral("李二"), 100, 120, QStringLiteral("否")},
        {c1, 3, QStringLiteral("王三"), 95, QVariant(), QStringLiteral("是")},
        {c1, 4, QStringLiteral("赵四"), 0, 72, QStringLiteral("是")},
        {c2, 1, QStringLiteral("黄五"), 60, 71.5, QStringLiteral("是")},
        {c2, 2, QStringLiteral("周六"), 59.5, 110, QStringLiteral("是")},
        {c2, 3, QStringLiteral("吴七"), QVariant(), QVariant(), QStringLiteral("是")},
        {c2, 4, QStringLiteral("郑八"), 85, 10, QStringLiteral("是")},
    };
    // Each student gets both subjects of kExam: 16 rows, three of them NULL (one 数学 in 01班 and
    // both subjects of 02班's third student).
    for (const S& r : rows) {
        addScore(s, r.cls, r.n, r.name, kChinese, r.chinese, kExam, r.jifen);
        addScore(s, r.cls, r.n, r.name, kMaths, r.maths, kExam, r.jifen);
    }
    // Only 语文 is scored on the monthly exam, and only for the six students who have a counted
    // total. These monthly totals give the compare ranks in the table, with 100 first and 50
    // sixth.
    const QList<QPair<QString, double>> monthly = {{QStringLiteral("陈一"), 90}, {QStringLiteral("王三"), 100},
                                                   {QStringLiteral("赵四"), 50}, {QStringLiteral("黄五"), 80},
                                                   {QStringLiteral("周六"), 70}, {QStringLiteral("郑八"), 60}};
    // Matching by name puts each monthly row on the same class and number as that student's kExam
    // rows; the two unranked students get no monthly row.
    for (const S& r : rows)
        for (const auto& m : monthly)
            if (m.first == r.name) addScore(s, r.cls, r.n, r.name, kChinese, m.second, kMonthly);
    // Rows that must not count: another grade, another year.
    addScore(s, c1, 1, QStringLiteral("孙九"), kChinese, 100, kExam, QStringLiteral("是"), QStringLiteral("初二级"));
    // Same student, exam and grade but another year: analysing kYear must not add this 100 to the
    // 197 total.
    addScore(s, c1, 1, QStringLiteral("陈一"), kChinese, 100, kExam, QStringLiteral("是"), kGrade, QStringLiteral("2025-2026"));
    addLine(s, kChinese, 85);
    addLine(s, kMaths, QVariant());
    // A 数学 line exists only for the monthly exam, so kExam's 数学 still has no line.
    addLine(s, kMaths, 50, kMonthly);
    addTeacher(s, QStringLiteral("李老师"), c1, kChinese);
    addTeacher(s, QStringLiteral("李老师"), c2, kChinese);
    addTeacher(s, QStringLiteral("张老师"), c1, kMaths);
    addTeacher(s, QStringLiteral("张老师"), c1, kMaths);   // a year copied twice
    addTeacher(s, QStringLiteral("王老师"), c2, kMaths);
    // A row whose subject is not a scored subject; the teacher test expects it to yield no row.
    addTeacher(s, QStringLiteral("陈国华"), c1, QStringLiteral("班主任"));
    addTeacher(s, QString::fromLatin1("", 0), c2, kChinese);
    // 语文 keeps the default of 100. 数学 at 120 gives the table's pass 72 and excellent 102, which
    // are 60% and 85% of 120.
    ScoreAnalysis(s).setFullMarks(kYear, kGrade, kMaths, 120);
}

// The cells of worksheet `index` (1-based) of an .xlsx: strings as text, numbers to twelve significant digits.
inline QList<QStringList> readSheet(const QString& path, int index)
{
    QFile f(path);
    // An unreadable file gives an empty grid.
    if (!f.open(QIODevice::ReadOnly)) return {};
    const sheets::ZipArchive zip(f.readAll());
    bool ok = false;
    QStringList shared;
    {
        // Shared strings are read first, because cells of type s hold only an index into this
        // list.
        QXmlStreamReader x(zip.read(QStringLiteral("xl/sharedStrings.xml"), &ok));
        QString cur;
        bool inSi = false;
        while (!x.atEnd()) {
            x.readNext();
            // One item may be split into several t runs, which are joined; appending only at the
            // si end tag keeps list indices in si order.
            if (x.isStartElement() && x.name() == QStringLiteral("si")) { inSi = true; cur.clear(); }
            else if (x.isStartElement() && x.name() == QStringLiteral("t") && inSi) cur += x.readElementText();
            else if (x.isEndElement() && x.name() == QStringLiteral("si")) { shared << cur; inSi = false; }
        }
    }
    // Rows and columns are 0-based here, while cell references are 1-based.
    QList<QStringList> out;
    QXmlStreamReader x(zip.read(QStringLiteral("xl/worksheets/sheet%1.xml").arg(index), &ok));
    QString ref, type;
    while (!x.atEnd()) {
        x.readNext();
        // The reference and type of the current cell are remembered for the v element nested
        // inside it.
        if (x.isStartElement() && x.name() == QStringLiteral("c")) {
            ref = x.attributes().value(QStringLiteral("r")).toString();
            type = x.attributes().value(QStringLiteral("t")).toString();
        } else if (x.isStartElement() && x.name() == QStringLiteral("v")) {
            const QString v = x.readElementText();
            // Column letters count base 26 with A = 1: "C5" gives col 3 and row 4, and "AB12"
            // gives col 1*26+2 = 28 and row 11.
            int col = 0, i = 0;
            while (i < ref.size() && ref[i].isLetter()) col = col * 26 + (ref[i++].toLatin1() - 'A' + 1);
            const int row = ref.mid(i).toInt() - 1;
            while (out.size() <= row) out << QStringList();
            // Earlier rows and cells are padded with empty strings, so an unwritten cell reads as
            // empty. Nothing is padded after a row's last written cell, so rows can be short. An
            // out-of-range shared index reads as empty through value().
            QStringList& r = out[row];
            while (r.size() < col) r << QString();
            // Numbers as twelve significant digits: the writer stores 73.1 as 73.09999999999999.
            r[col - 1] = type == QStringLiteral("s") ? shared.value(v.toInt()) : QString::number(v.toDouble(), 'g', 12);
        }
    }
    return out;
}

// The archive's part names, used to check which chart parts were written; empty if the file cannot
// be opened.
inline QStringList zipNames(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return sheets::ZipArchive(f.readAll()).names();
}

// The raw bytes of one part, such as xl/workbook.xml; empty if the file cannot be opened.
inline QByteArray zipPart(const QString& path, const QString& part)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    bool ok = false;
    return sheets::ZipArchive(f.readAll()).read(part, &ok);
}

}  // namespace oa::analysistest
