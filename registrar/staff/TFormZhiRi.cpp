#include "registrar/staff/TFormZhiRi.h"

#include "registrar/staff/StaffWindowSupport.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace oa {

TFormZhiRi::TFormZhiRi(Session& s, Prompter& p, const Clock& clock, QString planner, QWidget* parent)
    : QWidget(parent), p_(p), planner_(std::move(planner)), svc_(std::make_unique<DutyImport>(s, p, clock)),
      review_(s, p, planner_)
{
    setObjectName(QStringLiteral("TFormZhiRi"));
    setWindowTitle(QStringLiteral("值日值班安排"));
    setAttribute(Qt::WA_DeleteOnClose);

    PageControl1 = new QTabWidget(this);
    TabSheet1 = new QWidget;
    StringGridshow = new ImportGridView(&svc_->grid(), TabSheet1);
    panel_ = new QWidget(TabSheet1);
    panel_->setFixedWidth(260);
    auto* pv = new QVBoxLayout(panel_);
    pv->addWidget(importInstructions({QStringLiteral("1、浏览查看EXCEL文件"), QStringLiteral("2、查看左表，确保正确"),
                                      QStringLiteral("3、左表不能有空行，空列"), QStringLiteral("4、保存到你要导入的学期")},
                                     QStringLiteral("值日值班"), &Label2, panel_));
    ButtonOpen = new QPushButton(QStringLiteral("浏览Excel文件"), panel_);
    Button1 = new QPushButton(QStringLiteral("对应检查"), panel_);
    ButtonSave = new QPushButton(QStringLiteral("到存到标题："), panel_);
    ButtonSave->setEnabled(false);
    ComboBoxTitle = new QComboBox(panel_);
    ComboBoxTitle->setEditable(true);
    ComboBoxTitle->addItems(DutyImport::titles());
    ComboBoxTitle->setCurrentIndex(-1);
    EditTime = new QLineEdit(DutyImport::defaultTime(), panel_);
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(new QLabel(QStringLiteral("提示时间"), panel_));
    timeRow->addWidget(EditTime);
    timeRow->addWidget(new QLabel(QStringLiteral("(可输入)"), panel_));
    MemoResult = new ResultList(panel_);
    MemoResult->setLines({QStringLiteral("文件检查结果")});
    pv->addWidget(ButtonOpen);
    pv->addWidget(Button1);
    pv->addWidget(ButtonSave);
    pv->addWidget(ComboBoxTitle);
    pv->addLayout(timeRow);
    pv->addWidget(MemoResult, 1);
    auto* h = new QHBoxLayout(TabSheet1);
    h->addWidget(StringGridshow, 1);
    h->addWidget(panel_);
    PageControl1->addTab(TabSheet1, QStringLiteral("值日值班安排导入"));

    TabSheet2 = new QWidget;
    ComboBoxFindTitle = new QComboBox(TabSheet2);
    ComboBoxFindTitle->setMinimumWidth(160);
    EditDate = new QLineEdit(TabSheet2);
    EditDate->setPlaceholderText(QStringLiteral("（日期空为查找全部）"));
    Button2 = new QPushButton(QStringLiteral("查  找"), TabSheet2);
    ButtonTotal = new QPushButton(QStringLiteral("统计次数"), TabSheet2);
    Buttondelete = new QPushButton(QStringLiteral("删除所有记录"), TabSheet2);
    ButtondelOne = new QPushButton(QStringLiteral("删除当前一条记录"), TabSheet2);
    Buttondelete->setEnabled(false);
    ButtondelOne->setEnabled(false);
    reviewModel = new RecordTableModel(review_.gridColumns(), TabSheet2);
    DBGridShow = new QTableView(TabSheet2);
    DBGridShow->setModel(reviewModel);
    DBGridShow->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridShow->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridShow->horizontalHeader()->setDefaultSectionSize(110);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("标题："), TabSheet2));
    bar->addWidget(ComboBoxFindTitle);
    bar->addWidget(new QLabel(QStringLiteral("日期："), TabSheet2));
    bar->addWidget(EditDate);
    bar->addWidget(Button2);
    bar->addWidget(ButtonTotal);
    bar->addStretch(1);
    bar->addWidget(Buttondelete);
    bar->addWidget(ButtondelOne);
    auto* v2 = new QVBoxLayout(TabSheet2);
    v2->addLayout(bar);
    v2->addWidget(DBGridShow, 1);
    PageControl1->addTab(TabSheet2, QStringLiteral("查看导入结果"));

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setMaximum(50);
    ProgressBar1->setTextVisible(false);
    auto* v = new QVBoxLayout(this);
    v->addWidget(PageControl1, 1);
    v->addWidget(ProgressBar1);

    bridge_ = std::make_unique<ImportBridge>(ProgressBar1, MemoResult, ButtonSave, StringGridshow);
    svc_->setObserver(bridge_.get());

    connect(ButtonOpen, &QPushButton::clicked, this, [this] { ButtonOpenClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(ButtonTotal, &QPushButton::clicked, this, [this] { ButtonTotalClick(); });
    connect(Buttondelete, &QPushButton::clicked, this, [this] { ButtondeleteClick(); });
    connect(ButtondelOne, &QPushButton::clicked, this, [this] { ButtondelOneClick(); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
}

TFormZhiRi::~TFormZhiRi()
{
    svc_->setObserver(nullptr);
    StringGridshow->gridModel()->setGrid(nullptr);
}

void TFormZhiRi::step(const std::function<void()>& f)
{
    staffui::runStep(p_, PageControl1, busy_, f);
}

void TFormZhiRi::ButtonOpenClick()
{
    step([this] { svc_->browse(); });
}

void TFormZhiRi::Button1Click()
{
    step([this] { svc_->check(); });
}

void TFormZhiRi::ButtonSaveClick()
{
    step([this] {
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
    reviewModel = new RecordTableModel(review_.gridColumns(), TabSheet2);
    DBGridShow->setModel(reviewModel);
    reviewModel->setRows(review_.rows());
    Buttondelete->setEnabled(review_.deletesEnabled());
    ButtondelOne->setEnabled(review_.deletesEnabled());
}

void TFormZhiRi::Button2Click()
{
    step([this] {
        if (review_.find(ComboBoxFindTitle->currentText(), EditDate->text())) showRows();
    });
}

void TFormZhiRi::ButtonTotalClick()
{
    step([this] {
        if (review_.total(ComboBoxFindTitle->currentText())) showRows();
    });
}

void TFormZhiRi::ButtondeleteClick()
{
    step([this] {
        if (review_.deleteAll()) showRows();
    });
}

void TFormZhiRi::ButtondelOneClick()
{
    step([this] {
        const QModelIndex current = DBGridShow->currentIndex();
        if (review_.deleteOne(current.isValid() ? current.row() : -1)) showRows();
    });
}

void TFormZhiRi::closeEvent(QCloseEvent* e)
{
    if (busy_) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

}  // namespace oa
