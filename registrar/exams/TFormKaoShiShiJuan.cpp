#include "registrar/exams/TFormKaoShiShiJuan.h"

#include "common/db/Session.h"
#include "common/ui/Prompter.h"
#include "registrar/exams/RowsModel.h"
#include "registrar/exams/TFormKaoShiTiMu.h"
#include "registrar/base/ListHelpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace oa {

namespace {
enum { CDate, CGrade, CSubject, CPaper, CTeacher, CCount };
}

TFormKaoShiShiJuan::TFormKaoShiShiJuan(Session& s, Prompter& p, const Clock& clock, const QString& teacher, QWidget* parent)
    : QWidget(parent), p_(p), svc_(std::make_unique<QuestionBank>(s, p, clock, teacher))
{
    setObjectName(QStringLiteral("TFormKaoShiShiJuan"));
    setWindowTitle(QStringLiteral("考试题库设置"));
    setAttribute(Qt::WA_DeleteOnClose);
    cbxGrade = new QComboBox(this);
    cbxSubject = new QComboBox(this);
    cbxGrade->setMinimumWidth(110);
    cbxSubject->setMinimumWidth(110);
    ButtonAddQuestion = new QPushButton(QStringLiteral("从EXCEL导入"), this);
    ButtonDelLilun = new QPushButton(QStringLiteral("删除试题"), this);
    ButtonClose = new QPushButton(QStringLiteral("Close"), this);
    model_ = new RowsModel({QStringLiteral("日期"), QStringLiteral("年级"), QStringLiteral("科目"), QStringLiteral("试卷名称"),
                            QStringLiteral("教师"), QStringLiteral("题数")},
                           this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setModel(model_);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->setDefaultSectionSize(22);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("年级："), this));
    top->addWidget(cbxGrade);
    top->addWidget(new QLabel(QStringLiteral("科目:"), this));
    top->addWidget(cbxSubject);
    top->addWidget(ButtonAddQuestion);
    top->addWidget(ButtonDelLilun);
    top->addStretch(1);
    top->addWidget(ButtonClose);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(new QLabel(QStringLiteral("双击一份试卷查看它的题目。"), this));
    v->addWidget(DBGrid1, 1);

    connect(ButtonAddQuestion, &QPushButton::clicked, this, [this] { ButtonAddQuestionClick(); });
    connect(ButtonDelLilun, &QPushButton::clicked, this, [this] { ButtonDelLilunClick(); });
    connect(ButtonClose, &QPushButton::clicked, this, [this] { close(); });
    connect(DBGrid1, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { DBGrid1DblClick(i.row()); });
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
        refresh();
    } catch (const DbError& e) {
        p_.error(e.message());
    }
}

void TFormKaoShiShiJuan::ButtonDelLilunClick()
{
    const int row = DBGrid1->currentIndex().row();
    if (row < 0 || row >= model_->rowCount()) {
        p_.message(QStringLiteral("删除试题"), QStringLiteral("请先在表中选择要删除的试卷！"), Prompter::Icon::Warning);
        return;
    }
    try {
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
        const auto questions = svc_->questions(model_->text(row, CGrade), model_->text(row, CSubject),
                                               model_->text(row, CTeacher), model_->text(row, CPaper));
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
