#pragma once
#include <QSqlTableModel>
#include <QWidget>

class QPushButton;
class QTableView;

namespace oa {

class Prompter;

// An editable table of one database table. The row key is the column "id" when the table has one (updates
// and deletes then touch exactly that row); otherwise every column identifies the row.
class EditableTableModel : public QSqlTableModel {
public:
    using QSqlTableModel::QSqlTableModel;
    // Opens the table sorted by sortColumn (when given); false with lastError() when it cannot.
    bool open(const QString& table, const QString& sortColumn = QString());
};

// The record navigator of a grid: first, prior, next, last, insert, delete, save and cancel. Over a plain
// query result only the moves work.
class DbNavigator : public QWidget {
    Q_OBJECT
public:
    DbNavigator(QTableView* view, Prompter& p, QWidget* parent = nullptr);
    // The model being edited; null for a result that cannot be edited.
    void setEditable(QSqlTableModel* m);

    void first();
    void prior();
    void next();
    void last();
    void insert();
    void remove();
    bool post();        // false: the database refused, and its message was shown
    void cancel();

private:
    QPushButton* ButtonFirst;
    QPushButton* ButtonPrior;
    QPushButton* ButtonNext;
    QPushButton* ButtonLast;
    QPushButton* ButtonInsert;
    QPushButton* ButtonDelete;
    QPushButton* ButtonPost;
    QPushButton* ButtonCancel;

    void moveTo(int row);
    int currentRow() const;
    QTableView* view_;
    Prompter& p_;
    QSqlTableModel* model_ = nullptr;
};

}  // namespace oa
