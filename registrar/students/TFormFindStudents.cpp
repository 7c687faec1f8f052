/*
 * Runs the student-list window: the side column's filters feed StudentRoll searches, whose rows
 * fill an editable grid model. Edited rows are written through saveEdit when the current row
 * moves, on Enter, on submit, or before any command, via needRows and postPending. The enrol and
 * departure dialogs and the changing commands are followed by rerun, which repeats the last search
 * kept in lastQuery_ so rows and counts match the database. posting_ is raised while the window
 * itself replaces or moves rows, so the row-change handler does not post a row then. Database
 * errors from any step are caught by guarded and shown, and the window stays open.
 */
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
// The captions are UTF-8 char literals; this turns them into QString.
QString q(const char* s) { return QString::fromUtf8(s); }

}  // namespace

TFormFindStudents::TFormFindStudents(Session& s, Prompter& p, QWidget* parent)
    : SelectorGridPanel(QStringLiteral("TFormFindStudents"), q("学生资料列示"), parent), p_(p), roll_(s, p), changes_(s, p)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // runDialog() goes through this member; by default each dialog runs modally.
    runDialog_ = [](QDialog* d) { d->exec(); };

    QList<RecordModel::Col> cols;
    for (const FieldColumn& c : StudentFields::listColumns()) cols.append({c.field, c.title, true});
    model_.setColumns(cols);
    // Uncounted students stand out.
    model_.setHighlight([](const RecordModel& m, int row) { return m.text(row, QStringLiteral("jifen")) == q("否"); });
    // The return value tells the model whether saveEdit accepted the current row.
    model_.setSubmitHandler([this] { return postRow(currentRow()); });

    setGridModel(&model_);
    // Single cells are selected, so typing edits only the cell under the cursor.
    grid()->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Double-click opens the student's scores; typing or F2 edits a cell.
    grid()->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    grid()->verticalHeader()->setDefaultSectionSize(22);
    // Enter writes the current row at once instead of waiting for a row change.
    postOnEnter(grid(), [this] { postRow(currentRow()); });

    addControls();
    connectControls();
    // Filling the lists reads the database, so an error here is shown instead of escaping the
    // constructor.
    guarded([this] { FormShow(); });
}

namespace {
// Each button of the side column and what it calls.
struct Command {
    const char* caption;
    const char* name;
    // Member function called on this window when the button is clicked.
    void (TFormFindStudents::*click)();
};
}  // namespace

// The column beside the grid: the filters, the search, the counts, the actions and the copy target.
void TFormFindStudents::addControls()
{
    constexpr Row side = Row::Side;
    setSideWidth(240);
    ComboBoxYears = addSelector(q("学年度："), QStringLiteral("ComboBoxYears"), side);
    ComboBoxGrade = addSelector(q("级别："), QStringLiteral("ComboBoxGrade"), side);
    ComboBoxClass = addSelector(q("班别："), QStringLiteral("ComboBoxClass"), side);
    EditName = addEdit(q("姓名："), QStringLiteral("EditName"), side);
    ComboBoxStatus = addSelector(q("状态:"), QStringLiteral("ComboBoxStatus"), side);
    ComboBoxStatus->addItems({q("在校"), q("离校")});
    auto* search = addButton(q("查询"), QStringLiteral("BitBtnchaxun"), side);
    connect(search, &QPushButton::clicked, this, [this] { BitBtnchaxunClick(); });
    LabelTotal = addNote(QString(), side);
    LabelCounted = addNote(QString(), side);
    LabelUncounted = addNote(QString(), side);
    LabelTotal->setObjectName(QStringLiteral("LabelTotal"));
    LabelCounted->setObjectName(QStringLiteral("LabelCounted"));
    LabelUncounted->setObjectName(QStringLiteral("LabelUncounted"));
    LabelUncounted->setStyleSheet(QStringLiteral("background-color: yellow"));
    // The array order is the order of the buttons in the column.
    static const Command commands[] = {
        {"显示该生成绩", "BitBtn1", &TFormFindStudents::BitBtn1Click},
        {"新增学生", "BitBtnAdd", &TFormFindStudents::BitBtnAddClick},
        {"学生离校变动", "BitBtn2", &TFormFindStudents::BitBtn2Click},
        {"删除一个学生", "BitBtnDel", &TFormFindStudents::BitBtnDelClick},
        {"清空考试编号", "BitBtnClearZuoweIHao", &TFormFindStudents::BitBtnClearZuoweIHaoClick},
        {"设置学生密码", "BitBtnsePassWord", &TFormFindStudents::BitBtnsePassWordClick},
        {"另存为EXCEL", "BitBtnsaveas", &TFormFindStudents::BitBtnsaveasClick},
        {"同名学生检查", "BitBtnTongMing", &TFormFindStudents::BitBtnTongMingClick},
        {"删除全部学生", "BitBtnDelAllStudent", &TFormFindStudents::BitBtnDelAllStudentClick},
        {"把查旬结果复制到", "Button3", &TFormFindStudents::Button3Click},
    };
    for (const Command& c : commands) {
        // Two commands a line: the whole column fits a 1,024 x 768 screen with the backup reminder showing.
        auto* b = addButton(q(c.caption), QString::fromLatin1(c.name), Row::SideHalf);
        // The member pointer is captured by value because the loop variable does not outlive the
        // loop.
        connect(b, &QPushButton::clicked, this, [this, click = c.click] { (this->*click)(); });
    }
    // Found by the object name given in the table; it stays disabled until setShowMark supplies a
    // handler.
    BitBtn1 = findChild<QPushButton*>(QStringLiteral("BitBtn1"));
    BitBtn1->setEnabled(false);
    ComboBoxToYears = addSelector(q("学年度："), QStringLiteral("ComboBoxToYears"), side);
    ComboBoxToGrade = addSelector(q("级别："), QStringLiteral("ComboBoxToGrade"), side);
    // Editable, so a year, grade or class missing from the lists can still be typed.
    for (QComboBox* c : {ComboBoxYears, ComboBoxGrade, ComboBoxClass, ComboBoxToYears, ComboBoxToGrade}) c->setEditable(true);
}

void TFormFindStudents::connectControls()
{
    // Ctrl+F, a name, Enter: the search without the mouse.
    connect(EditName, &QLineEdit::returnPressed, this, [this] { BitBtnchaxunClick(); });
    connect(grid(), &QTableView::doubleClicked, this, [this] {
        // Without a show-mark handler a double-click does nothing.
        if (BitBtn1->isEnabled()) BitBtn1Click();
    });
    // Any filter change closes the list: the rows no longer match, and needRows then asks for a
    // new search.
    for (QComboBox* c : {ComboBoxYears, ComboBoxGrade, ComboBoxClass, ComboBoxStatus})
        connect(c, &QComboBox::currentTextChanged, this, [this] { filterChanged(); });
    connect(grid()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex&, const QModelIndex& previous) {
                // Posts the row being left; skipped while the window itself is moving or replacing
                // rows.
                if (previous.isValid() && !posting_) postRow(previous.row());
            });
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        EditName->setFocus();
        EditName->selectAll();
    });
}

void TFormFindStudents::setShowMark(std::function<void(const ShowMarkRequest&)> f)
{
    showMark_ = std::move(f);
    // An empty function disables the button again.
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
    // Cleared after filling so no filter starts chosen; only the year is then set from nowxueqi.
    for (QComboBox* c : {ComboBoxYears, ComboBoxGrade, ComboBoxClass, ComboBoxToYears, ComboBoxToGrade}) c->setEditText(QString());
    SelectVarCurrent(s, QStringLiteral("nowxueqi"), ComboBoxYears);
    ComboBoxStatus->setCurrentIndex(0);
    model_.close();
}

int TFormFindStudents::currentRow() const
{
    const int r = grid()->currentIndex().row();
    if (r >= 0) return r;
    // With no current cell the first row counts as current; -1 only for an empty list, e.g. a
    // fresh list of 3 rows with no current cell gives 0.
    return model_.isEmpty() ? -1 : 0;
}

void TFormFindStudents::setCurrentRow(int row)
{
    // Keeps the current column; with no current cell the column -1 becomes 0.
    const int col = std::max(0, grid()->currentIndex().column());
    grid()->setCurrentIndex(model_.index(row, col));
}

// Read when called, so the score window gets the filters as they stand then, not as they were when
// it opened.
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
    // Closing the model moves the current row; posting_ stops that move from posting the old row.
    posting_ = true;
    model_.close();
    posting_ = false;
}

void TFormFindStudents::showRows(const QList<QSqlRecord>& rows, bool withCounts)
{
    posting_ = true;
    model_.setRows(rows);
    // Setting the first row current fires currentRowChanged; posting_ keeps the old row from being
    // posted into the new list.
    if (!rows.isEmpty()) grid()->setCurrentIndex(model_.index(0, 0));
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
    // Rows out of range or unchanged count as posted, so callers go on.
    if (row < 0 || row >= model_.rowCount() || !model_.isDirty(row)) return true;
    bool ok = false;
    guarded([&] {
        QSqlRecord current;
        // current receives the stored row only when another desktop changed it first.
        const auto saved = roll_.saveEdit(model_.record(row), model_.pending(row), &current);
        if (!saved) {
            // Overtaken by another desktop: the row shows what is stored now.
            if (!current.isEmpty()) model_.replaceRecord(row, current);
            return;
        }
        // An empty record is taken as the student no longer being stored.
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
    // Asks again after each post instead of stepping through indices; it stops at the first
    // failure, since that row would be found again.
    for (int row = model_.firstDirtyRow(); row >= 0; row = model_.firstDirtyRow())
        if (!postRow(row)) return false;
    return true;
}

bool TFormFindStudents::needRows(bool rowsRequired)
{
    // With rowsRequired false (the enrol button) a search must have run, though it may have found
    // nobody.
    if (!model_.isOpen() || (rowsRequired && model_.isEmpty())) {
        p_.message(StudentRoll::caption(), q("请先查询学生记录！"), Prompter::Icon::Information);
        return false;
    }
    return postPending();
}

void TFormFindStudents::BitBtnchaxunClick()
{
    if (!postPending()) return;
    // The status is true only when the box reads 在校; 离校 gives false.
    const StudentFilter f{ComboBoxYears->currentText(), ComboBoxGrade->currentText(), ComboBoxClass->currentText(),
                          EditName->text(), ComboBoxStatus->currentText() == q("在校")};
    guarded([&] {
        const auto rows = roll_.search(f);
        // A missing year shows its message and keeps the previous list and last query.
        if (!rows) return;
        searchedYear_ = f.years;
        // The filter is captured by value, so rerun repeats this search even if the boxes change
        // later.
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
    // The year the listed rows were found in.
    req.years = searchedYear_;
    req.grade = r.value(QStringLiteral("grade")).toString();
    req.cls = r.value(QStringLiteral("class")).toString();
    req.number = fieldText(r.value(QStringLiteral("Number")));
    req.uname = r.value(QStringLiteral("Uname")).toString();
    // The window deletes itself on close; the QPointer turns a later call from the score window
    // into an empty request.
    QPointer<TFormFindStudents> self(this);
    req.classFilter = [self] { return self ? self->classFilter() : ShowMarkRequest(); };
    showMark_(req);
}

void TFormFindStudents::BitBtnAddClick()
{
    if (!needRows(false)) return;
    guarded([this] {
        TFormAddOneStu d(changes_, roll_.session(), this);
        // The dialog starts in the searched year with the grade and class filters typed now.
        d.FormShow(searchedYear_, ComboBoxGrade->currentText(), ComboBoxClass->currentText());
        runDialog(&d);
    });
    // Reruns even when the dialog was just closed, since it may have saved several students first.
    rerun();
}

void TFormFindStudents::BitBtn2Click()
{
    // The dialog works on the current student: without one there is nothing to change.
    if (!needRows()) return;
    // Read before the dialog opens, so it names the student current when the button was pressed.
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
            // Counts are redone from the rows left, only for a normal search; duplicate-name lists
            // show none.
            if (lastCounted_) fillCounts(model_.records());
        }
    });
}

void TFormFindStudents::BitBtnClearZuoweIHaoClick()
{
    if (!needRows()) return;
    guarded([this] {
        // The rerun shows the cleared numbers as stored.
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
    // The duplicate check needs no earlier search, only that pending edits are written.
    if (!postPending()) return;
    const QString years = ComboBoxYears->currentText();
    const QString grade = ComboBoxGrade->currentText();
    guarded([&] {
        const auto rows = roll_.duplicateNames(years, grade);
        if (!rows) return;
        searchedYear_ = years;
        lastQuery_ = [this, years, grade] { return roll_.duplicateNames(years, grade).value_or(QList<QSqlRecord>()); };
        // false: rerun and deletions leave the count labels as they are.
        lastCounted_ = false;
        showRows(*rows, false);
    });
}

void TFormFindStudents::BitBtnDelAllStudentClick()
{
    if (!needRows()) return;
    guarded([this] {
        // Nothing is left listed; a normal search's counts drop to zero.
        if (roll_.deleteAll(model_.records())) showRows({}, lastCounted_);
    });
}

void TFormFindStudents::Button3Click()
{
    // An empty target still calls promote, whose message names what is missing; no search is
    // needed for that.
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
        // Only an added year needs the year lists refilled.
        if (!r.yearAdded) return;
        // The new year is offered at once, without touching what is chosen or listed.
        for (QComboBox* c : {ComboBoxYears, ComboBoxToYears}) {
            // Blocked, or refilling ComboBoxYears would fire filterChanged and close the list.
            const QSignalBlocker block(c);
            const QString was = c->currentText();
            FillVarList(roll_.session(), QStringLiteral("xueqi"), c);
            // Puts back the text chosen before the refill.
            c->setEditText(was);
        }
    });
    setCurrentRow(0);
}

}  // namespace oa
