#pragma once
// Score entry by class: the work behind TFaddMark, without widgets.
#include "registrar/scores/ScoreCommon.h"

#include <QList>
#include <QString>

namespace oa {

class Clock;
class Prompter;
struct Sheet;

// One stuscore row of the open class list.
struct ClassScoreRow {
    int id = 0;
    QString jifen;
    QString number;
    QString uname;
    QVariant score;
    QString upname;
};

// What a step asks of the window: where the focus goes and what the big display shows.
struct EntryOutcome {
    enum Focus { None, Number, Score, ClassList, SubjectList };
    bool ok = false;
    Focus focus = None;
    QString uname;          // the student found (lookup) or given a score (save)
    QString score;          // the score saved, as typed
};

class ScoreEntry {
public:
    enum class Order { ByInput, ByNumber };   // 按输入先后排序 / 按班中学号排序

    ScoreEntry(Session& s, Prompter& p, const Clock& clock, ScoreDesk desk);

    Session& session() { return s_; }
    const ScoreDesk& desk() const { return desk_; }

    // A change of any of the five lists closes the list until 开始录入 is pressed again.
    void setSelection(const ScoreSelection& sel);
    const ScoreSelection& selection() const { return sel_; }
    bool complete() const;

    // 开始录入 (and either order button): makes the class's missing score rows, then refreshes. Nothing happens
    // (false) until all five lists are chosen.
    bool open(Order order);
    void close();
    bool isOpen() const { return open_; }
    Order order() const { return order_; }
    void refresh();

    const QList<ClassScoreRow>& rows() const { return rows_; }
    int rowOf(int id) const;
    int total() const { return total_; }       // 总人数
    int counted() const { return counted_; }   // 计分人数
    int entered() const { return entered_; }   // 已录人数

    // Leaving the 学号 box: finds the student's score row (messages and focus for the window).
    EntryOutcome lookup(const QString& number);
    // Enter in the 分数 box.
    EntryOutcome save(const QString& number, const QString& score);
    // A score typed into the grid over row `row`; the row is re-read from the database whatever happens.
    EntryOutcome editInGrid(int row, const QString& typed);

    // 导入EXCEL表成绩: a one-class, one-subject sheet (学号, 分数). Checks every row first; writes all or nothing.
    bool importSheet(const Sheet& sheet);
    bool importFile();   // asks for the file

    static QString notOpenMessage() { return QStringLiteral("还没有打开学生表，请先按  【开始录入】  打开学生表！"); }
    QString alreadyEnteredMessage() const;

private:
    Params selectionParams() const;
    bool checkChoices(EntryOutcome& out);
    void updateRow(int row, const QVariant& score, const QString& upname);
    void count();

    Session& s_;
    Prompter& p_;
    const Clock& clock_;
    ScoreDesk desk_;
    ScoreSelection sel_;
    bool open_ = false;
    Order order_ = Order::ByInput;
    QList<ClassScoreRow> rows_;
    int total_ = 0, counted_ = 0, entered_ = 0;
};

}  // namespace oa
