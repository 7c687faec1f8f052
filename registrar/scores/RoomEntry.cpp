/*
 * Drives score entry for one exam room. setSelection stores the five choices and discards any
 * loaded grid. open, once complete() holds, creates the missing score rows inside a transaction,
 * then loads the room's rows in seat order plus a head count. saveCell checks one typed score,
 * hands it to writeGridScore with the row's cached score, and updates that row from the result.
 */
#include "registrar/scores/RoomEntry.h"

#include "common/scores/ScoreRows.h"
#include "common/ui/Prompter.h"

namespace oa {

namespace {
// Shared FROM/WHERE tail for both the row list and the count. Both therefore join on years, grade,
// class, number and Uname and bind the same five parameters from params().
const QString kJoin = QStringLiteral(
    "FROM stuscore m INNER JOIN students s ON m.years = s.Years AND m.grade = s.grade AND m.class = s.class AND "
    "m.number = s.Number AND m.Uname = s.Uname WHERE s.Years=:Years and s.grade=:grade and s.shishihao =:shishihao "
    "and m.TestName=:TestName and m.subject=:subject");
}

RoomEntry::RoomEntry(Session& s, Prompter& p, const Clock& clock, ScoreDesk desk)
    : s_(s), p_(p), clock_(clock), desk_(std::move(desk))
{
}

void RoomEntry::setSelection(const ScoreSelection& sel)
{
    sel_ = sel;
    open_ = false;
    rows_.clear();
    total_ = 0;
}

bool RoomEntry::complete() const
{
    // testname is trimmed before the emptiness check; the other four fields are not.
    return !sel_.years.isEmpty() && !sel_.grade.isEmpty() && !sel_.testname.trimmed().isEmpty() &&
           !sel_.subject.isEmpty() && !sel_.room.isEmpty();
}

Params RoomEntry::params() const
{
    return {{QStringLiteral("Years"), sel_.years}, {QStringLiteral("grade"), sel_.grade},
            {QStringLiteral("shishihao"), sel_.room}, {QStringLiteral("TestName"), sel_.testname},
            {QStringLiteral("subject"), sel_.subject}};
}

bool RoomEntry::open()
{
    if (!complete()) return false;
    {
        // lockScoreRowMaking and shiShiPutstutoscore run inside one transaction, in that order,
        // and the rows are read only after the commit.
        Transaction tx(s_);
        lockScoreRowMaking(s_);
        shiShiPutstutoscore(s_, sel_.years, sel_.grade, sel_.room, sel_.subject, sel_.testname);
        tx.commit();
    }
    rows_.clear();
    for (const QSqlRecord& r : s_.rows(QStringLiteral("SELECT m.id, m.class,m.number,m.uname,s.zuoweihao, m.score ") + kJoin +
                                           QStringLiteral(" order by s.zuoweihao"),
                                       params()))
        rows_.append({r.value(0).toInt(), fieldText(r.value(1)), fieldText(r.value(2)), fieldText(r.value(3)),
                      fieldText(r.value(4)), r.value(5)});
    total_ = s_.scalar(QStringLiteral("SELECT count(*) as zongrenshu ") + kJoin, params()).toInt();
    open_ = true;
    return true;
}

RoomEntry::CellSave RoomEntry::saveCell(int row, const QString& typed)
{
    if (row < 0 || row >= rows_.size()) return CellSave::Refused;
    QString error;
    // A value that parses without error but holds no number skips the range check.
    const std::optional<double> value = parseScore(typed, &error);
    if (!error.isEmpty()) {
        p_.error(error);
        return CellSave::Refused;
    }
    if (value && *value > kMaxScore) {
        p_.error(tooBigMessage());
        return CellSave::Refused;
    }
    RoomScoreRow& r = rows_[row];
    // The row's cached score goes along with the trimmed typed text, and the kind of result
    // decides what the row keeps and what the caller is told.
    const GridScoreResult res = writeGridScore(s_, desk_, clock_, sel_, {r.id, scoreText(r.score), typed.trimmed(), false});
    switch (res.kind) {
    case GridScoreResult::Missing:
        p_.error(QStringLiteral("严重系统错误，没有该生成绩记录"));
        return CellSave::Reloaded;
    // On Changed, the row takes the database's score and the user is told; the caller gets
    // Reloaded rather than keeping the typed value.
    case GridScoreResult::Changed:
        r.score = res.score;
        p_.error(changedElsewhereMessage(r.uname, scoreText(res.score)));
        return CellSave::Reloaded;
    case GridScoreResult::Unchanged:
        return CellSave::Saved;
    case GridScoreResult::Written:
        r.score = res.score;
        return CellSave::Saved;
    }
    // Reached only if res.kind holds a value outside the four cases.
    return CellSave::Refused;
}

}  // namespace oa
