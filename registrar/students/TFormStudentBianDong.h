#pragma once
#include "common/ui/FormDialog.h"
#include "registrar/students/StudentChanges.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace oa {

// "学生变动": records that a student has left (or undoes it), optionally removing that year's scores.
class TFormStudentBianDong : public FormDialog {
    Q_OBJECT
public:
    TFormStudentBianDong(StudentChanges& changes, Session& s, QWidget* parent = nullptr);
    // Reads the student and fills the fields; the choice goes back to keeping the scores.
    void FormShow(int id);

    void Button1Click();
    void Button3Click();

protected:
    // Enter saves only a change the user made, with a kind of change.
    bool ready() const override;

private:
    StudentChanges& changes_;
    int id_ = 0;
    QLabel* LabelNumber;
    QLabel* LabelName;
    QComboBox* ComboBoxLeiXing;      // 变动类型
    QLineEdit* EditDate;             // 变动时间
    QLineEdit* EditYuanYin;          // 变动原因
    QLineEdit* EditQuXiang;          // 学生去向
    QRadioButton* RadioKeep;         // 保留本学期成绩数据
    QRadioButton* RadioDelete;       // 删除本学期成绩数据
};

}  // namespace oa
