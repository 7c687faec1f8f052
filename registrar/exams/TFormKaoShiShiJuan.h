#pragma once
#include "registrar/exams/QuestionBank.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QPushButton;
class QTableView;

namespace oa {

class RowsModel;
class TFormKaoShiTiMu;

// "考试题库设置": the member's papers; import a paper from a workbook, delete one, look at its questions.
class TFormKaoShiShiJuan : public QWidget {
    Q_OBJECT
public:
    TFormKaoShiShiJuan(Session& s, Prompter& p, const Clock& clock, const QString& teacher, QWidget* parent = nullptr);
    ~TFormKaoShiShiJuan() override;
    QuestionBank& service() { return *svc_; }

    QComboBox* cbxGrade;          // 年级：
    QComboBox* cbxSubject;        // 科目:
    QPushButton* ButtonAddQuestion;
    QPushButton* ButtonDelLilun;
    QPushButton* ButtonClose;
    QTableView* DBGrid1;
    RowsModel* model() const { return model_; }

    void FormShow();
    void refresh();
    void ButtonAddQuestionClick();
    void ButtonDelLilunClick();
    // Opens the question viewer of a grid row (double-click); the viewer is returned for tests.
    TFormKaoShiTiMu* DBGrid1DblClick(int row);

private:
    Prompter& p_;
    std::unique_ptr<QuestionBank> svc_;
    RowsModel* model_;
};

}  // namespace oa
