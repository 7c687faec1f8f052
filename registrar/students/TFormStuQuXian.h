#pragma once
#include "registrar/students/AcademicSettings.h"
#include "registrar/students/RecordPanel.h"

class QComboBox;
class QPushButton;

namespace oa {

// "考试区线设置": a line score per subject for one school year, grade and exam.
class TFormStuQuXian : public RecordPanel {
    Q_OBJECT
public:
    TFormStuQuXian(Session& s, Prompter& p, QWidget* parent = nullptr);

    void FormShow();
    void BitBtnStartClick();     // 开始录入
    void BitBtnClearClick();     // 清除本级科区线

protected:
    std::optional<QSqlRecord> storeRow(int row) override;
    bool removeStored(const QSqlRecord& record) override;

private:
    Session& s_;
    ScoreLines svc_;
    QComboBox* ComboBoxYears;
    QComboBox* ComboBoxGrade;
    QComboBox* ComboBoxTestName;
};

}  // namespace oa
