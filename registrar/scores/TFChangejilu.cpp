#include "registrar/scores/TFChangejilu.h"
#include "common/accounts/Accounts.h"

#include "common/ui/GridColumns.h"
#include "common/ui/Prompter.h"
#include "common/ui/WindowHabits.h"
#include "registrar/base/ListHelpers.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace oa {

QVariant ChangeLogModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= log_.rows().size()) return {};
    const ChangeLogRow& r = log_.rows().at(index.row());
    if (role == Qt::BackgroundRole) return ChangeLog::suspect(r) ? QVariant(QColor(255, 255, 0)) : QVariant();
    if (role == Qt::DisplayRole) return ChangeLog::cellText(r, index.column());
    return {};
}

QVariant ChangeLogModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole) return ChangeLog::titles().value(section);
    return QAbstractTableModel::headerData(section, o, role);
}

namespace {
QComboBox* filterList(QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setEditable(true);   // empty text matches everything
    c->setMinimumWidth(120);
    return c;
}
}  // namespace

TFChangejilu::TFChangejilu(Session& s, Prompter& p, const ScoreDesk& desk, QWidget* parent)
    : QWidget(parent), p_(p), desk_(desk), log_(s, p)
{
    setObjectName(QStringLiteral("TFChangejilu"));
    setWindowTitle(QStringLiteral("成绩修改记录"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(137, 186, 239));
    setPalette(pal);

    auto* panel = new QWidget(this);
    cbxYears = new QComboBox(panel);
    cbxYears->setEnabled(false);
    cbxTestName = filterList(panel);
    cbxSubject = filterList(panel);
    EditTeacher = new QLineEdit(panel);
    EditStudent = new QLineEdit(panel);
    ButtonQuery = new QPushButton(QStringLiteral("查   询"), panel);
    ButtonExport = new QPushButton(QStringLiteral("导   出"), panel);
    ButtonExit = new QPushButton(QStringLiteral("退   出"), panel);
    ButtonClear = new QPushButton(QStringLiteral("清除记录"), panel);
    ButtonClear->setVisible(desk_.group == QString::fromUtf8(kAdminGroup));
    auto* filters = new QHBoxLayout;
    auto labelled = [&](const QString& label, QWidget* w) {
        auto* f = new QFormLayout;
        f->addRow(label, w);
        filters->addLayout(f);
    };
    labelled(QStringLiteral("学期"), cbxYears);
    labelled(QStringLiteral("考试"), cbxTestName);
    labelled(QStringLiteral("科目"), cbxSubject);
    labelled(QStringLiteral("教师"), EditTeacher);
    labelled(QStringLiteral("被改学生"), EditStudent);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {ButtonQuery, ButtonExport, ButtonExit, ButtonClear}) buttons->addWidget(b);
    buttons->addStretch(1);

    model_ = new ChangeLogModel(log_, this);
    DBGrid1 = new QTableView(panel);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(model_);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->horizontalHeader()->setDefaultSectionSize(110);
    DBGrid1->setColumnWidth(0, 140);
    // Who changed what: the grid shows at least up to the score after the change.
    DBGrid1->setMinimumWidth(widthShowing(DBGrid1, int(ChangeLog::titles().indexOf(QStringLiteral("改后分数")))));
    setPlacement(this, Placement::FullHeight);

    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->addLayout(filters);
    v->addLayout(buttons);
    v->addWidget(DBGrid1, 1);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(3, 3, 3, 3);
    h->addStretch(1);
    h->addWidget(panel, 100);
    h->addStretch(1);
    panel->setMaximumWidth(1100);

    connect(ButtonQuery, &QPushButton::clicked, this, [this] { ButtonQueryClick(); });
    connect(ButtonExport, &QPushButton::clicked, this, [this] { ButtonExportClick(); });
    connect(ButtonExit, &QPushButton::clicked, this, [this] { close(); });
    connect(ButtonClear, &QPushButton::clicked, this, [this] { ButtonClearClick(); });
    FormShow();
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
        cbxYears->setCurrentIndex(-1);
        SelectVarCurrent(s, QStringLiteral("nowxueqi"), cbxYears);
        FillVarList(s, QStringLiteral("TestName"), cbxTestName);
        cbxTestName->setCurrentIndex(-1);
        cbxTestName->setEditText(QString());
        FillVarList(s, QStringLiteral("subject"), cbxSubject);
        cbxSubject->setCurrentIndex(-1);
        cbxSubject->setEditText(QString());
    } catch (const DbError& e) {
        p_.error(e.message());
    }
    ButtonQueryClick();
}

void TFChangejilu::ButtonQueryClick()
{
    try {
        log_.query(filter());
    } catch (const DbError& e) {
        log_.close();
        p_.error(e.message());
    }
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
