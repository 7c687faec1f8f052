#pragma once
// Stored scores looked at and tidied: the search and bulk removal of 成绩管理, and the score display opened from
// the student search (one student, the whole class, names no longer on the class roster, the counted flag).
#include "registrar/scores/ScoreCommon.h"

#include <QList>

namespace oa {

class Clock;
class Prompter;

struct ScoreRecordFilter {
    QString years, grade, cls, testname, subject, uname;
};

struct ScoreRecord {
    int id = 0;
    QString years, grade, testname, subject, cls, number, uname, sex;
    QVariant score;
    QString jifen, tongyibianhao, upname;
};

class ScoreRecords {
public:
    ScoreRecords(Session& s, Prompter& p, const Clock& clock, ScoreDesk desk);
    Session& session() { return s_; }

    // 查找: the year must be chosen; grade, class, exam and name match by prefix, the subject exactly (or all).
    bool find(const ScoreRecordFilter& f);
    // 清除成绩 of 成绩管理: removes every row found and writes one change-log row for the removal, together.
    bool clearFound();

    // The score display: one student, the whole class, or the class's scores whose name is no longer on the
    // class roster of that year.
    void showStudent(const QString& years, const QString& grade, const QString& cls, const QString& number,
                     const QString& uname);
    void showClass(const QString& years, const QString& grade, const QString& cls);
    void showDeleted(const QString& years, const QString& grade, const QString& cls);
    // Double-click: "是" unless it is "是" already, then "否".
    void toggleJifen(int row);
    // 是否计分全部是 / 否: every shown row, together.
    void setAllJifen(const QString& value);
    // 清除成绩 of the score display: removes every shown row.
    bool clearShown();

    // A score typed into the grid: logged and guarded as in the entry grids.
    bool editScore(int row, const QString& typed);

    bool isOpen() const { return open_; }
    void close();
    const QList<ScoreRecord>& rows() const { return rows_; }

private:
    void load(const QString& sql, const Params& p);
    void reloadRow(int row);
    void deleteIds(const QList<int>& ids);
    Session& s_;
    Prompter& p_;
    const Clock& clock_;
    ScoreDesk desk_;
    bool open_ = false;
    QList<ScoreRecord> rows_;
    ScoreRecordFilter found_;   // the filter of the last search: what a removal is logged under
    QString lastSql_;
    Params lastParams_;
};

}  // namespace oa
