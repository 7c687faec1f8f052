#pragma once
#include "common/db/Session.h"

#include <QString>

namespace oa {

// The score-row procedures: before scores are typed, every in-school student of a class (or of an exam room)
// gets an empty stuscore row for the exam and subject. Running either twice adds nothing. SQL Server runs
// the school's stored procedures; the other engines run the same statement in one transaction.
void putstutoscore(Session& s, const QString& years, const QString& grade, const QString& cls,
                   const QString& subject, const QString& testname);
void shiShiPutstutoscore(Session& s, const QString& years, const QString& grade, const QString& shishihao,
                         const QString& subject, const QString& testname);

}  // namespace oa
