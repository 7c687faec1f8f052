/*
 * Runs the score change-log window. A read-only model shows ChangeLog's rows, with filter lists
 * and boxes at the side and buttons for query, export, exit and clearing. Each button hands the
 * current filter, or the desk's group, to the ChangeLog service and then resets the model, so the
 * grid re-reads the service's rows. A database error is reported, and the grid still refreshes.
 * The window runs one query as it opens.
 */
#include "registrar/scores/TFChangejilu.h"
#include "common/accounts/Accounts.h"

#include "common/ui/GridColumns.h"
#include "common/ui/Prompter.h"
#include "common/ui/WindowHabits.h"
#include "registrar/base/ListHelpers.h"
#include "registrar/scores/ScoreEntryPanel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace oa {

QVariant ChangeLogModel::data(const QModelIndex& index, int role) const
{
    // Rows past the end of the log yield nothing for any role.
    if (!index.isValid() || index.row() >= log_.rows().size()) return {};
    const ChangeLogRow& r = log_.rows().at(index.row());
    // Only the background and display roles answer; every other role is empty.
    if (role == Qt::BackgroundRole) return ChangeLog::suspect(r) ? QVariant(QColor(255, 255, 0)) : QVariant();
    if (role == Qt::DisplayRole) return ChangeLog::cellText(r, index.column());
    return {};
}

QVariant ChangeLogModel::headerData(int section, Qt::Orientation o, int role) const
{
    // A section past the end of the titles list gets an empty title.
    if (o == Qt::Horizontal && role == Qt::DisplayRole) return ChangeLog::titles().value(section);
    return QAbstractTableModel::headerData(section, o, role);
}

TFChangejilu::TFChangejilu(Session& s, Prompter& p, const ScoreDesk& desk, QWidget* parent)
    : SelectorGridPanel(QStringLiteral("TFChangejilu"), QStringLiteral("成绩修改记录"), parent), p_(p), desk_(desk),
      log_(s, p)
{
    useMainWindowColour(this);
    setPlacement(this, Placement::FullHeight);
    // The model exists before the grid gets it and before the reset connection, so every reset
    // after this refits the width.
    model_ = new ChangeLogModel(log_, this);
    readRowsOnly(grid());
    setGridModel(model_);
    // After the columns are refitted to the rows found.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { keepChangeInView(); });
    // Also called once directly, so the width is set before the first query.
    keepChangeInView();
    addControls();
    FormShow();
}

void TFChangejilu::addControls()
{
    cbxYears = addSelector(QStringLiteral("学期"), QStringLiteral("cbxYears"));
    // The year list only ever shows the current year, which FormShow fills and selects.
    cbxYears->setEnabled(false);
    cbxTestName = addSelector(QStringLiteral("考试"), QStringLiteral("cbxTestName"));
    cbxSubject = addSelector(QStringLiteral("科目"), QStringLiteral("cbxSubject"));
    for (QComboBox* c : {cbxTestName, cbxSubject}) {
        c->setEditable(true);   // empty text matches everything
        c->setMinimumWidth(120);
    }
    EditTeacher = addEdit(QStringLiteral("教师"), QStringLiteral("EditTeacher"));
    EditStudent = addEdit(QStringLiteral("被改学生"), QStringLiteral("EditStudent"));
    auto* query = addButton(QStringLiteral("查   询"), QStringLiteral("ButtonQuery"));
    auto* exportRows = addButton(QStringLiteral("导   出"), QStringLiteral("ButtonExport"));
    auto* exit = addButton(QStringLiteral("退   出"), QStringLiteral("ButtonExit"));
    auto* clear = addButton(QStringLiteral("清除记录"), QStringLiteral("ButtonClear"));
    // Only the admin group is offered the clear button, and ButtonClearClick passes the group on
    // to the service as well.
    clear->setVisible(desk_.group == QString::fromUtf8(kAdminGroup));
    connect(query, &QPushButton::clicked, this, [this] { ButtonQueryClick(); });
    connect(exportRows, &QPushButton::clicked, this, [this] { ButtonExportClick(); });
    connect(exit, &QPushButton::clicked, this, [this] { close(); });
    connect(clear, &QPushButton::clicked, this, [this] { ButtonClearClick(); });
}

void TFChangejilu::keepChangeInView()
{
    // Who changed what: the grid shows at least up to the score after the change.
    grid()->setMinimumWidth(widthShowing(grid(), int(ChangeLog::titles().indexOf(QStringLiteral("改后分数")))));
}

ChangeLogFilter TFChangejilu::filter() const
{
    return {cbxYears->currentText(), cbxTestName->currentText(), cbxSubject->currentText(), EditTeacher->text(),
            EditStudent->text()};
}

void TFChangejilu::FormShow()
{
    try {
        Session& s = log_.session();
        FillVarList(s, QStringLiteral("xueqi"), cbxYears);
        // The index is cleared first, so the list shows no year unless SelectVarCurrent picks one.
        cbxYears->setCurrentIndex(-1);
        SelectVarCurrent(s, QStringLiteral("nowxueqi"), cbxYears);
        FillVarList(s, QStringLiteral("TestName"), cbxTestName);
        cbxTestName->setCurrentIndex(-1);
        // Blank edit text leaves the exam out of the filter, and the subject list below is blanked
        // the same way.
        cbxTestName->setEditText(QString());
        FillVarList(s, QStringLiteral("subject"), cbxSubject);
        cbxSubject->setCurrentIndex(-1);
        cbxSubject->setEditText(QString());
    } catch (const DbError& e) {
        p_.error(e.message());
    }
    // Runs even after a failed fill, with whatever the lists then hold.
    ButtonQueryClick();
}

void TFChangejilu::ButtonQueryClick()
{
    try {
        log_.query(filter());
    } catch (const DbError& e) {
        // A failed query closes the log, so the grid shows no stale rows after the reset.
        log_.close();
        p_.error(e.message());
    }
    // Each button ends with a reset so that views re-read the log's rows.
    model_->reload();
}

void TFChangejilu::ButtonExportClick()
{
    try {
        log_.exportRows(filter());
    } catch (const DbError& e) {
        p_.error(e.message());
    }
    model_->reload();
}

void TFChangejilu::ButtonClearClick()
{
    try {
        log_.clearAll(desk_.group);
    } catch (const DbError& e) {
        p_.error(e.message());
    }
    model_->reload();
}

}  // namespace oa
