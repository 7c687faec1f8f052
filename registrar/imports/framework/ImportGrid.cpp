/*
 * Holds a sheet as sparse rows of strings, with row 0 as the headers, and nominal row and column
 * counts that grow as cells are set. ImportGridModel shows it with row 0 as the horizontal header
 * and data from grid row 1, with columns shifted by first().
 */
#include "registrar/imports/framework/ImportGrid.h"

namespace oa {

void ImportGrid::setCell(int row, int column, const QString& text)
{
    if (row < 0 || column < 0) return;
    // The counts grow even when nothing is stored: setCell(9, 4, "") on an empty grid gives 10
    // rows and 5 columns but no strings.
    if (row >= rows_) rows_ = row + 1;
    if (column >= columns_) columns_ = column + 1;
    // An empty cell past a row's end is already empty: storing it would make a wide, empty sheet cost
    // rows x columns strings.
    if (text.isEmpty() && (row >= cells_.size() || column >= cells_[row].size())) return;
    while (cells_.size() <= row) cells_.append(QStringList());
    QStringList& r = cells_[row];
    while (r.size() <= column) r.append(QString());
    r[column] = text;
}

void ImportGrid::clear()
{
    cells_.clear();
    // The counts go back to the nominal sizes, not to zero.
    rows_ = nominalRows_;
    columns_ = nominalColumns_;
}

// Counts data rows from row 1 down to the first empty cell in the column or the end of the stored
// rows. With rows 1 to 3 filled and row 4 empty, r stops at 4 and the result is 3; an empty row 1
// gives 0.
int ImportGrid::rowsUntilEmpty(int column) const
{
    int r = 1;
    while (r < cells_.size() && !cell(r, column).isEmpty()) ++r;
    return r - 1;
}

// The first blank header after trimming ends the run, so a blank header at first gives first - 1.
int ImportGrid::lastHeaderColumn(int first) const
{
    int c = first;
    while (c < columns_ && !trimmed(0, c).isEmpty()) ++c;
    return c - 1;
}

void ImportGridModel::setGrid(const ImportGrid* grid)
{
    beginResetModel();
    grid_ = grid;
    endResetModel();
}

void ImportGridModel::setOrdinalColumn(bool on)
{
    beginResetModel();
    ordinal_ = on;
    endResetModel();
}

void ImportGridModel::refresh()
{
    beginResetModel();
    endResetModel();
}

int ImportGridModel::rowCount(const QModelIndex& parent) const
{
    // One less than the grid's rows, because row 0 is the header row; model row n is grid row n +
    // 1.
    return parent.isValid() || !grid_ ? 0 : grid_->rowCount() - 1;
}

int ImportGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !grid_ ? 0 : grid_->columnCount() - first();
}

QVariant ImportGridModel::data(const QModelIndex& index, int role) const
{
    if (!grid_ || !index.isValid()) return {};
    if (role == Qt::DisplayRole) return grid_->cell(index.row() + 1, index.column() + first());
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    // A value too long for its column is elided; the tooltip shows it whole.
    if (role == Qt::ToolTipRole) {
        const QString t = grid_->cell(index.row() + 1, index.column() + first());
        return t.isEmpty() ? QVariant() : QVariant(t);
    }
    return {};
}

QVariant ImportGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!grid_) return {};
    if (role == Qt::DisplayRole) {
        if (orientation == Qt::Horizontal) return grid_->cell(0, section + first());
        // With the ordinal column on, grid column 0 gives the row captions; otherwise the rows are
        // numbered from 1.
        return ordinal_ ? QVariant(grid_->cell(section + 1, 0)) : QVariant(section + 1);
    }
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return {};
}

}  // namespace oa
