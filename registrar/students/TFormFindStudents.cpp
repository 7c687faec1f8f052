#include "registrar/students/TFormFindStudents.h"

#include "common/ui/GridColumns.h"
#include "registrar/base/ListHelpers.h"
#include "registrar/students/GridNavigator.h"
#include "registrar/students/TFormAddOneStu.h"
#include "registrar/students/TFormStudentBianDong.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

namespace oa {

namespace {
QString q(const char* s) { return QString::fromUtf8(s); }

}  // namespace

TFormFindStudents::TFormFindStudents(Session& s, Prompter& p, QWidget* parent)
    : QWidget(parent), p_(p), roll_(s, p), changes_(s, p)
{
    setObjectName(QStringLiteral("TFormFindStudents"));
    setWindowTitle(q("学生资料列示"));
    setAttribute(Qt::WA_DeleteOnClose);
    runDialog_ = [](QDialog* d) { d->exec(); };

    QList<RecordModel::Col> cols;
    for (const FieldColumn& c : StudentFields::listColumns()) cols.append({c.field, c.title, true});
    model_.setColumns(cols);
    // Uncounted students stand out.
    model_.setHighlight([](const RecordModel& m, int row) { return m.text(row, QStringLiteral("jifen")) == q("否"); });
    model_.setSubmitHandler([this] { return postRow(currentRow()); });

    DBGrid1 = new QTableView(this);
    DBGrid1->setModel(&model_);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Double-click opens the student's scores; typing or F2 edits a cell.
    DBGrid1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    DBGrid1->verticalHeader()->setDefaultSectionSize(22);
    fitColumns(DBGrid1);
    postOnEnter(DBGrid1, [this] { postRow(currentRow()); });

    QWidget* panel = buildSidePanel();

    auto* h = new QHBoxLayout(this);
    h->addWidget(DBGrid1, 1);
    h->addWidget(panel);

    connectControls();

    try {
        FormShow();
    } catch (const DbError& e) {
        p_.error(StudentFields::dbMessage(e.message()));
    }
}

void TFormFindStudents::connectControls()
{
    connect(BitBtnchaxun, &QPushButton::clicked, this, [this] { BitBtnchaxunClick(); });
    // Ctrl+F, a name, Enter: the search without the mouse.
    connect(EditName, &QLineEdit::returnPressed, this, [this] { BitBtnchaxunClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] {
        if (BitBtn1->isEnabled()) BitBtn1Click();
    });
    connect(BitBtnAdd, &QPushButton::clicked, this, [this] { BitBtnAddClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtnDel, &QPushButton::clicked, this, [this] { BitBtnDelClick(); });
    connect(BitBtnClearZuoweIHao, &QPushButton::clicked, this, [this] { BitBtnClearZuoweIHaoClick(); });
    connect(BitBtnsePassWord, &QPushButton::clicked, this, [this] { BitBtnsePassWordClick(); });
    connect(BitBtnsaveas, &QPushButton::clicked, this, [this] { BitBtnsaveasClick(); });
    connect(BitBtnTongMing, &QPushButton::clicked, this, [this] { BitBtnTongMingClick(); });
    connect(BitBtnDelAllStudent, &QPushButton::clicked, this, [this] { BitBtnDelAllStudentClick(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    for (QComboBox* c : {ComboBoxYears, ComboBoxGrade, ComboBoxClass, ComboBoxStatus})
        connect(c, &QComboBox::currentTextChanged, this, [this] { filterChanged(); });
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex&, const QModelIndex& previous) {
                if (previous.isValid() && !posting_) postRow(previous.row());
            });
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        EditName->setFocus();
        EditName->selectAll();
    });
}

// The right-hand panel: the filters, the search, the counts, the actions and the copy target.
QWidget* TFormFindStudents::buildSidePanel()
{
    auto* panel = new QWidget(this);
    panel->setFixedWidth(240);
    auto* g = new QGridLayout(panel);
    int r = 0;
    auto addRow = [&](const QString& label, QWidget* w) {
        g->addWidget(new QLabel(label, panel), r, 0);
        g->addWidget(w, r++, 1);
    };
    ComboBoxYears = new QComboBox(panel);
    ComboBoxGrade = new QComboBox(panel);
    ComboBoxClass = new QComboBox(panel);
    for (QComboBox* c : {ComboBoxYears, ComboBoxGrade, ComboBoxClass}) c->setEditable(true);
    EditName = new QLineEdit(panel);
    ComboBoxStatus = new QComboBox(panel);
    ComboBoxStatus->addItems({q("在校"), q("离校")});
    addRow(q("学年度："), ComboBoxYears);
    addRow(q("级别："), ComboBoxGrade);
    addRow(q("班别："), ComboBoxClass);
    addRow(q("姓名："), EditName);
    addRow(q("状态:"), ComboBoxStatus);
    BitBtnchaxun = new QPushButton(q("查询"), panel);
    g->addWidget(BitBtnchaxun, r++, 0, 1, 2);
    LabelTotal = new QLabel(panel);
    LabelCounted = new QLabel(panel);
    LabelUncounted = new QLabel(panel);
    LabelUncounted->setStyleSheet(QStringLiteral("background-color: yellow"));
    for (QLabel* l : {LabelTotal, LabelCounted, LabelUncounted}) g->addWidget(l, r++, 0, 1, 2);
    auto addButton = [&](const QString& caption) {
        auto* b = new QPushButton(caption, panel);
        g->addWidget(b, r++, 0, 1, 2);
        return b;
    };
    BitBtn1 = addButton(q("显示该生成绩"));
    BitBtnAdd = addButton(q("新增学生"));
    BitBtn2 = addButton(q("学生离校变动"));
    BitBtnDel = addButton(q("删除一个学生"));
    BitBtnClearZuoweIHao = addButton(q("清空考试编号"));
    BitBtnsePassWord = addButton(q("设置学生密码"));
    BitBtnsaveas = addButton(q("另存为EXCEL"));
    BitBtnTongMing = addButton(q("同名学生检查"));
    BitBtnDelAllStudent = addButton(q("删除全部学生"));
    Button3 = addButton(q("把查旬结果复制到"));
    ComboBoxToYears = new QComboBox(panel);
    ComboBoxToGrade = new QComboBox(panel);
    ComboBoxToYears->setEditable(true);
    ComboBoxToGrade->setEditable(true);
    addRow(q("学年度："), ComboBoxToYears);
    addRow(q("级别："), ComboBoxToGrade);
    g->setRowStretch(r, 1);
    BitBtn1->setEnabled(false);
    return panel;
}

void TFormFindStudents::setShowMark(std::function<void(const ShowMarkRequest&)> f)
{
    showMark_ = std::move(f);
    BitBtn1->setEnabled(bool(showMark_));
}

void TFormFindStudents::FormShow()
{
    Session& s = roll_.session();
    FillVarList(s, QStringLiteral("xueqi"), ComboBoxYears);
    FillVarList(s, QStringLiteral("grade"), ComboBoxGrade);
    FillVarList(s, QStringLiteral("class"), ComboBoxClass);
    FillVarList(s, QStringLiteral("xueqi"), ComboBoxToYears);
    FillVarList(s, QStringLiteral("grade"), ComboBoxToGrade);
    for (QComboBox* c : {ComboBoxYears, ComboBoxGrade, ComboBoxClass, ComboBoxToYears, ComboBoxToGrade}) c->setEditText(QString());
    SelectVarCurrent(s, QStringLiteral("nowxueqi"), ComboBoxYears);
    ComboBoxStatus->setCurrentIndex(0);
    model_.close();
}

int TFormFindStudents::currentRow() const
{
    const int r = DBGrid1->currentIndex().row();
    if (r >= 0) return r;
    return model_.isEmpty() ? -1 : 0;
}

void TFormFindStudents::setCurrentRow(int row)
{
    const int col = std::max(0, DBGrid1->currentIndex().column());
    DBGrid1->setCurrentIndex(model_.index(row, col));
}

ShowMarkRequest TFormFindStudents::classFilter() const
{
    ShowMarkRequest r;
    r.years = ComboBoxYears->currentText();
    r.grade = ComboBoxGrade->currentText();
    r.cls = ComboBoxClass->currentText();
    return r;
}

void TFormFindStudents::guarded(const std::function<void()>& f)
{
    try {
        f();
    } catch (const DbError& e) {
        // Registrar shows the database's message and keeps the window; a transaction left nothing half-done.
        p_.error(StudentFields::dbMessage(e.message()));
    }
}

void TFormFindStudents::runDialog(QDialog* d)
{
    if (runDialog_) runDialog_(d);
}

void TFormFindStudents::filterChanged()
{
    posting_ = true;
    model_.close();
    posting_ = false;
}

void TFormFindStudents::showRows(const QList<QSqlRecord>& rows, bool withCounts)
{
    posting_ = true;
    model_.setRows(rows);
    if (!rows.isEmpty()) DBGrid1->setCurrentIndex(model_.index(0, 0));
    posting_ = false;
    if (withCounts) fillCounts(rows);
}

void TFormFindStudents::fillCounts(const QList<QSqlRecord>& rows)
{
    const RollCounts c = StudentRoll::counts(rows);
    LabelTotal->setText(q("总人数") + QString::number(c.total) + q(" 人"));
    LabelCounted->setText(q("其中计分") + QString::number(c.counted) + q(" 人"));
    LabelUncounted->setText(q("不计分") + QString::number(c.uncounted()) + q(" 人"));
}

void TFormFindStudents::rerun()
{
    if (!lastQuery_) return;
    // A repeated search counts what it lists: counts left from before a departure, an enrolment or a
    // deletion would be wrong.
    guarded([this] { showRows(lastQuery_(), lastCounted_); });
}

bool TFormFindStudents::postRow(int row)
{
    if (row < 0 || row >= model_.rowCount() || !model_.isDirty(row)) return true;
    bool ok = false;
    guarded([&] {
        QSqlRecord current;
        const auto saved = roll_.saveEdit(model_.record(row), model_.pending(row), &current);
        if (!saved) {
            // Overtaken by another desktop: the row shows what is stored now.
            if (!current.isEmpty()) model_.replaceRecord(row, current);
            return;
        }
        if (saved->isEmpty()) {
            p_.error(q("这个学生已经不在学生资料中，请重新查询。"));
            return;
        }
        model_.replaceRecord(row, *saved);
        ok = true;
    });
    return ok;
}

bool TFormFindStudents::postPending()
{
    for (int row = model_.firstDirtyRow(); row >= 0; row = model_.firstDirtyRow())
        if (!postRow(row)) return false;
    return true;
}

bool TFormFindStudents::needRows(bool rowsRequired)
{
    if (!model_.isOpen() || (rowsRequired && model_.isEmpty())) {
        p_.message(StudentRoll::caption(), q("请先查询学生记录！"), Prompter::Icon::Information);
        return false;
    }
    return postPending();
}

void TFormFindStudents::BitBtnchaxunClick()
{
    if (!postPending()) return;
    const StudentFilter f{ComboBoxYears->currentText(), ComboBoxGrade->currentText(), ComboBoxClass->currentText(),
                          EditName->text(), ComboBoxStatus->currentText() == q("在校")};
    guarded([&] {
        const auto rows = roll_.search(f);
        if (!rows) return;
        searchedYear_ = f.years;
        lastQuery_ = [this, f] { return roll_.search(f).value_or(QList<QSqlRecord>()); };
        lastCounted_ = true;
        showRows(*rows, true);
    });
}

void TFormFindStudents::BitBtn1Click()
{
    if (!needRows() || !showMark_) return;
    const QSqlRecord& r = model_.record(currentRow());
    ShowMarkRequest req;
    req.years = searchedYear_;
    req.grade = r.value(QStringLiteral("grade")).toString();
    req.cls = r.value(QStringLiteral("class")).toString();
    req.number = fieldText(r.value(QStringLiteral("Number")));
    req.uname = r.value(QStringLiteral("Uname")).toString();
    QPointer<TFormFindStudents> self(this);
    req.classFilter = [self] { return self ? self->classFilter() : ShowMarkRequest(); };
    showMark_(req);
}

void TFormFindStudents::BitBtnAddClick()
{
    if (!needRows(false)) return;
    guarded([this] {
        TFormAddOneStu d(changes_, roll_.session(), this);
        d.FormShow(searchedYear_, ComboBoxGrade->currentText(), ComboBoxClass->currentText());
        runDialog(&d);
    });
    rerun();
}

void TFormFindStudents::BitBtn2Click()
{
    // The dialog works on the current student: without one there is nothing to change.
    if (!needRows()) return;
    const int id = model_.record(currentRow()).value(QStringLiteral("id")).toInt();
    guarded([&] {
        TFormStudentBianDong d(changes_, roll_.session(), this);
        d.FormShow(id);
        runDialog(&d);
    });
    rerun();
}

void TFormFindStudents::BitBtnDelClick()
{
    if (!needRows()) return;
    const int row = currentRow();
    guarded([&] {
        if (roll_.deleteOne(model_.record(row))) {
            posting_ = true;
            model_.removeRecord(row);
            posting_ = false;
            if (lastCounted_) fillCounts(model_.records());
        }
    });
}

void TFormFindStudents::BitBtnClearZuoweIHaoClick()
{
    if (!needRows()) return;
    guarded([this] {
        if (roll_.clearExamNumbers(model_.records())) rerun();
    });
}

void TFormFindStudents::BitBtnsePassWordClick()
{
    if (!needRows()) return;
    guarded([this] {
        if (roll_.setPasswords(model_.records())) rerun();
    });
}

void TFormFindStudents::BitBtnsaveasClick()
{
    if (!needRows()) return;
    roll_.exportList(model_.records(), ComboBoxGrade->currentText(), ComboBoxClass->currentText());
    setCurrentRow(0);
}

void TFormFindStudents::BitBtnTongMingClick()
{
    if (!postPending()) return;
    const QString years = ComboBoxYears->currentText();
    const QString grade = ComboBoxGrade->currentText();
    guarded([&] {
        const auto rows = roll_.duplicateNames(years, grade);
        if (!rows) return;
        searchedYear_ = years;
        lastQuery_ = [this, years, grade] { return roll_.duplicateNames(years, grade).value_or(QList<QSqlRecord>()); };
        lastCounted_ = false;
        showRows(*rows, false);
    });
}

void TFormFindStudents::BitBtnDelAllStudentClick()
{
    if (!needRows()) return;
    guarded([this] {
        if (roll_.deleteAll(model_.records())) showRows({}, lastCounted_);
    });
}

void TFormFindStudents::Button3Click()
{
    if (ComboBoxToYears->currentText().isEmpty() || ComboBoxToGrade->currentText().isEmpty()) {
        // The service names what is missing.
        guarded([this] { roll_.promote(model_.records(), ComboBoxToYears->currentText(), ComboBoxToGrade->currentText()); });
        return;
    }
    if (!needRows()) return;
    guarded([this] {
        const PromotionResult r =
            roll_.promote(model_.records(), ComboBoxToYears->currentText(), ComboBoxToGrade->currentText(),
                          [](int) { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }, currentRow());
        if (!r.yearAdded) return;
        // The new year is offered at once, without touching what is chosen or listed.
        for (QComboBox* c : {ComboBoxYears, ComboBoxToYears}) {
            const QSignalBlocker block(c);
            const QString was = c->currentText();
            FillVarList(roll_.session(), QStringLiteral("xueqi"), c);
            c->setEditText(was);
        }
    });
    setCurrentRow(0);
}

}  // namespace oa
