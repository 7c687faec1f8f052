#pragma once
#include "registrar/base/ShowMarkLink.h"
#include "registrar/students/RecordModel.h"
#include "registrar/students/StudentChanges.h"
#include "registrar/students/StudentRoll.h"

#include "common/ui/SelectorGridPanel.h"

#include <functional>

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;

namespace oa {

// "学生资料列示": the academic office's working view of the student roll.
class TFormFindStudents : public SelectorGridPanel {
    Q_OBJECT
public:
    TFormFindStudents(Session& s, Prompter& p, QWidget* parent = nullptr);

    // Opens the score display on a student; empty leaves "显示该生成绩" disabled.
    void setShowMark(std::function<void(const ShowMarkRequest&)> f);
    // How the two modal dialogs are run (tests drive them instead of a nested event loop).
    void setDialogRunner(std::function<void(QDialog*)> f) { runDialog_ = std::move(f); }

    StudentRoll& roll() { return roll_; }
    RecordModel& model() { return model_; }
    int currentRow() const;
    void setCurrentRow(int row);
    // The search form's current school year, grade and class, as the score display's class buttons read them.
    ShowMarkRequest classFilter() const;

    void FormShow();
    void BitBtnchaxunClick();
    void BitBtn1Click();
    void BitBtnAddClick();
    void BitBtn2Click();
    void BitBtnDelClick();
    void BitBtnClearZuoweIHaoClick();
    void BitBtnsePassWordClick();
    void BitBtnsaveasClick();
    void BitBtnTongMingClick();
    void BitBtnDelAllStudentClick();
    void Button3Click();
    // Writes the pending edit of a row (Enter, leaving the row, or before a command); false when refused.
    bool postRow(int row);
    bool postPending();

private:
    void connectControls();
    void addControls();
    void filterChanged();
    void showRows(const QList<QSqlRecord>& rows, bool withCounts);
    void fillCounts(const QList<QSqlRecord>& rows);
    void rerun();
    // A search with rows, else "请先查询学生记录！"; pending edits are posted first.
    bool needRows(bool rowsRequired = true);
    void guarded(const std::function<void()>& f);
    void runDialog(QDialog* d);

    QComboBox* ComboBoxYears;
    QComboBox* ComboBoxGrade;
    QComboBox* ComboBoxClass;
    QLineEdit* EditName;
    QComboBox* ComboBoxStatus;
    QComboBox* ComboBoxToYears;
    QComboBox* ComboBoxToGrade;
    QLabel* LabelTotal;
    QLabel* LabelCounted;
    QLabel* LabelUncounted;
    QPushButton* BitBtn1;        // 显示该生成绩: enabled once a score display is linked

    Prompter& p_;
    StudentRoll roll_;
    StudentChanges changes_;
    RecordModel model_;
    QString searchedYear_;
    std::function<QList<QSqlRecord>()> lastQuery_;
    bool lastCounted_ = false;   // the last list came from "查询", whose counts follow every repeat of it
    std::function<void(const ShowMarkRequest&)> showMark_;
    std::function<void(QDialog*)> runDialog_;
    bool posting_ = false;
};

}  // namespace oa
