#pragma once
#include "common/ui/FormDialog.h"
#include "registrar/students/StudentChanges.h"

class QComboBox;
class QLineEdit;

namespace oa {

// "新增学生": enrols students one at a time into the school year the list shows. Enter walks 级别 → 班别 →
// 学号 → 姓名 → 性别, so a list of students is typed without the mouse; on 性别 it saves once 学号 and 姓名
// are filled.
class TFormAddOneStu : public FormDialog {
    Q_OBJECT
public:
    TFormAddOneStu(StudentChanges& changes, Session& s, QWidget* parent = nullptr);
    // The list window's year and its grade and class filters.
    void FormShow(const QString& years, const QString& grade, const QString& cls);

    void BitBtnSaveClick();
    int saved() const { return saved_; }

protected:
    bool ready() const override;

private:
    StudentChanges& changes_;
    QString years_;
    int saved_ = 0;
    QComboBox* ComboBoxGrade;
    QComboBox* ComboBoxClass;
    QLineEdit* EditNumber;
    QLineEdit* EditName;
    QComboBox* ComboBoxSex;
};

}  // namespace oa
