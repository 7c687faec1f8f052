#pragma once
#include "registrar/imports/StudentUpdateImport.h"

namespace oa {

// Unified student numbers (学籍号) from a sheet into the students rows of one school year: exactly the
// columns A-E 级别 班别 学号 姓名 学籍号.
class NumberImport : public StudentUpdateImport {
public:
    NumberImport(Session& s, Prompter& p, const Clock& clock);

protected:
    int loadColumns(const Sheet&) const override { return 5; }
    QStringList fixedHeaders() const override;
    QString headerMessage(int column) const override;
    QString problemPrefix() const override { return QStringLiteral("表中   "); }
    Params updateValues(int row) const override;
};

}  // namespace oa
