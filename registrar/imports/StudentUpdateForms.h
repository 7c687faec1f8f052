#pragma once
#include "registrar/imports/framework/ImportWidgets.h"
#include "registrar/imports/NumberImport.h"
#include "registrar/imports/SeatImport.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace oa {

// The frame of the imports that write into existing students rows: one tab with the sheet grid, the school
// year, the lookup options, the three steps and the result list. No review tab: no batch name is written.
class StudentUpdateForm : public ImportWindow {
    Q_OBJECT
public:
    StudentUpdateImport& service() { return *svc_; }

    void ButtonLoadClick();
    void ButtonCheckClick();
    void ButtonSaveClick();

protected:
    // The window's controls; tests find them by object name.
    QWidget* TabSheet1;
    ImportGridView* StringGridshow;
    QLabel* Label1;                 // "1、浏览查看EXCEL文件"
    QComboBox* ComboBoxYears;
    QCheckBox* CheckBoxNoNumber;    // "不检查【学号】字段"
    QCheckBox* CheckBoxNoName;      // "不检查【姓名】字段" (the seat import only)
    QPushButton* ButtonLoad;
    QPushButton* ButtonCheck;
    QPushButton* ButtonSave;
    ResultList* MemoResult;
    QWidget* Panel;

    StudentUpdateForm(std::unique_ptr<StudentUpdateImport> svc, Prompter& p, const QString& objectName,
                      const QString& caption, const QString& tabCaption, const QString& helpPage, bool nameOption,
                      QWidget* parent);
    void FormShow();

    std::unique_ptr<StudentUpdateImport> svc_;
    std::unique_ptr<ImportLink> link_;
};

// "考试编号【试室号、座位号、考号】导入".
class TFInputShiShiHao : public StudentUpdateForm {
    Q_OBJECT
public:
    TFInputShiShiHao(Session& s, Prompter& p, const Clock& clock, QWidget* parent = nullptr);
    SeatImport& seats() { return static_cast<SeatImport&>(*svc_); }

private:
    QComboBox* ComboBoxShiShiHao;   // hidden: the check's room list
};

// "【 学籍号】导入".
class TFormTongBianHao : public StudentUpdateForm {
    Q_OBJECT
public:
    TFormTongBianHao(Session& s, Prompter& p, const Clock& clock, QWidget* parent = nullptr);
    NumberImport& numbers() { return static_cast<NumberImport&>(*svc_); }
};

}  // namespace oa
