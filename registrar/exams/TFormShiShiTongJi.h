#pragma once
#include <QWidget>

class QComboBox;
class QPushButton;
class QTableView;

namespace oa {

class Prompter;
class RowsModel;
class Session;

// "试室统计": students per exam room (with the sum of their seat numbers) and per seat number, to check a
// seating written to the students of one year and grade.
class TFormShiShiTongJi : public QWidget {
    Q_OBJECT
public:
    TFormShiShiTongJi(Session& s, Prompter& p, QWidget* parent = nullptr);

    QComboBox* cbxYears;
    QComboBox* cbxGrade;
    QPushButton* Button1;    // 显示
    QTableView* DBGrid1;     // rooms
    QTableView* DBGrid2;     // seats
    RowsModel* rooms() const { return rooms_; }
    RowsModel* seats() const { return seats_; }

    void FormShow();
    void Button1Click();

private:
    Session& s_;
    Prompter& p_;
    RowsModel* rooms_;
    RowsModel* seats_;
};

}  // namespace oa
