/*
 * Runs score entry by exam room. A model over RoomEntry's rows keeps a column of typed score
 * texts, and the window's lists choose the selection while the start button opens the list. A
 * typed cell passes from setData to scoreTyped to cellTyped. cellTyped saves through RoomEntry
 * and, depending on the outcome, shows the stored score, clears the cell or holds the cursor.
 * Changing any list sets a new selection, reloads the grid and blanks the count.
 */
#include "registrar/scores/TFShiShiAddMark.h"
#include "common/accounts/Accounts.h"

#include "common/ui/Prompter.h"
#include "registrar/scores/ScoreGrid.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace oa {

// ---- model -------------------------------------------------------------------------------------------

int RoomScoreModel::rowCount(const QModelIndex& parent) const
{
    // Five blank rows follow the students; they show nothing and cannot be edited. A closed entry
    // shows no rows at all.
    return parent.isValid() || !e_.isOpen() ? 0 : int(e_.rows().size()) + 5;
}

QVariant RoomScoreModel::data(const QModelIndex& index, int role) const
{
    // The spare rows past the students fall out here, whatever the role.
    if (!index.isValid() || index.row() >= e_.rows().size()) return {};
    const RoomScoreRow& r = e_.rows().at(index.row());
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    if (role == Qt::BackgroundRole) {
        // A score above 100 stands out.
        bool ok = false;
        // The check reads the typed cell text, not the stored score, so a typed 105 is marked at
        // once; text that is not a number is never marked.
        const double v = cells_.value(index.row()).toDouble(&ok);
        return index.column() == Score && ok && v > 100 ? QVariant(QColor(255, 255, 155)) : QVariant();
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    switch (index.column()) {
    case Id: return QString::number(r.id);
    case Class: return r.cls;
    case Number: return r.number;
    case Uname: return r.uname;
    case Seat: return r.seat;
    case Score: return cells_.value(index.row());
    }
    return {};
}

QVariant RoomScoreModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, o, role);
    static const QStringList titles{QStringLiteral("ID"), QStringLiteral("班别"), QStringLiteral("学号"),
                                    QStringLiteral("姓名"), QStringLiteral("座位号")};
    // The score column takes the selected subject as its title.
    return section == Score ? e_.selection().subject : titles.value(section);
}

Qt::ItemFlags RoomScoreModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only the score cells of real rows are editable, never the spare rows.
    if (index.column() == Score && index.row() < e_.rows().size()) f |= Qt::ItemIsEditable;
    return f;
}

bool RoomScoreModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    const QString text = value.toString();
    if (text == cells_.value(index.row())) return true;   // the cell was left as it was: nothing to save
    // The cell shows the typed text before the save runs; cellTyped then replaces it with the
    // stored score or clears it.
    cells_[index.row()] = text;
    emit dataChanged(index, index);
    emit scoreTyped(index.row(), text);
    return true;
}

void RoomScoreModel::reload()
{
    beginResetModel();
    cells_.clear();
    // cells_ is rebuilt in row order from the stored scores, so any typed text is replaced.
    for (const RoomScoreRow& r : e_.rows()) cells_ << scoreText(r.score);
    endResetModel();
}

void RoomScoreModel::showStored(int row)
{
    if (row < 0 || row >= cells_.size()) return;
    // Replaces the typed text with scoreText of the stored score.
    cells_[row] = scoreText(e_.rows().at(row).score);
    emit dataChanged(index(row, Score), index(row, Score));
}

void RoomScoreModel::clearCell(int row)
{
    if (row < 0 || row >= cells_.size()) return;
    cells_[row].clear();
    emit dataChanged(index(row, Score), index(row, Score));
}

// ---- window ------------------------------------------------------------------------------------------

TFShiShiAddMark::TFShiShiAddMark(Session& s, Prompter& p, const Clock& clock, const ScoreDesk& desk, QWidget* parent)
    : ScoreEntryPanel(QStringLiteral("TFShiShiAddMark"), QStringLiteral("分试室号录入"), QStringLiteral("StringGrid1"),
                      parent),
      p_(p), entry_(s, p, clock, desk)
{
    setPanelMaxWidth(820);
    setSideWidth(240);
    model_ = new RoomScoreModel(entry_, this);
    setGridModel(model_);
    // The id and class columns stay in the model but are hidden from the grid.
    grid()->setColumnHidden(RoomScoreModel::Id, true);
    grid()->setColumnHidden(RoomScoreModel::Class, true);
    keepInView(RoomScoreModel::Score);

    cbxYears = addSelector(QStringLiteral("学期"), QStringLiteral("cbxYears"));
    cbxTestName = addSelector(QStringLiteral("考试"), QStringLiteral("cbxTestName"));
    cbxGrade = addSelector(QStringLiteral("年级"), QStringLiteral("cbxGrade"));
    cbxShiShiHao = addSelector(QStringLiteral("试室号"), QStringLiteral("cbxShiShiHao"));
    cbxSubject = addSelector(QStringLiteral("科目"), QStringLiteral("cbxSubject"));
    addNote(QStringLiteral("注：录入完毕数据自动保存"), QStringLiteral("LabelNote"));
    LabelTotal = addNote(QStringLiteral("总人数："), QStringLiteral("LabelTotal"));
    auto* start = addButton(QStringLiteral("开始录入"), QStringLiteral("ButtonStart"));

    connect(start, &QPushButton::clicked, this, [this] { ButtonStartClick(); });
    connect(model_, &RoomScoreModel::scoreTyped, this, [this](int row, const QString& t) { cellTyped(row, t); });
    onListChange([this] { ListChange(); });
    FormShow();
}

void TFShiShiAddMark::FormShow()
{
    try {
        // The office groups may enter any exam even when changescore locks the lists for the others.
        fillLists(entry_.session(),
                  {{QStringLiteral("xueqi"), cbxYears}, {QStringLiteral("TestName"), cbxTestName},
                   {QStringLiteral("grade"), cbxGrade}, {QStringLiteral("shishihao"), cbxShiShiHao},
                   {QStringLiteral("subject"), cbxSubject}},
                  entry_.desk().group, {QString::fromUtf8(kAdminGroup), QStringLiteral("副校长"), QStringLiteral("教导处")});
    } catch (const DbError& e) {
        p_.error(e.message());
    }
    // Runs even after a failed fill, so the selection matches whatever the lists hold.
    ListChange();
}

void TFShiShiAddMark::ListChange()
{
    // The class field of the selection is left empty; the room comes from the shishihao list.
    entry_.setSelection({cbxYears->currentText(), cbxTestName->currentText(), cbxGrade->currentText(), QString(),
                         cbxSubject->currentText(), cbxShiShiHao->currentText()});
    model_->reload();
    // The count stays blank until start opens the list.
    LabelTotal->setText(QStringLiteral("总人数："));
}

void TFShiShiAddMark::ButtonStartClick()
{
    try {
        // When open returns false, the grid and the count are left as they were.
        if (!entry_.open()) return;
    } catch (const DbError& e) {
        p_.error(e.message());
        return;
    }
    model_->reload();
    LabelTotal->setText(QStringLiteral("总人数：") + QString::number(entry_.total()));
    grid()->scrollToTop();
    // The cursor starts on the first student's score cell so typing can begin at once.
    grid()->setCurrentIndex(model_->index(0, RoomScoreModel::Score));
    grid()->setFocus();
}

void TFShiShiAddMark::cellTyped(int row, const QString& text)
{
    // Reloaded stands when the save throws, so the cell falls back to the stored score and the
    // cursor holds.
    RoomEntry::CellSave r = RoomEntry::CellSave::Reloaded;
    try {
        r = entry_.saveCell(row, text);
    } catch (const DbError& e) {
        p_.error(e.message());
    }
    if (r == RoomEntry::CellSave::Saved) {
        model_->showStored(row);
        return;
    }
    // Any result other than Saved keeps the cursor on this row, so Enter does not move past a
    // score that was not taken.
    grid()->holdCursor();
    // A refused score is cleared; any other outcome shows what is stored.
    if (r == RoomEntry::CellSave::Refused) model_->clearCell(row);
    else model_->showStored(row);
}

}  // namespace oa
