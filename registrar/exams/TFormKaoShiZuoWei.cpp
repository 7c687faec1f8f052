/*
 * Builds the seating list of one exam step by step: load a grade's list, import reference scores,
 * make exam numbers, assign rooms and seats, then write back to the students and export. The
 * controls sit in five tabs above the grid. Every handler reads them into a SeatingKey or plain
 * text and calls one SeatingService method through run, which then redraws the grid from the
 * service's rows. Tab 1's year, grade and exam drive tab 2's copies, so the scores default to the
 * same exam.
 */
#include "registrar/exams/TFormKaoShiZuoWei.h"

#include "common/db/Session.h"
#include "common/ui/GridColumns.h"
#include "common/ui/Prompter.h"
#include "registrar/base/ListHelpers.h"
#include "registrar/exams/RowsModel.h"
#include "registrar/exams/TFormSelSubject.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>

namespace oa {

namespace {

// One tab of the strip above the grid: its controls left to right, each named, then a stretch.
class TabRow {
public:
    // The page is created and added to the tabs at once. Controls are appended to it later through
    // add.
    TabRow(QTabWidget* tabs, const QString& caption) : page_(new QWidget), row_(new QHBoxLayout(page_))
    {
        tabs->addTab(page_, caption);
    }
    // The closing stretch is added when the TabRow goes out of scope, which is why each tab is
    // built in its own block. A control added after that would sit to the right of the stretch.
    ~TabRow() { row_->addStretch(1); }

    template <class W>
    W* add(W* w, const QString& name, const QString& label = QString())
    {
        // When a label is given, it is placed just before its control in the row.
        if (!label.isEmpty()) row_->addWidget(new QLabel(label, page_));
        w->setParent(page_);
        w->setObjectName(name);
        row_->addWidget(w);
        return w;
    }
    QComboBox* list(const QString& name, const QString& label)
    {
        auto* c = add(new QComboBox, name, label);
        c->setMinimumWidth(130);
        return c;
    }
    QPushButton* button(const QString& text, const QString& name)
    {
        auto* b = add(new QPushButton(text), name);
        // As in every panel: an Enter meant for a field never presses a button.
        b->setAutoDefault(false);
        return b;
    }
    QLineEdit* edit(const QString& text, const QString& name, const QString& label) { return add(new QLineEdit(text), name, label); }
    // Gives a widget stretch factor 1, so it shares the leftover space with the closing stretch.
    void stretch(QWidget* w) { row_->setStretchFactor(w, 1); }

private:
    QWidget* page_;
    QHBoxLayout* row_;
};

}  // namespace

TFormKaoShiZuoWei::TFormKaoShiZuoWei(Session& s, Prompter& p, QWidget* parent, SeedSource seed)
    : SelectorGridPanel(QStringLiteral("TFormKaoShiZuoWei"), QStringLiteral("安排考试座位表"), parent),
      p_(p),
      svc_(std::make_unique<SeatingService>(s, p, std::move(seed)))
{
    setAttribute(Qt::WA_DeleteOnClose);
    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    addListTabs();
    addNumberAndSeatTabs();
    PageControl1->setMaximumHeight(90);
    addLine(PageControl1);

    // The columns come from SeatingService, so the headers and the hidden Id and Sid columns line
    // up with its rows.
    model_ = new RowsModel(SeatingService::columnNames(), this);
    setGridModel(model_);
    readRowsOnly(grid());
    grid()->hideColumn(SeatingService::Id);
    grid()->hideColumn(SeatingService::Sid);

    // Connected after the tabs exist and before FormShow, so the choices FormShow makes on tab 1
    // are copied to tab 2.
    connectControls();
    // The default chooser. The public member can be replaced before a score import.
    chooseSubjects = [this](const QStringList& subjects) { return TFormSelSubject::choose(subjects, this); };
    // run also calls showList, which shows nothing until the service has a list open.
    run([this] { FormShow(); });
}

TFormKaoShiZuoWei::~TFormKaoShiZuoWei() = default;

void TFormKaoShiZuoWei::connectControls()
{
    // Tab 2 follows tab 1: the scores usually come from the same year, grade and exam.
    const auto follow = [](QComboBox* from, QComboBox* to) {
        connect(from, &QComboBox::currentTextChanged, to, [to](const QString& text) {
            // Only an exact, case-sensitive match is selected. With no match, findText gives -1,
            // which clears the tab 2 choice rather than leaving a stale one.
            const int i = to->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
            to->setCurrentIndex(i);
        });
    };
    follow(cbxYears, cbxYears2);
    follow(cbxGrade, cbxGrade2);
    follow(cbxTestName, cbxTestName2);
}

// Tabs 1 and 2: the list of a grade for an exam, and the scores to seat it by.
void TFormKaoShiZuoWei::addListTabs()
{
    const auto on = [this](QPushButton* b, void (TFormKaoShiZuoWei::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    {
        TabRow t(PageControl1, QStringLiteral("1、导入名单"));
        cbxYears = t.list(QStringLiteral("cbxYears"), QStringLiteral("学年度："));
        cbxGrade = t.list(QStringLiteral("cbxGrade"), QStringLiteral("级别："));
        cbxTestName = t.list(QStringLiteral("cbxTestName"), QStringLiteral("考试:"));
        on(t.button(QStringLiteral("导 入"), QStringLiteral("BitBtnchaxun")), &TFormKaoShiZuoWei::BitBtnchaxunClick);
        on(t.button(QStringLiteral("查 询"), QStringLiteral("BitBtn5")), &TFormKaoShiZuoWei::BitBtn5Click);
        on(t.button(QStringLiteral("清 除"), QStringLiteral("BitBtn4")), &TFormKaoShiZuoWei::BitBtn4Click);
        LabelCount = t.add(new QLabel, QStringLiteral("LabelCount"));
        LabelCount->setMinimumWidth(60);
    }
    TabRow t(PageControl1, QStringLiteral("2、导入考试成绩"));
    cbxYears2 = t.list(QStringLiteral("cbxYears2"), QStringLiteral("学年度："));
    cbxGrade2 = t.list(QStringLiteral("cbxGrade2"), QStringLiteral("级别："));
    cbxTestName2 = t.list(QStringLiteral("cbxTestName2"), QStringLiteral("考试:"));
    // The name button is not kept. Both radio buttons share one page, so they exclude each other,
    // and only RadioButtonTyb is ever read.
    t.add(new QRadioButton(QStringLiteral("匹配姓名")), QStringLiteral("RadioButtonName"))->setChecked(true);
    RadioButtonTyb = t.add(new QRadioButton(QStringLiteral("匹配学籍号")), QStringLiteral("RadioButtonTyb"));
    on(t.button(QStringLiteral("导入分数"), QStringLiteral("Button1")), &TFormKaoShiZuoWei::Button1Click);
}

// Tabs 3 to 5: exam numbers, seats, and writing them to the students.
void TFormKaoShiZuoWei::addNumberAndSeatTabs()
{
    const auto on = [this](QPushButton* b, void (TFormKaoShiZuoWei::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    {
        TabRow t(PageControl1, QStringLiteral("3、生成考号"));
        // The number fields start from the defaults of ExamNumberFields.
        const ExamNumberFields initial;
        EditPrefix = t.edit(initial.prefix, QStringLiteral("EditPrefix"), QStringLiteral("前缀"));
        EditClassDigits = t.edit(initial.classDigits, QStringLiteral("EditClassDigits"), QStringLiteral("+ 班号"));
        EditSeparator = t.edit(initial.separator, QStringLiteral("EditSeparator"), QStringLiteral("+"));
        EditNumberDigits = t.edit(initial.numberDigits, QStringLiteral("EditNumberDigits"), QStringLiteral("+ 学号"));
        EditSuffix = t.edit(initial.suffix, QStringLiteral("EditSuffix"), QStringLiteral("+ 后缀"));
        on(t.button(QStringLiteral("生成考号"), QStringLiteral("BitBtn1")), &TFormKaoShiZuoWei::BitBtn1Click);
    }
    {
        TabRow t(PageControl1, QStringLiteral("4、生成座位号"));
        EditFirstRoom = t.edit(QStringLiteral("1"), QStringLiteral("EditFirstRoom"), QStringLiteral("开始试室号"));
        EditSeats = t.edit(QStringLiteral("40"), QStringLiteral("EditSeats"), QStringLiteral("试室人数"));
        EditFirstRoom->setMaximumWidth(60);
        EditSeats->setMaximumWidth(60);
        cbxOrder = t.add(new QComboBox, QStringLiteral("cbxOrder"));
        // Each caption carries its order, so the choice is read from the item, not from its wording.
        cbxOrder->addItem(QStringLiteral("从低分到高分"), int(SeatOrder::Ascending));
        cbxOrder->addItem(QStringLiteral("从高分到低分"), int(SeatOrder::Descending));
        cbxOrder->addItem(QStringLiteral("随机排座"), int(SeatOrder::Random));
        // Random is the initial order, found by its data rather than its position.
        cbxOrder->setCurrentIndex(cbxOrder->findData(int(SeatOrder::Random)));
        on(t.button(QStringLiteral("生成随机数"), QStringLiteral("BitBtn2")), &TFormKaoShiZuoWei::BitBtn2Click);
        on(t.button(QStringLiteral("生成座位号"), QStringLiteral("BitBtn6")), &TFormKaoShiZuoWei::BitBtn6Click);
        LabelSummary = t.add(new QLabel, QStringLiteral("LabelSummary"));
        LabelSummary->setWordWrap(true);
        // The summary label takes the spare width and wraps long text.
        t.stretch(LabelSummary);
    }
    TabRow t(PageControl1, QStringLiteral("5、更新到学生表"));
    on(t.button(QStringLiteral("更新学生表"), QStringLiteral("BitBtn3")), &TFormKaoShiZuoWei::BitBtn3Click);
    on(t.button(QStringLiteral("导出到EXCEL"), QStringLiteral("BitBtn7")), &TFormKaoShiZuoWei::BitBtn7Click);
}

void TFormKaoShiZuoWei::FormShow()
{
    Session& s = svc_->session();
    // Each variable list fills both tabs' copies of its selector.
    for (QComboBox* c : {cbxYears2, cbxYears}) FillVarList(s, QStringLiteral("xueqi"), c);
    for (QComboBox* c : {cbxGrade2, cbxGrade}) FillVarList(s, QStringLiteral("grade"), c);
    for (QComboBox* c : {cbxTestName2, cbxTestName}) FillVarList(s, QStringLiteral("TestName"), c);
    // All six start empty. Only tab 1 then gets the current year and exam, and whatever
    // SelectVarCurrent selects there is copied to tab 2 by the follow connections.
    for (QComboBox* c : {cbxYears, cbxYears2, cbxGrade, cbxGrade2, cbxTestName, cbxTestName2}) c->setCurrentIndex(-1);
    SelectVarCurrent(s, QStringLiteral("nowxueqi"), cbxYears);
    // The current exam, unless the school keeps its own choice for this window.
    SelectVarCurrent(s, QStringLiteral("nowtestname"), cbxTestName);
    SelectVarCurrent(s, QStringLiteral("cbxTestName"), cbxTestName);
    // The first tab is shown, since the steps begin there.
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

SeatOrder TFormKaoShiZuoWei::seatOrder() const
{
    const QVariant chosen = cbxOrder->currentData();
    // With no current item there is no data, so the order falls back to Random.
    return chosen.isValid() ? SeatOrder(chosen.toInt()) : SeatOrder::Random;
}

void TFormKaoShiZuoWei::run(const std::function<void()>& step)
{
    try {
        step();
    } catch (const DbError& e) {
        p_.error(e.message());
    }
    // The grid is redrawn even after an error, so it shows whatever the service holds after a
    // partly done step.
    showList();
}

void TFormKaoShiZuoWei::showList()
{
    // Until the service has a list open, the grid keeps its last rows.
    if (!svc_->isOpen()) return;
    model_->setRecords(svc_->rows());
    LabelCount->setText(SeatingService::countLabel(int(svc_->rows().size())));
}

// This loads the list named by tab 1. The query and clear actions below also use only the tab 1
// key.
void TFormKaoShiZuoWei::BitBtnchaxunClick() { run([this] { svc_->load(listKey()); }); }

void TFormKaoShiZuoWei::BitBtn5Click() { run([this] { svc_->open(listKey()); }); }

void TFormKaoShiZuoWei::BitBtn4Click() { run([this] { svc_->clear(listKey()); }); }

void TFormKaoShiZuoWei::Button1Click()
{
    run([this] {
        const auto chosen = chooseSubjects(svc_->subjects());
        if (!chosen) return;   // the chooser was closed: nothing to import
        // The list is named by tab 1 and the scores by tab 2. When the student-number button is
        // checked, rows are matched by student number; otherwise they are matched by name.
        svc_->referenceScores(listKey(), scoreKey(), *chosen, RadioButtonTyb->isChecked());
    });
}

void TFormKaoShiZuoWei::BitBtn1Click()
{
    run([this] {
        // The five texts are passed as raw text, in the tab's left-to-right order.
        svc_->examNumbers(listKey(), {EditPrefix->text(), EditClassDigits->text(), EditSeparator->text(),
                                      EditNumberDigits->text(), EditSuffix->text()});
    });
}

// Random keys are made with the seats-per-room text exactly as entered.
void TFormKaoShiZuoWei::BitBtn2Click() { run([this] { svc_->randomKeys(listKey(), EditSeats->text()); }); }

void TFormKaoShiZuoWei::BitBtn6Click()
{
    run([this] {
        // Cleared first, so a seating that throws or returns false leaves no summary of an earlier
        // one.
        LabelSummary->clear();
        if (svc_->seats(listKey(), seatOrder(), EditFirstRoom->text(), EditSeats->text()))
            LabelSummary->setText(svc_->seatingSummary());
    });
}

// Writes the list named by tab 1 back to the students.
void TFormKaoShiZuoWei::BitBtn3Click() { run([this] { svc_->writeBack(listKey()); }); }

void TFormKaoShiZuoWei::BitBtn7Click() { run([this] { svc_->exportList(); }); }

}  // namespace oa
