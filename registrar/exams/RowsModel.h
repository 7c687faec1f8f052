#pragma once
#include <QAbstractTableModel>
#include <QList>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

namespace oa {

// A read-only grid over rows already read from the database: one header per column, the values shown as the
// school's grids show them (NULL empty, whole floats without ".0", dates as text).
class RowsModel : public QAbstractTableModel {
public:
    explicit RowsModel(QStringList headers, QObject* parent = nullptr);

    // Rows as records; columns are taken by position.
    void setRecords(const QList<QSqlRecord>& records);
    void setRows(QList<QVariantList> rows);
    const QList<QVariantList>& rows() const { return rows_; }
    QString text(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    QStringList headers_;
    QList<QVariantList> rows_;
};

}  // namespace oa
