#include "registrar/students/TFormStuQuXian.h"

#include "registrar/base/ListHelpers.h"
#include "registrar/students/StudentFields.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace oa {

namespace {
QString q(const char* s) { return QString::fromUtf8(s); }
}

TFormStuQuXian::TFormStuQuXian(Session& s, Prompter& p, QWidget* parent) : QWidget(parent), s_(s), p_(p), svc_(s, p)
{
    setObjectName(QStringLiteral("TFormStuQuXian"));
    setWindowTitle(q("考试区线设置"));
    setAttribute(Qt::WA_DeleteOnClose);
    model_.setColumns({{QStringLiteral("years"), q("学年"), false}, {QStringLiteral("grade"), q("年级"), false},
                       {QStringLiteral("TestName"), q("考试名称"), false}, {QStringLiteral("subject"), q("科目"), false},
                       {QStringLiteral("quxian"), q("区线分数"), true}});
    model_.setSubmitHandler([this] { return postRow(DBGrid1->currentIndex().row()); });

    auto* panel = new QWidget(this);
    panel->setFixedWidth(620);
    ComboBoxYears = new QComboBox(panel);
    ComboBoxGrade = new QComboBox(panel);
    ComboBoxTestName = new QComboBox(panel);
    BitBtnStart = new QPushButton(q("开始录入"), panel);
    BitBtnClear = new QPushButton(q("清除本级科区线"), panel);
    DBGrid1 = new QTableView(panel);
    DBGrid1->setModel(&model_);
    DBNavigator1 = new GridNavigator(DBGrid1, &model_, panel);
    DBNavigator1->onPost = [this](int row) { return postRow(row); };
    postOnEnter(DBGrid1, [this] { postRow(DBGrid1->currentIndex().row()); });
    DBNavigator1->onDelete = [this](int row) {
        try {
            if (!svc_.removeRow(model_.record(row).value(QStringLiteral("id")).toInt())) return;
            loading_ = true;
            model_.removeRecord(row);
            loading_ = false;
        } catch (const DbError& e) {
            loading_ = false;
            p_.error(StudentFields::dbMessage(e.message()));
        }
    };
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(q("学期"), panel));
    top->addWidget(ComboBoxYears);
    top->addWidget(new QLabel(q("年级"), panel));
    top->addWidget(ComboBoxGrade);
    top->addWidget(new QLabel(q("考试"), panel));
    top->addWidget(ComboBoxTestName);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtnStart);
    buttons->addWidget(BitBtnClear);
    buttons->addWidget(new QLabel(q("说明：没有考试的科目空着就行了"), panel));
    buttons->addStretch(1);
    auto* v = new QVBoxLayout(panel);
    v->addLayout(top);
    v->addLayout(buttons);
    v->addWidget(DBGrid1, 1);
    v->addWidget(DBNavigator1);
    // The working panel sits in the middle of the window.
    auto* h = new QHBoxLayout(this);
    h->addStretch(1);
    h->addWidget(panel);
    h->addStretch(1);

    connect(BitBtnStart, &QPushButton::clicked, this, [this] { BitBtnStartClick(); });
    connect(BitBtnClear, &QPushButton::clicked, this, [this] { BitBtnClearClick(); });
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex&, const QModelIndex& previous) {
                if (previous.isValid() && !loading_) postRow(previous.row());
            });
    try {
        FormShow();
    } catch (const DbError& e) {
        p_.error(StudentFields::dbMessage(e.message()));
    }
}

void TFormStuQuXian::FormShow()
{
    FillVarList(s_, QStringLiteral("xueqi"), ComboBoxYears);
    FillVarList(s_, QStringLiteral("grade"), ComboBoxGrade);
    FillVarList(s_, QStringLiteral("TestName"), ComboBoxTestName);
    for (QComboBox* c : {ComboBoxYears, ComboBoxGrade, ComboBoxTestName}) c->setCurrentIndex(-1);
    SelectVarCurrent(s_, QStringLiteral("nowxueqi"), ComboBoxYears);
}

bool TFormStuQuXian::postRow(int row)
{
    if (row < 0 || row >= model_.rowCount() || !model_.isDirty(row)) return true;
    try {
        const int id = model_.record(row).value(QStringLiteral("id")).toInt();
        if (!svc_.setLine(id, model_.text(row, QStringLiteral("quxian")))) return false;
        const auto fresh = s_.rows(QStringLiteral("SELECT * FROM stuQuXian where id=:id"), {{QStringLiteral("id"), id}});
        loading_ = true;
        if (!fresh.isEmpty()) model_.replaceRecord(row, fresh.first());
        loading_ = false;
        return true;
    } catch (const DbError& e) {
        loading_ = false;
        p_.error(StudentFields::dbMessage(e.message()));
        return false;
    }
}

void TFormStuQuXian::BitBtnStartClick()
{
    if (!postRow(DBGrid1->currentIndex().row())) return;
    try {
        const auto rows = svc_.begin(ComboBoxYears->currentText(), ComboBoxGrade->currentText(), ComboBoxTestName->currentText());
        if (!rows) return;
        loading_ = true;
        model_.setRows(*rows);
        loading_ = false;
    } catch (const DbError& e) {
        loading_ = false;
        p_.error(StudentFields::dbMessage(e.message()));
    }
}

void TFormStuQuXian::BitBtnClearClick()
{
    try {
        if (svc_.clear(ComboBoxYears->currentText(), ComboBoxGrade->currentText(), ComboBoxTestName->currentText())) {
            loading_ = true;
            model_.close();
            loading_ = false;
        }
    } catch (const DbError& e) {
        p_.error(StudentFields::dbMessage(e.message()));
    }
}

}  // namespace oa
