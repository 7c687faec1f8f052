#pragma once
#include "registrar/imports/framework/ImportWidgets.h"
#include "registrar/staff/PersonnelImport.h"
#include "registrar/staff/StaffAccounts.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QAction;

namespace oa {

// "教师导入": system user accounts, the personnel register and the address book. Each of the three menu
// commands opens it on its own task, the other tabs hidden.
class TFormInputTeacher : public ImportWindow {
    Q_OBJECT
public:
    enum class Task { Accounts, AddressBook, Personnel };
    TFormInputTeacher(Session& s, Prompter& p, const Clock& clock, Task task, const QString& runner = {},
                      QWidget* parent = nullptr);

    Task task() const { return task_; }
    StaffAccounts& accounts() { return accounts_; }
    PersonnelImport& personnel() { return *personnel_; }

    void FormShow();
    void reloadAccounts();
    void BitBtnInClick();
    void BitBtndelTecahersClick();
    void BitBtnOutClick();
    void N1Click();                                  // pastes the clipboard
    void pasteText(const QString& text);             // the same with given text
    void ButtonLoadEXCELClick();
    void Button1Click();
    void ButtonSaveClick();
    void BitBtn3Click();
    void ButtonFindYuanGongClick();
    void BitBtnDaoChuYuanGongClick();
    void BitBtn1Click();

private:
    // The window's controls; tests find them by object name.
    // 系统用户导入
    QWidget* TabSheetUsers;
    QLabel* Label2;
    QPushButton* BitBtnIn;
    QPushButton* BitBtndelTecahers;
    QPushButton* BitBtnOut;
    QTableView* DBGridTeachers;
    RecordTableModel* teachersModel;
    QAction* N1;                      // grid context menu "粘贴教师名单"
    // 学校员工资料导入
    QWidget* TabSheetPersonnel;
    QLabel* Label1;
    ImportGridView* StringGridshow;
    QPushButton* ButtonLoadEXCEL;
    QPushButton* Button1;
    QPushButton* ButtonSave;
    ResultList* MemoResult;
    // 导入校通讯录
    QWidget* TabSheetAddress;
    QPushButton* BitBtn3;
    QTableView* DBGridAddress;
    RecordTableModel* addressModel;
    ResultList* ListBoxResult;
    // 员工资料列表
    QWidget* TabSheetEmployees;
    QComboBox* ComboBoxField;
    QLineEdit* EditFind;
    QPushButton* ButtonFindYuanGong;
    QLabel* LabelCount;
    QPushButton* BitBtnDaoChuYuanGong;
    QPushButton* BitBtn1;
    QTableView* DBGridEmployee;
    RecordTableModel* employeeModel;

    QWidget* buildUsersTab();
    QWidget* buildPersonnelTab();
    QWidget* buildAddressTab();
    QWidget* buildEmployeesTab();
    Task task_;
    StaffAccounts accounts_;
    PersonnelRegister register_;
    std::unique_ptr<PersonnelImport> personnel_;
    std::unique_ptr<ImportLink> link_;
    QList<QSqlRecord> listed_;
};

}  // namespace oa
