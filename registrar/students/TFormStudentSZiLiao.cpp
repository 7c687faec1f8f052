/*
 * Two-tab window over one class's students. Each tab loads its list through svc_.listClass from
 * its own year, grade and class selectors. The first tab shows profile columns, of which the first
 * five always show, with a check box for each optional column and an export of the visible
 * columns. The second lists a few statistics fields and edits the current row through widgets
 * beside the grid. post saves a dirty row and swaps in the record that svc_ returns; it runs when
 * the cursor leaves a row, on Enter or submit, and before any reload or export. loading_ is raised
 * around each change made by code, so the edit and cursor handlers skip those changes.
 */
#include "registrar/students/TFormStudentSZiLiao.h"

#include "common/config/VarSet.h"
#include "common/ui/GridColumns.h"
#include "common/ui/SelectorGridPanel.h"
#include "registrar/base/ListHelpers.h"
#include "registrar/students/StudentFields.h"
#include "registrar/students/GridNavigator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace oa {

namespace {
QString q(const char* s) { return QString::fromUtf8(s); }

// A tab of the window: the family's panel, filled in by the window.
class Tab : public SelectorGridPanel {
public:
    explicit Tab(const QString& name) : SelectorGridPanel(name, QString()) {}
    using SelectorGridPanel::addButton;
    using SelectorGridPanel::addEdit;
    using SelectorGridPanel::addField;
    using SelectorGridPanel::addLine;
    using SelectorGridPanel::addSelector;
    using SelectorGridPanel::grid;
    using SelectorGridPanel::setGridModel;
    using SelectorGridPanel::setSideWidth;

    // The three class selectors every tab starts with; they take any text typed.
    QList<QComboBox*> classSelectors(const QString& suffix)
    {
        // The order is years, grade, class, and the callers read indices 0, 1 and 2 in that order;
        // the boxes are editable, so a value not in the lists can be typed.
        QList<QComboBox*> out;
        out << addSelector(q("学年度："), QStringLiteral("ComboBoxYears") + suffix)
            << addSelector(q("级别："), QStringLiteral("ComboBoxGrade") + suffix)
            << addSelector(q("班别："), QStringLiteral("ComboBoxClass") + suffix);
        for (QComboBox* c : out) c->setEditable(true);
        return out;
    }
    QComboBox* editableSelector(const QString& label, const QString& name)
    {
        QComboBox* c = addSelector(label, name, Row::Side);
        c->setEditable(true);
        return c;
    }
};

const QList<RecordModel::Col>& statsColumns()
{
    // A function-local static, built once on first call. Only sex, birthday, group number,
    // attendance mode and non-local status are editable. Two field names are Chinese column names,
    // which showCurrent and connectStatsEdits use with the same q() text.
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
    // Columns from index 5 on are editable and start hidden; the first five are read-only. For
    // example, with eight profile columns, indices 5, 6 and 7 are editable.
    for (int i = 0; i < StudentProfile::profileColumns().size(); ++i) {
        const FieldColumn& c = StudentProfile::profileColumns()[i];
        cols.append({c.field, c.title, i >= 5});
    }
    model1_.setColumns(cols);
    model2_.setColumns(statsColumns());

    // The tabs must exist before connectControls, which uses both grids' selection models and the
    // side widgets.
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(addProfileTab(), q("学生学籍资料"));
    PageControl1->addTab(addStatsTab(), q("学籍统计资料"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(PageControl1);

    connectControls();

    // A database error while filling is shown rather than thrown, so the window is still built.
    try {
        FormShow();
    } catch (const DbError& e) {
        p_.error(StudentFields::dbMessage(e.message()));
    }
}

void TFormStudentSZiLiao::connectControls()
{
    // The row being left is posted after the cursor has already moved; a refused post keeps its
    // edits pending in the model but does not move the cursor back.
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
    // editField raises loading_ around its own write, so typing into a side field does not refill
    // that same field.
    connect(&model2_, &QAbstractItemModel::dataChanged, this, [this] {
        if (!loading_) showCurrent();
    });
    connectStatsEdits();
}

// The fields beside the editing list write into its current row.
void TFormStudentSZiLiao::connectStatsEdits()
{
    const QList<QPair<QComboBox*, QString>> lists = {
        {ComboBoxGroup, q("小组号")},
        {ComboBoxJiuDu, QStringLiteral("jiudufangshi")},
        {ComboBoxWaiDi, q("外地生性质")},
        {ComboBoxSex, QStringLiteral("sex")},
    };
    // currentTextChanged also fires when showCurrent sets the text, and editField ignores those
    // calls while loading_ is set. The birthday edit uses textEdited, which only fires when the
    // user types.
    for (const auto& [box, field] : lists)
        connect(box, &QComboBox::currentTextChanged, this, [this, f = field](const QString& t) { editField(f, t); });
    connect(EditBirthday, &QLineEdit::textEdited, this, [this](const QString& t) { editField(QStringLiteral("birthday"), t); });
}

// The second tab: the fields most often collected, edited beside the list.
QWidget* TFormStudentSZiLiao::addStatsTab()
{
    auto* tab = new Tab(QStringLiteral("TabStats"));
    const QList<QComboBox*> pick = tab->classSelectors(QStringLiteral("2"));
    ComboBoxYears2 = pick[0];
    ComboBoxGrade2 = pick[1];
    ComboBoxClass2 = pick[2];
    auto* search = tab->addButton(q("查询"), QStringLiteral("BitBtnchaxun"), Tab::Row::Selectors);
    connect(search, &QPushButton::clicked, this, [this] { BitBtnchaxunClick(); });
    tab->setGridModel(&model2_);
    DBGrid2 = tab->grid();
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));

    constexpr Tab::Row side = Tab::Row::Side;
    tab->setSideWidth(240);
    LabelName = tab->addField(q("姓名"), new QLabel, QStringLiteral("LabelName"), side);
    ComboBoxGroup = tab->editableSelector(q("小组号"), QStringLiteral("ComboBoxGroup"));
    ComboBoxJiuDu = tab->editableSelector(q("就读方式"), QStringLiteral("ComboBoxJiuDu"));
    ComboBoxWaiDi = tab->editableSelector(q("外地生性质"), QStringLiteral("ComboBoxWaiDi"));
    EditBirthday = tab->addEdit(q("出生日期"), QStringLiteral("EditBirthday"), side);
    // Sex is not editable, so only 男 or 女 can be chosen; any other stored value leaves the box
    // blank.
    ComboBoxSex = tab->addSelector(q("性别"), QStringLiteral("ComboBoxSex"), side);
    ComboBoxSex->addItems({q("男"), q("女")});
    ButtonSave = tab->addButton(q("保存"), QStringLiteral("ButtonSave"), side);
    // Save starts disabled and is later enabled only while the current statistics row has unsaved
    // changes.
    ButtonSave->setEnabled(false);
    connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
    return tab;
}

// The first tab: a class's profile with a switch per optional column.
QWidget* TFormStudentSZiLiao::addProfileTab()
{
    auto* tab = new Tab(QStringLiteral("TabProfile"));
    const QList<QComboBox*> pick = tab->classSelectors(QStringLiteral("1"));
    ComboBoxYears1 = pick[0];
    ComboBoxGrade1 = pick[1];
    ComboBoxClass1 = pick[2];
    auto* search = tab->addButton(q("查询"), QStringLiteral("BitBtn1"), Tab::Row::Selectors);
    auto* saveAs = tab->addButton(q("导出EXCEL"), QStringLiteral("BitBtnsaveas"), Tab::Row::Selectors);
    connect(search, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(saveAs, &QPushButton::clicked, this, [this] { BitBtnsaveasClick(); });

    auto* switches = new QWidget;
    switches->setObjectName(QStringLiteral("PanelSwitches"));
    auto* sg = new QGridLayout(switches);
    // Ten switches a line: four lines that fit a 1,024 px screen.
    constexpr int perLine = 10;
    int k = 0;
    for (const QString& title : StudentProfile::switchTitles()) {
        auto* box = new QCheckBox(title, switches);
        ColumnSwitches << box;
        // Switch k goes to row k / 10, column k % 10; for example, switch 23 lands on row 2,
        // column 3.
        sg->addWidget(box, k / perLine, k % perLine);
        ++k;
        connect(box, &QCheckBox::clicked, this, [this, box] { cbmSexClick(box); });
    }
    tab->addLine(switches);

    tab->setGridModel(&model1_);
    DBGrid1 = tab->grid();
    // All optional columns start hidden, matching the switches, which start unchecked.
    for (int c = 5; c < model1_.columnCount(); ++c) DBGrid1->setColumnHidden(c, true);
    return tab;
}

// loading_ stays set while the lists are filled, so the currentTextChanged signals they raise
// write nothing into model2_.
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

    // Without the permission, all six class selectors are disabled.
    const bool mayChoose = svc_.mayChooseClass(tname_);
    for (QComboBox* c : {ComboBoxYears1, ComboBoxGrade1, ComboBoxClass1, ComboBoxYears2, ComboBoxGrade2, ComboBoxClass2})
        c->setEnabled(mayChoose);
    // The head-teacher class is looked up with the first tab's current term and then overrides
    // both tabs' selectors.
    if (const auto head = svc_.headTeacherClass(ComboBoxYears1->currentText(), tname_)) {
        for (QComboBox* c : {ComboBoxYears1, ComboBoxYears2}) c->setEditText(head->years);
        for (QComboBox* c : {ComboBoxGrade1, ComboBoxGrade2}) c->setEditText(head->grade);
        for (QComboBox* c : {ComboBoxClass1, ComboBoxClass2}) c->setEditText(head->cls);
    } else if (!mayChoose) {
        // Neither the permission nor a class of one's own: nothing to show.
        for (QComboBox* c : {ComboBoxYears1, ComboBoxYears2}) c->setEditText(QString());
    }
    loading_ = false;
    // The window opens on the first tab, but only the second tab's list is loaded here; the first
    // tab's list loads when its 查询 is pressed.
    PageControl1->setCurrentIndex(0);
    BitBtnchaxunClick();
}

// Grid column indices equal profileColumns indices, because model1_ was built from that list in
// order.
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

// Every optional column whose title matches the switch is shown or hidden; the first five columns
// are never touched. Column widths are then refitted.
void TFormStudentSZiLiao::cbmSexClick(QCheckBox* box)
{
    const auto& all = StudentProfile::profileColumns();
    for (int c = 5; c < all.size(); ++c)
        if (all[c].title == box->text()) DBGrid1->setColumnHidden(c, !box->isChecked());
    fitColumnsNow(DBGrid1);
}

bool TFormStudentSZiLiao::post(RecordModel& m, int row)
{
    // Returns true when there is nothing to write: a row out of range, including -1 when there is
    // no cursor, or a row with no pending edits.
    if (row < 0 || row >= m.rowCount() || !m.isDirty(row)) return true;
    try {
        const auto saved = svc_.save(m.record(row), m.pending(row));
        // nullopt from save means it was refused, and the edits stay pending in the model.
        if (!saved) return false;
        loading_ = true;
        m.replaceRecord(row, *saved);
        loading_ = false;
        // The Save button follows the current row, which may differ from the posted row after a
        // cursor move.
        if (&m == &model2_) ButtonSave->setEnabled(m.isDirty(current2()));
        return true;
    } catch (const DbError& e) {
        p_.error(StudentFields::dbMessage(e.message()));
        return false;
    }
}

// Posts first; an empty result from listClass leaves the list as it was. loading_ is cleared in
// the catch as well, so the flag does not stay set after an error.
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

// Posts the current row first so the export sees saved values, then passes only the visible
// columns.
void TFormStudentSZiLiao::BitBtnsaveasClick()
{
    if (!post(model1_, DBGrid1->currentIndex().row())) return;
    svc_.exportShown(model1_.records(), shownColumns(), ComboBoxGrade1->currentText(), ComboBoxClass1->currentText());
}

// With no cursor, row 0 stands in when rows exist: 12 rows and no current index give 0, while an
// empty model gives -1.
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
        // Moving the cursor under loading_ keeps the move from posting. The explicit showCurrent
        // after it also covers an empty list, where the cursor does not move.
        if (!rows->isEmpty()) DBGrid2->setCurrentIndex(model2_.index(0, 0));
        loading_ = false;
        showCurrent();
    } catch (const DbError& e) {
        loading_ = false;
        p_.error(StudentFields::dbMessage(e.message()));
    }
}

// Fills the side widgets from the current row, or blanks them when there is none; findText gives
// -1 for a sex that is neither 男 nor 女, which clears the box.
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

// Writes the text into the current row; Save is enabled while that row differs from what is
// stored.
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
    // After a refused post the row stays dirty, so Save stays enabled.
    ButtonSave->setEnabled(model2_.isDirty(current2()));
}

}  // namespace oa
