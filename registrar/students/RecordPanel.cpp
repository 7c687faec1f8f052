/*
 * Wires a RecordModel grid and its GridNavigator to the subclass's storeRow and removeStored. A
 * changed row is posted from four places: the model's submit, the navigator's post, Enter on a
 * closed editor, and leaving the row. The loading_ flag, set through quietly, keeps programmatic
 * row moves during a reload or removal from posting.
 */
#include "registrar/students/RecordPanel.h"

#include "common/db/Session.h"
#include "common/ui/Prompter.h"
#include "registrar/students/GridNavigator.h"
#include "registrar/students/StudentFields.h"

#include <QItemSelectionModel>
#include <QTableView>

namespace oa {

RecordPanel::RecordPanel(const QString& objectName, const QString& title, Prompter& p, QWidget* parent)
    : SelectorGridPanel(objectName, title, parent), p_(p)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setGridModel(&model_);
    model_.setSubmitHandler([this] { return postRow(grid()->currentIndex().row()); });
    navigator_ = new GridNavigator(grid(), &model_, panel());
    navigator_->setObjectName(QStringLiteral("DBNavigator1"));
    navigator_->onPost = [this](int row) { return postRow(row); };
    navigator_->onDelete = [this](int row) {
        guarded([&] {
            // Removing inside quietly keeps the current-row change it causes from posting another
            // row.
            if (removeStored(model_.record(row))) quietly([&] { model_.removeRecord(row); });
        });
    };
    addUnderGrid(navigator_);
    postOnEnter(grid(), [this] { postRow(grid()->currentIndex().row()); });
    connect(grid()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex&, const QModelIndex& previous) {
                // Posts the row just left. A refused post keeps its text pending but does not stop
                // the move.
                if (previous.isValid() && !loading_) postRow(previous.row());
            });
}

bool RecordPanel::postRow(int row)
{
    // Rows out of range and rows without pending text count as posted, and nothing is stored.
    if (row < 0 || row >= model_.rowCount() || !model_.isDirty(row)) return true;
    bool posted = false;
    guarded([&] {
        const std::optional<QSqlRecord> stored = storeRow(row);
        if (!stored) return;
        quietly([&] {
            // An empty record, meaning the stored row is gone, leaves the model row as it was.
            if (!stored->isEmpty()) model_.replaceRecord(row, *stored);
        });
        posted = true;
    });
    return posted;
}

void RecordPanel::setColumns(const QList<RecordModel::Col>& columns, const QString& currentField)
{
    model_.setColumns(columns);
    currentField_ = currentField;
}

int RecordPanel::currentRow() const
{
    const int r = grid()->currentIndex().row();
    return r >= 0 ? r : (model_.isEmpty() ? -1 : 0);
}

void RecordPanel::setCurrentRow(int row) { grid()->setCurrentIndex(model_.index(row, model_.columnOf(currentField_))); }

void RecordPanel::quietly(const std::function<void()>& change)
{
    // A failure inside still ends the quiet spell.
    struct Restore {
        bool& flag;
        bool was;
        // Restores the earlier value, not false, so a nested quiet call keeps the outer one's
        // state.
        ~Restore() { flag = was; }
    } restore{loading_, loading_};
    loading_ = true;
    change();
}

void RecordPanel::closeGrid()
{
    if (loading_) return;
    quietly([&] { model_.close(); });
}

void RecordPanel::failed(const DbError& e) { p_.error(StudentFields::dbMessage(e.message())); }

bool RecordPanel::guarded(const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const DbError& e) {
        failed(e);
        return false;
    }
}

}  // namespace oa
