#pragma once
// Score entry by exam room: the work behind TFShiShiAddMark, without widgets.
#include "registrar/scores/ScoreCommon.h"

#include <QList>

namespace oa {

class Clock;
class Prompter;

struct RoomScoreRow {
    int id = 0;
    QString cls, number, uname, seat;
    QVariant score;          // as last read from or written to the database
};

class RoomEntry {
public:
    RoomEntry(Session& s, Prompter& p, const Clock& clock, ScoreDesk desk);
    Session& session() { return s_; }
    const ScoreDesk& desk() const { return desk_; }

    // A change of any list empties the grid and the counter.
    void setSelection(const ScoreSelection& sel);
    const ScoreSelection& selection() const { return sel_; }
    bool complete() const;

    // 开始录入: the room's missing score rows, then the rows in seat order. false until all five are chosen.
    bool open();
    bool isOpen() const { return open_; }
    const QList<RoomScoreRow>& rows() const { return rows_; }
    int total() const { return total_; }

    // A score cell left after typing. Refused: a bad or too large value, nothing written (the window empties
    // the cell). Reloaded: the row changed or vanished elsewhere; the row holds what the database holds.
    enum class CellSave { Saved, Refused, Reloaded };
    CellSave saveCell(int row, const QString& typed);

private:
    Params params() const;
    Session& s_;
    Prompter& p_;
    const Clock& clock_;
    ScoreDesk desk_;
    ScoreSelection sel_;
    bool open_ = false;
    QList<RoomScoreRow> rows_;
    int total_ = 0;
};

}  // namespace oa
