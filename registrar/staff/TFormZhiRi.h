#pragma once
#include "registrar/imports/framework/ImportWidgets.h"
#include "registrar/staff/DutyImport.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace oa {

// "值日值班安排": imports a duty roster into the shared calendar under a title; the second tab lists, counts
// and deletes the entries of one title ("admin" sees every planner's, everybody else their own).
class TFormZhiRi : public ImportWindow {
    Q_OBJECT
public:
    // planner: the logged-in member's display name.
    TFormZhiRi(Session& s, Prompter& p, const Clock& clock, QString planner, QWidget* parent = nullptr);

    DutyImport& service() { return *svc_; }
    DutyReview& review() { return review_; }

    void ButtonOpenClick();
    void Button1Click();
    void ButtonSaveClick();
    void PageControl1Change();
    void Button2Click();
    void ButtonTotalClick();
    void ButtondeleteClick();
    void ButtondelOneClick();

private:
    // The window's controls; tests find them by object name.
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    ImportGridView* StringGridshow;
    QLabel* Label2;
    QPushButton* ButtonOpen;
    QPushButton* Button1;
    QPushButton* ButtonSave;
    QComboBox* ComboBoxTitle;
    QLineEdit* EditTime;
    ResultList* MemoResult;
    QComboBox* ComboBoxFindTitle;
    QLineEdit* EditDate;
    QPushButton* Button2;
    QPushButton* ButtonTotal;
    QPushButton* Buttondelete;
    QPushButton* ButtondelOne;
    QTableView* DBGridShow;
    RecordTableModel* reviewModel;

    void buildImportTab();
    void buildReviewTab();
    void showRows();

    QString planner_;
    std::unique_ptr<DutyImport> svc_;
    DutyReview review_;
    std::unique_ptr<ImportLink> link_;
};

}  // namespace oa
