#pragma once
#include "common/ui/SelectorGridPanel.h"
#include "registrar/students/RecordModel.h"

#include <functional>
#include <optional>

namespace oa {

class DbError;
class GridNavigator;
class Prompter;

// A selectors + grid + buttons window whose grid edits stored rows one at a time (科任, 区线…): the grid
// shows a RecordModel, the navigator under it moves, deletes, posts and cancels, and a changed row is posted
// when the person leaves it, presses Enter or the navigator's post. The window says how a changed row is
// stored (storeRow) and how a stored row is removed (removeStored).
class RecordPanel : public SelectorGridPanel {
    Q_OBJECT
public:
    RecordModel& model() { return model_; }
    // The grid's current row, or the first when the grid has rows but none is current; -1 when empty.
    int currentRow() const;
    void setCurrentRow(int row);
    // Posts a changed row and shows it as stored: false (and the row kept as typed) when it was refused.
    bool postRow(int row);

protected:
    RecordPanel(const QString& objectName, const QString& title, Prompter& p, QWidget* parent = nullptr);
    // Sets the grid's columns and the column the current row is shown on.
    void setColumns(const QList<RecordModel::Col>& columns, const QString& currentField);
    // Stores the change typed in a row: the row as now stored (a record without fields when it is gone), or
    // nothing when the change was refused.
    virtual std::optional<QSqlRecord> storeRow(int row) = 0;
    // Removes the stored row of the record; false when the person said no.
    virtual bool removeStored(const QSqlRecord& record) = 0;

    // Changes the model without the row-change posting that a person's move triggers.
    void quietly(const std::function<void()>& change);
    // The grid is closed (a selector changed or the rows were cleared).
    void closeGrid();
    // A database failure, said in the school's words.
    void failed(const DbError& e);
    // Runs a step, showing a database failure instead of throwing it.
    bool guarded(const std::function<void()>& step);

    Prompter& prompter() { return p_; }
    GridNavigator* navigator() const { return navigator_; }

private:
    Prompter& p_;
    RecordModel model_;
    GridNavigator* navigator_;
    QString currentField_;
    bool loading_ = false;
};

}  // namespace oa
