#pragma once
#include <QWidget>
#include <functional>

class QPushButton;
class QTableView;

namespace oa {

class RecordModel;

// The row buttons under a small grid: first, prior, next, last, delete, post and cancel. Rows are never
// added by hand here; the window says what deleting and posting a row mean.
class GridNavigator : public QWidget {
    Q_OBJECT
public:
    GridNavigator(QTableView* view, RecordModel* model, QWidget* parent = nullptr);
    std::function<void(int row)> onDelete;
    std::function<bool(int row)> onPost;

private:
    QPushButton* add(const QString& text, const QString& name, const QString& tip);
    void go(int row);
    int current() const;
    QTableView* view_;
    RecordModel* model_;
};

// Enter on a grid whose cell editor is closed posts the current row (an open editor takes Enter itself and
// the model's submit posts then).
void postOnEnter(QTableView* view, std::function<void()> post);

}  // namespace oa
