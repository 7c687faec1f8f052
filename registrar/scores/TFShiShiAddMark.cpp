#include "registrar/scores/TFShiShiAddMark.h"
#include "common/accounts/Accounts.h"

#include "common/ui/GridColumns.h"
#include "common/ui/Prompter.h"
#include "common/ui/WindowHabits.h"
#include "registrar/scores/ScoreGrid.h"
#include "registrar/base/ListHelpers.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace oa {

// ---- model -------------------------------------------------------------------------------------------

int RoomScoreModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !e_.isOpen() ? 0 : int(e_.rows().size()) + 5;
}

QVariant RoomScoreModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= e_.rows().size()) return {};
    const RoomScoreRow& r = e_.rows().at(index.row());
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    if (role == Qt::BackgroundRole) {
        // A score above 100 stands out.
        bool ok = false;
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
    return section == Score ? e_.selection().subject : titles.value(section);
}

Qt::ItemFlags RoomScoreModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == Score && index.row() < e_.rows().size()) f |= Qt::ItemIsEditable;
    return f;
}

bool RoomScoreModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    const QString text = value.toString();
    if (text == cells_.value(index.row())) return true;   // the cell was left as it was: nothing to save
    cells_[index.row()] = text;
    emit dataChanged(index, index);
    emit scoreTyped(index.row(), text);
    return true;
}

void RoomScoreModel::reload()
{
    beginResetModel();
    cells_.clear();
    for (const RoomScoreRow& r : e_.rows()) cells_ << scoreText(r.score);
    endResetModel();
}

void RoomScoreModel::showStored(int row)
{
    if (row < 0 || row >= cells_.size()) return;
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
    : QWidget(parent), p_(p), entry_(s, p, clock, desk)
{
    setObjectName(QStringLiteral("TFShiShiAddMark"));
    setWindowTitle(QStringLiteral("分试室号录入"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(137, 186, 239));
    setPalette(pal);

    PanelWork = new QWidget(this);
    PanelWork->setMaximumWidth(820);
    model_ = new RoomScoreModel(entry_, this);
    StringGrid1 = new EntryGridView(PanelWork);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setModel(model_);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setColumnHidden(RoomScoreModel::Id, true);
    StringGrid1->setColumnHidden(RoomScoreModel::Class, true);
    // Typing scores is the window's purpose: the score column is never cut off by a narrow panel.
    StringGrid1->setMinimumWidth(widthShowing(StringGrid1, RoomScoreModel::Score));
    setPlacement(this, Placement::FullHeight);

    auto* right = new QWidget(PanelWork);
    right->setFixedWidth(240);
    auto* rv = new QVBoxLayout(right);
    auto* form = new QFormLayout;
    cbxYears = new QComboBox(right);
    cbxTestName = new QComboBox(right);
    cbxGrade = new QComboBox(right);
    cbxShiShiHao = new QComboBox(right);
    cbxSubject = new QComboBox(right);
    form->addRow(QStringLiteral("学期"), cbxYears);
    form->addRow(QStringLiteral("考试"), cbxTestName);
    form->addRow(QStringLiteral("年级"), cbxGrade);
    form->addRow(QStringLiteral("试室号"), cbxShiShiHao);
    form->addRow(QStringLiteral("科目"), cbxSubject);
    rv->addLayout(form);
    LabelNote = new QLabel(QStringLiteral("注：录入完毕数据自动保存"), right);
    rv->addWidget(LabelNote);
    LabelTotal = new QLabel(QStringLiteral("总人数："), right);
    rv->addWidget(LabelTotal);
    ButtonStart = new QPushButton(QStringLiteral("开始录入"), right);
    rv->addWidget(ButtonStart);
    rv->addStretch(1);

    auto* wh = new QHBoxLayout(PanelWork);
    wh->setContentsMargins(0, 0, 0, 0);
    wh->addWidget(StringGrid1, 1);
    wh->addWidget(right);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(3, 3, 3, 3);
    h->addStretch(1);
    h->addWidget(PanelWork, 100);
    h->addStretch(1);

    connect(ButtonStart, &QPushButton::clicked, this, [this] { ButtonStartClick(); });
    connect(model_, &RoomScoreModel::scoreTyped, this, [this](int row, const QString& t) { cellTyped(row, t); });
    for (QComboBox* c : {cbxYears, cbxTestName, cbxGrade, cbxShiShiHao, cbxSubject})
        connect(c, &QComboBox::currentTextChanged, this, [this] { ListChange(); });
    FormShow();
}

void TFShiShiAddMark::FormShow()
{
    Session& s = entry_.session();
    try {
        {
            const QSignalBlocker b1(cbxYears), b2(cbxTestName), b3(cbxGrade), b4(cbxShiShiHao), b5(cbxSubject);
            FillVarList(s, QStringLiteral("xueqi"), cbxYears);
            FillOpenVarList(s, QStringLiteral("TestName"), cbxTestName);
            FillVarList(s, QStringLiteral("grade"), cbxGrade);
            FillVarList(s, QStringLiteral("shishihao"), cbxShiShiHao);
            FillVarList(s, QStringLiteral("subject"), cbxSubject);
            for (QComboBox* c : {cbxYears, cbxTestName, cbxGrade, cbxShiShiHao, cbxSubject}) c->setCurrentIndex(-1);
            SelectVarCurrent(s, QStringLiteral("nowxueqi"), cbxYears);
            SelectVarCurrent(s, QStringLiteral("nowtestname"), cbxTestName);
            if (yearExamLocked(s, entry_.desk().group,
                               {QString::fromUtf8(kAdminGroup), QStringLiteral("副校长"), QStringLiteral("教导处")})) {
                cbxYears->setEnabled(false);
                cbxTestName->setEnabled(false);
            }
        }
    } catch (const DbError& e) {
        p_.error(e.message());
    }
    ListChange();
}

void TFShiShiAddMark::ListChange()
{
    entry_.setSelection({cbxYears->currentText(), cbxTestName->currentText(), cbxGrade->currentText(), QString(),
                         cbxSubject->currentText(), cbxShiShiHao->currentText()});
    model_->reload();
    LabelTotal->setText(QStringLiteral("总人数："));
}

void TFShiShiAddMark::ButtonStartClick()
{
    try {
        if (!entry_.open()) return;
    } catch (const DbError& e) {
        p_.error(e.message());
        return;
    }
    model_->reload();
    LabelTotal->setText(QStringLiteral("总人数：") + QString::number(entry_.total()));
    StringGrid1->scrollToTop();
    StringGrid1->setCurrentIndex(model_->index(0, RoomScoreModel::Score));
    StringGrid1->setFocus();
}

void TFShiShiAddMark::cellTyped(int row, const QString& text)
{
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
    StringGrid1->holdCursor();
    if (r == RoomEntry::CellSave::Refused) model_->clearCell(row);
    else model_->showStored(row);
}

}  // namespace oa
