/*
 * Lets a teacher turn a paper into an exam for a grade, class and subject, then open, close,
 * delete and inspect those exams. The window owns an ExamControl that does the database work. Each
 * button handler reads the inputs or the selected grid row, calls one service method inside run(),
 * and reloads the grid through refresh(). refresh remembers whether it last listed with all set,
 * so opening or closing an exam reloads with the same scope. The paper list depends on both grade
 * and subject and is reloaded whenever either changes.
 */
#include "registrar/exams/TFormKaoShiSheZhi.h"

#include "common/db/Session.h"
#include "common/ui/GridColumns.h"
#include "common/ui/Prompter.h"
#include "registrar/exams/RowsModel.h"
#include "registrar/exams/TFormKaoShiMingXi.h"
#include "registrar/base/ListHelpers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>

namespace oa {

namespace {
// Grid column positions. refresh copies record field c into column c, so exams() must return its
// fields in this order. CBegin and CEnd are the two columns passed through when().
enum { CId, CName, CGrade, CClass, CSubject, CPaper, CState, CBegin, CEnd };
// Formats a time value for display. A null value stays null, and a value that toDateTime cannot
// make valid is returned as it came, so a bad stored time still appears rather than going blank.
QVariant when(const QVariant& v)
{
    if (v.isNull()) return v;
    const QDateTime t = toDateTime(v);
    return t.isValid() ? QVariant(t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))) : v;
}
}  // namespace

TFormKaoShiSheZhi::TFormKaoShiSheZhi(Session& s, Prompter& p, const QString& teacher, QWidget* parent, SeedSource seed)
    : SelectorGridPanel(QStringLiteral("TFormKaoShiSheZhi"), QStringLiteral("考试控制页面"), parent),
      p_(p),
      svc_(std::make_unique<ExamControl>(s, p, teacher, std::move(seed)))
{
    setAttribute(Qt::WA_DeleteOnClose);
    addControls();
    model_ = new RowsModel({QStringLiteral("编号"), QStringLiteral("考试名称"), QStringLiteral("级别"), QStringLiteral("班别"),
                            QStringLiteral("科目"), QStringLiteral("题库"), QStringLiteral("考试状态"), QStringLiteral("开始时间"),
                            QStringLiteral("结束时间")},
                           this);
    setGridModel(model_);
    readRowsOnly(grid());
    grid()->setSelectionMode(QAbstractItemView::SingleSelection);

    // Grade and subject together choose the paper list, so a change to either reloads it.
    connect(cbxSubject, &QComboBox::currentTextChanged, this, [this] { cbxSubjectChange(); });
    connect(cbxGrade, &QComboBox::currentTextChanged, this, [this] { cbxSubjectChange(); });
    connect(grid(), &QTableView::doubleClicked, this, [this](const QModelIndex& i) { DBGrid1DblClick(i.row()); });
    // Runs through run so that a database error during the first fill is reported instead of
    // leaving the constructor as an exception.
    run([this] { FormShow(); });
}

void TFormKaoShiSheZhi::addControls()
{
    EditName = addField(QStringLiteral("考试名称"), new QLineEdit, QStringLiteral("EditName"));
    cbxGrade = addSelector(QStringLiteral("级别"), QStringLiteral("cbxGrade"));
    cbxClass = addSelector(QStringLiteral("班别"), QStringLiteral("cbxClass"));
    cbxSubject = addSelector(QStringLiteral("科目"), QStringLiteral("cbxSubject"));
    cbxPaper = addSelector(QStringLiteral("题库"), QStringLiteral("cbxPaper"));
    for (QComboBox* c : {cbxGrade, cbxClass, cbxSubject, cbxPaper}) c->setMinimumWidth(110);
    // Connects a button to a member handler. The handler pointer is captured by value, so each
    // button keeps its own.
    const auto on = [this](QPushButton* b, void (TFormKaoShiSheZhi::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    // Placed on the selectors row, beside the inputs it fills.
    on(addButton(QStringLiteral("填"), QStringLiteral("Button1"), Row::Selectors), &TFormKaoShiSheZhi::Button1Click);
    on(addButton(QStringLiteral("生成试卷"), QStringLiteral("BitBtnprepare")), &TFormKaoShiSheZhi::BitBtnprepareClick);
    on(addButton(QStringLiteral("删除试卷"), QStringLiteral("BitBtnDel")), &TFormKaoShiSheZhi::BitBtnDelClick);
    on(addButton(QStringLiteral("开始考试"), QStringLiteral("BitBtnBeginKaoShi")), &TFormKaoShiSheZhi::BitBtnBeginKaoShiClick);
    on(addButton(QStringLiteral("关闭考试"), QStringLiteral("BitBtnTingzhi")), &TFormKaoShiSheZhi::BitBtnTingzhiClick);
    connect(addButton(QStringLiteral("退出"), QStringLiteral("BitBtnExit")), &QPushButton::clicked, this, [this] { close(); });
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    addLine(ProgressBar1);
    addLine(new QLabel(QStringLiteral("双击一个考试查看考试情况明细。")));
}

TFormKaoShiSheZhi::~TFormKaoShiSheZhi() = default;

void TFormKaoShiSheZhi::run(const std::function<void()>& step)
{
    // Only DbError is caught. The progress bar is reset so a failed generation does not leave it
    // part-filled, and the message goes to the prompter. Other exceptions pass through.
    try {
        step();
    } catch (const DbError& e) {
        ProgressBar1->setValue(0);
        p_.error(e.message());
    }
}

void TFormKaoShiSheZhi::FormShow()
{
    Session& s = svc_->session();
    FillVarList(s, QStringLiteral("grade"), cbxGrade);
    FillVarList(s, QStringLiteral("class"), cbxClass);
    FillVarList(s, QStringLiteral("beikezu"), cbxSubject);
    // All four start with no choice. If this blanks grade or subject, cbxSubjectChange runs and
    // leaves the paper list empty, because one of the two is empty.
    for (QComboBox* c : {cbxGrade, cbxClass, cbxSubject, cbxPaper}) c->setCurrentIndex(-1);
    refresh(false);
}

void TFormKaoShiSheZhi::refresh(bool all)
{
    // Kept so that opening and closing an exam reload with the same scope as the last listing.
    all_ = all;
    QList<QVariantList> rows;
    for (const QSqlRecord& r : svc_->exams(all)) {
        QVariantList row;
        // Fields 0 to 8 of each record fill the nine columns. Only the start and end times go
        // through when().
        for (int c = 0; c < 9; ++c) row << (c >= CBegin ? when(r.value(c)) : r.value(c));
        rows << row;
    }
    model_->setRows(rows);
}

void TFormKaoShiSheZhi::cbxSubjectChange()
{
    run([this] {
        // Cleared first, so papers of the previous grade or subject never stay selectable once
        // either is blanked.
        cbxPaper->clear();
        if (cbxGrade->currentText().isEmpty() || cbxSubject->currentText().isEmpty()) return;
        cbxPaper->addItems(svc_->papers(cbxGrade->currentText(), cbxSubject->currentText()));
        // The papers are listed but none is chosen, so a paper must be picked explicitly.
        cbxPaper->setCurrentIndex(-1);
    });
}

std::optional<int> TFormKaoShiSheZhi::selectedExam() const
{
    const int row = grid()->currentIndex().row();
    // currentIndex() gives row -1 when nothing is selected. The upper bound also rejects an index
    // left over from before the rows were replaced.
    if (row < 0 || row >= model_->rowCount()) return std::nullopt;
    return model_->rows()[row][CId].toInt();
}

void TFormKaoShiSheZhi::BitBtnprepareClick()
{
    run([this] {
        const ExamInputs in{EditName->text(), cbxGrade->currentText(), cbxClass->currentText(), cbxSubject->currentText(),
                            cbxPaper->currentText()};
        const auto id = svc_->generate(in, [this](int done, int total) {
            // The maximum is at least 1, because a QProgressBar with range 0..0 shows a busy
            // indicator instead of progress. With done 3 of total 12, the bar shows a quarter.
            ProgressBar1->setMaximum(std::max(1, total));
            ProgressBar1->setValue(done);
        });
        // The bar is reset whether or not an exam was made. The grid is reloaded with all set only
        // when generate returns an id.
        ProgressBar1->setValue(0);
        if (id) refresh(true);
    });
}

void TFormKaoShiSheZhi::Button1Click()
{
    const int row = grid()->currentIndex().row();
    // With no selection or a stale row, the inputs are left as they are and nothing is reported.
    if (row < 0 || row >= model_->rowCount()) return;
    EditName->setText(model_->text(row, CName));
    // Grade and subject are set before the paper. Each change reloads the paper list through
    // cbxSubjectChange, so the paper is then looked up among the papers of the exam's own grade
    // and subject.
    cbxGrade->setCurrentText(model_->text(row, CGrade));
    cbxClass->setCurrentText(model_->text(row, CClass));
    cbxSubject->setCurrentText(model_->text(row, CSubject));
    const QString paper = model_->text(row, CPaper);
    const int i = cbxPaper->findText(paper);
    if (i >= 0) cbxPaper->setCurrentIndex(i);
    else {
        // A paper deleted since: the exam still names it.
        cbxPaper->addItem(paper);
        cbxPaper->setCurrentIndex(cbxPaper->count() - 1);
    }
}

void TFormKaoShiSheZhi::BitBtnDelClick()
{
    run([this] {
        const auto id = selectedExam();
        if (!id) {
            p_.message(QStringLiteral("删除试卷"), QStringLiteral("请先在表中选择一个考试！"), Prompter::Icon::Warning);
            return;
        }
        // The grid is reloaded only when remove reports success.
        if (svc_->remove(*id)) refresh(true);
    });
}

void TFormKaoShiSheZhi::BitBtnBeginKaoShiClick()
{
    run([this] {
        const auto id = selectedExam();
        if (!id) {
            p_.message(QStringLiteral("开始考试"), QStringLiteral("请先在表中选择一个考试！"), Prompter::Icon::Warning);
            return;
        }
        // The row is remembered before refresh replaces the rows, and the cursor is put back at
        // the same position afterwards. If the order changed, that position may hold a different
        // exam.
        const int row = grid()->currentIndex().row();
        svc_->open(*id);
        refresh(all_);
        grid()->setCurrentIndex(model_->index(row, 0));
    });
}

void TFormKaoShiSheZhi::BitBtnTingzhiClick()
{
    run([this] {
        const auto id = selectedExam();
        if (!id) {
            p_.message(QStringLiteral("关闭考试"), QStringLiteral("请先在表中选择一个考试！"), Prompter::Icon::Warning);
            return;
        }
        // As when starting an exam, the row position is restored after the reload.
        const int row = grid()->currentIndex().row();
        svc_->close(*id);
        refresh(all_);
        grid()->setCurrentIndex(model_->index(row, 0));
    });
}

TFormKaoShiMingXi* TFormKaoShiSheZhi::DBGrid1DblClick(int row)
{
    // A row outside the model opens no window.
    if (row < 0 || row >= model_->rowCount()) return nullptr;
    try {
        // The participant window gets the service itself along with the exam's number, name,
        // subject and paper. A DbError while building it is reported, and nullptr is returned.
        auto* w = new TFormKaoShiMingXi(*svc_, model_->rows()[row][CId].toInt(), model_->text(row, CName),
                                        model_->text(row, CSubject), model_->text(row, CPaper), this);
        w->open();
        return w;
    } catch (const DbError& e) {
        p_.error(e.message());
        return nullptr;
    }
}

}  // namespace oa
