#include "registrar/exams/TFormKaoShiMingXi.h"

#include "common/db/Session.h"
#include "registrar/exams/RowsModel.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace oa {

namespace {
QLineEdit* field(const QString& text, QWidget* parent)
{
    auto* e = new QLineEdit(text, parent);
    e->setReadOnly(true);
    return e;
}
QVariant when(const QVariant& v)
{
    if (v.isNull()) return v;
    const QDateTime t = toDateTime(v);
    return t.isValid() ? QVariant(t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))) : v;
}
}  // namespace

TFormKaoShiMingXi::TFormKaoShiMingXi(ExamControl& exams, int examId, const QString& name, const QString& subject,
                                     const QString& paper, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFormKaoShiMingXi"));
    setWindowTitle(QStringLiteral("考试情况明细"));
    setAttribute(Qt::WA_DeleteOnClose);
    EditID = field(QString::number(examId), this);
    EditName = field(name, this);
    EditSubject = field(subject, this);
    EditPaper = field(paper, this);
    model_ = new RowsModel({QStringLiteral("年级"), QStringLiteral("班别"), QStringLiteral("学号"), QStringLiteral("姓名"),
                            QStringLiteral("登陆IP"), QStringLiteral("登陆时间"), QStringLiteral("交卷时间")},
                           this);
    QList<QVariantList> rows;
    for (const Participant& p : exams.participants(examId))
        rows << QVariantList{p.grade, p.cls, p.number, p.name, p.loginIp, when(p.loginTime), when(p.handInTime)};
    model_->setRows(rows);
    DBGrid1 = new QTableView(this);
    DBGrid1->setModel(model_);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->verticalHeader()->setDefaultSectionSize(22);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("考试编号："), EditID);
    form->addRow(QStringLiteral("考试名称："), EditName);
    form->addRow(QStringLiteral("科目："), EditSubject);
    form->addRow(QStringLiteral("试卷："), EditPaper);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(DBGrid1, 1);
    resize(760, 520);
}

}  // namespace oa
