/*
 * A read-only dialog for one exam: four read-only fields show its id, name, subject and paper, and
 * a grid lists each participant that ExamControl returns for the id. Each participant becomes one
 * RowsModel row of seven values, with both times passed through when() for display. The rows are
 * read once, in the constructor.
 */
#include "registrar/exams/TFormKaoShiMingXi.h"

#include "common/db/Session.h"
#include "common/ui/GridColumns.h"
#include "registrar/exams/RowsModel.h"

#include <QLineEdit>
#include <QTableView>

namespace oa {

namespace {
QLineEdit* shown(const QString& text)
{
    auto* e = new QLineEdit(text);
    e->setReadOnly(true);
    return e;
}
// A null stays null; a value toDateTime turns into a valid time is shown as 'yyyy-MM-dd hh:mm:ss';
// any other value is shown as it came.
QVariant when(const QVariant& v)
{
    if (v.isNull()) return v;
    const QDateTime t = toDateTime(v);
    return t.isValid() ? QVariant(t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))) : v;
}
}  // namespace

TFormKaoShiMingXi::TFormKaoShiMingXi(ExamControl& exams, int examId, const QString& name, const QString& subject,
                                     const QString& paper, QWidget* parent)
    : FormDialog(QStringLiteral("TFormKaoShiMingXi"), QStringLiteral("考试情况明细"), parent)
{
    // Qt deletes the dialog when it closes, and model_, parented to it, goes with it.
    setAttribute(Qt::WA_DeleteOnClose);
    addField(QStringLiteral("考试编号："), shown(QString::number(examId)), QStringLiteral("EditID"));
    addField(QStringLiteral("考试名称："), shown(name), QStringLiteral("EditName"));
    addField(QStringLiteral("科目："), shown(subject), QStringLiteral("EditSubject"));
    addField(QStringLiteral("试卷："), shown(paper), QStringLiteral("EditPaper"));
    model_ = new RowsModel({QStringLiteral("年级"), QStringLiteral("班别"), QStringLiteral("学号"), QStringLiteral("姓名"),
                            QStringLiteral("登陆IP"), QStringLiteral("登陆时间"), QStringLiteral("交卷时间")},
                           this);
    QList<QVariantList> rows;
    for (const Participant& p : exams.participants(examId))
        rows << QVariantList{p.grade, p.cls, p.number, p.name, p.loginIp, when(p.loginTime), when(p.handInTime)};
    model_->setRows(rows);
    addRow(readOnlyGrid(model_, QStringLiteral("DBGrid1"), this));
    filled();
    resize(760, 520);
}

}  // namespace oa
