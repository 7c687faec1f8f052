/*
 * Drives a two-tab cleanup page over the Cleanup service. The first tab finds the score groups the
 * service reports as empty, lists them in GridGroups, shows the selected group's rows in
 * GridScores and can delete all such groups. groups_ holds the found groups in grid order, so a
 * grid row number indexes it directly. The second tab deletes one mail or one message by the id
 * typed in. Any service call may throw DbError, which each handler turns into an error prompt
 * before stopping.
 */
#include "registrar/system/TFormCleanup.h"

#include "common/db/Session.h"
#include "common/ui/GridColumns.h"
#include "common/ui/Prompter.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace oa {

namespace {

// Makes a read-only grid with one column per header and no rows yet, selecting one whole row at a
// time.
QTableWidget* grid(const QStringList& headers, QWidget* parent)
{
    auto* g = new QTableWidget(0, int(headers.size()), parent);
    g->setHorizontalHeaderLabels(headers);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    fitColumns(g);
    return g;
}

// Fills a row's cells left to right, turning each value through fieldText; the row must already
// exist in the grid.
void setRow(QTableWidget* g, int row, const QList<QVariant>& values)
{
    for (int c = 0; c < values.size(); ++c) g->setItem(row, c, new QTableWidgetItem(fieldText(values.at(c))));
}

}  // namespace

TFormCleanup::TFormCleanup(Session& s, Prompter& p, QWidget* parent) : QWidget(parent), s_(s), p_(p), svc_(s, p)
{
    setWindowTitle(QStringLiteral("删除无效数据"));
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* scores = new QWidget;
    auto* vs = new QVBoxLayout(scores);
    auto* bar = new QHBoxLayout;
    ButtonFind = new QPushButton(QStringLiteral("查找"), scores);
    ButtonFind->setObjectName(QStringLiteral("ButtonFind"));
    ButtonClear = new QPushButton(QStringLiteral("清除"), scores);
    ButtonClear->setObjectName(QStringLiteral("ButtonClear"));
    LabelResult = new QLabel(scores);
    LabelResult->setObjectName(QStringLiteral("LabelResult"));
    bar->addWidget(ButtonFind);
    bar->addWidget(ButtonClear);
    bar->addWidget(LabelResult, 1);
    vs->addLayout(bar);
    auto* grids = new QHBoxLayout;
    GridGroups = grid({QStringLiteral("学期"), QStringLiteral("班别"), QStringLiteral("考试名名称"), QStringLiteral("科目"),
                       QStringLiteral("scoretotal")},
                      scores);
    GridGroups->setObjectName(QStringLiteral("GridGroups"));
    GridScores = grid({QStringLiteral("班别"), QStringLiteral("学号"), QStringLiteral("分数"), QStringLiteral("姓名"),
                       QStringLiteral("考试名名称"), QStringLiteral("科目"), QStringLiteral("是否计分")},
                      scores);
    GridScores->setObjectName(QStringLiteral("GridScores"));
    grids->addWidget(GridGroups, 1);
    grids->addWidget(GridScores, 1);
    vs->addLayout(grids, 1);
    PageControl1->addTab(scores, QStringLiteral("清除无效成绩"));

    auto* mail = new QWidget;
    auto* vm = new QVBoxLayout(mail);
    // Builds one group box holding a label, an id field and a 删除 button, and stores the new field
    // and button through the reference parameters so the members get set.
    auto box = [&](const QString& title, const QString& label, QLineEdit*& edit, QPushButton*& button, const char* e,
                   const char* b) {
        auto* g = new QGroupBox(title, mail);
        auto* h = new QHBoxLayout(g);
        h->addWidget(new QLabel(label, g));
        edit = new QLineEdit(g);
        edit->setObjectName(QString::fromLatin1(e));
        button = new QPushButton(QStringLiteral("删除"), g);
        button->setObjectName(QString::fromLatin1(b));
        h->addWidget(edit);
        h->addWidget(button);
        h->addStretch(1);
        vm->addWidget(g);
    };
    box(QStringLiteral("删除内部邮件"), QStringLiteral("邮件ID"), EditMailId, ButtonDeleteMail, "EditMailId", "ButtonDeleteMail");
    box(QStringLiteral("删除内部短信"), QStringLiteral("短信ID"), EditMessageId, ButtonDeleteMessage, "EditMessageId",
        "ButtonDeleteMessage");
    vm->addStretch(1);
    PageControl1->addTab(mail, QStringLiteral("删除内部邮件"));
    PageControl1->setCurrentIndex(0);
    auto* v = new QVBoxLayout(this);
    v->addWidget(PageControl1);

    connect(ButtonFind, &QPushButton::clicked, this, [this] { ButtonFindClick(); });
    connect(ButtonClear, &QPushButton::clicked, this, [this] { ButtonClearClick(); });
    // Any change of current row in the group grid reloads the detail rows.
    connect(GridGroups, &QTableWidget::currentCellChanged, this, [this] { GridGroupsSelect(); });
    connect(ButtonDeleteMail, &QPushButton::clicked, this, [this] { ButtonDeleteMailClick(); });
    connect(ButtonDeleteMessage, &QPushButton::clicked, this, [this] { ButtonDeleteMessageClick(); });
}

void TFormCleanup::ButtonFindClick()
{
    try {
        // On a DbError the old groups_ and the grid stay as they were.
        groups_ = svc_.emptyGroups();
    } catch (const DbError& e) {
        p_.error(e.message());
        return;
    }
    // Blocks currentCellChanged for the rest of this method, so refilling the rows does not run a
    // query once per row; for the same reason the setCurrentCell below stays silent and
    // GridGroupsSelect is called directly.
    const QSignalBlocker quiet(GridGroups);
    GridGroups->setRowCount(int(groups_.size()));
    for (int r = 0; r < groups_.size(); ++r) {
        const ScoreGroup& g = groups_.at(r);
        setRow(GridGroups, r, {g.years, g.grade, g.testName, g.subject, g.scoretotal});
    }
    // Cells filled one by one do not reset the model: fit the columns once they are all in.
    fitColumnsNow(GridGroups);
    // For example, three empty groups show 找到 3 组没有成绩的记录.
    LabelResult->setText(QStringLiteral("找到 %1 组没有成绩的记录").arg(groups_.size()));
    // Removes the rows of a previously selected group; when no groups are found the detail grid
    // stays empty.
    GridScores->setRowCount(0);
    if (!groups_.isEmpty()) {
        GridGroups->setCurrentCell(0, 0);
        GridGroupsSelect();
    }
}

void TFormCleanup::GridGroupsSelect()
{
    // currentRow is -1 when nothing is selected; the bounds check also guards against the grid and
    // groups_ being out of step.
    const int r = GridGroups->currentRow();
    // The grid is emptied before the query, so a failing query leaves no rows from another group
    // behind.
    GridScores->setRowCount(0);
    if (r < 0 || r >= groups_.size()) return;
    try {
        const auto rows = svc_.groupRows(groups_.at(r));
        GridScores->setRowCount(int(rows.size()));
        int i = 0;
        for (const QSqlRecord& row : rows) {
            QList<QVariant> values;
            // The field names follow the GridScores header order: class goes to 班别, number to 学号
            // and so on, ending with jifen under 是否计分.
            for (const char* c : {"class", "number", "score", "Uname", "TestName", "subject", "jifen"})
                values << row.value(QString::fromLatin1(c));
            setRow(GridScores, i++, values);
        }
        fitColumnsNow(GridScores);
    } catch (const DbError& e) {
        p_.error(e.message());
    }
}

void TFormCleanup::ButtonClearClick()
{
    Cleanup::Cleared c;
    try {
        c = svc_.clearEmptyGroups();
    } catch (const DbError& e) {
        p_.error(e.message());
        return;
    }
    // A negative group count means the service cleared nothing, so the found list and the grids
    // are kept.
    if (c.groups < 0) return;
    GridScores->setRowCount(0);
    GridGroups->setRowCount(0);
    groups_.clear();
    // For example, two groups holding 14 rows report 已删除 2 组，共 14 行成绩.
    LabelResult->setText(QStringLiteral("已删除 %1 组，共 %2 行成绩").arg(c.groups).arg(c.rows));
}

void TFormCleanup::ButtonDeleteMailClick()
{
    try {
        // The raw text goes to the service; the field is cleared only when it reports a deletion,
        // so an unmatched id stays in place for correction.
        if (svc_.deleteMail(EditMailId->text())) EditMailId->clear();
    } catch (const DbError& e) {
        p_.error(e.message());
    }
}

void TFormCleanup::ButtonDeleteMessageClick()
{
    try {
        // Same rule as for mail: the message id stays in the field unless a deletion is reported.
        if (svc_.deleteMessage(EditMessageId->text())) EditMessageId->clear();
    } catch (const DbError& e) {
        p_.error(e.message());
    }
}

}  // namespace oa
