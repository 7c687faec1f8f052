/*
 * Seeds a test database for the import tests and holds the fixed values those tests compare
 * against. setList and fillLists write the varset lists the import forms read: years, current
 * year, exam names, grades, classes and subjects. addStudent and kids() put three students into
 * the students table. kYear, kExam and kStamp are the strings a form is expected to show or write
 * when its clock is kNow. writeCsv and sheetOf turn a list of rows into a file or an in-memory
 * Sheet, RecordingObserver keeps every ImportObserver callback it receives, and count reads one
 * integer from a query.
 */
#pragma once
// A small school for the import tests: the configuration lists the imports read, a few students, and helpers
// that build tiny sheets in memory or on disk.
#include "TestDb.h"

#include "common/platform/Machine.h"
#include "common/sheets/SheetReader.h"
#include "common/ui/Prompter.h"
#include "registrar/imports/framework/ImportPipeline.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace oa::import_test {

// Supplies the blank bound to vname1, to a missing shuoming entry and to a missing sex, so these
// columns get an empty string.
inline QString e() { return QString::fromLatin1("", 0); }
inline const QString kYear = QStringLiteral("2026-2027");
inline const QString kExam = QStringLiteral("期中考试");
// The workstation clock of every test save.
inline const QDateTime kNow(QDate(2026, 9, 8), QTime(14, 5, 9));
// kNow written with no zero padding on month and day; the review tab's batch name is expected to
// end with exactly this text (see the roster window test).
inline const QString kStamp = QStringLiteral("2026-9-8 14:05:09");

inline void setList(Session& s, const QString& key, const QStringList& values, const QStringList& shuoming = {})
{
    // Removing the key's rows first makes a second call replace the list, with vids starting again
    // at 1, instead of appending to it.
    s.exec(QStringLiteral("delete from varset where name=:name"), {{QStringLiteral("name"), key}});
    // vid is the position plus one, so a list read back in vid order keeps the given order;
    // shuoming is matched by position, and 数学开卷, the third subject, gets the third entry, 数学.
    for (int i = 0; i < values.size(); ++i)
        s.exec(QStringLiteral("insert into varset(name,vid,vname,vname1,shuoming) values(:name,:vid,:vname,:vname1,:sm)"),
               {{QStringLiteral("name"), key}, {QStringLiteral("vid"), i + 1}, {QStringLiteral("vname"), values[i]},
                {QStringLiteral("vname1"), e()}, {QStringLiteral("sm"), i < shuoming.size() ? shuoming[i] : e()}});
}

// The lists every import form fills at start-up.
inline void fillLists(Session& s)
{
    setList(s, QStringLiteral("xueqi"), {QStringLiteral("2025-2026"), kYear});
    setList(s, QStringLiteral("nowxueqi"), {kYear});
    // The apostrophe in the third exam name goes into the database as bound data and must come
    // back out unchanged.
    setList(s, QStringLiteral("TestName"), {kExam, QStringLiteral("期末考试"), QStringLiteral("O'Neil杯")});
    setList(s, QStringLiteral("nowtestname"), {kExam});
    setList(s, QStringLiteral("grade"), {QStringLiteral("初一级"), QStringLiteral("初二级")});
    setList(s, QStringLiteral("class"), {QStringLiteral("01班"), QStringLiteral("02班"), QStringLiteral("03班")});
    setList(s, QStringLiteral("subject"), {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("数学开卷"), QStringLiteral("英语")},
            {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("数学"), QStringLiteral("英语")});
}

// The brace lists in kids() give the first eight fields, so years keeps its default kYear.
struct Kid {
    QString grade, cls;
    int number;
    QString name, tyb, kaohao, sex, jifen;
    QString years = kYear;
};

inline void addStudent(Session& s, const Kid& k)
{
    // A null sex is stored as a blank and a null jifen as 是; 是否离校 is always an empty string, so
    // every student added here counts as not having left.
    s.exec(QStringLiteral("insert into students(Years,grade,class,Number,Uname,tongyibianhao,kaohao,sex,jifen,是否离校) "
                          "values(:y,:g,:c,:n,:u,:t,:k,:sex,:j,'')"),
           {{QStringLiteral("y"), k.years}, {QStringLiteral("g"), k.grade}, {QStringLiteral("c"), k.cls},
            {QStringLiteral("n"), k.number}, {QStringLiteral("u"), k.name}, {QStringLiteral("t"), k.tyb},
            {QStringLiteral("k"), k.kaohao}, {QStringLiteral("sex"), k.sex.isNull() ? e() : k.sex},
            {QStringLiteral("j"), k.jifen.isNull() ? QStringLiteral("是") : k.jifen}});
}

// Three students of 初一级: two in 01班, one in 02班.
inline const QList<Kid>& kids()
{
    // Built once on first call and shared by every test; the order matters, because the score test
    // expects the last result line to name 黄三, the third student.
    static const QList<Kid> k = {
        {QStringLiteral("初一级"), QStringLiteral("01班"), 1, QStringLiteral("陈一"), QStringLiteral("T001"), QStringLiteral("K101"), QStringLiteral("男"), QStringLiteral("是")},
        {QStringLiteral("初一级"), QStringLiteral("01班"), 2, QStringLiteral("李二"), QStringLiteral("T002"), QStringLiteral("K102"), QStringLiteral("女"), QStringLiteral("否")},
        {QStringLiteral("初一级"), QStringLiteral("02班"), 1, QStringLiteral("黄三"), QStringLiteral("T003"), QStringLiteral("K201"), QStringLiteral("男"), QStringLiteral("是")},
    };
    return k;
}

inline Sheet sheetOf(const QList<QStringList>& rows) { return Sheet(rows); }

// Writes rows as a UTF-8 CSV file, which every reader understands.
inline QString writeCsv(const QTemporaryDir& dir, const QString& name, const QList<QStringList>& rows)
{
    // The file goes inside the temporary directory, so it is removed with that directory when the
    // test ends.
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // Cells are joined as they are, with no quoting, so a cell holding a comma, quote or line
    // break would change the row layout; rows end in CRLF and are written with no byte-order mark.
    for (const QStringList& r : rows) f.write(r.join(QLatin1Char(',')).toUtf8() + "\r\n");
    return path;
}

// Records what a window would see.
struct RecordingObserver : ImportObserver {
    // maximum stays -1 until progressMaximum is called, which tells "never set" apart from a
    // maximum of zero.
    int maximum = -1, steps = 0, resets = 0, gridChanges = 0;
    QStringList lines;
    QList<bool> saveStates;
    void progressMaximum(int m) override { maximum = m; }
    void progressStep() override { ++steps; }
    void progressReset() override { ++resets; }
    // A reset replaces the whole list, while resultAdded appends one line, so lines holds what a
    // window would show since its last reset.
    void resultsReset(const QStringList& l) override { lines = l; }
    void resultAdded(const QString& l) override { lines << l; }
    // Each enable or disable is appended in order, so a test can check the full sequence and not
    // just the final state.
    void saveEnabledChanged(bool on) override { saveStates << on; }
    void gridChanged() override { ++gridChanges; }
};

// Any query whose first value converts to an int works here, such as a count(*).
inline int count(Session& s, const QString& sql, const Params& p = {}) { return s.scalar(sql, p).toInt(); }

}  // namespace oa::import_test
