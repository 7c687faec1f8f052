#pragma once
#include "registrar/students/AcademicSettings.h"
#include "registrar/students/GridNavigator.h"
#include "registrar/students/RecordModel.h"

#include <QWidget>

class QComboBox;
class QMenu;
class QPushButton;
class QTableView;

namespace oa {

// "科任资料": which member of staff teaches which subject in which class.
class TFormKeren : public QWidget {
    Q_OBJECT
public:
    TFormKeren(Session& s, Prompter& p, QWidget* parent = nullptr);
    RecordModel& model() { return model_; }
    int currentRow() const;
    void setCurrentRow(int row);

    QComboBox* ComboBoxYears;
    QComboBox* ComboBoxGrade;
    QComboBox* ComboBoxSubject;
    QComboBox* ComboBoxToYears;
    QPushButton* BitBtnStart;      // 开始录入
    QPushButton* BitBtnCopy;       // 把上面学期全部科任制到
    QPushButton* BitBtnClear;      // 清除本科目科任
    QTableView* DBGrid1;
    GridNavigator* DBNavigator1;
    QMenu* PopupMenu1;

    void FormShow();
    void BitBtnStartClick();
    void BitBtnCopyClick();
    void BitBtnClearClick();
    // "粘贴EXCEL表内容 ": the clipboard's text, or the given text when a test hands one in.
    void N1Click();
    void pasteText(const QString& text);
    bool postRow(int row);

private:
    void closeGrid();
    Session& s_;
    Prompter& p_;
    SubjectTeachers svc_;
    RecordModel model_;
    bool loading_ = false;
};

}  // namespace oa
