#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace oa {

// What `registrar --import KIND` imports. The six score layouts are one kind: the letter (A–F) names the
// layout, which the score import reads from the same name.
enum class ImportKind { Roster, Seats, Numbers, Scores, Staff, AddressBook, Personnel, Payroll, Duty };

// The kind a name on the command line stands for (any case); none for a name that is no kind.
std::optional<ImportKind> importKindFromName(const QString& name);
// The value of --import (or --import=) in a whole command line; empty when there is none.
QString importKindArgument(const QStringList& arguments);
// The staff office's imports, which take options of their own (StaffCli).
bool isStaffImportKind(ImportKind kind);

}  // namespace oa
