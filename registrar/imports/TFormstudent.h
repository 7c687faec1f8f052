#pragma once
#include "registrar/imports/framework/ImportWidgets.h"
#include "registrar/imports/RosterImport.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace oa {

// "学生导入": loads a roster sheet, checks it and inserts the students for the chosen school year; the
// second tab reviews and deletes earlier batches.
class TFormstudent : public ImportWindow {
    Q_OBJECT
public:
    TFormstudent(Session& s, Prompter& p, const Clock& clock, QWidget* parent = nullptr);
    RosterImport& service() { return *svc_; }

    void FormShow();
    void ButtonLoadClick();
    void ButtonCheckClick();
    void ButtonSaveClick();
    void PageControl1Change();

private:
    // The window's controls; tests find them by object name.
    QWidget* TabSheet1;
    ImportReviewTab* TabSheet2;
    ImportGridView* StringGridshow;
    QLabel* Label1;              // "1、浏览查看EXCEL文件"
    QComboBox* ComboBoxYears;
    QComboBox* ComboBoxGrade;    // hidden: the check's grade list
    QComboBox* ComboBoxClass;    // hidden: the check's class list
    QPushButton* ButtonLoad;
    QPushButton* ButtonCheck;
    QPushButton* ButtonSave;
    ResultList* MemoResult;

    std::unique_ptr<RosterImport> svc_;
    std::unique_ptr<ImportLink> link_;
    QWidget* panel_ = nullptr;
};

}  // namespace oa
