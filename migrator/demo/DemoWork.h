#pragma once
#include "common/db/Session.h"

#include <QDateTime>

namespace oa::demo {

// A term's work in the demo school on top of its roll and scores: score corrections in the change log, the
// current exam's seating list, a question paper and an online exam taken by one class, an evening duty rota, a
// payroll batch, and files staff handed in (for Lantern's 文件管理 and Registrar's document exports). Every
// row follows from fixed choices and `now`, so two demo schools made the same day are the same.
// Runs inside the caller's transaction, after the students, the scores and the staff are in place.
void addTermOfWork(Session& s, const QDateTime& now);

void addScoreCorrections(Session& s, const QDateTime& now);
void addExamSeating(Session& s);
void addOnlineExam(Session& s, const QDateTime& now);
void addDutyRota(Session& s, const QDateTime& now);
void addPayroll(Session& s, const QDateTime& now);
void addHandedInFiles(Session& s, const QDateTime& now);

}  // namespace oa::demo
