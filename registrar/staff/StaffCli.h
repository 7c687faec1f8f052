#pragma once
#include <QStringList>
#include <QTextStream>

namespace oa {

// True when the command line's --import names one of the staff imports (staff, addressbook, personnel,
// payroll, duty).
bool isStaffImportCommand(const QStringList& arguments);

// registrar --database URL --import staff|addressbook|personnel|payroll|duty [options] [--save] FILE
// The same services as the windows. Without --save nothing is written (accounts and address book are tried
// inside a transaction that is rolled back, so their messages are the real ones). Payroll texts go out only
// with --send-sms. Exit status: 0 done; 1 the check found problems; 2 wrong arguments, no database or an
// unreadable file; 3 the save failed; 4 saved, but some texts did not go out.
int runStaffImportCli(const QStringList& arguments, QTextStream& out, QTextStream& err);

}  // namespace oa
