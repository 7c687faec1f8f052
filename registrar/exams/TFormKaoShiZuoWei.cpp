#include "registrar/exams/TFormKaoShiZuoWei.h"

#include "common/db/Session.h"
#include "common/ui/GridColumns.h"
#include "common/ui/Prompter.h"
#include "registrar/exams/RowsModel.h"
#include "registrar/exams/TFormSelSubject.h"
#include "registrar/base/ListHelpers.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace oa {

namespace {

QComboBox* list(QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setMinimumWidth(130);
    return c;
}

// One tab: its fields on the left, its buttons after them.
QWidget* tab(QTabWidget* tabs, const QString& caption, QHBoxLayout** row)
{
    auto* w = new QWidget;
    *row = new QHBoxLayout(w);
    tabs->addTab(w, caption);
    return w;
}

void labelled(QHBoxLayout* row, QWidget* parent, const QString& label, QWidget* field)
{
    row->addWidget(new QLabel(label, parent));
    row->addWidget(field);
}

}  // namespace

TFormKaoShiZuoWei::TFormKaoShiZuoWei(Session& s, Prompter& p, QWidget* parent, SeedSource seed)
    : QWidget(parent), p_(p), svc_(std::make_unique<SeatingService>(s, p, std::move(seed)))
{
    setObjectName(QStringLiteral("TFormKaoShiZuoWei"));
    setWindowTitle(QStringLiteral("安排考试座位表"));
    setAttribute(Qt::WA_DeleteOnClose);

    PageControl1 = new QTabWidget(this);

    addListTabs();

    addNumberAndSeatTabs();

    PageControl1->setMaximumHeight(90);
    model_ = new RowsModel(SeatingService::columnNames(), this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setModel(model_);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->verticalHeader()->setDefaultSectionSize(22);
    DBGrid1->hideColumn(SeatingService::Id);
    DBGrid1->hideColumn(SeatingService::Sid);
    fitColumns(DBGrid1);

    auto* v = new QVBoxLayout(this);
    v->addWidget(PageControl1);
    v->addWidget(DBGrid1, 1);

    connectControls();

    chooseSubjects = [this](const QStringList& subjects) { return TFormSelSubject::choose(subjects, this); };
    run([this] { FormShow(); });
}

void TFormKaoShiZuoWei::connectControls()
{
    // Tab 2 follows tab 1: the scores usually come from the same year, grade and exam.
    const auto follow = [](QComboBox* from, QComboBox* to) {
        connect(from, &QComboBox::currentTextChanged, to, [to](const QString& text) {
            const int i = to->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
            to->setCurrentIndex(i);
        });
    };
    follow(cbxYears, cbxYears2);
    follow(cbxGrade, cbxGrade2);
    follow(cbxTestName, cbxTestName2);

    connect(BitBtnchaxun, &QPushButton::clicked, this, [this] { BitBtnchaxunClick(); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { BitBtn6Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn7, &QPushButton::clicked, this, [this] { BitBtn7Click(); });
}

// Tabs 3 to 5: exam numbers, seats, and writing them to the students.
void TFormKaoShiZuoWei::addNumberAndSeatTabs()
{
    QHBoxLayout* row = nullptr;
    QWidget* t3 = tab(PageControl1, QStringLiteral("3、生成考号"), &row);
    const ExamNumberFields initial;
    EditPrefix = new QLineEdit(initial.prefix, t3);
    EditClassDigits = new QLineEdit(initial.classDigits, t3);
    EditSeparator = new QLineEdit(initial.separator, t3);
    EditNumberDigits = new QLineEdit(initial.numberDigits, t3);
    EditSuffix = new QLineEdit(initial.suffix, t3);
    labelled(row, t3, QStringLiteral("前缀"), EditPrefix);
    labelled(row, t3, QStringLiteral("+ 班号"), EditClassDigits);
    labelled(row, t3, QStringLiteral("+"), EditSeparator);
    labelled(row, t3, QStringLiteral("+ 学号"), EditNumberDigits);
    labelled(row, t3, QStringLiteral("+ 后缀"), EditSuffix);
    BitBtn1 = new QPushButton(QStringLiteral("生成考号"), t3);
    row->addWidget(BitBtn1);
    row->addStretch(1);

    QWidget* t4 = tab(PageControl1, QStringLiteral("4、生成座位号"), &row);
    EditFirstRoom = new QLineEdit(QStringLiteral("1"), t4);
    EditSeats = new QLineEdit(QStringLiteral("40"), t4);
    EditFirstRoom->setMaximumWidth(60);
    EditSeats->setMaximumWidth(60);
    cbxOrder = new QComboBox(t4);
    // Each caption carries its order, so the choice is read from the item, not from its wording.
    cbxOrder->addItem(QStringLiteral("从低分到高分"), int(SeatOrder::Ascending));
    cbxOrder->addItem(QStringLiteral("从高分到低分"), int(SeatOrder::Descending));
    cbxOrder->addItem(QStringLiteral("随机排座"), int(SeatOrder::Random));
    cbxOrder->setCurrentText(QStringLiteral("随机排座"));
    labelled(row, t4, QStringLiteral("开始试室号"), EditFirstRoom);
    labelled(row, t4, QStringLiteral("试室人数"), EditSeats);
    row->addWidget(cbxOrder);
    BitBtn2 = new QPushButton(QStringLiteral("生成随机数"), t4);
    BitBtn6 = new QPushButton(QStringLiteral("生成座位号"), t4);
    LabelSummary = new QLabel(t4);
    LabelSummary->setWordWrap(true);
    row->addWidget(BitBtn2);
    row->addWidget(BitBtn6);
    row->addWidget(LabelSummary, 1);

    QWidget* t5 = tab(PageControl1, QStringLiteral("5、更新到学生表"), &row);
    BitBtn3 = new QPushButton(QStringLiteral("更新学生表"), t5);
    BitBtn7 = new QPushButton(QStringLiteral("导出到EXCEL"), t5);
    row->addWidget(BitBtn3);
    row->addWidget(BitBtn7);
    row->addStretch(1);
}

// Tabs 1 and 2: the list of a grade for an exam, and the scores to seat it by.
void TFormKaoShiZuoWei::addListTabs()
{
    QHBoxLayout* row = nullptr;
    QWidget* t1 = tab(PageControl1, QStringLiteral("1、导入名单"), &row);
    cbxYears = list(t1);
    cbxGrade = list(t1);
    cbxTestName = list(t1);
    labelled(row, t1, QStringLiteral("学年度："), cbxYears);
    labelled(row, t1, QStringLiteral("级别："), cbxGrade);
    labelled(row, t1, QStringLiteral("考试:"), cbxTestName);
    BitBtnchaxun = new QPushButton(QStringLiteral("导 入"), t1);
    BitBtn5 = new QPushButton(QStringLiteral("查 询"), t1);
    BitBtn4 = new QPushButton(QStringLiteral("清 除"), t1);
    LabelCount = new QLabel(t1);
    LabelCount->setMinimumWidth(60);
    row->addWidget(BitBtnchaxun);
    row->addWidget(BitBtn5);
    row->addWidget(BitBtn4);
    row->addWidget(LabelCount);
    row->addStretch(1);

    QWidget* t2 = tab(PageControl1, QStringLiteral("2、导入考试成绩"), &row);
    cbxYears2 = list(t2);
    cbxGrade2 = list(t2);
    cbxTestName2 = list(t2);
    labelled(row, t2, QStringLiteral("学年度："), cbxYears2);
    labelled(row, t2, QStringLiteral("级别："), cbxGrade2);
    labelled(row, t2, QStringLiteral("考试:"), cbxTestName2);
    RadioButtonName = new QRadioButton(QStringLiteral("匹配姓名"), t2);
    RadioButtonTyb = new QRadioButton(QStringLiteral("匹配学籍号"), t2);
    RadioButtonName->setChecked(true);
    Button1 = new QPushButton(QStringLiteral("导入分数"), t2);
    row->addWidget(RadioButtonName);
    row->addWidget(RadioButtonTyb);
    row->addWidget(Button1);
    row->addStretch(1);
}

TFormKaoShiZuoWei::~TFormKaoShiZuoWei() = default;

void TFormKaoShiZuoWei::FormShow()
{
    Session& s = svc_->session();
    for (QComboBox* c : {cbxYears2, cbxYears}) FillVarList(s, QStringLiteral("xueqi"), c);
    for (QComboBox* c : {cbxGrade2, cbxGrade}) FillVarList(s, QStringLiteral("grade"), c);
    for (QComboBox* c : {cbxTestName2, cbxTestName}) FillVarList(s, QStringLiteral("TestName"), c);
    for (QComboBox* c : {cbxYears, cbxYears2, cbxGrade, cbxGrade2, cbxTestName, cbxTestName2}) c->setCurrentIndex(-1);
    SelectVarCurrent(s, QStringLiteral("nowxueqi"), cbxYears);
    // The current exam, unless the school keeps its own choice for this window.
    SelectVarCurrent(s, QStringLiteral("nowtestname"), cbxTestName);
    SelectVarCurrent(s, QStringLiteral("cbxTestName"), cbxTestName);
    PageControl1->setCurrentIndex(0);
}

SeatingKey TFormKaoShiZuoWei::listKey() const
{
    return {cbxYears->currentText(), cbxGrade->currentText(), cbxTestName->currentText()};
}

SeatingKey TFormKaoShiZuoWei::scoreKey() const
{
    return {cbxYears2->currentText(), cbxGrade2->currentText(), cbxTestName2->currentText()};
}

void TFormKaoShiZuoWei::run(const std::function<void()>& step)
{
    try {
        step();
    } catch (const DbError& e) {
        p_.error(e.message());
    }
    showList();
}

void TFormKaoShiZuoWei::showList()
{
    if (!svc_->isOpen()) return;
    model_->setRecords(svc_->rows());
    LabelCount->setText(SeatingService::countLabel(int(svc_->rows().size())));
}

void TFormKaoShiZuoWei::BitBtnchaxunClick() { run([this] { svc_->load(listKey()); }); }

void TFormKaoShiZuoWei::BitBtn5Click() { run([this] { svc_->open(listKey()); }); }

void TFormKaoShiZuoWei::BitBtn4Click() { run([this] { svc_->clear(listKey()); }); }

void TFormKaoShiZuoWei::Button1Click()
{
    run([this] {
        const auto chosen = chooseSubjects(svc_->subjects());
        if (!chosen) return;   // the chooser was closed: nothing to import
        svc_->referenceScores(listKey(), scoreKey(), *chosen, RadioButtonTyb->isChecked());
    });
}

void TFormKaoShiZuoWei::BitBtn1Click()
{
    run([this] {
        svc_->examNumbers(listKey(), {EditPrefix->text(), EditClassDigits->text(), EditSeparator->text(),
                                      EditNumberDigits->text(), EditSuffix->text()});
    });
}

void TFormKaoShiZuoWei::BitBtn2Click() { run([this] { svc_->randomKeys(listKey(), EditSeats->text()); }); }

void TFormKaoShiZuoWei::BitBtn6Click()
{
    run([this] {
        const QVariant chosen = cbxOrder->currentData();
        const SeatOrder order = chosen.isValid() ? SeatOrder(chosen.toInt()) : SeatOrder::Random;
        LabelSummary->clear();
        if (svc_->seats(listKey(), order, EditFirstRoom->text(), EditSeats->text())) LabelSummary->setText(svc_->seatingSummary());
    });
}

void TFormKaoShiZuoWei::BitBtn3Click() { run([this] { svc_->writeBack(listKey()); }); }

void TFormKaoShiZuoWei::BitBtn7Click() { run([this] { svc_->exportList(); }); }

}  // namespace oa
