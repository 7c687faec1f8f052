/*
 * Holds the rows of a query as QSqlRecords plus, for each row, a map of typed texts not yet
 * stored, keyed by field name. Views read text through data, which prefers a pending text over the
 * stored value. setData and setText add or drop pending entries, and replaceRecord, discard and
 * removeRecord end them. Field names are matched without regard to case throughout.
 */
#include "registrar/students/RecordModel.h"

namespace oa {

void RecordModel::setColumns(const QList<Col>& cols)
{
    beginResetModel();
    cols_ = cols;
    endResetModel();
}

int RecordModel::columnOf(const QString& field) const
{
    for (int i = 0; i < cols_.size(); ++i)
        if (cols_[i].field.compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void RecordModel::setRows(const QList<QSqlRecord>& rows)
{
    beginResetModel();
    rows_ = rows;
    pending_.clear();
    // Opening with an empty list still marks the grid open.
    open_ = true;
    endResetModel();
}

void RecordModel::close()
{
    beginResetModel();
    rows_.clear();
    pending_.clear();
    open_ = false;
    endResetModel();
}

QString RecordModel::text(int row, const QString& field) const
{
    const auto p = pending_.constFind(row);
    if (p != pending_.cend()) {
        for (auto it = p->cbegin(); it != p->cend(); ++it)
            if (it.key().compare(field, Qt::CaseInsensitive) == 0) return it.value();
    }
    return StudentFields::displayText(field, rows_[row].value(field));
}

void RecordModel::setText(int row, const QString& field, const QString& text)
{
    const int c = columnOf(field);
    // Pending entries are keyed by the field name as the column spells it, so differently cased
    // names for one column fall on one entry.
    const QString f = c >= 0 ? cols_[c].field : field;
    // A text equal to the stored value, with the same nullness, removes the pending entry instead
    // of adding one. A row map left empty is erased, so isDirty turns false again.
    if (StudentFields::displayText(f, rows_[row].value(f)) == text && rows_[row].value(f).isNull() == text.isNull()) {
        // Typed back to what is stored: nothing pending for that field.
        auto p = pending_.find(row);
        if (p != pending_.end()) {
            p->remove(f);
            if (p->isEmpty()) pending_.erase(p);
        }
    } else {
        pending_[row][f] = text.isNull() ? StudentFields::emptyText() : text;
    }
    // Only a field that is a column repaints the row; a pending change on a field with no column
    // is kept but not shown.
    if (c >= 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void RecordModel::replaceRecord(int row, const QSqlRecord& r)
{
    rows_[row] = r;
    pending_.remove(row);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void RecordModel::removeRecord(int row)
{
    beginRemoveRows({}, row, row);
    rows_.removeAt(row);
    QHash<int, QHash<QString, QString>> moved;
    // Pending keys above the removed row move down by one so they stay on their rows. Example:
    // with pending text on rows 2 and 5, removing row 3 leaves rows 2 and 4.
    for (auto it = pending_.cbegin(); it != pending_.cend(); ++it)
        if (it.key() != row) moved.insert(it.key() > row ? it.key() - 1 : it.key(), it.value());
    pending_ = moved;
    endRemoveRows();
}

void RecordModel::discard(int row)
{
    pending_.remove(row);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

QVariant RecordModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Col& c = cols_[index.column()];
    if (role == Qt::DisplayRole || role == Qt::EditRole) return text(index.row(), c.field);
    if (role == Qt::BackgroundRole && highlight_ && highlight_(*this, index.row())) return QColor(Qt::yellow);
    return {};
}

bool RecordModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !cols_[index.column()].editable) return false;
    // An edit that leaves the shown text unchanged reports success without creating a pending
    // entry.
    if (value.toString() == text(index.row(), cols_[index.column()].field)) return true;
    setText(index.row(), cols_[index.column()].field, value.toString());
    return true;
}

Qt::ItemFlags RecordModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && cols_[index.column()].editable) f |= Qt::ItemIsEditable;
    return f;
}

QVariant RecordModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Horizontal) return section < cols_.size() ? cols_[section].title : QVariant();
    // Row headers count from 1.
    return section + 1;
}

}  // namespace oa
