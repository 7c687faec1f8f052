/*
 * Builds a bar of buttons that moves the current row of a table view and, when an editable SQL
 * table model is attached, inserts, deletes, saves and reverts its rows. The moves act on whatever
 * model the view shows, while edits go only to the model given to setEditable, so the two must be
 * the same model for edits to land on the visible rows. EditableTableModel opens a table in
 * manual-submit mode, so edits and inserted rows stay pending until post submits them all
 * together.
 */
#include "registrar/system/DbNavigator.h"

#include "common/ui/Prompter.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlRecord>
#include <QTableView>

namespace oa {

bool EditableTableModel::open(const QString& table, const QString& sortColumn)
{
    // Manual submit: changes collect in the model until submitAll in post, and cancel can drop
    // them with revertAll.
    setEditStrategy(QSqlTableModel::OnManualSubmit);
    setTable(table);
    // An empty record means setTable found no such table or no columns, so open fails before any
    // select.
    if (record().isEmpty()) return false;
    const int id = record().indexOf(QStringLiteral("id"));
    // With an id column that column becomes the primary key, so submitted updates and deletes name
    // only id in their WHERE clause.
    if (id >= 0) {
        QSqlIndex key(table, QStringLiteral("id"));
        key.append(record().field(id));
        setPrimaryKey(key);
    }
    // A sort column the table lacks is ignored rather than making open fail.
    if (!sortColumn.isEmpty() && record().indexOf(sortColumn) >= 0) setSort(record().indexOf(sortColumn), Qt::AscendingOrder);
    // After a successful select, the loop below fetches every remaining row, so rowCount and the
    // grid cover the whole table and not just the driver's first batch.
    if (!select()) return false;
    while (canFetchMore()) fetchMore();
    return true;
}

DbNavigator::DbNavigator(QTableView* view, Prompter& p, QWidget* parent) : QWidget(parent), view_(view), p_(p)
{
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    // Each button gets an object name to be found by, a place in the row and a slot that takes no
    // arguments.
    auto add = [&](QPushButton*& b, const char* name, const char* text, void (DbNavigator::*slot)()) {
        b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        h->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
    };
    add(ButtonFirst, "ButtonFirst", "首条", &DbNavigator::first);
    add(ButtonPrior, "ButtonPrior", "上一条", &DbNavigator::prior);
    add(ButtonNext, "ButtonNext", "下一条", &DbNavigator::next);
    add(ButtonLast, "ButtonLast", "末条", &DbNavigator::last);
    add(ButtonInsert, "ButtonInsert", "插入", &DbNavigator::insert);
    add(ButtonDelete, "ButtonDelete", "删除", &DbNavigator::remove);
    // Save is connected through a lambda because post returns bool, which does not match the void
    // slot type the helper takes.
    ButtonPost = new QPushButton(QStringLiteral("保存"), this);
    ButtonPost->setObjectName(QStringLiteral("ButtonPost"));
    h->addWidget(ButtonPost);
    connect(ButtonPost, &QPushButton::clicked, this, [this] { post(); });
    add(ButtonCancel, "ButtonCancel", "取消", &DbNavigator::cancel);
    h->addStretch(1);
    // With no editable model yet, only the four move buttons are enabled.
    setEditable(nullptr);
}

void DbNavigator::setEditable(QSqlTableModel* m)
{
    model_ = m;
    for (QPushButton* b : {ButtonInsert, ButtonDelete, ButtonPost, ButtonCancel}) b->setEnabled(m != nullptr);
}

int DbNavigator::currentRow() const { return view_->currentIndex().isValid() ? view_->currentIndex().row() : -1; }

void DbNavigator::moveTo(int row)
{
    QAbstractItemModel* m = view_->model();
    if (!m || m->rowCount() == 0) return;
    // Clamped to the table: prior on row 0 asks for -1 and stays on 0, and next on the last row
    // stays there. With no current row, currentRow is -1, so next goes to row 0.
    row = std::clamp(row, 0, m->rowCount() - 1);
    // Keeps the current column; when there is none (-1) it uses column 0.
    const int col = std::max(0, view_->currentIndex().column());
    view_->setCurrentIndex(m->index(row, col));
    view_->selectRow(row);
}

void DbNavigator::first() { moveTo(0); }
void DbNavigator::prior() { moveTo(currentRow() - 1); }
void DbNavigator::next() { moveTo(currentRow() + 1); }

void DbNavigator::last()
{
    // Fetches every pending row first; otherwise rowCount counts only the rows loaded so far and
    // last would stop short.
    if (QAbstractItemModel* m = view_->model()) {
        while (m->canFetchMore(QModelIndex())) m->fetchMore(QModelIndex());
        moveTo(m->rowCount() - 1);
    }
}

void DbNavigator::insert()
{
    if (!model_) return;
    // With no current row the new row goes at the end; otherwise just below the current one, e.g.
    // current row 3 inserts at 4.
    const int row = currentRow() < 0 ? model_->rowCount() : currentRow() + 1;
    model_->insertRow(row);
    moveTo(row);
}

void DbNavigator::remove()
{
    if (!model_ || currentRow() < 0) return;
    if (!p_.question(QString(), QStringLiteral("删除当前记录吗？"))) return;
    // The deletion is submitted at once through post rather than waiting for Save, and any other
    // pending edits are submitted with it.
    model_->removeRow(currentRow());
    post();
}

bool DbNavigator::post()
{
    if (!model_) return false;
    if (model_->submitAll()) return true;
    // The database's own message is preferred; when it is empty, Qt's general error text is shown
    // instead.
    p_.error(model_->lastError().databaseText().isEmpty() ? model_->lastError().text()
                                                           : model_->lastError().databaseText());
    return false;
}

void DbNavigator::cancel()
{
    if (model_) model_->revertAll();
}

}  // namespace oa
