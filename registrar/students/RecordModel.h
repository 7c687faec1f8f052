#pragma once
#include "registrar/students/StudentFields.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <functional>

namespace oa {

// A grid over rows read from the database. Typed changes stay pending on their row (shown in the grid)
// until the window posts the row; a post that fails leaves them there, so the user can correct them.
class RecordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Col {
        QString field;
        QString title;
        bool editable = true;
    };
    explicit RecordModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void setColumns(const QList<Col>& cols);
    const QList<Col>& columns() const { return cols_; }
    int columnOf(const QString& field) const;
    // Rows of a query: the grid is "open" until close() (a filter change), even with no rows.
    void setRows(const QList<QSqlRecord>& rows);
    void close();
    bool isOpen() const { return open_; }
    bool isEmpty() const { return rows_.isEmpty(); }

    const QList<QSqlRecord>& records() const { return rows_; }
    const QSqlRecord& record(int row) const { return rows_[row]; }
    // The row's value as the user sees it: pending text where there is some, else the stored value as text.
    QString text(int row, const QString& field) const;
    // Pending changes of a row, by field as the column names it.
    QHash<QString, QString> pending(int row) const { return pending_.value(row); }
    bool isDirty(int row) const { return pending_.contains(row); }
    int firstDirtyRow() const { return pending_.isEmpty() ? -1 : pending_.keys().first(); }
    // Sets a pending change as if typed.
    void setText(int row, const QString& field, const QString& text);
    // After a successful post: the stored row becomes the given one and nothing is pending.
    void replaceRecord(int row, const QSqlRecord& r);
    void removeRecord(int row);
    void discard(int row);

    // Rows for which this returns true are painted yellow.
    void setHighlight(std::function<bool(const RecordModel&, int row)> f) { highlight_ = std::move(f); }
    // What a view's "submit" (Enter after typing in a cell) does: the window posts the row there.
    void setSubmitHandler(std::function<bool()> f) { submit_ = std::move(f); }
    bool submit() override { return submit_ ? submit_() : true; }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(cols_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    QList<Col> cols_;
    QList<QSqlRecord> rows_;
    QHash<int, QHash<QString, QString>> pending_;
    std::function<bool(const RecordModel&, int)> highlight_;
    std::function<bool()> submit_;
    bool open_ = false;
};

}  // namespace oa
