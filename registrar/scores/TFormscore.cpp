/*
 * Runs the general score management window. Five editable lists and a name field form the filter,
 * and 查找 runs records_.find with it. ScoreRecordsModel reads each row from ScoreRecords only when
 * it is painted. editRecordsIn, shared with the score display window, sends score and field edits
 * back to the records, reports any DbError and redraws the edited row. A failed find closes the
 * records, so the count and grid go empty.
 */
#include "registrar/scores/TFormscore.h"

#include "common/ui/Prompter.h"
#include "registrar/scores/ScoreGrid.h"
#include "registrar/base/ListHelpers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <functional>

namespace oa {

QVariant ScoreRecordsModel::data(const QModelIndex& index, int role) const
{
    // The row count comes from the records, so an index past it yields nothing.
    if (!index.isValid() || index.row() >= r_.rowCount()) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    ScoreRecord r;
    try {
        r = r_.row(index.row());
    } catch (const DbError&) {
        return {};   // painting goes on; the next search or edit reports the database's error
    }
    // Each column maps to one ScoreRecord field. A column outside the enum yields an empty
    // QVariant.
    switch (index.column()) {
    case TestName: return r.testname;
    case Subject: return r.subject;
    case Class: return r.cls;
    case Number: return r.number;
    case Uname: return r.uname;
    case Sex: return r.sex;
    case Score: return scoreText(r.score);
    case Jifen: return r.jifen;
    case Tongyibianhao: return r.tongyibianhao;
    case Upname: return r.upname;
    }
    return {};
}

QVariant ScoreRecordsModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, o, role);
    static const QStringList titles{QStringLiteral("考试名名称"), QStringLiteral("科目"), QStringLiteral("班别"),
                                    QStringLiteral("学号"), QStringLiteral("姓名"), QStringLiteral("性别"),
                                    QStringLiteral("分数"), QStringLiteral("是否计分"), QStringLiteral("学籍号"),
                                    QStringLiteral("录入者")};
    return titles.value(section);
}

// Maps the text columns that may be edited to their stored field names. Test name, subject, score
// and 录入者 get an empty name, so they cannot be edited as text.
QString ScoreRecordsModel::fieldOf(int column)
{
    switch (column) {
    case Class: return QStringLiteral("class");
    case Number: return QStringLiteral("Number");
    case Uname: return QStringLiteral("Uname");
    case Sex: return QStringLiteral("sex");
    case Jifen: return QStringLiteral("jifen");
    case Tongyibianhao: return QStringLiteral("tongyibianhao");
    }
    return {};
}

Qt::ItemFlags ScoreRecordsModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Score is editable separately from the text fields and goes its own way in setData.
    if (index.column() == Score || !fieldOf(index.column()).isEmpty()) f |= Qt::ItemIsEditable;
    return f;
}

bool ScoreRecordsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= r_.rowCount()) return false;
    if (index.column() == Score) {
        // A score is always posted, even if unchanged, with no comparison against the stored
        // value.
        emit scoreTyped(index.row(), value.toString());
        return true;
    }
    const QString field = fieldOf(index.column());
    if (field.isEmpty()) return false;
    // An editor closed without a change posts nothing.
    if (value.toString() == data(index, Qt::EditRole).toString()) return false;
    emit fieldTyped(index.row(), field, value.toString());
    return true;
}

void editRecordsIn(QTableView* grid, ScoreRecordsModel* model, ScoreRecords& records, Prompter& p)
{
    // Only the score column takes score keys; the others are text (and a number) typed as they are.
    grid->setItemDelegateForColumn(ScoreRecordsModel::Score, new ScoreDelegate(grid));
    // Runs one edit and reports a DbError. The row is redrawn either way, so a rejected edit shows
    // the stored value again.
    auto post = [model, &p](int row, const std::function<void()>& edit) {
        try {
            edit();
        } catch (const DbError& e) {
            p.error(e.message());
        }
        model->rowChanged(row);
    };
    // records and p are held by reference in connections tied to the grid's lifetime, so both must
    // outlive the grid.
    QObject::connect(model, &ScoreRecordsModel::scoreTyped, grid, [post, &records](int row, const QString& t) {
        post(row, [&] { records.editScore(row, t); });
    });
    QObject::connect(model, &ScoreRecordsModel::fieldTyped, grid,
                     [post, &records](int row, const QString& field, const QString& t) {
                         post(row, [&] { records.editField(row, field, t); });
                     });
}

TFormscore::TFormscore(Session& s, Prompter& p, const Clock& clock, const ScoreDesk& desk, QWidget* parent)
    : SelectorGridPanel(QStringLiteral("TFormscore"), QStringLiteral("成绩管理"), parent), p_(p),
      records_(s, p, clock, desk)
{
    addControls();
    // The model is created after addControls and before setGridModel, since editRecordsIn needs
    // both the grid and the model.
    model_ = new ScoreRecordsModel(records_, 10, this);
    editRecordsIn(grid(), model_, records_, p_);
    setGridModel(model_);
    FormShow();
}

// The five filters and 姓名 on one row, the three buttons under them (one row would not fit a 1,024 px
// screen), the count above the grid.
void TFormscore::addControls()
{
    cbxYears = addSelector(QStringLiteral("学期"), QStringLiteral("cbxYears"));
    cbxGrade = addSelector(QStringLiteral("级别"), QStringLiteral("cbxGrade"));
    cbxClass = addSelector(QStringLiteral("班别"), QStringLiteral("cbxClass"));
    cbxTestName = addSelector(QStringLiteral("考试"), QStringLiteral("cbxTestName"));
    cbxSubject = addSelector(QStringLiteral("科目"), QStringLiteral("cbxSubject"));
    for (QComboBox* c : {cbxYears, cbxGrade, cbxClass, cbxTestName, cbxSubject}) {
        c->setEditable(true);   // empty or partial text: a prefix
        c->setMinimumWidth(110);
    }
    EditName = addEdit(QStringLiteral("姓名"), QStringLiteral("EditName"));
    auto* find = addButton(QStringLiteral("查找"), QStringLiteral("ButtonFind"));
    auto* clear = addButton(QStringLiteral("清除成绩"), QStringLiteral("ButtonClear"));
    auto* remove = addButton(QStringLiteral("删除"), QStringLiteral("ButtonDelete"));
    LabelCount = new QLabel(QStringLiteral("成绩记录"));
    LabelCount->setObjectName(QStringLiteral("LabelCount"));
    addLine(LabelCount);
    connect(find, &QPushButton::clicked, this, [this] { ButtonFindClick(); });
    connect(clear, &QPushButton::clicked, this, [this] { ButtonClearClick(); });
    connect(remove, &QPushButton::clicked, this, [this] { ButtonDeleteClick(); });
}

void TFormscore::FormShow()
{
    try {
        Session& s = records_.session();
        FillVarList(s, QStringLiteral("xueqi"), cbxYears);
        FillVarList(s, QStringLiteral("grade"), cbxGrade);
        FillVarList(s, QStringLiteral("class"), cbxClass);
        FillVarList(s, QStringLiteral("TestName"), cbxTestName);
        FillVarList(s, QStringLiteral("subject"), cbxSubject);
        for (QComboBox* c : {cbxYears, cbxGrade, cbxClass, cbxTestName, cbxSubject}) {
            // Clears each list's choice and text, so every filter starts empty. Only the current
            // term and exam are then selected below.
            c->setCurrentIndex(-1);
            c->setEditText(QString());
        }
        SelectVarCurrent(s, QStringLiteral("nowxueqi"), cbxYears);
        SelectVarCurrent(s, QStringLiteral("nowtestname"), cbxTestName);
    } catch (const DbError& e) {
        p_.error(e.message());
    }
}

ScoreRecordFilter TFormscore::filter() const
{
    // Each field is passed as typed. An empty or partial entry acts as a prefix, as noted above.
    return {cbxYears->currentText(), cbxGrade->currentText(), cbxClass->currentText(), cbxTestName->currentText(),
            cbxSubject->currentText(), EditName->text()};
}

void TFormscore::showCount()
{
    // The count appears only while the records are open. Otherwise the label shows just its
    // caption.
    LabelCount->setText(records_.isOpen() ? QStringLiteral("成绩记录：共 %1 条").arg(records_.rowCount())
                                          : QStringLiteral("成绩记录"));
}

void TFormscore::ButtonFindClick()
{
    try {
        records_.find(filter());
    } catch (const DbError& e) {
        // A failed search closes the records, so the grid and count below come out empty.
        records_.close();
        p_.error(e.message());
    }
    model_->reload();
    showCount();
}

void TFormscore::ButtonDeleteClick()
{
    const int row = grid()->currentIndex().row();
    try {
        // When nothing was deleted, the grid and cursor are left untouched. A DbError still falls
        // through to the redraw.
        if (!records_.deleteRow(row)) return;
    } catch (const DbError& e) {
        p_.error(e.message());
    }
    model_->reload();
    showCount();
    // The cursor keeps its position, or moves to the new last row when the deleted row was the
    // last.
    if (model_->rowCount() > 0) grid()->setCurrentIndex(model_->index(std::min(row, model_->rowCount() - 1), 0));
}

void TFormscore::ButtonClearClick()
{
    try {
        records_.clearFound();
    } catch (const DbError& e) {
        p_.error(e.message());
    }
    // The grid and count are redrawn whether or not clearing succeeded.
    model_->reload();
    showCount();
}

}  // namespace oa
