#pragma once
#include "registrar/imports/framework/ImportWidgets.h"
#include "registrar/staff/DutyImport.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;

namespace oa {

// "值日值班安排": imports a duty roster into the shared calendar under a title; the second tab lists, counts
// and deletes the entries of one title ("admin" sees every planner's, everybody else their own).
class TFormZhiRi : public QWidget {
    Q_OBJECT
public:
    // planner: the logged-in member's display name.
    TFormZhiRi(Session& s, Prompter& p, const Clock& clock, QString planner, QWidget* parent = nullptr);
    ~TFormZhiRi() override;

    DutyImport& service() { return *svc_; }
    DutyReview& review() { return review_; }
    bool busy() const { return busy_; }

    QTabWidget* PageControl1;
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
    QProgressBar* ProgressBar1;
    QComboBox* ComboBoxFindTitle;
    QLineEdit* EditDate;
    QPushButton* Button2;
    QPushButton* ButtonTotal;
    QPushButton* Buttondelete;
    QPushButton* ButtondelOne;
    QTableView* DBGridShow;
    RecordTableModel* reviewModel;

    void ButtonOpenClick();
    void Button1Click();
    void ButtonSaveClick();
    void PageControl1Change();
    void Button2Click();
    void ButtonTotalClick();
    void ButtondeleteClick();
    void ButtondelOneClick();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void step(const std::function<void()>& f);
    void showRows();

    Prompter& p_;
    QString planner_;
    std::unique_ptr<DutyImport> svc_;
    DutyReview review_;
    std::unique_ptr<ImportBridge> bridge_;
    QWidget* panel_ = nullptr;
    bool busy_ = false;
};

}  // namespace oa
