#pragma once
#include "registrar/exams/ExamControl.h"

#include <QWidget>
#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace oa {

class RowsModel;
class TFormKaoShiMingXi;

// "考试控制页面": turns a paper into an online exam for one class, opens and closes exams, shows who took
// part and deletes exams.
class TFormKaoShiSheZhi : public QWidget {
    Q_OBJECT
public:
    TFormKaoShiSheZhi(Session& s, Prompter& p, const QString& teacher, QWidget* parent = nullptr,
                      SeedSource seed = systemSeed());
    ~TFormKaoShiSheZhi() override;
    ExamControl& service() { return *svc_; }

    QLineEdit* EditName;        // 考试名称
    QComboBox* cbxGrade;        // 级别
    QComboBox* cbxClass;        // 班别
    QComboBox* cbxSubject;      // 科目
    QComboBox* cbxPaper;        // 题库
    QPushButton* BitBtnprepare; // 生成试卷
    QPushButton* Button1;       // 填
    QPushButton* BitBtnDel;     // 删除试卷
    QPushButton* BitBtnBeginKaoShi;
    QPushButton* BitBtnTingzhi;
    QPushButton* BitBtnExit;    // 退出
    QProgressBar* ProgressBar1;
    QTableView* DBGrid1;
    RowsModel* model() const { return model_; }

    void FormShow();
    void refresh(bool all);
    void cbxSubjectChange();
    void BitBtnprepareClick();
    void Button1Click();
    void BitBtnDelClick();
    void BitBtnBeginKaoShiClick();
    void BitBtnTingzhiClick();
    // Opens the participant window of a grid row (double-click); returned for tests.
    TFormKaoShiMingXi* DBGrid1DblClick(int row);
    // The exam number of the selected grid row.
    std::optional<int> selectedExam() const;

private:
    void run(const std::function<void()>& step);
    Prompter& p_;
    std::unique_ptr<ExamControl> svc_;
    RowsModel* model_;
    bool all_ = false;
};

}  // namespace oa
