#pragma once
#include "registrar/imports/framework/ImportPipeline.h"

namespace oa {

// The personnel register (Employee): a sheet whose header row names the register's fields, checked and
// inserted one row per member of staff.
class PersonnelImport : public ImportTab {
public:
    PersonnelImport(Session& s, Prompter& p, const Clock& clock);

    // The 40 headers a personnel sheet may use, in the order shown to the user.
    static const QStringList& fields();
    // The 41 columns the save writes (the fields and 是否离职), in the insert's order.
    static const QStringList& insertColumns();
    // The 43 columns of the export, in the order of the exported sheet.
    static const QStringList& exportColumns();
    static int columnLimit(const QString& field);   // characters the column holds

    ImportOutcome check();
    ImportOutcome save();

protected:
    // As the other imports, but rows are read while their second column is filled.
    ImportOutcome readSheet(const Sheet& sheet, const QString& path) override;
    int loadProgressMaximum() const override { return 100; }
    QString loadedMessage(int rows) const override;
};

// The "员工资料列表" tab: search, export and clear the register.
class PersonnelRegister {
public:
    PersonnelRegister(Session& s, Prompter& p) : s_(s), p_(p) {}

    // "查 询": rows whose field contains the text. An unknown field name is refused (empty result, message).
    QList<QSqlRecord> find(const QString& field, const QString& text, bool* ok = nullptr);
    // "导出员工EXCEL"
    bool exportAll();
    bool exportTo(const QString& path);
    // "清除员工数据": access code, question, delete.
    bool clear();

private:
    Session& s_;
    Prompter& p_;
};

}  // namespace oa
