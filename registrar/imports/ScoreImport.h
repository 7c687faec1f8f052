#pragma once
#include "registrar/imports/framework/ImportPipeline.h"

#include <QHash>
#include <QSet>
#include <optional>

namespace oa {

class MultiRowInsert;

// The six ways a score sheet names its students.
enum class ScoreLayout { A, B, C, D, E, F };

// Where a value of the stored score row (or of its duplicate test) comes from.
enum class ScoreSource { Sheet, TabGrade, Student };

// One condition of a layout's student lookup: a students column matched with a sheet cell (or the tab's grade).
struct ScoreKeyField {
    enum Skip { Never, ByNumberOption, ByNameOption };
    QString column;           // students column, also the parameter name
    ScoreSource source;       // Sheet: the row's cell in `sheetColumn`; TabGrade: the tab's grade list
    int sheetColumn;
    bool integer;             // the cell must be an integer, else the row names no student
    Skip skip;
};

// What a lookup that finds several students means for a layout.
enum class ScoreManyMatches { FirstUsed, Listed, ListedWithClasses };

struct ScoreLayoutInfo {
    ScoreLayout layout;
    QChar letter;
    QString command;          // menu command and window caption
    QString form;             // the window that carries the layout
    QString tabCaption;
    QString helpPage;         // page of the sample-sheet window
    QStringList headers;      // the fixed key columns, from column 1
    int firstSubjectColumn;
    bool numberOption;        // "不检查【学号】字段"
    bool nameOption;          // "不检查【姓名】字段"
    int nameColumn;           // the sheet's 姓名 column; 0 when the layout has none
    bool usesGrade;           // the tab has a grade list (the number-and-name layout)

    // How the layout differs from the others in its check and save.
    QList<ScoreKeyField> keys;        // the student lookup, in the statement's order
    int notFoundCells;                // how many of the row's first cells the "无记录" line names
    ScoreManyMatches many;
    QString manySuffix;               // the "Listed" line's ending
    ScoreSource gradeFrom, classFrom; // the stored score row's grade and class
    bool yearsFromStudent;            // the stored Years is the student row's, not the tab's
    bool resultShowsSheetName;        // the save's result line shows the sheet's 姓名 cell, else the roster's
    bool duplicateTestWithoutStudent; // the duplicate test runs on the sheet's own cells even with no student
    QString saveQuestion;
};

const ScoreLayoutInfo& scoreLayoutInfo(ScoreLayout layout);
std::optional<ScoreLayout> scoreLayoutFromLetter(const QString& letter);
QList<ScoreLayout> allScoreLayouts();

// One score-import tab: load a score sheet, match every row to its student in the roster of the chosen
// school year, refuse scores the exam already has, and insert one stuscore row per student and subject.
class ScoreImport : public ImportTab {
public:
    ScoreImport(Session& s, Prompter& p, const Clock& clock, ScoreLayout layout);

    const ScoreLayoutInfo& info() const { return info_; }

    // Form start-up: the lists of the tab and their current values.
    void reloadLists();
    const QStringList& years() const { return years_; }
    const QStringList& exams() const { return exams_; }
    const QStringList& grades() const { return grades_; }
    const QStringList& subjects() const { return subjects_; }
    QString currentYear() const { return currentYear_; }
    QString currentExam() const { return currentExam_; }

    // The tab's choices. A change of any of them (the exam name above all) disables the save until the
    // next clean check: the check's findings hold only for the choices it ran with.
    void setYear(const QString& year);
    void setExam(const QString& exam);
    void setGrade(const QString& grade);
    void setSkipNumber(bool on);
    void setSkipName(bool on);
    QString year() const { return year_; }
    QString exam() const { return exam_; }
    QString grade() const { return grade_; }
    bool skipNumber() const { return skipNumber_; }
    bool skipName() const { return skipName_; }

    ImportOutcome check();
    ImportOutcome save();

protected:
    QString loadedMessage(int rows) const override;
    QString ordinal(int sheetRow) const override { return QString::number(sheetRow); }

private:
    struct Key {
        bool valid = false;    // false: the row cannot name a stored score (no student, or no number)
        QVariant grade, cls, number, uname;
    };
    // The year's roster, by the layout's lookup key; the oldest rows first, at most two per key (the first
    // is used, a second tells of a duplicate). One query instead of one per row.
    using StudentIndex = QHash<QString, QList<QSqlRecord>>;
    // The exam's stored scores, by student and subject.
    using ScoreKeys = QSet<QString>;

    bool skipped(const ScoreKeyField& k) const;
    StudentIndex loadStudents();
    QList<QSqlRecord> findStudents(const StudentIndex& students, int row) const;
    ScoreKeys loadScores();
    QString scoreKey(const Key& key, const QString& subject) const { return studentKey(key) + same(subject); }
    // The student's part of scoreKey, worked out once for all the subjects of a row.
    QString studentKey(const Key& key) const;
    // The stored-or-repeated lines of one planned row; new keys go into `sheet`.
    void existingLines(int row, const Key& key, const QList<int>& columns, const ScoreKeys& stored, ScoreKeys& sheet,
                       const std::function<void(int, const QString&)>& report) const;
    QString same(const QString& text) const;   // text as the engine compares it
    Key duplicateKey(int row, const QList<QSqlRecord>& found) const;
    QString cells1to4(int row) const;
    bool bothSkipped() const { return info_.numberOption && info_.nameOption && skipNumber_ && skipName_; }

    // Steps of the check.
    std::optional<ImportOutcome> checkSheetAndChoices();
    int reportLookup(int row, const QList<QSqlRecord>& found);
    int reportValues(int row, int lastColumn);
    // The "已经存在了" lines of a row: scores stored already, or given twice by the sheet. `sheet` collects
    // the row's keys for the rows after it.
    int reportExisting(int row, const QList<QSqlRecord>& found, const ScoreKeys& stored, ScoreKeys& sheet, int lastColumn);

    // Steps of the save.
    std::optional<ImportOutcome> checkSaveChoices();
    // The score rows of one sheet row, for the subject columns below `limit`; throws RowFailure on a cell
    // that is no score when the whole row is asked for. What the row's scores share (the student, the year,
    // the exam) is held once; each subject column adds its score.
    struct RowScores {
        int row = 0;
        QVariantList student;
        QList<int> columns;
        QVariantList scores;
        QString shownName;
        Key key;
        bool complete = true;
    };
    RowScores rowScores(int row, const QSqlRecord& student, int lastColumn, int limit) const;
    // What each row will write, worked out before the transaction; `stop` is the row that ends the plan.
    struct SavePlan {
        QList<RowScores> rows;
        std::optional<RowFailure> stop;
    };
    SavePlan planSave(int lastColumn);
    // Inside the transaction: the duplicate test again, against what is stored now; throws RowFailure{0, …}.
    void recheckStored(const QList<RowScores>& plan);
    // Sheet rows first..last of the plan in a few statements.
    void writeScores(const QList<RowScores>& plan, int first, int last, const QString& batch, MultiRowInsert& insert);
    // One sheet row's scores below `limit`, one statement each, to name the score the database refuses.
    void writeScoreRow(const RowScores& row, int limit, const QString& batch, Statement& insert);

    const ScoreLayoutInfo& info_;
    QStringList years_, exams_, grades_, subjects_;
    QString currentYear_, currentExam_;
    QString year_, exam_, grade_;
    bool skipNumber_ = false;
    bool skipName_ = false;
};

}  // namespace oa
