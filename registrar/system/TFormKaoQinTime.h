#pragma once
#include <QWidget>

class QTableView;

namespace oa {

class DbNavigator;
class EditableTableModel;
class Prompter;
class Session;

// "考勤时间设置": the attendance groups and their time limits, edited row by row in a grid.
class TFormKaoQinTime : public QWidget {
    Q_OBJECT
public:
    TFormKaoQinTime(Session& s, Prompter& p, QWidget* parent = nullptr);

    EditableTableModel* model() const { return model_; }

    // The grid's columns and their widths, in order.
    static const QList<QPair<QString, int>>& columns();

private:
    QWidget* PanelHelp;
    DbNavigator* Navigator;
    QTableView* Grid;
    EditableTableModel* model_ = nullptr;
};

}  // namespace oa
