#pragma once
#include <QByteArray>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

namespace oa {

class Clock;
class Prompter;
class Session;

// One question as read from a paper's workbook, checked and ready to insert.
struct PaperQuestion {
    int sheetRow = 0;              // 1-based, as the spreadsheet numbers it
    QString cells[9];              // 章次, 节次, 题目, A选项, B选项, C选项, D选项, 题型, 答案
    QVariant score;                // 分数: a number, or null when the cell is empty
    QString pictureName;           // column 12, relative to the workbook's folder
    QByteArray picture;            // the picture file's bytes
};

// The question bank (KaoShiShiJuan): papers imported from workbooks by a member of staff, listed per member,
// and deleted as a whole. A paper is the rows sharing grade, subject, paper name and teacher.
class QuestionBank {
public:
    QuestionBank(Session& s, Prompter& p, const Clock& clock, QString teacher);
    Session& session() { return s_; }
    QString teacher() const { return teacher_; }

    // The member's papers: 题数 (shuliang), 试卷名称, 日期, 年级, 科目, 教师.
    QList<QSqlRecord> papers();
    // "从EXCEL导入": the whole dialogue (choices, question, file dialog), then importFile().
    bool importPaper(const QString& grade, const QString& subject);
    // Reads, checks and saves one workbook as a paper of the grade and subject. Everything is checked before
    // anything is written; the paper is inserted in one transaction, so it is there whole or not at all.
    bool importFile(const QString& grade, const QString& subject, const QString& path);
    // "删除试题": asks, deletes the paper, says so.
    bool deletePaper(const QString& grade, const QString& subject, const QString& teacher, const QString& paper);
    // The questions of one paper in import order (for the question viewer).
    QList<QSqlRecord> questions(const QString& grade, const QString& subject, const QString& teacher, const QString& paper);

    // The paper name a workbook gives: its file name without folder and extension.
    static QString paperName(const QString& path);
    // The largest picture file a question may carry.
    static constexpr qint64 kMaxPicture = 16 * 1024 * 1024;

private:
    // Reads the workbook's questions and checks each; an empty list with *error set when one is wrong.
    QList<PaperQuestion> readPaper(const QString& path, QString* error);
    Session& s_;
    Prompter& p_;
    const Clock& clock_;
    QString teacher_;
};

}  // namespace oa
