#pragma once
#include "common/ui/SelectorGridPanel.h"
#include "registrar/exams/SeatingService.h"

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;

namespace oa {

class RowsModel;

// "安排考试座位表": the seating list of one exam, built in five numbered tabs (load, reference scores, exam
// numbers, rooms and seats, write back and export) over the grid of the list.
class TFormKaoShiZuoWei : public SelectorGridPanel {
    Q_OBJECT
public:
    TFormKaoShiZuoWei(Session& s, Prompter& p, QWidget* parent = nullptr, SeedSource seed = systemSeed());
    ~TFormKaoShiZuoWei() override;
    SeatingService& service() { return *svc_; }

    // The subject chooser of "导入分数": the checked subjects, nullopt when cancelled. Shows TFormSelSubject
    // unless replaced.
    std::function<std::optional<QStringList>(const QStringList& subjects)> chooseSubjects;

    RowsModel* model() const { return model_; }

    void FormShow();
    void BitBtnchaxunClick();    // 导 入
    void BitBtn5Click();         // 查 询
    void BitBtn4Click();         // 清 除
    void Button1Click();         // 导入分数
    void BitBtn1Click();         // 生成考号
    void BitBtn2Click();         // 生成随机数
    void BitBtn6Click();         // 生成座位号
    void BitBtn3Click();         // 更新学生表
    void BitBtn7Click();         // 导出到EXCEL

    SeatingKey listKey() const;
    SeatingKey scoreKey() const;
    // The order "生成座位号" seats by, as chosen in tab 4.
    SeatOrder seatOrder() const;

private:
    void connectControls();
    void addListTabs();
    void addNumberAndSeatTabs();
    void run(const std::function<void()>& step);
    void showList();
    Prompter& p_;
    std::unique_ptr<SeatingService> svc_;
    RowsModel* model_ = nullptr;

    QTabWidget* PageControl1;
    // tab 1 "1、导入名单"
    QComboBox* cbxYears;
    QComboBox* cbxGrade;
    QComboBox* cbxTestName;
    QLabel* LabelCount;
    // tab 2 "2、导入考试成绩"
    QComboBox* cbxYears2;
    QComboBox* cbxGrade2;
    QComboBox* cbxTestName2;
    QRadioButton* RadioButtonTyb;    // 匹配学籍号
    // tab 3 "3、生成考号"
    QLineEdit* EditPrefix;
    QLineEdit* EditClassDigits;
    QLineEdit* EditSeparator;
    QLineEdit* EditNumberDigits;
    QLineEdit* EditSuffix;
    // tab 4 "4、生成座位号"
    QLineEdit* EditFirstRoom;    // 开始试室号
    QLineEdit* EditSeats;        // 试室人数
    QComboBox* cbxOrder;         // 从低分到高分 / 从高分到低分 / 随机排座
    QLabel* LabelSummary;
};

}  // namespace oa
