#include "registrar/scores/TFormscore.h"

#include "common/ui/GridColumns.h"
#include "common/ui/Prompter.h"
#include "registrar/scores/ScoreGrid.h"
#include "registrar/base/ListHelpers.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace oa {

QVariant ScoreRecordsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= r_.rowCount()) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    ScoreRecord r;
    try {
        r = r_.row(index.row());
    } catch (const DbError&) {
        return {};   // painting goes on; the next search or edit reports the database's error
    }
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
    if (index.column() == Score || !fieldOf(index.column()).isEmpty()) f |= Qt::ItemIsEditable;
    return f;
}

bool ScoreRecordsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= r_.rowCount()) return false;
    if (index.column() == Score) {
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

namespace {
QComboBox* filterList(QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setEditable(true);   // empty or partial text: a prefix
    c->setMinimumWidth(110);
    return c;
}
}  // namespace

TFormscore::TFormscore(Session& s, Prompter& p, const Clock& clock, const ScoreDesk& desk, QWidget* parent)
    : QWidget(parent), p_(p), records_(s, p, clock, desk)
{
    setObjectName(QStringLiteral("TFormscore"));
    setWindowTitle(QStringLiteral("成绩管理"));
    cbxYears = filterList(this);
    cbxGrade = filterList(this);
    cbxClass = filterList(this);
    cbxTestName = filterList(this);
    cbxSubject = filterList(this);
    EditName = new QLineEdit(this);
    ButtonFind = new QPushButton(QStringLiteral("查找"), this);
    ButtonClear = new QPushButton(QStringLiteral("清除成绩"), this);
    ButtonDelete = new QPushButton(QStringLiteral("删除"), this);
    LabelCount = new QLabel(QStringLiteral("成绩记录"), this);
    auto* filters = new QHBoxLayout;
    auto labelled = [&](const QString& label, QWidget* w) {
        auto* f = new QFormLayout;
        f->addRow(label, w);
        filters->addLayout(f);
    };
    labelled(QStringLiteral("学期"), cbxYears);
    labelled(QStringLiteral("级别"), cbxGrade);
    labelled(QStringLiteral("班别"), cbxClass);
    labelled(QStringLiteral("考试"), cbxTestName);
    labelled(QStringLiteral("科目"), cbxSubject);
    labelled(QStringLiteral("姓名"), EditName);
    filters->addWidget(ButtonFind);
    filters->addWidget(ButtonClear);
    filters->addWidget(ButtonDelete);
    filters->addStretch(1);

    model_ = new ScoreRecordsModel(records_, 10, this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // Only the score column takes score keys; the others are text (and a number) typed as they are.
    DBGrid1->setItemDelegateForColumn(ScoreRecordsModel::Score, new ScoreDelegate(DBGrid1));
    DBGrid1->setModel(model_);
    fitColumns(DBGrid1);
    auto* v = new QVBoxLayout(this);
    v->addLayout(filters);
    v->addWidget(LabelCount);
    v->addWidget(DBGrid1, 1);

    connect(ButtonFind, &QPushButton::clicked, this, [this] { ButtonFindClick(); });
    connect(ButtonClear, &QPushButton::clicked, this, [this] { ButtonClearClick(); });
    connect(ButtonDelete, &QPushButton::clicked, this, [this] { ButtonDeleteClick(); });
    connect(model_, &ScoreRecordsModel::scoreTyped, this, [this](int row, const QString& t) {
        try {
            records_.editScore(row, t);
        } catch (const DbError& e) {
            p_.error(e.message());
        }
        model_->rowChanged(row);
    });
    connect(model_, &ScoreRecordsModel::fieldTyped, this, [this](int row, const QString& field, const QString& t) {
        try {
            records_.editField(row, field, t);
        } catch (const DbError& e) {
            p_.error(e.message());
        }
        model_->rowChanged(row);
    });
    FormShow();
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
    return {cbxYears->currentText(), cbxGrade->currentText(), cbxClass->currentText(), cbxTestName->currentText(),
            cbxSubject->currentText(), EditName->text()};
}

void TFormscore::showCount()
{
    LabelCount->setText(records_.isOpen() ? QStringLiteral("成绩记录：共 %1 条").arg(records_.rowCount())
                                          : QStringLiteral("成绩记录"));
}

void TFormscore::ButtonFindClick()
{
    try {
        records_.find(filter());
    } catch (const DbError& e) {
        records_.close();
        p_.error(e.message());
    }
    model_->reload();
    showCount();
}

void TFormscore::ButtonDeleteClick()
{
    const int row = DBGrid1->currentIndex().row();
    try {
        if (!records_.deleteRow(row)) return;
    } catch (const DbError& e) {
        p_.error(e.message());
    }
    model_->reload();
    showCount();
    if (model_->rowCount() > 0) DBGrid1->setCurrentIndex(model_->index(std::min(row, model_->rowCount() - 1), 0));
}

void TFormscore::ButtonClearClick()
{
    try {
        records_.clearFound();
    } catch (const DbError& e) {
        p_.error(e.message());
    }
    model_->reload();
    showCount();
}

}  // namespace oa
