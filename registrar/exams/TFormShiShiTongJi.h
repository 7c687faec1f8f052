#pragma once
#include "common/ui/SelectorGridPanel.h"

class QComboBox;
class QTableView;

namespace oa {

class Prompter;
class RowsModel;
class Session;

// "试室统计": students per exam room (with the sum of their seat numbers) and per seat number, to check a
// seating written to the students of one year and grade.
class TFormShiShiTongJi : public SelectorGridPanel {
    Q_OBJECT
public:
    TFormShiShiTongJi(Session& s, Prompter& p, QWidget* parent = nullptr);

    RowsModel* rooms() const { return rooms_; }
    RowsModel* seats() const { return seats_; }

    void FormShow();
    void Button1Click();   // 显示

private:
    Session& s_;
    Prompter& p_;
    RowsModel* rooms_;
    RowsModel* seats_;
    QComboBox* cbxYears;
    QComboBox* cbxGrade;
};

}  // namespace oa
