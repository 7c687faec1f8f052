#pragma once
// The entry grids' shared parts: a score cell that takes only digits and the decimal point, and a view in
// which Enter moves down a row (after posting a pending edit), so a list is typed top to bottom.
#include <QStyledItemDelegate>
#include <QTableView>

namespace oa {

class ScoreDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class EntryGridView : public QTableView {
    Q_OBJECT
public:
    explicit EntryGridView(QWidget* parent = nullptr);
    // Enter moves to the next row (else it only posts the edit).
    void setMoveOnEnter(bool on) { moveOnEnter_ = on; }
    bool moveOnEnter() const { return moveOnEnter_; }
    // The edit being posted was refused: the cursor stays where it is.
    void holdCursor() { hold_ = true; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void moveDown();
    bool moveOnEnter_ = true;
    bool hold_ = false;
};

}  // namespace oa
