#pragma once
// The score change log: searching it, spotting changes made on another computer, exporting and emptying it.
#include "registrar/scores/ScoreCommon.h"

#include <QDateTime>
#include <QList>

namespace oa {

class Prompter;

struct ChangeLogFilter {
    QString years, testname, subject, teacher, student;   // all but the year match by prefix; empty matches all
};

struct ChangeLogRow {
    QDateTime when;
    QString teacher, student, subject;
    QVariant oldmark, newmark;
    QString computer, oldcomputer, testname;
};

class ChangeLog {
public:
    ChangeLog(Session& s, Prompter& p) : s_(s), p_(p) {}
    Session& session() { return s_; }

    // 查   询: newest changes first.
    void query(const ChangeLogFilter& f);
    bool isOpen() const { return open_; }
    void close();
    const QList<ChangeLogRow>& rows() const { return rows_; }

    // A change made on another computer than the one that entered the score; an empty or missing entering
    // computer (an import, a bulk removal) always counts as another.
    static bool suspect(const ChangeLogRow& r);
    // The grid's nine columns, in order, and a row's text in each.
    static QStringList titles();
    static QString cellText(const ChangeLogRow& r, int column);

    // 导   出: asks for the file name (proposed "修改记录"); an .xlsx is written. false when nothing was saved.
    bool exportRows(const ChangeLogFilter& f);
    // Writes the rows to a workbook; throws SheetError.
    void writeWorkbook(const QString& path) const;

    // 清除记录, for system administrators: the whole log, every school year.
    bool clearAll(const QString& group);

private:
    Session& s_;
    Prompter& p_;
    bool open_ = false;
    QList<ChangeLogRow> rows_;
};

}  // namespace oa
