#pragma once
#include <QStringList>
#include <QTextStream>

namespace oa {

// True when the command line asks for a headless report (it names --report).
bool isReportCommand(const QStringList& arguments);

// registrar --database URL --report scores --year Y --exam E --grade G [--compare EXAM] --output FILE.xlsx
// Writes the score analysis workbook the window exports. Exit status: 0 written; 2 wrong arguments, no
// database, or an exam without counted scores; 3 the file could not be written.
int runReportCli(const QStringList& arguments, QTextStream& out, QTextStream& err);

}  // namespace oa
