#pragma once
// Stored scores looked at and tidied: the search and bulk removal of 成绩管理, and the score display opened from
// the student search (one student, the whole class, names no longer on the class roster, the counted flag).
#include "registrar/scores/ScoreCommon.h"

#include <QHash>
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
    QString jifen, tongyibianhao, upname, upip;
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

    // The grid's delete: one row, after a question; a stored score removed is logged like a cleared one.
    bool deleteRow(int row);

    // A score typed into the grid: logged and guarded as in the entry grids.
    bool editScore(int row, const QString& typed);
    // The record's other typed columns (班别 class, 学号 Number, 姓名 Uname, 性别 sex, 是否计分 jifen, 学籍号
    // tongyibianhao) are posted as they are, without a change-log row: they correct who a score belongs to, not
    // the score. A number that is no whole number or a text longer than its column is refused with a message.
    bool editField(int row, const QString& field, const QString& typed);
    static const QStringList& editableFields();

    bool isOpen() const { return open_; }
    void close();
    // A search holds only the ids of its rows, in order; a row is read when it is first asked for (a year's
    // search finds 300,000 rows, of which a grid shows a few dozen at a time).
    int rowCount() const { return int(ids_.size()); }
    const QList<int>& ids() const { return ids_; }
    const ScoreRecord& row(int i) const;   // throws DbError

private:
    void load(const QString& where, const QString& order, const Params& p);
    void forget(int i) const { cache_.remove(i); }
    // Runs "<sql> (:i0,…)" over the ids, a batch at a time.
    void forIds(const QString& sql, const Params& extra, const QList<int>& ids);
    Session& s_;
    Prompter& p_;
    const Clock& clock_;
    ScoreDesk desk_;
    bool open_ = false;
    QList<int> ids_;
    mutable QHash<int, ScoreRecord> cache_;   // by row index
    ScoreRecordFilter found_;   // the filter of the last search: what a removal is logged under
};

}  // namespace oa
