/*
 * Lists the papers in a teacher's question bank and lets the teacher import a paper for the chosen
 * grade and subject, delete a paper, or view its questions. A QuestionBank does the data work.
 * Each action calls it, catches DbError to show it through the prompter, and on success reloads
 * the grid through refresh. The grid row, not the selectors, names the paper to delete or view.
 */
#include "registrar/exams/TFormKaoShiShiJuan.h"

#include "common/db/Session.h"
#include "common/ui/GridColumns.h"
#include "common/ui/Prompter.h"
#include "registrar/exams/RowsModel.h"
#include "registrar/exams/TFormKaoShiTiMu.h"
#include "registrar/base/ListHelpers.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace oa {

namespace {
// Grid column positions. The record fields arrive in a different order, which refresh maps into
// these.
enum { CDate, CGrade, CSubject, CPaper, CTeacher, CCount };
}

TFormKaoShiShiJuan::TFormKaoShiShiJuan(Session& s, Prompter& p, const Clock& clock, const QString& teacher, QWidget* parent)
    : SelectorGridPanel(QStringLiteral("TFormKaoShiShiJuan"), QStringLiteral("考试题库设置"), parent),
      p_(p),
      svc_(std::make_unique<QuestionBank>(s, p, clock, teacher))
{
    setAttribute(Qt::WA_DeleteOnClose);
    cbxGrade = addSelector(QStringLiteral("年级："), QStringLiteral("cbxGrade"));
    cbxSubject = addSelector(QStringLiteral("科目:"), QStringLiteral("cbxSubject"));
    cbxGrade->setMinimumWidth(110);
    cbxSubject->setMinimumWidth(110);
    // All three buttons share the selectors row.
    auto* add = addButton(QStringLiteral("从EXCEL导入"), QStringLiteral("ButtonAddQuestion"), Row::Selectors);
    auto* del = addButton(QStringLiteral("删除试题"), QStringLiteral("ButtonDelLilun"), Row::Selectors);
    auto* close = addButton(QStringLiteral("Close"), QStringLiteral("ButtonClose"), Row::Selectors);
    addLine(new QLabel(QStringLiteral("双击一份试卷查看它的题目。")));
    model_ = new RowsModel({QStringLiteral("日期"), QStringLiteral("年级"), QStringLiteral("科目"), QStringLiteral("试卷名称"),
                            QStringLiteral("教师"), QStringLiteral("题数")},
                           this);
    setGridModel(model_);
    readRowsOnly(grid());
    grid()->setSelectionMode(QAbstractItemView::SingleSelection);

    connect(add, &QPushButton::clicked, this, [this] { ButtonAddQuestionClick(); });
    connect(del, &QPushButton::clicked, this, [this] { ButtonDelLilunClick(); });
    connect(close, &QPushButton::clicked, this, [this] { this->close(); });
    connect(grid(), &QTableView::doubleClicked, this, [this](const QModelIndex& i) { DBGrid1DblClick(i.row()); });
    // Wrapped so that a database error during the first fill is shown instead of escaping the
    // constructor.
    try {
        FormShow();
    } catch (const DbError& e) {
        p_.error(e.message());
    }
}

TFormKaoShiShiJuan::~TFormKaoShiShiJuan() = default;

void TFormKaoShiShiJuan::FormShow()
{
    Session& s = svc_->session();
    FillVarList(s, QStringLiteral("grade"), cbxGrade);
    // Both selectors start without a choice, so an import made before picking passes an empty
    // grade and subject to importPaper.
    cbxGrade->setCurrentIndex(-1);
    FillVarList(s, QStringLiteral("beikezu"), cbxSubject);
    cbxSubject->setCurrentIndex(-1);
    refresh();
}

void TFormKaoShiShiJuan::refresh()
{
    QList<QVariantList> rows;
    for (const QSqlRecord& r : svc_->papers())
        rows << QVariantList{QVariant(toDateTime(r.value(2)).date()), r.value(3), r.value(4), r.value(1), r.value(5), r.value(0)};
    model_->setRows(rows);
}

void TFormKaoShiShiJuan::ButtonAddQuestionClick()
{
    try {
        svc_->importPaper(cbxGrade->currentText(), cbxSubject->currentText());
        // The grid is reloaded after any import that does not throw.
        refresh();
    } catch (const DbError& e) {
        p_.error(e.message());
    }
}

void TFormKaoShiShiJuan::ButtonDelLilunClick()
{
    const int row = grid()->currentIndex().row();
    if (row < 0 || row >= model_->rowCount()) {
        p_.message(QStringLiteral("删除试题"), QStringLiteral("请先在表中选择要删除的试卷！"), Prompter::Icon::Warning);
        return;
    }
    try {
        // The paper is named by four grid values: grade, subject, teacher and paper name. The grid
        // reloads only when deletePaper returns true.
        if (svc_->deletePaper(model_->text(row, CGrade), model_->text(row, CSubject), model_->text(row, CTeacher),
                              model_->text(row, CPaper)))
            refresh();
    } catch (const DbError& e) {
        p_.error(e.message());
    }
}

TFormKaoShiTiMu* TFormKaoShiShiJuan::DBGrid1DblClick(int row)
{
    if (row < 0 || row >= model_->rowCount()) return nullptr;
    try {
        // The questions are read before the window is built, so a DbError leaves no half-built
        // viewer.
        const auto questions = svc_->questions(model_->text(row, CGrade), model_->text(row, CSubject),
                                               model_->text(row, CTeacher), model_->text(row, CPaper));
        // The first arg fills %1 to %4 with grade, subject, paper and teacher. The second fills %5
        // with the question count, so 20 questions end the title with （20题）.
        auto* w = new TFormKaoShiTiMu(QStringLiteral("%1  %2  %3  %4（%5题）")
                                          .arg(model_->text(row, CGrade), model_->text(row, CSubject), model_->text(row, CPaper),
                                               model_->text(row, CTeacher))
                                          .arg(questions.size()),
                                      questions, this);
        w->open();
        return w;
    } catch (const DbError& e) {
        p_.error(e.message());
        return nullptr;
    }
}

}  // namespace oa
