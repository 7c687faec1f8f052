#pragma once
#include "common/ui/SelectorGridPanel.h"
#include "registrar/exams/ExamControl.h"

#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class QProgressBar;

namespace oa {

class RowsModel;
class TFormKaoShiMingXi;

// "考试控制页面": turns a paper into an online exam for one class, opens and closes exams, shows who took
// part and deletes exams.
class TFormKaoShiSheZhi : public SelectorGridPanel {
    Q_OBJECT
public:
    TFormKaoShiSheZhi(Session& s, Prompter& p, const QString& teacher, QWidget* parent = nullptr,
                      SeedSource seed = systemSeed());
    ~TFormKaoShiSheZhi() override;
    ExamControl& service() { return *svc_; }

    RowsModel* model() const { return model_; }

    void FormShow();
    void refresh(bool all);
    void cbxSubjectChange();
    void BitBtnprepareClick();       // 生成试卷
    void Button1Click();             // 填: the selected exam's fields back into the inputs
    void BitBtnDelClick();           // 删除试卷
    void BitBtnBeginKaoShiClick();   // 开始考试
    void BitBtnTingzhiClick();       // 关闭考试
    // Opens the participant window of a grid row (double-click); returned for tests.
    TFormKaoShiMingXi* DBGrid1DblClick(int row);
    // The exam number of the selected grid row.
    std::optional<int> selectedExam() const;

private:
    void addControls();
    void run(const std::function<void()>& step);
    Prompter& p_;
    std::unique_ptr<ExamControl> svc_;
    RowsModel* model_;
    bool all_ = false;
    QLineEdit* EditName;        // 考试名称
    QComboBox* cbxGrade;        // 级别
    QComboBox* cbxClass;        // 班别
    QComboBox* cbxSubject;      // 科目
    QComboBox* cbxPaper;        // 题库
    QProgressBar* ProgressBar1;
};

}  // namespace oa
