#pragma once
#include "registrar/imports/framework/ImportPipeline.h"

#include <QHash>

namespace oa {

// The student roster import: a sheet whose header row names the columns of students, checked against the
// grade and class lists and inserted as one students row per sheet row for the chosen school year.
class RosterImport : public ImportTab {
public:
    RosterImport(Session& s, Prompter& p, const Clock& clock);

    // The headers a roster sheet may use, in the order shown to the user.
    static const QStringList& systemFields();
    // The students column a header selects; empty when it is not a system field.
    static QString columnFor(const QString& header);

    // Form start-up: the school-year list, the current school year and the lists the check uses.
    void reloadLists();
    const QStringList& years() const { return years_; }
    QString currentYear() const { return currentYear_; }
    const QStringList& grades() const { return grades_; }
    const QStringList& classes() const { return classes_; }

    // With a school year, the check also lists the sheet's students that year already holds (same grade,
    // class, number and name): the save would refuse them.
    ImportOutcome check(const QString& year = QString());
    ImportOutcome save(const QString& year);

protected:
    QString loadedMessage(int rows) const override;
    QString ordinal(int sheetRow) const override { return QString::number(sheetRow - 1); }

private:
    // Checks one cell of the sheet (grid row, grid column) and lists what is wrong with it; 1 when that
    // blocks the save, 0 when the cell is fine or only worth a note.
    int checkCell(int row, int column, const QHash<QString, int>& widths);
    // The sheet's rows whose student the year already holds, by grid row; each with its line for the list.
    QList<QPair<int, QString>> alreadyStored(const QString& year);

    // Steps of the save.
    std::optional<ImportOutcome> checkSaveChoices(const QString& year);
    // Inside the transaction: refuses the save (RowFailure{0, …}) when the year holds one of the sheet's students.
    void refuseStored(const QString& year);
    // For each sheet column up to lastColumn, the position of its value in the insert (-1: none).
    QList<int> insertSlots(int lastColumn) const;
    // One sheet row's values in the insert's order; throws RowFailure on a number or date it cannot store.
    QVariantList rowValues(int row, const QList<int>& places, const QString& year, const QString& batch) const;
    QStringList years_, grades_, classes_;
    QString currentYear_;
};

}  // namespace oa
