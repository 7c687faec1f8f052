/*
 * Builds the score-import windows. Each ScoreImportPage owns one ScoreImport service for one
 * layout and wires its grid, lists, options and three buttons to it. ScoreImportForm stacks two
 * such pages and a review tab, and shows only the page of the layout the menu command chose. A
 * button click goes through the window's run function into the service, and the outcome's focus
 * names the list to focus afterwards. The lists are filled with signals blocked and then pushed to
 * the service once, so the service's choices match the combos' current text.
 */
#include "registrar/imports/ScoreImportForm.h"

#include "registrar/base/ListHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace oa {

// ---- one key tab -------------------------------------------------------------------------------------

ScoreImportPage::ScoreImportPage(Session& s, Prompter& p, const Clock& clock, ScoreLayout layout, QProgressBar* bar,
                                 std::function<void(const std::function<void()>&)> run, QWidget* parent)
    : QWidget(parent), svc_(std::make_unique<ScoreImport>(s, p, clock, layout)), run_(std::move(run))
{
    // The layout's info decides the object name suffix, whether the grade row is shown and which
    // skip options are visible.
    const ScoreLayoutInfo& info = svc_->info();
    setObjectName(QStringLiteral("TabSheet") + info.letter);
    ImportPage page = importPage(this, *svc_,
                                 {QStringLiteral("1、浏览查看EXCEL文件"), QStringLiteral("2、查看左表，确保正确"),
                                  QStringLiteral("3、左表不能有空行"), QStringLiteral("4、选择学期和考试名称，学生对应检查后保存")},
                                 info.helpPage, 270);
    StringGridshow = page.grid();
    Label1 = page.help();
    Panel = page.panel();
    cbxYears = page.addSelector(QStringLiteral("学期："), QStringLiteral("cbxYears"));
    cbxTestName = page.addSelector(QStringLiteral("考试名称："), QStringLiteral("cbxTestName"));
    cbxGrade = page.addSelector(QStringLiteral("级别："), QStringLiteral("cbxGrade"));
    // Only a layout whose tab has a grade list shows the grade selector.
    page.setRowVisible(cbxGrade, info.usesGrade);
    cbxSubject = page.addHiddenList(QStringLiteral("cbxSubject"));
    CheckBoxNoNumber = page.addCheck(QStringLiteral("不检查【学号】字段"), QStringLiteral("CheckBoxNoNumber"));
    CheckBoxNoName = page.addCheck(QStringLiteral("不检查【姓名】字段"), QStringLiteral("CheckBoxNoName"));
    CheckBoxNoNumber->setVisible(info.numberOption);
    CheckBoxNoName->setVisible(info.nameOption);
    ButtonLoad = page.addButton(QStringLiteral("浏览Excel文件"), QStringLiteral("ButtonLoad"));
    ButtonCheck = page.addButton(QStringLiteral("学生对应检查"), QStringLiteral("ButtonCheck"));
    ButtonSave = page.addButton(QStringLiteral("保存到以下"), QStringLiteral("ButtonSave"));
    // Save starts disabled; the service's setters disable it again whenever a choice changes after
    // a check.
    ButtonSave->setEnabled(false);
    finishImportPage(page);
    MemoResult = page.results();
    // The link ties the service to the shared progress bar, the result list, the save button and
    // the grid; MemoResult is read just above so the link gets the finished result list.
    link_ = std::make_unique<ImportLink>(*svc_, bar, MemoResult, ButtonSave, StringGridshow);

    connect(ButtonLoad, &QPushButton::clicked, this, [this] { ButtonLoadClick(); });
    connect(ButtonCheck, &QPushButton::clicked, this, [this] { ButtonCheckClick(); });
    connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
    // The exam change goes through cbxTestNameChange, a public slot; the other choices call the
    // service's setters directly.
    connect(cbxTestName, &QComboBox::currentTextChanged, this, [this] { cbxTestNameChange(); });
    connect(cbxYears, &QComboBox::currentTextChanged, this, [this](const QString& t) { svc_->setYear(t); });
    connect(cbxGrade, &QComboBox::currentTextChanged, this, [this](const QString& t) { svc_->setGrade(t); });
    connect(CheckBoxNoNumber, &QCheckBox::toggled, this, [this](bool on) { svc_->setSkipNumber(on); });
    connect(CheckBoxNoName, &QCheckBox::toggled, this, [this](bool on) { svc_->setSkipName(on); });
    // Runs last, after the connections exist, because it pushes the filled lists' current values
    // into the service.
    FormShow();
}

void ScoreImportPage::FormShow()
{
    Session& s = svc_->session();
    {
        // Blocked so that each fill and index change does not reach the setters with passing
        // values, each of which could disable the save.
        const QSignalBlocker b1(cbxYears), b2(cbxTestName), b3(cbxGrade), b4(cbxSubject);
        FillVarList(s, QStringLiteral("xueqi"), cbxYears);
        // The selection is cleared first so that only the stored current value can select an
        // entry.
        cbxYears->setCurrentIndex(-1);
        SelectVarCurrent(s, QStringLiteral("nowxueqi"), cbxYears);
        FillVarList(s, QStringLiteral("TestName"), cbxTestName);
        cbxTestName->setCurrentIndex(-1);
        SelectVarCurrent(s, QStringLiteral("nowtestname"), cbxTestName);
        FillVarList(s, QStringLiteral("grade"), cbxGrade);
        // Grade has no stored current value, so it stays unselected and the service's grade starts
        // as the empty text.
        cbxGrade->setCurrentIndex(-1);
        // The subject list is filled but never pushed to the service.
        FillVarList(s, QStringLiteral("subject"), cbxSubject);
    }
    // After the blockers end, the three current texts reach the service once.
    svc_->setYear(cbxYears->currentText());
    svc_->setExam(cbxTestName->currentText());
    svc_->setGrade(cbxGrade->currentText());
}

void ScoreImportPage::focus(ImportOutcome::Focus f)
{
    // Only the exam and year lists take focus; any other focus value leaves it where it is.
    if (f == ImportOutcome::ExamList) cbxTestName->setFocus();
    else if (f == ImportOutcome::YearList) cbxYears->setFocus();
}

void ScoreImportPage::ButtonLoadClick()
{
    // run_ is the window's run, so the window's step handling wraps the browse.
    run_([this] { svc_->browse(); });
}

void ScoreImportPage::ButtonCheckClick()
{
    run_([this] { focus(svc_->check().focus); });
}

void ScoreImportPage::ButtonSaveClick()
{
    run_([this] { focus(svc_->save().focus); });
}

void ScoreImportPage::cbxTestNameChange() { svc_->setExam(cbxTestName->currentText()); }

// ---- window ------------------------------------------------------------------------------------------

ScoreImportForm::ScoreImportForm(Session& s, Prompter& p, const Clock& clock, ScoreLayout first, ScoreLayout second,
                                 ScoreLayout shown, QWidget* parent)
    : ImportWindow(p, scoreLayoutInfo(first).form, parent), shown_(shown)
{
    // Each page gets this forwarder, so every step of either page goes through the window's run.
    auto runner = [this](const std::function<void()>& step) { run(step); };
    for (ScoreLayout l : {first, second}) {
        // Both pages share the window's progress bar.
        auto* page = new ScoreImportPage(s, p, clock, l, ProgressBar1, runner);
        pages_.append({l, page});
        PageControl1->addTab(page, scoreLayoutInfo(l).tabCaption);
    }
    TabSheetReview = new ImportReviewTab(s, p, BatchReview::Kind::Scores);
    TabSheetReview->setObjectName(QStringLiteral("TabSheetReview"));
    PageControl1->addTab(TabSheetReview, QStringLiteral("查看导入结果"));
    // Only the two key pages are looped over, so the review tab at index 2 stays visible. With
    // shown = B, tab 0 is hidden and tab 1 shown.
    for (int i = 0; i < pages_.size(); ++i) PageControl1->setTabVisible(i, pages_[i].first == shown);
    PageControl1->setCurrentWidget(page(shown));

    QList<QWidget*> panels;
    // Both pages' panels are handed over, the hidden one too.
    for (const auto& p : pages_) panels << p.second->panel();
    finishLayout(panels);
    setWindowTitle(scoreLayoutInfo(shown).command);
    // Connected last, so the tab changes made while building do not call refreshBatches.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
}

ScoreImportPage* ScoreImportForm::page(ScoreLayout layout) const
{
    // Returns nullptr when the layout is neither of the window's two.
    for (const auto& p : pages_)
        if (p.first == layout) return p.second;
    return nullptr;
}

// Any tab switch, to a key page as well, reloads the review tab's batches.
void ScoreImportForm::PageControl1Change() { TabSheetReview->refreshBatches(); }

}  // namespace oa
