#pragma once
#include "registrar/students/AcademicSettings.h"
#include "registrar/students/GridNavigator.h"
#include "registrar/students/RecordModel.h"

#include <QWidget>

class QComboBox;
class QPushButton;
class QTableView;

namespace oa {

// "考试区线设置": a line score per subject for one school year, grade and exam.
class TFormStuQuXian : public QWidget {
    Q_OBJECT
public:
    TFormStuQuXian(Session& s, Prompter& p, QWidget* parent = nullptr);
    RecordModel& model() { return model_; }

    QComboBox* ComboBoxYears;
    QComboBox* ComboBoxGrade;
    QComboBox* ComboBoxTestName;
    QPushButton* BitBtnStart;     // 开始录入
    QPushButton* BitBtnClear;     // 清除本级科区线
    QTableView* DBGrid1;
    GridNavigator* DBNavigator1;

    void FormShow();
    void BitBtnStartClick();
    void BitBtnClearClick();
    bool postRow(int row);

private:
    Session& s_;
    Prompter& p_;
    ScoreLines svc_;
    RecordModel model_;
    bool loading_ = false;
};

}  // namespace oa
