#include "registrar/staff/TFormZhiRi.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace oa {

TFormZhiRi::TFormZhiRi(Session& s, Prompter& p, const Clock& clock, QString planner, QWidget* parent)
    : ImportWindow(p, QStringLiteral("TFormZhiRi"), parent), planner_(std::move(planner)),
      svc_(std::make_unique<DutyImport>(s, p, clock)), review_(s, p, planner_)
{
    setWindowTitle(QStringLiteral("值日值班安排"));
    buildImportTab();
    buildReviewTab();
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
    ButtonOpen = new QPushButton(QStringLiteral("浏览Excel文件"), page.panel());
    ButtonOpen->setObjectName(QStringLiteral("ButtonOpen"));
    Button1 = new QPushButton(QStringLiteral("对应检查"), page.panel());
    Button1->setObjectName(QStringLiteral("Button1"));
    ButtonSave = new QPushButton(QStringLiteral("到存到标题："), page.panel());
    ButtonSave->setObjectName(QStringLiteral("ButtonSave"));
    ButtonSave->setEnabled(false);
    ComboBoxTitle = new QComboBox(page.panel());
    ComboBoxTitle->setObjectName(QStringLiteral("ComboBoxTitle"));
    ComboBoxTitle->setEditable(true);
    ComboBoxTitle->addItems(DutyImport::titles());
    ComboBoxTitle->setCurrentIndex(-1);
    EditTime = new QLineEdit(DutyImport::defaultTime(), page.panel());
    EditTime->setObjectName(QStringLiteral("EditTime"));
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(new QLabel(QStringLiteral("提示时间"), page.panel()));
    timeRow->addWidget(EditTime);
    timeRow->addWidget(new QLabel(QStringLiteral("(可输入)"), page.panel()));
    page.controls()->addWidget(ButtonOpen);
    page.controls()->addWidget(Button1);
    page.controls()->addWidget(ButtonSave);
    page.controls()->addWidget(ComboBoxTitle);
    page.controls()->addLayout(timeRow);
    finishImportPage(page);
    MemoResult = page.results();
    PageControl1->addTab(TabSheet1, QStringLiteral("值日值班安排导入"));
}

void TFormZhiRi::buildReviewTab()
{
    reviewModel = new RecordTableModel(review_.gridColumns(), this);
    ReviewPage page = reviewPage(reviewModel);
    TabSheet2 = page.page();
    DBGridShow = page.grid();
    DBGridShow->setObjectName(QStringLiteral("DBGridShow"));
    DBGridShow->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridShow->setSelectionMode(QAbstractItemView::SingleSelection);
    ComboBoxFindTitle = new QComboBox(TabSheet2);
    ComboBoxFindTitle->setObjectName(QStringLiteral("ComboBoxFindTitle"));
    ComboBoxFindTitle->setMinimumWidth(160);
    EditDate = new QLineEdit(TabSheet2);
    EditDate->setObjectName(QStringLiteral("EditDate"));
    EditDate->setPlaceholderText(QStringLiteral("（日期空为查找全部）"));
    Button2 = new QPushButton(QStringLiteral("查  找"), TabSheet2);
    Button2->setObjectName(QStringLiteral("Button2"));
    ButtonTotal = new QPushButton(QStringLiteral("统计次数"), TabSheet2);
    ButtonTotal->setObjectName(QStringLiteral("ButtonTotal"));
    Buttondelete = new QPushButton(QStringLiteral("删除所有记录"), TabSheet2);
    Buttondelete->setObjectName(QStringLiteral("Buttondelete"));
    ButtondelOne = new QPushButton(QStringLiteral("删除当前一条记录"), TabSheet2);
    ButtondelOne->setObjectName(QStringLiteral("ButtondelOne"));
    Buttondelete->setEnabled(false);
    ButtondelOne->setEnabled(false);
    page.bar()->addWidget(new QLabel(QStringLiteral("标题："), TabSheet2));
    page.bar()->addWidget(ComboBoxFindTitle);
    page.bar()->addWidget(new QLabel(QStringLiteral("日期："), TabSheet2));
    page.bar()->addWidget(EditDate);
    page.bar()->addWidget(Button2);
    page.bar()->addWidget(ButtonTotal);
    page.bar()->addStretch(1);
    page.bar()->addWidget(Buttondelete);
    page.bar()->addWidget(ButtondelOne);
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
        if (out.focus != ImportOutcome::NoFocus) ComboBoxTitle->setFocus();
    });
}

void TFormZhiRi::PageControl1Change()
{
    try {
        const QString current = ComboBoxFindTitle->currentText();
        ComboBoxFindTitle->clear();
        ComboBoxFindTitle->addItems(review_.refreshTitles());
        ComboBoxFindTitle->setCurrentIndex(ComboBoxFindTitle->findText(current));
    } catch (const DbError& e) {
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
        if (review_.find(ComboBoxFindTitle->currentText(), EditDate->text())) showRows();
    });
}

void TFormZhiRi::ButtonTotalClick()
{
    run([this] {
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
        if (review_.deleteOne(current.isValid() ? current.row() : -1)) showRows();
    });
}

}  // namespace oa
