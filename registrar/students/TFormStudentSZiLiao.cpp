#include "registrar/students/TFormStudentSZiLiao.h"

#include "common/config/VarSet.h"
#include "common/ui/GridColumns.h"
#include "registrar/base/ListHelpers.h"
#include "registrar/students/StudentFields.h"
#include "registrar/students/GridNavigator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace oa {

namespace {
QString q(const char* s) { return QString::fromUtf8(s); }

QComboBox* editableList(QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setEditable(true);
    return c;
}

const QList<RecordModel::Col>& statsColumns()
{
    static const QList<RecordModel::Col> c = {
        {QStringLiteral("grade"), q("级别"), false}, {QStringLiteral("class"), q("班别"), false},
        {QStringLiteral("Number"), q("学号"), false}, {QStringLiteral("Uname"), q("姓名"), false},
        {QStringLiteral("sex"), q("性别"), true}, {QStringLiteral("birthday"), q("生日"), true},
        {q("小组号"), q("小组号"), true}, {QStringLiteral("jiudufangshi"), q("就读方式"), true},
        {q("外地生性质"), q("外地生性质"), true},
    };
    return c;
}
}  // namespace

TFormStudentSZiLiao::TFormStudentSZiLiao(Session& s, Prompter& p, const QString& tname, QWidget* parent)
    : QWidget(parent), p_(p), svc_(s, p), tname_(tname)
{
    setObjectName(QStringLiteral("TFormStudentSZiLiao"));
    setWindowTitle(q("学生常用资料"));
    setAttribute(Qt::WA_DeleteOnClose);

    QList<RecordModel::Col> cols;
    for (int i = 0; i < StudentProfile::profileColumns().size(); ++i) {
        const FieldColumn& c = StudentProfile::profileColumns()[i];
        cols.append({c.field, c.title, i >= 5});
    }
    model1_.setColumns(cols);
    model2_.setColumns(statsColumns());

    PageControl1 = new QTabWidget(this);

    addProfileTab();

    addStatsTab();

    auto* v = new QVBoxLayout(this);
    v->addWidget(PageControl1);

    connectControls();

    try {
        FormShow();
    } catch (const DbError& e) {
        p_.error(StudentFields::dbMessage(e.message()));
    }
}

void TFormStudentSZiLiao::connectControls()
{
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtnsaveas, &QPushButton::clicked, this, [this] { BitBtnsaveasClick(); });
    connect(BitBtnchaxun, &QPushButton::clicked, this, [this] { BitBtnchaxunClick(); });
    connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex&, const QModelIndex& previous) {
                if (previous.isValid() && !loading_) post(model1_, previous.row());
            });
    model1_.setSubmitHandler([this] { return post(model1_, DBGrid1->currentIndex().row()); });
    postOnEnter(DBGrid1, [this] { post(model1_, DBGrid1->currentIndex().row()); });
    connect(DBGrid2->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex&, const QModelIndex& previous) {
                if (previous.isValid() && !loading_) post(model2_, previous.row());
                showCurrent();
            });
    connect(&model2_, &QAbstractItemModel::dataChanged, this, [this] {
        if (!loading_) showCurrent();
    });
    connect(ComboBoxGroup, &QComboBox::currentTextChanged, this, [this](const QString& t) { editField(q("小组号"), t); });
    connect(ComboBoxJiuDu, &QComboBox::currentTextChanged, this, [this](const QString& t) { editField(QStringLiteral("jiudufangshi"), t); });
    connect(ComboBoxWaiDi, &QComboBox::currentTextChanged, this, [this](const QString& t) { editField(q("外地生性质"), t); });
    connect(EditBirthday, &QLineEdit::textEdited, this, [this](const QString& t) { editField(QStringLiteral("birthday"), t); });
    connect(ComboBoxSex, &QComboBox::currentTextChanged, this, [this](const QString& t) { editField(QStringLiteral("sex"), t); });
}

// The second tab: the fields most often collected, edited beside the list.
void TFormStudentSZiLiao::addStatsTab()
{
    // ---- 学籍统计资料
    auto* tab2 = new QWidget;
    ComboBoxYears2 = editableList(tab2);
    ComboBoxGrade2 = editableList(tab2);
    ComboBoxClass2 = editableList(tab2);
    BitBtnchaxun = new QPushButton(q("查询"), tab2);
    auto* top2 = new QHBoxLayout;
    top2->addWidget(new QLabel(q("学年度："), tab2));
    top2->addWidget(ComboBoxYears2);
    top2->addWidget(new QLabel(q("级别："), tab2));
    top2->addWidget(ComboBoxGrade2);
    top2->addWidget(new QLabel(q("班别："), tab2));
    top2->addWidget(ComboBoxClass2);
    top2->addWidget(BitBtnchaxun);
    top2->addStretch(1);
    DBGrid2 = new QTableView(tab2);
    DBGrid2->setModel(&model2_);
    fitColumns(DBGrid2);
    auto* side = new QWidget(tab2);
    side->setFixedWidth(240);
    auto* f = new QFormLayout(side);
    LabelName = new QLabel(side);
    ComboBoxGroup = editableList(side);
    ComboBoxJiuDu = editableList(side);
    ComboBoxWaiDi = editableList(side);
    EditBirthday = new QLineEdit(side);
    ComboBoxSex = new QComboBox(side);
    ComboBoxSex->addItems({q("男"), q("女")});
    ButtonSave = new QPushButton(q("保存"), side);
    ButtonSave->setEnabled(false);
    f->addRow(q("姓名"), LabelName);
    f->addRow(q("小组号"), ComboBoxGroup);
    f->addRow(q("就读方式"), ComboBoxJiuDu);
    f->addRow(q("外地生性质"), ComboBoxWaiDi);
    f->addRow(q("出生日期"), EditBirthday);
    f->addRow(q("性别"), ComboBoxSex);
    f->addRow(ButtonSave);
    auto* mid = new QHBoxLayout;
    mid->addWidget(DBGrid2, 1);
    mid->addWidget(side);
    auto* v2 = new QVBoxLayout(tab2);
    v2->addLayout(top2);
    v2->addLayout(mid, 1);
    PageControl1->addTab(tab2, q("学籍统计资料"));
}

// The first tab: a class's profile with a switch per optional column.
void TFormStudentSZiLiao::addProfileTab()
{
    // ---- 学生学籍资料
    auto* tab1 = new QWidget;
    ComboBoxYears1 = editableList(tab1);
    ComboBoxGrade1 = editableList(tab1);
    ComboBoxClass1 = editableList(tab1);
    BitBtn1 = new QPushButton(q("查询"), tab1);
    BitBtnsaveas = new QPushButton(q("导出EXCEL"), tab1);
    auto* top1 = new QHBoxLayout;
    top1->addWidget(new QLabel(q("学年度："), tab1));
    top1->addWidget(ComboBoxYears1);
    top1->addWidget(new QLabel(q("级别："), tab1));
    top1->addWidget(ComboBoxGrade1);
    top1->addWidget(new QLabel(q("班别："), tab1));
    top1->addWidget(ComboBoxClass1);
    top1->addWidget(BitBtn1);
    top1->addWidget(BitBtnsaveas);
    top1->addStretch(1);
    auto* switches = new QWidget;
    auto* sg = new QGridLayout(switches);
    int k = 0;
    for (const QString& title : StudentProfile::switchTitles()) {
        auto* box = new QCheckBox(title, switches);
        ColumnSwitches << box;
        sg->addWidget(box, k / 13, k % 13);
        ++k;
        connect(box, &QCheckBox::clicked, this, [this, box] { cbmSexClick(box); });
    }
    DBGrid1 = new QTableView(tab1);
    DBGrid1->setModel(&model1_);
    for (int c = 5; c < model1_.columnCount(); ++c) DBGrid1->setColumnHidden(c, true);
    fitColumns(DBGrid1);
    auto* v1 = new QVBoxLayout(tab1);
    v1->addLayout(top1);
    v1->addWidget(switches);
    v1->addWidget(DBGrid1, 1);
    PageControl1->addTab(tab1, q("学生学籍资料"));
}

void TFormStudentSZiLiao::FormShow()
{
    Session& s = svc_.session();
    loading_ = true;
    for (QComboBox* c : {ComboBoxYears1, ComboBoxYears2}) FillVarList(s, QStringLiteral("xueqi"), c);
    for (QComboBox* c : {ComboBoxGrade1, ComboBoxGrade2}) FillVarList(s, QStringLiteral("grade"), c);
    for (QComboBox* c : {ComboBoxClass1, ComboBoxClass2}) FillVarList(s, QStringLiteral("class"), c);
    for (QComboBox* c : {ComboBoxYears1, ComboBoxYears2, ComboBoxGrade1, ComboBoxGrade2, ComboBoxClass1, ComboBoxClass2})
        c->setEditText(QString());
    for (QComboBox* c : {ComboBoxYears1, ComboBoxYears2}) SelectVarCurrent(s, QStringLiteral("nowxueqi"), c);
    FillVarList(s, q("评比小组名称"), ComboBoxGroup);
    FillVarList(s, q("就读方式"), ComboBoxJiuDu);
    FillVarList(s, q("外地生性质"), ComboBoxWaiDi);
    for (QComboBox* c : {ComboBoxGroup, ComboBoxJiuDu, ComboBoxWaiDi}) c->setEditText(QString());

    const bool mayChoose = svc_.mayChooseClass(tname_);
    for (QComboBox* c : {ComboBoxYears1, ComboBoxGrade1, ComboBoxClass1, ComboBoxYears2, ComboBoxGrade2, ComboBoxClass2})
        c->setEnabled(mayChoose);
    if (const auto head = svc_.headTeacherClass(ComboBoxYears1->currentText(), tname_)) {
        for (QComboBox* c : {ComboBoxYears1, ComboBoxYears2}) c->setEditText(head->years);
        for (QComboBox* c : {ComboBoxGrade1, ComboBoxGrade2}) c->setEditText(head->grade);
        for (QComboBox* c : {ComboBoxClass1, ComboBoxClass2}) c->setEditText(head->cls);
    } else if (!mayChoose) {
        // Neither the permission nor a class of one's own: nothing to show.
        for (QComboBox* c : {ComboBoxYears1, ComboBoxYears2}) c->setEditText(QString());
    }
    loading_ = false;
    PageControl1->setCurrentIndex(0);
    BitBtnchaxunClick();
}

QList<FieldColumn> TFormStudentSZiLiao::shownColumns() const
{
    QList<FieldColumn> out;
    const auto& all = StudentProfile::profileColumns();
    for (int c = 0; c < all.size(); ++c)
        if (!DBGrid1->isColumnHidden(c)) out << all[c];
    return out;
}

QCheckBox* TFormStudentSZiLiao::columnSwitch(const QString& title) const
{
    for (QCheckBox* b : ColumnSwitches)
        if (b->text() == title) return b;
    return nullptr;
}

void TFormStudentSZiLiao::cbmSexClick(QCheckBox* box)
{
    const auto& all = StudentProfile::profileColumns();
    for (int c = 5; c < all.size(); ++c)
        if (all[c].title == box->text()) DBGrid1->setColumnHidden(c, !box->isChecked());
    fitColumnsNow(DBGrid1);
}

bool TFormStudentSZiLiao::post(RecordModel& m, int row)
{
    if (row < 0 || row >= m.rowCount() || !m.isDirty(row)) return true;
    try {
        const auto saved = svc_.save(m.record(row), m.pending(row));
        if (!saved) return false;
        loading_ = true;
        m.replaceRecord(row, *saved);
        loading_ = false;
        if (&m == &model2_) ButtonSave->setEnabled(m.isDirty(current2()));
        return true;
    } catch (const DbError& e) {
        p_.error(StudentFields::dbMessage(e.message()));
        return false;
    }
}

void TFormStudentSZiLiao::BitBtn1Click()
{
    if (!post(model1_, DBGrid1->currentIndex().row())) return;
    try {
        const auto rows = svc_.listClass(ComboBoxYears1->currentText(), ComboBoxGrade1->currentText(), ComboBoxClass1->currentText());
        if (!rows) return;
        loading_ = true;
        model1_.setRows(*rows);
        loading_ = false;
    } catch (const DbError& e) {
        loading_ = false;
        p_.error(StudentFields::dbMessage(e.message()));
    }
}

void TFormStudentSZiLiao::BitBtnsaveasClick()
{
    if (!post(model1_, DBGrid1->currentIndex().row())) return;
    svc_.exportShown(model1_.records(), shownColumns(), ComboBoxGrade1->currentText(), ComboBoxClass1->currentText());
}

int TFormStudentSZiLiao::current2() const
{
    const int r = DBGrid2->currentIndex().row();
    return r >= 0 ? r : (model2_.isEmpty() ? -1 : 0);
}

void TFormStudentSZiLiao::BitBtnchaxunClick()
{
    if (!post(model2_, current2())) return;
    try {
        const auto rows = svc_.listClass(ComboBoxYears2->currentText(), ComboBoxGrade2->currentText(), ComboBoxClass2->currentText());
        if (!rows) return;
        loading_ = true;
        model2_.setRows(*rows);
        if (!rows->isEmpty()) DBGrid2->setCurrentIndex(model2_.index(0, 0));
        loading_ = false;
        showCurrent();
    } catch (const DbError& e) {
        loading_ = false;
        p_.error(StudentFields::dbMessage(e.message()));
    }
}

void TFormStudentSZiLiao::showCurrent()
{
    const int row = current2();
    loading_ = true;
    const bool any = row >= 0;
    LabelName->setText(any ? model2_.text(row, QStringLiteral("Uname")) : QString());
    ComboBoxGroup->setEditText(any ? model2_.text(row, q("小组号")) : QString());
    ComboBoxJiuDu->setEditText(any ? model2_.text(row, QStringLiteral("jiudufangshi")) : QString());
    ComboBoxWaiDi->setEditText(any ? model2_.text(row, q("外地生性质")) : QString());
    EditBirthday->setText(any ? model2_.text(row, QStringLiteral("birthday")) : QString());
    const QString sex = any ? model2_.text(row, QStringLiteral("sex")) : QString();
    ComboBoxSex->setCurrentIndex(ComboBoxSex->findText(sex));
    ButtonSave->setEnabled(any && model2_.isDirty(row));
    loading_ = false;
}

void TFormStudentSZiLiao::editField(const QString& field, const QString& text)
{
    if (loading_) return;
    const int row = current2();
    if (row < 0) return;
    loading_ = true;
    model2_.setText(row, field, text);
    loading_ = false;
    ButtonSave->setEnabled(model2_.isDirty(row));
}

void TFormStudentSZiLiao::ButtonSaveClick()
{
    // A refused post leaves the row in editing, with the message shown.
    post(model2_, current2());
    ButtonSave->setEnabled(model2_.isDirty(current2()));
}

}  // namespace oa
