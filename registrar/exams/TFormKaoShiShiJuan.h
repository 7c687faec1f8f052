#pragma once
#include "common/ui/SelectorGridPanel.h"
#include "registrar/exams/QuestionBank.h"

#include <memory>

class QComboBox;

namespace oa {

class RowsModel;
class TFormKaoShiTiMu;

// "考试题库设置": the member's papers; import a paper from a workbook, delete one, look at its questions.
class TFormKaoShiShiJuan : public SelectorGridPanel {
    Q_OBJECT
public:
    TFormKaoShiShiJuan(Session& s, Prompter& p, const Clock& clock, const QString& teacher, QWidget* parent = nullptr);
    ~TFormKaoShiShiJuan() override;
    QuestionBank& service() { return *svc_; }
    RowsModel* model() const { return model_; }

    void FormShow();
    void refresh();
    void ButtonAddQuestionClick();   // 从EXCEL导入
    void ButtonDelLilunClick();      // 删除试题
    // Opens the question viewer of a grid row (double-click); the viewer is returned for tests.
    TFormKaoShiTiMu* DBGrid1DblClick(int row);

private:
    Prompter& p_;
    std::unique_ptr<QuestionBank> svc_;
    RowsModel* model_;
    QComboBox* cbxGrade;     // 年级：
    QComboBox* cbxSubject;   // 科目:
};

}  // namespace oa
