/*
 * Builds the teacher import window with four tabs: system user accounts, the personnel import, the
 * school address book and the employee register. The constructor's Task leaves one or two of these
 * tabs visible. Account buttons work through StaffAccounts and reload both account grids from one
 * query. Personnel buttons work through PersonnelImport, and ImportLink ties it to the progress
 * bar, result list, save button and preview grid. The employee tab queries and clears
 * PersonnelRegister, and every button handler wraps its work in run().
 */
#include "registrar/staff/TFormInputTeacher.h"

#include "common/ui/GridColumns.h"
#include "registrar/base/HelpPages.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace oa {

namespace {

QLabel* helpLink(const QString& text, const QString& page, QWidget* parent)
{
    // The text is HTML-escaped because the label renders rich text; the href value is never read,
    // since any activation opens the given help page.
    auto* l = new QLabel(QStringLiteral("<a href=\"help\">%1</a>").arg(text.toHtmlEscaped()), parent);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    QObject::connect(l, &QLabel::linkActivated, l, [page] { showImportHelp(page); });
    return l;
}

QTableView* recordGrid(RecordTableModel* model, QWidget* parent)
{
    auto* v = new QTableView(parent);
    v->setModel(model);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A mobile number or a login name is read whole, never as "13800000…".
    fitColumns(v);
    return v;
}

QList<QPair<QString, QString>> employeeColumns()
{
    QList<QPair<QString, QString>> c;
    // Each export column name serves as both the record field and the header caption.
    for (const QString& f : PersonnelImport::exportColumns()) c << qMakePair(f, f);
    return c;
}

}  // namespace

TFormInputTeacher::TFormInputTeacher(Session& s, Prompter& p, const Clock& clock, Task task, const QString& runner,
                                     QWidget* parent)
    : ImportWindow(p, QStringLiteral("TFormInputTeacher"), parent), task_(task), accounts_(s, p, runner),
      register_(s, p), personnel_(std::make_unique<PersonnelImport>(s, p, clock))
{
    setWindowTitle(QStringLiteral("教师导入"));
    PageControl1->addTab(buildUsersTab(), QStringLiteral("系统用户导入"));
    PageControl1->addTab(buildPersonnelTab(), QStringLiteral("学校员工资料导入"));
    PageControl1->addTab(buildAddressTab(), QStringLiteral("导入校通讯录"));
    PageControl1->addTab(buildEmployeesTab(), QStringLiteral("员工资料列表"));
    // Each menu command shows its own task only.
    PageControl1->setTabVisible(0, task == Task::Accounts);
    PageControl1->setTabVisible(1, task == Task::Personnel);
    PageControl1->setTabVisible(2, task == Task::AddressBook);
    PageControl1->setTabVisible(3, task == Task::Personnel);
    // For example Task::AddressBook is neither Accounts nor Personnel, so index 2, its
    // address-book tab, opens first.
    PageControl1->setCurrentIndex(task == Task::Accounts ? 0 : task == Task::Personnel ? 1 : 2);

    finishLayout({TabSheetUsers, TabSheetPersonnel, TabSheetAddress, TabSheetEmployees});
    ProgressBar1->setMaximum(100);
    // Created only after the tabs are built, because it takes the progress bar, result list, save
    // button and preview grid made there.
    link_ = std::make_unique<ImportLink>(*personnel_, ProgressBar1, MemoResult, ButtonSave, StringGridshow);
    // A database error while loading the account list is shown through the prompter, and the
    // window is still constructed.
    try {
        FormShow();
    } catch (const DbError& e) {
        p_.error(e.message());
    }
}

QWidget* TFormInputTeacher::buildUsersTab()
{
    TabSheetUsers = new QWidget;
    // The password column is given no record field name, unlike the other three.
    teachersModel = new RecordTableModel({{QStringLiteral("Tno"), QStringLiteral("用户")},
                                          {QStringLiteral("TName"), QStringLiteral("教师姓名")},
                                          {QString(), QStringLiteral("教师密码")},
                                          {QStringLiteral("powdergroup"), QStringLiteral("权限组")}},
                                         TabSheetUsers);
    DBGridTeachers = recordGrid(teachersModel, TabSheetUsers);
    DBGridTeachers->setObjectName(QStringLiteral("DBGridTeachers"));
    DBGridTeachers->setContextMenuPolicy(Qt::ActionsContextMenu);
    N1 = new QAction(QStringLiteral("粘贴教师名单"), DBGridTeachers);
    N1->setObjectName(QStringLiteral("N1"));
    DBGridTeachers->addAction(N1);
    // The context-menu action pastes clipboard rows into the account table; the hint label below
    // tells users which four columns to copy.
    connect(N1, &QAction::triggered, this, [this] { N1Click(); });

    auto* panel = new QWidget(TabSheetUsers);
    panel->setFixedWidth(240);
    auto* pv = new QVBoxLayout(panel);
    Label2 = helpLink(QStringLiteral("1、浏览查看EXCEL文件格式"), QStringLiteral("导入教师样板"), panel);
    BitBtnIn = new QPushButton(QStringLiteral("导入教师Excel"), panel);
    BitBtnIn->setObjectName(QStringLiteral("BitBtnIn"));
    BitBtndelTecahers = new QPushButton(QStringLiteral("删除教师用户"), panel);
    BitBtndelTecahers->setObjectName(QStringLiteral("BitBtndelTecahers"));
    BitBtnOut = new QPushButton(QStringLiteral("导出教师EXCEL"), panel);
    BitBtnOut->setObjectName(QStringLiteral("BitBtnOut"));
    auto* hint = new QLabel(QStringLiteral("也可以在表格中复制“用户、教师名单、密码、权限”四列，在左表上按右键选“粘贴教师名单”。"), panel);
    hint->setWordWrap(true);
    pv->addWidget(Label2);
    pv->addWidget(BitBtnIn);
    pv->addWidget(BitBtnOut);
    pv->addSpacing(20);
    pv->addWidget(BitBtndelTecahers);
    pv->addWidget(hint);
    pv->addStretch(1);
    auto* h = new QHBoxLayout(TabSheetUsers);
    h->addWidget(DBGridTeachers, 1);
    h->addWidget(panel);
    connect(BitBtnIn, &QPushButton::clicked, this, [this] { BitBtnInClick(); });
    connect(BitBtndelTecahers, &QPushButton::clicked, this, [this] { BitBtndelTecahersClick(); });
    connect(BitBtnOut, &QPushButton::clicked, this, [this] { BitBtnOutClick(); });
    return TabSheetUsers;
}

QWidget* TFormInputTeacher::buildPersonnelTab()
{
    TabSheetPersonnel = new QWidget;
    ImportPage page = importPage(TabSheetPersonnel, *personnel_, {QStringLiteral("1、浏览查看EXCEL文件格式")},
                                 QStringLiteral("教职工表"), 260);
    StringGridshow = page.grid();
    StringGridshow->setColumnWidth(0, 30);
    Label1 = page.help();
    ButtonLoadEXCEL = page.addButton(QStringLiteral("浏  览"), QStringLiteral("ButtonLoadEXCEL"));
    Button1 = page.addButton(QStringLiteral("检查数据"), QStringLiteral("Button1"));
    ButtonSave = page.addButton(QStringLiteral("到存数据"), QStringLiteral("ButtonSave"));
    // Save starts disabled; the button is later handed to ImportLink together with the grid and
    // the result list.
    ButtonSave->setEnabled(false);
    finishImportPage(page);
    MemoResult = page.results();
    connect(ButtonLoadEXCEL, &QPushButton::clicked, this, [this] { ButtonLoadEXCELClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
    return TabSheetPersonnel;
}

QWidget* TFormInputTeacher::buildAddressTab()
{
    TabSheetAddress = new QWidget;
    addressModel = new RecordTableModel({{QStringLiteral("TName"), QStringLiteral("姓名")},
                                         {QStringLiteral("家庭电话"), QStringLiteral("家庭电话")},
                                         {QStringLiteral("手机"), QStringLiteral("手机")},
                                         {QStringLiteral("短号"), QStringLiteral("短号")},
                                         {QStringLiteral("电子邮箱"), QStringLiteral("电子邮箱")}},
                                        TabSheetAddress);
    DBGridAddress = recordGrid(addressModel, TabSheetAddress);
    DBGridAddress->setObjectName(QStringLiteral("DBGridAddress"));
    auto* panel = new QWidget(TabSheetAddress);
    panel->setFixedWidth(260);
    auto* pv = new QVBoxLayout(panel);
    auto* note = new QLabel(QStringLiteral("表格第一行是表头，从第二行起五列依次是：姓名、家庭电话、手机、短号、电子邮箱。"), panel);
    note->setWordWrap(true);
    BitBtn3 = new QPushButton(QStringLiteral("导入通讯录Excel"), panel);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    ListBoxResult = new ResultList(panel);
    ListBoxResult->setObjectName(QStringLiteral("ListBoxResult"));
    pv->addWidget(note);
    pv->addWidget(BitBtn3);
    pv->addWidget(ListBoxResult, 1);
    auto* h = new QHBoxLayout(TabSheetAddress);
    h->addWidget(DBGridAddress, 1);
    h->addWidget(panel);
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    return TabSheetAddress;
}

QWidget* TFormInputTeacher::buildEmployeesTab()
{
    // The model is parented to the window rather than to a tab, because reviewPage creates the tab
    // page itself.
    employeeModel = new RecordTableModel(employeeColumns(), this);
    ReviewPage page = reviewPage(employeeModel, QStringLiteral("DBGridEmployee"));
    TabSheetEmployees = page.page();
    DBGridEmployee = page.grid();
    DBGridEmployee->setSelectionBehavior(QAbstractItemView::SelectRows);
    ComboBoxField = page.addSelector(QString(), QStringLiteral("ComboBoxField"));
    // The selector lists PersonnelImport's field names and starts on 姓名; its current text is the
    // field the search below matches against.
    ComboBoxField->addItems(PersonnelImport::fields());
    ComboBoxField->setCurrentText(QStringLiteral("姓名"));
    EditFind = page.addEdit(QString(), QStringLiteral("EditFind"));
    ButtonFindYuanGong = page.addButton(QStringLiteral("查 询"), QStringLiteral("ButtonFindYuanGong"));
    LabelCount = page.addNote(QStringLiteral("人数："), QStringLiteral("LabelCount"));
    page.addStretch();
    BitBtnDaoChuYuanGong = page.addButton(QStringLiteral("导出员工EXCEL"), QStringLiteral("BitBtnDaoChuYuanGong"));
    BitBtn1 = page.addButton(QStringLiteral("清除员工数据"), QStringLiteral("BitBtn1"));
    connect(ButtonFindYuanGong, &QPushButton::clicked, this, [this] { ButtonFindYuanGongClick(); });
    // Pressing Enter in the search box runs the same query as the button.
    connect(EditFind, &QLineEdit::returnPressed, this, [this] { ButtonFindYuanGongClick(); });
    connect(BitBtnDaoChuYuanGong, &QPushButton::clicked, this, [this] { BitBtnDaoChuYuanGongClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    return TabSheetEmployees;
}

void TFormInputTeacher::FormShow()
{
    reloadAccounts();
    // Repeats the width already set when the personnel tab was built.
    StringGridshow->setColumnWidth(0, 30);
}

void TFormInputTeacher::reloadAccounts()
{
    // One account query feeds both the users grid and the address grid, and the result is kept in
    // listed_ so an export writes exactly the rows on screen.
    listed_ = accounts_.listAccounts();
    teachersModel->setRows(listed_);
    addressModel->setRows(listed_);
}

void TFormInputTeacher::BitBtnInClick()
{
    run([this] {
        // Reloads after the import so the grids show the accounts as stored.
        accounts_.importAccounts();
        reloadAccounts();
    });
}

void TFormInputTeacher::BitBtndelTecahersClick()
{
    run([this] {
        // The grids are reloaded only when deleteAll returns true; otherwise they keep their rows.
        if (accounts_.deleteAll()) reloadAccounts();
    });
}

void TFormInputTeacher::BitBtnOutClick()
{
    // Exports listed_, the last loaded list, rather than querying again.
    run([this] { accounts_.exportAccounts(listed_); });
}

void TFormInputTeacher::N1Click()
{
    // Reads the clipboard as plain text and hands it to pasteText, which does the work for any
    // given text.
    pasteText(QGuiApplication::clipboard()->text());
}

void TFormInputTeacher::pasteText(const QString& text)
{
    // The text is captured by value, so the lambda holds its own copy while run executes it.
    run([this, text] {
        accounts_.pasteAccounts(text);
        reloadAccounts();
    });
}

void TFormInputTeacher::ButtonLoadEXCELClick()
{
    run([this] { personnel_->browse(); });
}

void TFormInputTeacher::Button1Click()
{
    run([this] { personnel_->check(); });
}

void TFormInputTeacher::ButtonSaveClick()
{
    run([this] { personnel_->save(); });
}

void TFormInputTeacher::BitBtn3Click()
{
    run([this] {
        reloadAccounts();
        // Because the result list is cleared first, an import that throws before the setLines
        // below leaves no stale skipped lines.
        ListBoxResult->setLines({});
        const StaffAccounts::Result r = accounts_.importAddressBook();
        // Lists the entries the address-book import skipped, as reported in its Result.
        ListBoxResult->setLines(r.skipped);
        reloadAccounts();
    });
}

void TFormInputTeacher::ButtonFindYuanGongClick()
{
    run([this] {
        bool ok = false;
        // Searches the field named by the selector for the search-box text; the count label is
        // rebuilt from the number of rows returned, e.g. three matches give 人数：3.
        const QList<QSqlRecord> rows = register_.find(ComboBoxField->currentText(), EditFind->text(), &ok);
        employeeModel->setRows(rows);
        LabelCount->setText(QStringLiteral("人数：") + QString::number(rows.size()));
    });
}

void TFormInputTeacher::BitBtnDaoChuYuanGongClick()
{
    run([this] { register_.exportAll(); });
}

void TFormInputTeacher::BitBtn1Click()
{
    run([this] {
        // The model and count are cleared only when clear returns true; otherwise the list stays
        // as it was.
        if (register_.clear()) {
            employeeModel->clear();
            LabelCount->setText(QStringLiteral("人数：0"));
        }
    });
}

}  // namespace oa
