/*
 * Builds the panel for per-subject line scores of one term, grade and exam. Three selectors choose
 * the set, 开始录入 loads its rows through svc_, a ScoreLines object, and 清除本级科区线 clears them. Only
 * the quxian column can be edited; storeRow saves it by row id and rereads the full stuQuXian row,
 * while removeStored deletes by id.
 */
#include "registrar/students/TFormStuQuXian.h"

#include "registrar/base/ListHelpers.h"
#include "registrar/students/StudentFields.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableView>

namespace oa {

namespace {
QString q(const char* s) { return QString::fromUtf8(s); }
}

TFormStuQuXian::TFormStuQuXian(Session& s, Prompter& p, QWidget* parent)
    : RecordPanel(QStringLiteral("TFormStuQuXian"), q("考试区线设置"), p, parent), s_(s), svc_(s, p)
{
    setColumns({{QStringLiteral("years"), q("学年"), false}, {QStringLiteral("grade"), q("年级"), false},
                {QStringLiteral("TestName"), q("考试名称"), false}, {QStringLiteral("subject"), q("科目"), false},
                {QStringLiteral("quxian"), q("区线分数"), true}},
               QStringLiteral("quxian"));
    setPanelWidth(620);
    // No handler is attached to these selectors, so a loaded list stays on screen after a selector
    // change until the next load or clear.
    ComboBoxYears = addSelector(q("学期"), QStringLiteral("ComboBoxYears"));
    ComboBoxGrade = addSelector(q("年级"), QStringLiteral("ComboBoxGrade"));
    ComboBoxTestName = addSelector(q("考试"), QStringLiteral("ComboBoxTestName"));
    auto* start = addButton(q("开始录入"), QStringLiteral("BitBtnStart"));
    auto* clear = addButton(q("清除本级科区线"), QStringLiteral("BitBtnClear"));
    addNote(q("说明：没有考试的科目空着就行了"));
    connect(start, &QPushButton::clicked, this, [this] { BitBtnStartClick(); });
    connect(clear, &QPushButton::clicked, this, [this] { BitBtnClearClick(); });
    guarded([this] { FormShow(); });
}

// Fills the three lists, blanks each box, then selects only the current term from nowxueqi, so
// grade and exam must still be picked.
void TFormStuQuXian::FormShow()
{
    FillVarList(s_, QStringLiteral("xueqi"), ComboBoxYears);
    FillVarList(s_, QStringLiteral("grade"), ComboBoxGrade);
    FillVarList(s_, QStringLiteral("TestName"), ComboBoxTestName);
    for (QComboBox* c : {ComboBoxYears, ComboBoxGrade, ComboBoxTestName}) c->setCurrentIndex(-1);
    SelectVarCurrent(s_, QStringLiteral("nowxueqi"), ComboBoxYears);
}

bool TFormStuQuXian::removeStored(const QSqlRecord& record)
{
    return svc_.removeRow(record.value(QStringLiteral("id")).toInt());
}

// nullopt means setLine refused the value and the edit stays pending; an empty record means the
// reread found no row with that id.
std::optional<QSqlRecord> TFormStuQuXian::storeRow(int row)
{
    const int id = model().record(row).value(QStringLiteral("id")).toInt();
    if (!svc_.setLine(id, model().text(row, QStringLiteral("quxian")))) return std::nullopt;
    const auto fresh = s_.rows(QStringLiteral("SELECT * FROM stuQuXian where id=:id"), {{QStringLiteral("id"), id}});
    return fresh.isEmpty() ? QSqlRecord() : fresh.first();
}

// Posts the pending row before reloading; when begin returns no rows object the model is left as
// it was, and no current row is chosen afterwards.
void TFormStuQuXian::BitBtnStartClick()
{
    if (!postRow(grid()->currentIndex().row())) return;
    guarded([this] {
        const auto rows = svc_.begin(ComboBoxYears->currentText(), ComboBoxGrade->currentText(), ComboBoxTestName->currentText());
        if (rows) quietly([&] { model().setRows(*rows); });
    });
}

// The model is closed only when clear reports success; no pending edit is posted before clearing.
void TFormStuQuXian::BitBtnClearClick()
{
    guarded([this] {
        if (svc_.clear(ComboBoxYears->currentText(), ComboBoxGrade->currentText(), ComboBoxTestName->currentText()))
            quietly([&] { model().close(); });
    });
}

}  // namespace oa
