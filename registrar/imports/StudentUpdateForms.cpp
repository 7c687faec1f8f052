/*
 * Builds the window frame for imports that write into existing students rows, and its two windows:
 * exam rooms, seats and exam numbers, and student numbers. The frame lays out one tab, hands its
 * controls to an ImportLink, and sends each button through run into the StudentUpdateImport it
 * owns. FormShow fills the year list and passes its current text to the service; each window calls
 * it from its constructor, inside a try that shows a DbError through the prompter instead of
 * letting it leave the constructor.
 */
#include "registrar/imports/StudentUpdateForms.h"

#include "registrar/base/ListHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

namespace oa {

StudentUpdateForm::StudentUpdateForm(std::unique_ptr<StudentUpdateImport> svc, Prompter& p, const QString& objectName,
                                     const QString& caption, const QString& tabCaption, const QString& helpPage,
                                     bool nameOption, QWidget* parent)
    : ImportWindow(p, objectName, parent), svc_(std::move(svc))
{
    setWindowTitle(caption);
    TabSheet1 = new QWidget;
    ImportPage page = importPage(TabSheet1, *svc_,
                                 {QStringLiteral("1、浏览查看EXCEL文件"), QStringLiteral("2、查看左表，确保正确"),
                                  QStringLiteral("3、左表不能有空行"), QStringLiteral("4、选择学期，学生对应检查后保存")},
                                 helpPage, 270);
    StringGridshow = page.grid();
    // This grid shows no ordinal column.
    StringGridshow->gridModel()->setOrdinalColumn(false);
    Label1 = page.help();
    Panel = page.panel();
    ComboBoxYears = page.addSelector(QStringLiteral("学期："), QStringLiteral("ComboBoxYears"));
    CheckBoxNoNumber = page.addCheck(QStringLiteral("不检查【学号】字段"), QStringLiteral("CheckBoxNoNumber"));
    CheckBoxNoName = page.addCheck(QStringLiteral("不检查【姓名】字段"), QStringLiteral("CheckBoxNoName"));
    // Only the name option depends on the window; the number option is always shown.
    CheckBoxNoName->setVisible(nameOption);
    ButtonLoad = page.addButton(QStringLiteral("浏览Excel文件"), QStringLiteral("ButtonLoad"));
    ButtonCheck = page.addButton(QStringLiteral("学生对应检查"), QStringLiteral("ButtonCheck"));
    ButtonSave = page.addButton(QStringLiteral("保存到学生表中"), QStringLiteral("ButtonSave"));
    ButtonSave->setEnabled(false);
    finishImportPage(page);
    MemoResult = page.results();
    PageControl1->addTab(TabSheet1, tabCaption);
    // Only this one panel is given to the window's layout.
    finishLayout({Panel});
    link_ = std::make_unique<ImportLink>(*svc_, ProgressBar1, MemoResult, ButtonSave, StringGridshow);

    connect(ButtonLoad, &QPushButton::clicked, this, [this] { ButtonLoadClick(); });
    connect(ButtonCheck, &QPushButton::clicked, this, [this] { ButtonCheckClick(); });
    connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
    connect(ComboBoxYears, &QComboBox::currentTextChanged, this, [this](const QString& t) { svc_->setYear(t); });
    connect(CheckBoxNoNumber, &QCheckBox::toggled, this, [this](bool on) { svc_->setSkipNumber(on); });
    connect(CheckBoxNoName, &QCheckBox::toggled, this, [this](bool on) { svc_->setSkipName(on); });
}

void StudentUpdateForm::FormShow()
{
    Session& s = svc_->session();
    {
        // Blocked so filling and clearing the list never reaches setYear; the final text is pushed
        // once below.
        const QSignalBlocker block(ComboBoxYears);
        FillVarList(s, QStringLiteral("xueqi"), ComboBoxYears);
        ComboBoxYears->setCurrentIndex(-1);
        SelectVarCurrent(s, QStringLiteral("nowxueqi"), ComboBoxYears);
    }
    svc_->setYear(ComboBoxYears->currentText());
    // The window always opens on the import tab.
    PageControl1->setCurrentIndex(0);
}

void StudentUpdateForm::ButtonLoadClick()
{
    run([this] { svc_->browse(); });
}

void StudentUpdateForm::ButtonCheckClick()
{
    run([this] {
        // Only a year-list focus is acted on; other outcome focuses are ignored here.
        if (svc_->check().focus == ImportOutcome::YearList) ComboBoxYears->setFocus();
    });
}

void StudentUpdateForm::ButtonSaveClick()
{
    run([this] {
        if (svc_->save().focus == ImportOutcome::YearList) ComboBoxYears->setFocus();
    });
}

// ---- the two windows ---------------------------------------------------------------------------------

TFInputShiShiHao::TFInputShiShiHao(Session& s, Prompter& p, const Clock& clock, QWidget* parent)
    : StudentUpdateForm(std::make_unique<SeatImport>(s, p, clock), p, QStringLiteral("TFInputShiShiHao"),
                        QStringLiteral("考试编号【试室号、座位号、考号】导入"), QStringLiteral("考试编号导入"),
                        QStringLiteral("试室号样板"), true, parent)
{
    // The room list sits hidden on the panel and is filled after FormShow, in the same try.
    ComboBoxShiShiHao = new QComboBox(Panel);
    ComboBoxShiShiHao->setObjectName(QStringLiteral("ComboBoxShiShiHao"));
    ComboBoxShiShiHao->hide();
    // Both calls read the database; a DbError is shown and the window is still built.
    try {
        FormShow();
        FillVarList(s, QStringLiteral("shishihao"), ComboBoxShiShiHao);
    } catch (const DbError& e) {
        p_.error(e.message());
    }
}

TFormTongBianHao::TFormTongBianHao(Session& s, Prompter& p, const Clock& clock, QWidget* parent)
    : StudentUpdateForm(std::make_unique<NumberImport>(s, p, clock), p, QStringLiteral("TFormTongBianHao"),
                        QStringLiteral("【 学籍号】导入"), QStringLiteral("学籍号导入"), QStringLiteral("导入【学籍号】"),
                        false, parent)
{
    // Same pattern with no extra list: a DbError is shown and the window is still built.
    try {
        FormShow();
    } catch (const DbError& e) {
        p_.error(e.message());
    }
}

}  // namespace oa
