#pragma once
#include "registrar/system/SystemSettings.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSqlQueryModel;
class QTabWidget;
class QTableView;

namespace oa {

class DbNavigator;
class EditableTableModel;
class Session;

// "系统设置": initialisation of a new school's database behind the access code, the "不再初始化" mark, and
// behind further codes the personal option, the company banner and a free SQL console. Created once and
// shown modally each time. Its controls are found by object name.
class TFormSysSet : public QDialog {
    Q_OBJECT
public:
    TFormSysSet(Session& s, Prompter& p, const QString& runner = {}, QWidget* parent = nullptr);
    ~TFormSysSet() override;

    void FormShow();
    void ButtonInitClick();
    void LabelNoInitClick();
    void ButtonCodeClick();
    void CheckBoxOptionClick();
    void ButtonSaveBannerClick();
    void ButtonExecClick();

    SystemSettings& service() { return svc_; }

    // Re-reads what the buttons depend on — the initialisation marker and the stored option — so a change
    // made on another desktop shows without closing the window. Runs at every showing, when the window is
    // activated and when the first tab is selected again.
    void refreshState();

protected:
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;

private:
    QWidget* buildInitTab();
    QWidget* buildOtherTab();
    QWidget* buildSqlTab();
    void connectHandlers();

    QTabWidget* PageControl1;
    QWidget* TabSheet1;               // 系统初始化
    QCheckBox* CheckBox1;             // 小学
    QCheckBox* CheckBox2;             // 初中
    QCheckBox* CheckBox3;             // 高中
    QPushButton* ButtonInit;          // 系统初始化
    QPlainTextEdit* MemoResult;       // what the last initialisation did
    QWidget* TabSheet2;               // 系统其它设置
    QLabel* LabelNoInit;              // 不再初始化
    QLineEdit* EditCode;
    QPushButton* ButtonCode;          // 确定
    QWidget* PanelBanner;
    QLineEdit* EditCompany;
    QLineEdit* EditWebsite;
    QPushButton* ButtonSaveBanner;    // 保存
    QWidget* PanelOption;
    QCheckBox* CheckBoxOption;        // 成绩统计综合指标
    QWidget* TabSheet3;               // 系统数据操作
    QPlainTextEdit* MemoSql;
    QPushButton* ButtonExec;          // 执行
    QComboBox* ComboBoxTables;
    DbNavigator* Navigator;
    QTableView* GridSql;
    QLabel* LabelSqlResult;

    QSqlQueryModel* sqlModel_ = nullptr;
    Session& s_;
    Prompter& p_;
    SystemSettings svc_;
};

}  // namespace oa
