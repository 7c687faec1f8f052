/*
 * Implements the entry grids' score editor and a view where Enter moves down. The delegate filters
 * the keys typed into a score editor. The view moves the cursor one row down on Enter, either from
 * a resting cell or after an edit is submitted. It does not move when the edit's commit called
 * holdCursor.
 */
#include "registrar/scores/ScoreGrid.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace oa {

QWidget* ScoreDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
    // Only a line-edit editor gets the filter. The pattern accepts any run of digits and dots, so
    // it limits which keys work rather than checking the number's form.
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        static const QRegularExpression scoreKeys(QStringLiteral("[0-9.]*"));
        e->setValidator(new QRegularExpressionValidator(scoreKeys, e));
    }
    return w;
}

EntryGridView::EntryGridView(QWidget* parent) : QTableView(parent)
{
    setItemDelegate(new ScoreDelegate(this));
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void EntryGridView::moveDown()
{
    const QModelIndex cur = currentIndex();
    if (!cur.isValid() || !model()) return;
    const QModelIndex next = model()->index(cur.row() + 1, cur.column());
    // On the last row there is no next index, so the cursor stays where it is.
    if (next.isValid()) setCurrentIndex(next);
}

void EntryGridView::keyPressEvent(QKeyEvent* e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && state() != QAbstractItemView::EditingState) {
        // Enter is consumed even when moving is off, so the base view never acts on it outside an
        // edit.
        if (moveOnEnter_) moveDown();
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

void EntryGridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableView::closeEditor(editor, hint);
    // The commit that comes before this call may have set hold_. It is reset on every close, so a
    // refusal holds the cursor for that one edit only.
    const bool hold = hold_;
    hold_ = false;
    // Enter in the editor ends the edit with SubmitModelCache.
    if (hint == QAbstractItemDelegate::SubmitModelCache && moveOnEnter_ && !hold) moveDown();
}

}  // namespace oa
