#pragma once
#include "registrar/imports/StudentUpdateImport.h"

namespace oa {

// Exam numbers (考号), exam rooms (试室号) and seats (座位号) from a sheet into the students rows of one school
// year: columns A-D 级别 班别 学号 姓名, then the three fields in any order, any of them left out.
class SeatImport : public StudentUpdateImport {
public:
    SeatImport(Session& s, Prompter& p, const Clock& clock);

    void reloadLists() override;
    // The system's exam rooms (varset shishihao).
    const QStringList& rooms() const { return rooms_; }

    // The headers columns E-G may carry.
    static QString fieldText() { return QStringLiteral("考号,试室号,座位号"); }

protected:
    // The first data row decides how many columns are read.
    int loadColumns(const Sheet& sheet) const override;
    QStringList fixedHeaders() const override;
    QString headerMessage(int column) const override;
    std::optional<QString> checkOtherHeaders() const override;
    QString problemPrefix() const override { return QStringLiteral("座位表中   "); }
    int checkValues(int row) override;
    Params updateValues(int row) const override;

private:
    // Grid columns 4-6 by field: -1 when the sheet has no such column.
    int columnOf(const QString& header) const;
    QStringList rooms_;
};

}  // namespace oa
