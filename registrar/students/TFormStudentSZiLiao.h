#pragma once
#include "registrar/students/RecordModel.h"
#include "registrar/students/StudentProfile.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace oa {

// "学生常用资料": a class's register data for its head teacher (or the registry office), with chosen columns
// exported, and the fields most often collected edited on the second tab.
class TFormStudentSZiLiao : public QWidget {
    Q_OBJECT
public:
    // tname: the logged-in member, whose permission and head-teacher class decide what may be chosen.
    TFormStudentSZiLiao(Session& s, Prompter& p, const QString& tname, QWidget* parent = nullptr);

    StudentProfile& profile() { return svc_; }
    RecordModel& profileModel() { return model1_; }
    RecordModel& statsModel() { return model2_; }
    // The profile tab's columns shown now, in grid order.
    QList<FieldColumn> shownColumns() const;
    QCheckBox* columnSwitch(const QString& title) const;

    void FormShow();
    void BitBtn1Click();
    void cbmSexClick(QCheckBox* box);
    void BitBtnsaveasClick();
    void BitBtnchaxunClick();
    void ButtonSaveClick();

private:
    void connectControls();
    void connectStatsEdits();
    QWidget* addStatsTab();
    QWidget* addProfileTab();
    bool post(RecordModel& m, int row);
    void showCurrent();
    void editField(const QString& field, const QString& text);
    int current2() const;

    QTabWidget* PageControl1;
    // 学生学籍资料
    QComboBox* ComboBoxYears1;
    QComboBox* ComboBoxGrade1;
    QComboBox* ComboBoxClass1;
    QList<QCheckBox*> ColumnSwitches;
    QTableView* DBGrid1;
    // 学籍统计资料
    QComboBox* ComboBoxYears2;
    QComboBox* ComboBoxGrade2;
    QComboBox* ComboBoxClass2;
    QTableView* DBGrid2;
    QLabel* LabelName;
    QComboBox* ComboBoxGroup;      // 小组号
    QComboBox* ComboBoxJiuDu;      // 就读方式
    QComboBox* ComboBoxWaiDi;      // 外地生性质
    QLineEdit* EditBirthday;       // 出生日期
    QComboBox* ComboBoxSex;        // 性别
    QPushButton* ButtonSave;

    Prompter& p_;
    StudentProfile svc_;
    QString tname_;
    RecordModel model1_;
    RecordModel model2_;
    bool loading_ = false;
};

}  // namespace oa
