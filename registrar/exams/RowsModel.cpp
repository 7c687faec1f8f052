/*
 * A read-only table over rows held in memory, with one column per header given at construction.
 * setRecords copies each record's values by position into rows_ and hands them to setRows, which
 * swaps the whole data inside a model reset. data() and text() show every cell through fieldText,
 * and the vertical header numbers rows from 1.
 */
#include "registrar/exams/RowsModel.h"

#include "common/db/Session.h"

namespace oa {

RowsModel::RowsModel(QStringList headers, QObject* parent) : QAbstractTableModel(parent), headers_(std::move(headers)) {}

void RowsModel::setRecords(const QList<QSqlRecord>& records)
{
    QList<QVariantList> rows;
    rows.reserve(records.size());
    for (const QSqlRecord& r : records) {
        QVariantList row;
        row.reserve(headers_.size());
        // Each row gets exactly one value per header: extra record fields are dropped and missing
        // ones become null QVariants.
        for (int c = 0; c < headers_.size(); ++c) row << (c < r.count() ? r.value(c) : QVariant());
        rows << row;
    }
    setRows(std::move(rows));
}

void RowsModel::setRows(QList<QVariantList> rows)
{
    // A full reset tells attached views to drop every index they hold before rows_ is swapped.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

QString RowsModel::text(int row, int column) const
{
    // Out-of-range cells give an empty string rather than failing.
    if (row < 0 || row >= rows_.size() || column < 0 || column >= rows_[row].size()) return {};
    return fieldText(rows_[row][column]);
}

int RowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int RowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(headers_.size()); }

QVariant RowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return text(index.row(), index.column());
    return {};
}

QVariant RowsModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Horizontal) return section < headers_.size() ? headers_[section] : QVariant();
    // Vertical headers number rows from 1, not 0.
    return section + 1;
}

}  // namespace oa
