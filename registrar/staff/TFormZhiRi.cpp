/*
 * Builds the duty roster window. The first tab previews an Excel roster through DutyImport and
 * saves it under a title, with a reminder time and the planner's name. The second tab finds,
 * counts and deletes saved entries through DutyReview. ImportLink ties the import service to the
 * progress bar, result list, save button and preview grid. Review actions rebuild the grid's model
 * from the review's columns and rows after each successful step.
 */
#include "registrar/staff/TFormZhiRi.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace oa {

TFormZhiRi::TFormZhiRi(Session& s, Prompter& p, const Clock& clock, QString planner, QWidget* parent)
    : ImportWindow(p, QStringLiteral("TFormZhiRi"), parent), planner_(std::move(planner)),
      svc_(std::make_unique<DutyImport>(s, p, clock)), review_(s, p, planner_)
{
    setWindowTitle(QStringLiteral("值日值班安排"));
    buildImportTab();
    buildReviewTab();
    // The tabs must exist before finishLayout runs and before ImportLink takes their controls; the
    // connects below likewise need the buttons built here.
    finishLayout({TabSheet1, TabSheet2});
    ProgressBar1->setMaximum(50);
    link_ = std::make_unique<ImportLink>(*svc_, ProgressBar1, MemoResult, ButtonSave, StringGridshow);

    connect(ButtonOpen, &QPushButton::clicked, this, [this] { ButtonOpenClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(ButtonTotal, &QPushButton::clicked, this, [this] { ButtonTotalClick(); });
    connect(Buttondelete, &QPushButton::clicked, this, [this] { ButtondeleteClick(); });
    connect(ButtondelOne, &QPushButton::clicked, this, [this] { ButtondelOneClick(); });
    // Switching tabs refreshes the list of titles to search.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
}

void TFormZhiRi::buildImportTab()
{
    TabSheet1 = new QWidget;
    ImportPage page = importPage(TabSheet1, *svc_,
                                 {QStringLiteral("1、浏览查看EXCEL文件"), QStringLiteral("2、查看左表，确保正确"),
                                  QStringLiteral("3、左表不能有空行，空列"), QStringLiteral("4、保存到你要导入的学期")},
                                 QStringLiteral("值日值班"), 260);
    StringGridshow = page.grid();
    Label2 = page.help();
    ButtonOpen = page.addButton(QStringLiteral("浏览Excel文件"), QStringLiteral("ButtonOpen"));
    Button1 = page.addButton(QStringLiteral("对应检查"), QStringLiteral("Button1"));
    ButtonSave = page.addButton(QStringLiteral("到存到标题："), QStringLiteral("ButtonSave"));
    ButtonSave->setEnabled(false);
    ComboBoxTitle = page.addList(QStringLiteral("ComboBoxTitle"));
    // The title box is editable and starts with no selection, so a roster is saved under a listed
    // title or a newly typed one.
    ComboBoxTitle->setEditable(true);
    ComboBoxTitle->addItems(DutyImport::titles());
    ComboBoxTitle->setCurrentIndex(-1);
    EditTime = page.addEdit(QStringLiteral("提示时间"), QStringLiteral("EditTime"), QStringLiteral("(可输入)"));
    EditTime->setText(DutyImport::defaultTime());
    finishImportPage(page);
    MemoResult = page.results();
    PageControl1->addTab(TabSheet1, QStringLiteral("值日值班安排导入"));
}

void TFormZhiRi::buildReviewTab()
{
    reviewModel = new RecordTableModel(review_.gridColumns(), this);
    ReviewPage page = reviewPage(reviewModel, QStringLiteral("DBGridShow"));
    TabSheet2 = page.page();
    DBGridShow = page.grid();
    DBGridShow->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridShow->setSelectionMode(QAbstractItemView::SingleSelection);
    ComboBoxFindTitle = page.addSelector(QStringLiteral("标题："), QStringLiteral("ComboBoxFindTitle"));
    ComboBoxFindTitle->setMinimumWidth(160);
    EditDate = page.addEdit(QStringLiteral("日期："), QStringLiteral("EditDate"));
    EditDate->setPlaceholderText(QStringLiteral("（日期空为查找全部）"));
    Button2 = page.addButton(QStringLiteral("查  找"), QStringLiteral("Button2"));
    ButtonTotal = page.addButton(QStringLiteral("统计次数"), QStringLiteral("ButtonTotal"));
    page.addStretch();
    Buttondelete = page.addButton(QStringLiteral("删除所有记录"), QStringLiteral("Buttondelete"));
    ButtondelOne = page.addButton(QStringLiteral("删除当前一条记录"), QStringLiteral("ButtondelOne"));
    // Both delete buttons stay disabled until showRows enables them from review_.deletesEnabled().
    Buttondelete->setEnabled(false);
    ButtondelOne->setEnabled(false);
    PageControl1->addTab(TabSheet2, QStringLiteral("查看导入结果"));
}

void TFormZhiRi::ButtonOpenClick()
{
    run([this] { svc_->browse(); });
}

void TFormZhiRi::Button1Click()
{
    run([this] { svc_->check(); });
}

void TFormZhiRi::ButtonSaveClick()
{
    run([this] {
        const ImportOutcome out = svc_->save(ComboBoxTitle->currentText(), EditTime->text(), planner_);
        // Any outcome with a focus target puts the cursor in the title box so the user can correct
        // it.
        if (out.focus != ImportOutcome::NoFocus) ComboBoxTitle->setFocus();
    });
}

void TFormZhiRi::PageControl1Change()
{
    try {
        // The current text is kept so the same title stays selected after the rebuild; findText
        // gives -1 when that title has gone, which leaves no selection.
        const QString current = ComboBoxFindTitle->currentText();
        ComboBoxFindTitle->clear();
        ComboBoxFindTitle->addItems(review_.refreshTitles());
        ComboBoxFindTitle->setCurrentIndex(ComboBoxFindTitle->findText(current));
    } catch (const DbError& e) {
        // If refreshTitles throws, the box has already been cleared and stays empty.
        p_.error(e.message());
    }
}

void TFormZhiRi::showRows()
{
    // The title column's caption follows the mode ("标题说明" or "值班总数").
    delete DBGridShow->model();
    reviewModel = new RecordTableModel(review_.gridColumns(), this);
    DBGridShow->setModel(reviewModel);
    fitColumns(DBGridShow);
    reviewModel->setRows(review_.rows());
    Buttondelete->setEnabled(review_.deletesEnabled());
    ButtondelOne->setEnabled(review_.deletesEnabled());
}

void TFormZhiRi::Button2Click()
{
    run([this] {
        // Rows are redrawn only when find returns true; the date box's placeholder tells users an
        // empty date finds all.
        if (review_.find(ComboBoxFindTitle->currentText(), EditDate->text())) showRows();
    });
}

void TFormZhiRi::ButtonTotalClick()
{
    run([this] {
        // Like the search, counting redraws only when total returns true; showRows then reads the
        // columns anew, so the caption matches the result.
        if (review_.total(ComboBoxFindTitle->currentText())) showRows();
    });
}

void TFormZhiRi::ButtondeleteClick()
{
    run([this] {
        if (review_.deleteAll()) showRows();
    });
}

void TFormZhiRi::ButtondelOneClick()
{
    run([this] {
        const QModelIndex current = DBGridShow->currentIndex();
        // With no current row, -1 is passed and deleteOne decides what that means; the grid is
        // redrawn only on success.
        if (review_.deleteOne(current.isValid() ? current.row() : -1)) showRows();
    });
}

}  // namespace oa
