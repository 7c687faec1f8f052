/*
 * Builds the student import window. The first tab is the import page, whose load, check and save
 * buttons drive a RosterImport service, with check and save given the school year chosen in
 * ComboBoxYears. The second tab is an ImportReviewTab of the roster kind, refreshed on every tab
 * change. ImportLink joins the service to the progress bar, result list, save button and grid.
 */
#include "registrar/imports/TFormstudent.h"

#include "registrar/base/ListHelpers.h"

#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace oa {

// svc_ is made in the initializer, before the page is built, because importPage and ImportLink
// take the service by reference.
TFormstudent::TFormstudent(Session& s, Prompter& p, const Clock& clock, QWidget* parent)
    : ImportWindow(p, QStringLiteral("TFormstudent"), parent), svc_(std::make_unique<RosterImport>(s, p, clock))
{
    setWindowTitle(QStringLiteral("学生导入"));

    TabSheet1 = new QWidget;
    ImportPage page = importPage(TabSheet1, *svc_,
                                 {QStringLiteral("1、浏览查看EXCEL文件"), QStringLiteral("2、查看左表，确保正确"),
                                  QStringLiteral("3、左表不能有空行"), QStringLiteral("4、检查数据，选择学年度后保存"),
                                  QStringLiteral("5、如果中途错误，请查看导入结果把已导入部分删除再整理数据导入")},
                                 QStringLiteral("学生表样板"), 260);
    StringGridshow = page.grid();
    Label1 = page.help();
    panel_ = page.panel();
    ButtonLoad = page.addButton(QStringLiteral("浏  览"), QStringLiteral("ButtonLoad"));
    ButtonCheck = page.addButton(QStringLiteral("检查数据"), QStringLiteral("ButtonCheck"));
    ButtonSave = page.addButton(QStringLiteral("保存到以下"), QStringLiteral("ButtonSave"));
    // Save starts disabled; the button is handed to ImportLink below together with the service.
    ButtonSave->setEnabled(false);
    ComboBoxYears = page.addSelector(QStringLiteral("学年度："), QStringLiteral("ComboBoxYears"));
    ComboBoxGrade = page.addHiddenList(QStringLiteral("ComboBoxGrade"));
    ComboBoxClass = page.addHiddenList(QStringLiteral("ComboBoxClass"));
    finishImportPage(page);
    MemoResult = page.results();
    PageControl1->addTab(TabSheet1, QStringLiteral("学生导入"));
    TabSheet2 = new ImportReviewTab(s, p, BatchReview::Kind::Roster);
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet2, QStringLiteral("查看导入结果"));

    finishLayout({panel_});
    link_ = std::make_unique<ImportLink>(*svc_, ProgressBar1, MemoResult, ButtonSave, StringGridshow);

    connect(ButtonLoad, &QPushButton::clicked, this, [this] { ButtonLoadClick(); });
    connect(ButtonCheck, &QPushButton::clicked, this, [this] { ButtonCheckClick(); });
    connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
    // A database error while filling the lists is shown, and the window still opens.
    try {
        FormShow();
    } catch (const DbError& e) {
        p_.error(e.message());
    }
}

void TFormstudent::FormShow()
{
    Session& s = svc_->session();
    FillVarList(s, QStringLiteral("grade"), ComboBoxGrade);
    FillVarList(s, QStringLiteral("class"), ComboBoxClass);
    FillVarList(s, QStringLiteral("xueqi"), ComboBoxYears);
    ComboBoxYears->setCurrentIndex(-1);
    SelectVarCurrent(s, QStringLiteral("nowxueqi"), ComboBoxYears);
    PageControl1->setCurrentIndex(0);
}

void TFormstudent::ButtonLoadClick()
{
    run([this] { svc_->browse(); });
}

void TFormstudent::ButtonCheckClick()
{
    // The year text is read when the button is pressed, so check and save each receive the choice
    // current at that moment.
    run([this] { svc_->check(ComboBoxYears->currentText()); });
}

void TFormstudent::ButtonSaveClick()
{
    run([this] {
        const ImportOutcome out = svc_->save(ComboBoxYears->currentText());
        // When the save's outcome points at the year list, focus moves to that combo box so the
        // user can correct the choice.
        if (out.focus == ImportOutcome::YearList) ComboBoxYears->setFocus();
    });
}

void TFormstudent::PageControl1Change()
{
    // Runs on every tab change, including a switch back to the import tab.
    TabSheet2->refreshBatches();
}

}  // namespace oa
