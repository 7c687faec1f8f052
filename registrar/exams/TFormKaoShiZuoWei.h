#pragma once
#include "registrar/exams/SeatingService.h"

#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;

namespace oa {

class RowsModel;

// "安排考试座位表": the seating list of one exam, built in five numbered tabs (load, reference scores, exam
// numbers, rooms and seats, write back and export) over the grid of the list.
class TFormKaoShiZuoWei : public QWidget {
    Q_OBJECT
public:
    TFormKaoShiZuoWei(Session& s, Prompter& p, QWidget* parent = nullptr, SeedSource seed = systemSeed());
    ~TFormKaoShiZuoWei() override;
    SeatingService& service() { return *svc_; }

    // The subject chooser of "导入分数": the checked subjects, nullopt when cancelled. Shows TFormSelSubject
    // unless replaced.
    std::function<std::optional<QStringList>(const QStringList& subjects)> chooseSubjects;

    QTabWidget* PageControl1;
    // tab 1 "1、导入名单"
    QComboBox* cbxYears;
    QComboBox* cbxGrade;
    QComboBox* cbxTestName;
    QPushButton* BitBtnchaxun;   // 导 入
    QPushButton* BitBtn5;        // 查 询
    QPushButton* BitBtn4;        // 清 除
    QLabel* LabelCount;
    // tab 2 "2、导入考试成绩"
    QComboBox* cbxYears2;
    QComboBox* cbxGrade2;
    QComboBox* cbxTestName2;
    QRadioButton* RadioButtonName;   // 匹配姓名
    QRadioButton* RadioButtonTyb;    // 匹配学籍号
    QPushButton* Button1;            // 导入分数
    // tab 3 "3、生成考号"
    QLineEdit* EditPrefix;
    QLineEdit* EditClassDigits;
    QLineEdit* EditSeparator;
    QLineEdit* EditNumberDigits;
    QLineEdit* EditSuffix;
    QPushButton* BitBtn1;        // 生成考号
    // tab 4 "4、生成座位号"
    QLineEdit* EditFirstRoom;    // 开始试室号
    QLineEdit* EditSeats;        // 试室人数
    QComboBox* cbxOrder;         // 从低分到高分 / 从高分到低分 / 随机排座
    QPushButton* BitBtn2;        // 生成随机数
    QPushButton* BitBtn6;        // 生成座位号
    QLabel* LabelSummary;
    // tab 5 "5、更新到学生表"
    QPushButton* BitBtn3;        // 更新学生表
    QPushButton* BitBtn7;        // 导出到EXCEL
    QTableView* DBGrid1;
    RowsModel* model() const { return model_; }

    void FormShow();
    void BitBtnchaxunClick();
    void BitBtn5Click();
    void BitBtn4Click();
    void Button1Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn6Click();
    void BitBtn3Click();
    void BitBtn7Click();

    SeatingKey listKey() const;
    SeatingKey scoreKey() const;

private:
    void connectControls();
    void addNumberAndSeatTabs();
    void addListTabs();
    void run(const std::function<void()>& step);
    void showList();
    Prompter& p_;
    std::unique_ptr<SeatingService> svc_;
    RowsModel* model_ = nullptr;
};

}  // namespace oa
