#pragma once
#include "registrar/imports/framework/ImportPipeline.h"

class QTime;

namespace oa {

// The duty roster: column 1 a date, columns 2 to 20 the people on duty that day. Saved into the shared
// calendar as one "值日值班" entry per person and date under a title.
class DutyImport : public ImportTab {
public:
    DutyImport(Session& s, Prompter& p, const Clock& clock);

    static QStringList titles();              // the title list's items
    static QString defaultTime() { return QStringLiteral("20:00"); }
    static constexpr int kLastNameColumn = 20;
    static QString planValue(const QString& planner) { return QStringLiteral("请按学校具体要求值班!   <br>") + planner; }

    ImportOutcome check();
    // "到存到标题：" under a title, with the reminder time, planned by `planner` (the logged-in member).
    ImportOutcome save(const QString& title, const QString& time, const QString& planner);

protected:
    QString loadedMessage(int rows) const override;
    QString ordinal(int sheetRow) const override { return QString::number(sheetRow); }
    int loadProgressMaximum() const override { return 50; }

private:
    int lastNameColumn() const;
    // How many of the sheet's date and person cells the calendar holds already under this planner and title.
    int storedEntries(const QString& title, const QString& planner);
    // Writes one entry per date and person in one transaction under the lock; the number written. Throws
    // DbError when nothing was written.
    int writeEntries(const QString& title, const QString& time, const QTime& at, const QString& planner, int already);
};

// The "查看导入结果" tab. "admin" sees and counts every planner's entries, everybody else their own.
class DutyReview {
public:
    DutyReview(Session& s, Prompter& p, QString planner) : s_(s), p_(p), planner_(std::move(planner)) {}
    enum class Mode { None, List, Totals };

    bool isAdmin() const { return planner_ == QStringLiteral("admin"); }
    QStringList refreshTitles();     // at every tab change, up to 50
    const QStringList& titles() const { return titles_; }

    // "查  找": the entries of a title whose date text contains `date` (empty: every date).
    bool find(const QString& title, const QString& date);
    // "统计次数": entries per person.
    bool total(const QString& title);
    Mode mode() const { return mode_; }
    bool deletesEnabled() const { return mode_ == Mode::List; }
    const QList<QSqlRecord>& rows() const { return rows_; }

    // "删除所有记录" and "删除当前一条记录"; true when something was deleted. The list is shown again.
    bool deleteAll();
    bool deleteOne(int index);

    // The grid's columns; the title column's caption depends on the mode.
    QList<QPair<QString, QString>> gridColumns() const;

private:
    Session& s_;
    Prompter& p_;
    QString planner_;
    QStringList titles_;
    Mode mode_ = Mode::None;
    QString title_, date_;
    QList<QSqlRecord> rows_;
};

}  // namespace oa
