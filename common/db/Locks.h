#pragma once
#include <QString>

// The names of the locks that save paths take for their transaction (Session::lockForTransaction). A save
// that checks what is stored before it writes takes the lock of the table it checks, then checks again inside
// the transaction: on PostgreSQL two desktops at read committed would otherwise both see "not there yet" and
// both insert. Every writer that de-duplicates against a table uses that table's name here, so the paths
// that write the same rows take turns.
namespace oa::locks {

inline QString students() { return QStringLiteral("students"); }
inline QString scoreLines() { return QStringLiteral("stuQuXian"); }
inline QString subjectTeachers() { return QStringLiteral("keren"); }
inline QString accounts() { return QStringLiteral("teachers"); }
// Settings rows that are replaced (delete, then insert): two desktops at once would otherwise both insert.
inline QString settings() { return QStringLiteral("varset"); }

}  // namespace oa::locks
