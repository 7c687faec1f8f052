#include "registrar/students/TFormKeren.h"

#include "registrar/base/ListHelpers.h"
#include "registrar/students/StudentFields.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace oa {

namespace {
QString q(const char* s) { return QString::fromUtf8(s); }
}

TFormKeren::TFormKeren(Session& s, Prompter& p, QWidget* parent) : QWidget(parent), s_(s), p_(p), svc_(s, p)
{
    setObjectName(QStringLiteral("TFormKeren"));
    setWindowTitle(q("科任资料"));
    setAttribute(Qt::WA_DeleteOnClose);
    model_.setColumns({{QStringLiteral("years"), q("学年"), false}, {QStringLiteral("grade"), q("年级"), false},
                       {QStringLiteral("subject"), q("科目"), false}, {QStringLiteral("class"), q("班别"), false},
                       {QStringLiteral("teacher"), q("姓名"), true}});
    model_.setSubmitHandler([this] { return postRow(DBGrid1->currentIndex().row()); });

    auto* panel = new QWidget(this);
    panel->setFixedWidth(640);
    ComboBoxYears = new QComboBox(panel);
    ComboBoxGrade = new QComboBox(panel);
    ComboBoxSubject = new QComboBox(panel);
    ComboBoxToYears = new QComboBox(panel);
    BitBtnStart = new QPushButton(q("开始录入"), panel);
    BitBtnCopy = new QPushButton(q("把上面学期全部科任制到"), panel);
    BitBtnClear = new QPushButton(q("清除本科目科任"), panel);
    DBGrid1 = new QTableView(panel);
    DBGrid1->setModel(&model_);
    DBNavigator1 = new GridNavigator(DBGrid1, &model_, panel);
    DBNavigator1->onPost = [this](int row) { return postRow(row); };
    postOnEnter(DBGrid1, [this] { postRow(DBGrid1->currentIndex().row()); });
    DBNavigator1->onDelete = [this](int row) {
        try {
            if (!svc_.removeRow(model_.record(row).value(QStringLiteral("id")).toInt())) return;
            loading_ = true;
            model_.removeRecord(row);
            loading_ = false;
        } catch (const DbError& e) {
            loading_ = false;
            p_.error(StudentFields::dbMessage(e.message()));
        }
    };
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(this);
    QAction* paste = PopupMenu1->addAction(q("粘贴EXCEL表内容 "));

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(q("学期"), panel));
    top->addWidget(ComboBoxYears);
    top->addWidget(new QLabel(q("年级"), panel));
    top->addWidget(ComboBoxGrade);
    top->addWidget(new QLabel(q("科目"), panel));
    top->addWidget(ComboBoxSubject);
    top->addWidget(BitBtnStart);
    top->addWidget(BitBtnClear);
    auto* copy = new QHBoxLayout;
    copy->addWidget(new QLabel(q("说明：为了方便第二学期特制定以下"), panel));
    copy->addWidget(BitBtnCopy);
    copy->addWidget(ComboBoxToYears);
    auto* v = new QVBoxLayout(panel);
    v->addLayout(top);
    v->addLayout(copy);
    v->addWidget(new QLabel(q("提示：先到EXCEL中选择全级名单整列按【复制】，然后再右键粘贴"), panel));
    v->addWidget(DBGrid1, 1);
    v->addWidget(DBNavigator1);
    auto* h = new QHBoxLayout(this);
    h->addStretch(1);
    h->addWidget(panel);
    h->addStretch(1);

    connect(BitBtnStart, &QPushButton::clicked, this, [this] { BitBtnStartClick(); });
    connect(BitBtnCopy, &QPushButton::clicked, this, [this] { BitBtnCopyClick(); });
    connect(BitBtnClear, &QPushButton::clicked, this, [this] { BitBtnClearClick(); });
    connect(paste, &QAction::triggered, this, [this] { N1Click(); });
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(pos)); });
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex&, const QModelIndex& previous) {
                if (previous.isValid() && !loading_) postRow(previous.row());
            });
    for (QComboBox* c : {ComboBoxYears, ComboBoxGrade, ComboBoxSubject})
        connect(c, &QComboBox::currentTextChanged, this, [this] { closeGrid(); });
    try {
        FormShow();
    } catch (const DbError& e) {
        p_.error(StudentFields::dbMessage(e.message()));
    }
}

void TFormKeren::FormShow()
{
    loading_ = true;
    FillVarList(s_, QStringLiteral("xueqi"), ComboBoxYears);
    FillVarList(s_, QStringLiteral("xueqi"), ComboBoxToYears);
    FillVarList(s_, QStringLiteral("grade"), ComboBoxGrade);
    ComboBoxSubject->clear();
    ComboBoxSubject->addItem(q("班主任"));
    for (const QSqlRecord& r : s_.rows(QStringLiteral("select  subject from  subjectorder  order by vid")))
        ComboBoxSubject->addItem(r.value(0).toString());
    for (QComboBox* c : {ComboBoxYears, ComboBoxToYears, ComboBoxGrade, ComboBoxSubject}) c->setCurrentIndex(-1);
    SelectVarCurrent(s_, QStringLiteral("nowxueqi"), ComboBoxYears);
    loading_ = false;
    closeGrid();
}

void TFormKeren::closeGrid()
{
    if (loading_) return;
    loading_ = true;
    model_.close();
    loading_ = false;
}

int TFormKeren::currentRow() const
{
    const int r = DBGrid1->currentIndex().row();
    return r >= 0 ? r : (model_.isEmpty() ? -1 : 0);
}

void TFormKeren::setCurrentRow(int row) { DBGrid1->setCurrentIndex(model_.index(row, model_.columnOf(QStringLiteral("teacher")))); }

bool TFormKeren::postRow(int row)
{
    if (row < 0 || row >= model_.rowCount() || !model_.isDirty(row)) return true;
    try {
        const int id = model_.record(row).value(QStringLiteral("id")).toInt();
        if (!svc_.setTeacher(id, model_.text(row, QStringLiteral("teacher")))) return false;
        const auto fresh = s_.rows(QStringLiteral("SELECT id, years, grade, teacher, class, subject FROM keren where id=:id"),
                                   {{QStringLiteral("id"), id}});
        loading_ = true;
        if (!fresh.isEmpty()) model_.replaceRecord(row, fresh.first());
        loading_ = false;
        return true;
    } catch (const DbError& e) {
        loading_ = false;
        p_.error(StudentFields::dbMessage(e.message()));
        return false;
    }
}

void TFormKeren::BitBtnStartClick()
{
    if (!postRow(DBGrid1->currentIndex().row())) return;
    try {
        const auto rows = svc_.begin(ComboBoxYears->currentText(), ComboBoxGrade->currentText(), ComboBoxSubject->currentText());
        if (!rows) return;
        loading_ = true;
        model_.setRows(*rows);
        if (!rows->isEmpty()) setCurrentRow(0);
        loading_ = false;
    } catch (const DbError& e) {
        loading_ = false;
        p_.error(StudentFields::dbMessage(e.message()));
    }
}

void TFormKeren::BitBtnCopyClick()
{
    if (!postRow(DBGrid1->currentIndex().row())) return;
    try {
        svc_.copyYear(ComboBoxYears->currentText(), ComboBoxToYears->currentText());
    } catch (const DbError& e) {
        p_.error(StudentFields::dbMessage(e.message()));
    }
}

void TFormKeren::BitBtnClearClick()
{
    try {
        if (svc_.clearSubject(ComboBoxYears->currentText(), ComboBoxGrade->currentText(), ComboBoxSubject->currentText()))
            closeGrid();
    } catch (const DbError& e) {
        p_.error(StudentFields::dbMessage(e.message()));
    }
}

void TFormKeren::N1Click()
{
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    // A picture or nothing on the clipboard pastes nothing.
    pasteText(m && m->hasText() ? m->text() : QString());
}

void TFormKeren::pasteText(const QString& text)
{
    if (ComboBoxYears->currentText().isEmpty() || ComboBoxGrade->currentText().isEmpty() || ComboBoxSubject->currentText().isEmpty()) {
        p_.error(q("请在上面的学期选择框中选择上学期、年级、科目"));
        return;
    }
    if (!model_.isOpen()) {
        p_.error(q("请先查询出数据"));
        return;
    }
    const int start = currentRow();
    if (!postRow(start)) return;
    try {
        QList<int> ids;
        for (const QSqlRecord& r : model_.records()) ids << r.value(QStringLiteral("id")).toInt();
        const int n = svc_.paste(ids, start, text);
        if (n < 0) return;
        loading_ = true;
        model_.setRows(svc_.rows(ComboBoxYears->currentText(), ComboBoxGrade->currentText(), ComboBoxSubject->currentText()));
        if (!model_.isEmpty()) setCurrentRow(std::min(start + n, model_.rowCount() - 1));
        loading_ = false;
    } catch (const DbError& e) {
        loading_ = false;
        p_.error(StudentFields::dbMessage(e.message()));
    }
}

}  // namespace oa
