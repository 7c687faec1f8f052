#pragma once
#include "registrar/imports/framework/ImportPipeline.h"

#include <QHash>
#include <optional>

namespace oa {

// An import that writes values into students rows that already exist, found by 级别, 班别, 学号 and 姓名 in
// the chosen school year (the exam-number and the unified-number imports). Grid column = sheet column - 1:
// the grid has no ordinal column. No batch name is written, so there is no review tab.
// Sets columns of students rows by id: each entry is an id and its values, every entry naming the same columns.
// Rows go in statements of many rows each (a round trip per row is what makes a large sheet slow on a server);
// when an id occurs twice its last values are written.
void updateStudentsById(Session& s, const QList<QPair<QVariant, Params>>& rows);

class StudentUpdateImport : public ImportTab {
public:
    StudentUpdateImport(Session& s, Prompter& p, const Clock& clock);

    // Form start-up: the school-year list and the current school year.
    virtual void reloadLists();
    const QStringList& years() const { return years_; }
    QString currentYear() const { return currentYear_; }

    // The window's choices. A change disables the save until the next check: the check's findings hold only
    // for the choices it ran with.
    void setYear(const QString& year);
    void setSkipNumber(bool on);
    void setSkipName(bool on);
    QString year() const { return year_; }
    bool skipNumber() const { return skipNumber_; }
    bool skipName() const { return skipName_; }

    ImportOutcome check();
    ImportOutcome save();

protected:
    QString loadedMessage(int rows) const override;
    bool ordinalColumn() const override { return false; }

    // The fixed headers from grid column 0 and the message that refuses each.
    virtual QStringList fixedHeaders() const = 0;
    virtual QString headerMessage(int column) const = 0;
    // Headers after the fixed ones; an error message ends the check.
    virtual std::optional<QString> checkOtherHeaders() const { return std::nullopt; }
    // The start of a problem line ("座位表中   ", "表中   ").
    virtual QString problemPrefix() const = 0;
    // Row checks after the student lookup; returns the problems counted.
    virtual int checkValues(int /*row*/) { return 0; }
    // The students columns one grid row writes (each named by its column); empty when the sheet names nothing
    // to write.
    virtual Params updateValues(int row) const = 0;

    // "班别 学号 姓名" of a grid row, as the messages show it.
    QString who(int row) const { return grid_.cell(row, 1) + grid_.cell(row, 2) + grid_.cell(row, 3); }
    bool bothSkipped() const { return skipNumber_ && skipName_; }

    QStringList years_;
    QString currentYear_;
    QString year_;
    bool skipNumber_ = false;
    bool skipName_ = false;

private:
    // The students of the chosen year by lookup key, read in one query: a sheet of thousands of rows is matched
    // without a query per row. Ids in ascending order, so the first is the row a lookup edits.
    void indexStudents();
    QList<QVariant> lookup(int row) const;
    QString key(const QVariant& grade, const QVariant& cls, const std::optional<int>& number, const QVariant& name) const;
    std::optional<ImportOutcome> refused(bool checking);

    QHash<QString, QList<QVariant>> index_;
};

}  // namespace oa
