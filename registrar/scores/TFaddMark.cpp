/*
 * Runs score entry by class. ClassScoreModel shows the ScoreEntry's open rows and does not store
 * typed scores itself: it emits scoreTyped, and the window passes the text to entry_.editInGrid.
 * TFaddMark builds the side panel and wires its controls. FormShow fills the lists, and ListChange
 * hands the selection to the entry. The start and order buttons open the list. Enter in 学号 looks
 * the student up, and Enter in 分数 saves the score. Every database step runs inside guarded, which
 * on a DbError closes the entry, empties the grid and counters, and then shows the message.
 */
#include "registrar/scores/TFaddMark.h"
#include "common/accounts/Accounts.h"

#include "common/ui/Prompter.h"
#include "registrar/base/HelpPages.h"
#include "registrar/scores/ScoreGrid.h"
#include "registrar/scores/TFshow.h"
#include "registrar/base/ListHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

namespace oa {

// ---- the grid's model --------------------------------------------------------------------------------

int ClassScoreModel::rowCount(const QModelIndex& parent) const
{
    // Child indexes get no rows because the table is flat, and a closed entry shows an empty grid.
    return parent.isValid() || !e_.isOpen() ? 0 : int(e_.rows().size());
}

QColor ClassScoreModel::rowColour(const ClassScoreRow& r)
{
    // A default QColor is invalid, and data() turns it into an empty QVariant, so rows with no
    // rule keep the view's own background.
    QColor c;
    // The score as a whole number, rounded as the grid's integer reading of a float rounds (half to even).
    const double v = r.score.isNull() ? 0 : std::nearbyint(r.score.toDouble());
    // Example: a score of 100.5 rounds to 100, which is above 0 but not above 100, so the row is
    // pink. A score of 101 is yellow. A null score counts as 0 and gets no colour.
    if (v > 0) c = QColor(234, 200, 218);
    if (v > 100) c = QColor(255, 255, 0);
    // A jifen of 否 paints the row red whatever its score, because this rule comes last.
    if (r.jifen == QStringLiteral("否")) c = QColor(255, 0, 0);
    return c;
}

QVariant ClassScoreModel::data(const QModelIndex& index, int role) const
{
    // Rows are checked against rows() directly, so an index past the entry's list gives nothing
    // for every role.
    if (!index.isValid() || index.row() >= e_.rows().size()) return {};
    const ClassScoreRow& r = e_.rows().at(index.row());
    if (role == Qt::BackgroundRole) {
        const QColor c = rowColour(r);
        return c.isValid() ? QVariant(c) : QVariant();
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    switch (index.column()) {
    case Jifen: return r.jifen;
    case Number: return r.number;
    case Uname: return r.uname;
    case Score: return scoreText(r.score);
    case Upname: return r.upname;
    default: return QString();
    }
}

QVariant ClassScoreModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, o, role);
    // The Blank column's title is empty, and QStringList::value gives an empty string for any
    // section past the list.
    static const QStringList titles{QStringLiteral("jifen"), QStringLiteral("学号"), QStringLiteral("姓名"),
                                    QStringLiteral("分数"), QString(), QStringLiteral("录入员")};
    return titles.value(section);
}

Qt::ItemFlags ClassScoreModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Score is the only editable column, the same one setData accepts.
    if (index.column() == Score) f |= Qt::ItemIsEditable;
    return f;
}

bool ClassScoreModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Nothing is stored here. The typed text goes out as scoreTyped, and true is returned even if
    // saving later fails. The window then redraws the row from what the entry holds.
    if (role != Qt::EditRole || index.column() != Score || index.row() >= e_.rows().size()) return false;
    emit scoreTyped(index.row(), value.toString());
    return true;
}

void ClassScoreModel::reload()
{
    // The model keeps no copy of the rows, so an empty reset just makes views read rowCount and
    // data again after the entry has changed.
    beginResetModel();
    endResetModel();
}

void ClassScoreModel::rowChanged(int row)
{
    // Rows outside the open list are ignored. The whole row is refreshed because its colour
    // depends on both score and jifen.
    if (row >= 0 && row < rowCount()) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// ---- window ------------------------------------------------------------------------------------------

namespace {
// Builds a legend label. setAutoFillBackground is needed, or the label would not paint the Window
// colour from its palette.
QLabel* swatch(const QColor& c, const QString& text)
{
    auto* l = new QLabel(text);
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, c);
    l->setPalette(pal);
    return l;
}
}  // namespace

TFaddMark::TFaddMark(Session& s, Prompter& p, const Clock& clock, const ScoreDesk& desk, QWidget* parent)
    : ScoreEntryPanel(QStringLiteral("TFaddMark"), QStringLiteral("按班别录入"), QStringLiteral("DBGrid1"), parent),
      p_(p), entry_(s, p, clock, desk)
{
    setPanelMaxWidth(900);
    setSideWidth(260);
    model_ = new ClassScoreModel(entry_, this);
    // The column widths come after setGridModel because the header has no sections to size until a
    // model with columns is set.
    setGridModel(model_);
    grid()->setColumnWidth(ClassScoreModel::Jifen, 40);
    grid()->setColumnWidth(ClassScoreModel::Number, 50);
    grid()->setColumnWidth(ClassScoreModel::Blank, 20);
    grid()->horizontalHeader()->setStretchLastSection(true);
    keepInView(ClassScoreModel::Score);
    addControls();
    connectControls();
    // addControls must run before connectControls, which connects the widgets it creates. FormShow
    // runs last, once those connections are in place.
    FormShow();
}

// The right-hand panel: the five lists, 学号 and 分数, the order buttons, the start and import buttons,
// the counters and the colour key.
void TFaddMark::addControls()
{
    cbxYears = addSelector(QStringLiteral("学期"), QStringLiteral("cbxYears"));
    cbxTestName = addSelector(QStringLiteral("考试"), QStringLiteral("cbxTestName"));
    cbxGrade = addSelector(QStringLiteral("年级"), QStringLiteral("cbxGrade"));
    cbxClass = addSelector(QStringLiteral("班别"), QStringLiteral("cbxClass"));
    cbxSubject = addSelector(QStringLiteral("科目"), QStringLiteral("cbxSubject"));
    for (QComboBox* c : {cbxYears, cbxTestName, cbxGrade, cbxClass, cbxSubject}) c->setMinimumWidth(130);
    EditNumber = addEdit(QStringLiteral("学号"), QStringLiteral("EditNumber"), QStringLiteral("0-9"));
    EditScore = addEdit(QStringLiteral("分数"), QStringLiteral("EditScore"), QStringLiteral("0-9."));
    addNote(QStringLiteral("注：录入完毕数据自动保存"), QStringLiteral("LabelNote"));
    LabelTemplate = addNote(QStringLiteral("<a href=\"help\">模板</a>"), QStringLiteral("LabelTemplate"));
    ButtonOrderInput = addButton(QStringLiteral("按输入先后排序"), QStringLiteral("ButtonOrderInput"));
    ButtonOrderNumber = addButton(QStringLiteral("按班中学号排序"), QStringLiteral("ButtonOrderNumber"));
    CheckBoxEnterNext = new QCheckBox(QStringLiteral("按回车键跳下一个记录"));
    CheckBoxEnterNext->setObjectName(QStringLiteral("CheckBoxEnterNext"));
    CheckBoxEnterNext->setChecked(true);
    addSide(CheckBoxEnterNext);
    ButtonStart = addButton(QStringLiteral("开始录入"), QStringLiteral("ButtonStart"));
    ButtonImport = addButton(QStringLiteral("导入EXCEL表成绩"), QStringLiteral("ButtonImport"));
    LabelTotal = addNote(QString(), QStringLiteral("LabelTotal"));
    LabelCounted = addNote(QString(), QStringLiteral("LabelCounted"));
    LabelEntered = addNote(QString(), QStringLiteral("LabelEntered"));
    addLegend();
}

void TFaddMark::addLegend()
{
    addSide(swatch(QColor(255, 255, 128), QStringLiteral("100分以上")));
    addSide(swatch(QColor(255, 196, 255), QStringLiteral("已录入的")));
    addSide(swatch(QColor(255, 0, 0), QStringLiteral("不计分的")));
}

void TFaddMark::connectControls()
{
    connect(ButtonStart, &QPushButton::clicked, this, [this] { ButtonStartClick(); });
    connect(ButtonOrderInput, &QPushButton::clicked, this, [this] { ButtonOrderInputClick(); });
    connect(ButtonOrderNumber, &QPushButton::clicked, this, [this] { ButtonOrderNumberClick(); });
    connect(ButtonImport, &QPushButton::clicked, this, [this] { ButtonImportClick(); });
    connect(LabelTemplate, &QLabel::linkActivated, this, [] { showImportHelp(QStringLiteral("导入一个班科成绩")); });
    connect(CheckBoxEnterNext, &QCheckBox::toggled, this, [this](bool on) { grid()->setMoveOnEnter(on); });
    // Edits made in the grid go through gridScoreTyped, so they get the same DbError handling as
    // the side fields.
    connect(model_, &ClassScoreModel::scoreTyped, this, [this](int row, const QString& t) { gridScoreTyped(row, t); });
    onListChange([this] { ListChange(); });
    // Enter and focus-out in the two line edits are handled in eventFilter rather than through the
    // edits' own signals.
    EditNumber->installEventFilter(this);
    EditScore->installEventFilter(this);
}

template <typename F>
void TFaddMark::guarded(F&& step)
{
    // Only DbError is caught; other exceptions pass on to the caller.
    try {
        step();
    } catch (const DbError& e) {
        // What the list shows may no longer be what is stored: it closes until 开始录入 is pressed again.
        entry_.close();
        // Once the entry is closed, rowCount is 0, so this reset empties the grid. The counters
        // then show only their captions.
        model_->reload();
        showCounters();
        p_.error(e.message());
    }
}

void TFaddMark::FormShow()
{
    Session& s = entry_.session();
    guarded([&] {
        const QString group = entry_.desk().group;
        const QString admin = QString::fromUtf8(kAdminGroup);
        fillLists(s,
                  {{QStringLiteral("xueqi"), cbxYears}, {QStringLiteral("TestName"), cbxTestName},
                   {QStringLiteral("grade"), cbxGrade}, {QStringLiteral("subject"), cbxSubject},
                   {QStringLiteral("class"), cbxClass}},
                  group, {admin});
        if (group == admin) {   // closed exams too
            // Keeps the exam list's change signals quiet while it is refilled and reselected, so
            // the selection is applied once, by ListChange at the end.
            const QSignalBlocker quiet(cbxTestName);
            FillVarList(s, QStringLiteral("TestName"), cbxTestName);
            // The refilled list starts with no choice, so only an exam that SelectVarCurrent picks
            // ends up selected.
            cbxTestName->setCurrentIndex(-1);
            SelectVarCurrent(s, QStringLiteral("nowtestname"), cbxTestName);
        }
        ListChange();
    });
}

void TFaddMark::ListChange()
{
    // Every list change hands the whole selection to the entry and then redraws the grid and
    // counters from it.
    entry_.setSelection({cbxYears->currentText(), cbxTestName->currentText(), cbxGrade->currentText(),
                         cbxClass->currentText(), cbxSubject->currentText(), QString()});
    model_->reload();
    showCounters();
}

void TFaddMark::showCounters()
{
    const bool on = entry_.isOpen();
    // While the entry is closed, each counter shows only its caption, with no number.
    LabelTotal->setText(QStringLiteral("总人数：") + (on ? QString::number(entry_.total()) : QString()));
    LabelCounted->setText(QStringLiteral("计分人数：") + (on ? QString::number(entry_.counted()) : QString()));
    LabelEntered->setText(QStringLiteral("已录人数：") + (on ? QString::number(entry_.entered()) : QString()));
}

void TFaddMark::openList(ScoreEntry::Order order)
{
    guarded([&] {
        // If open declines, the grid, counters and focus stay as they were.
        if (!entry_.open(order)) return;
        model_->reload();
        showCounters();
        EditNumber->setFocus();
    });
}

// Start reopens the list in the entry's current order. The two order buttons reopen it in a fixed
// order.
void TFaddMark::ButtonStartClick() { openList(entry_.order()); }
void TFaddMark::ButtonOrderInputClick() { openList(ScoreEntry::Order::ByInput); }
void TFaddMark::ButtonOrderNumberClick() { openList(ScoreEntry::Order::ByNumber); }

void TFaddMark::ButtonImportClick()
{
    guarded([&] {
        entry_.importFile();
        model_->reload();
        showCounters();
    });
}

// Turns the entry's focus hint into a widget. The two line edits also select all, so the next
// keystrokes replace the old text.
void TFaddMark::focus(EntryOutcome::Focus f)
{
    switch (f) {
    case EntryOutcome::Number: EditNumber->setFocus(); EditNumber->selectAll(); break;
    case EntryOutcome::Score: EditScore->setFocus(); EditScore->selectAll(); break;
    case EntryOutcome::ClassList: cbxClass->setFocus(); break;
    case EntryOutcome::SubjectList: cbxSubject->setFocus(); break;
    case EntryOutcome::None: break;
    }
}

bool TFaddMark::EditNumberExit()
{
    const QString number = EditNumber->text();
    // lookedUp_ is set before the lookup, even for empty text. That way the focus-out check in
    // eventFilter does not repeat a lookup for text already tried.
    lookedUp_ = number;
    if (number.isEmpty()) return false;
    bool found = false;
    guarded([&] {
        const EntryOutcome out = entry_.lookup(number);
        // found stays false when the lookup throws, so Enter does not move on to 分数.
        found = out.ok;
        if (out.ok) TFshow::instance()->showText(out.uname);
        else focus(out.focus);
    });
    return found;
}

void TFaddMark::EditNumberEnter()
{
    // An empty 学号 skips the lookup and goes straight to 分数.
    if (EditNumber->text().isEmpty()) {
        EditScore->setFocus();
        return;
    }
    if (EditNumberExit()) EditScore->setFocus();
}

void TFaddMark::EditScoreEnter()
{
    guarded([&] {
        // The grid and counters are redrawn even when the save fails, so they show what was
        // actually stored.
        const EntryOutcome out = entry_.save(EditNumber->text(), EditScore->text());
        model_->reload();
        showCounters();
        if (!out.ok) {
            focus(out.focus);
            return;
        }
        TFshow* show = TFshow::instance();
        // If the popup already shows text, such as the name from the lookup, the score is appended
        // to it: "A" and "95" give "A 95". Otherwise the name comes from the save result.
        show->showText((show->text().isEmpty() ? out.uname : show->text()) + QLatin1Char(' ') + out.score);
        EditNumber->clear();
        EditScore->clear();
        // After the clear, both the edit and lookedUp_ are empty, so the next focus-out does not
        // trigger a lookup.
        lookedUp_.clear();
        EditNumber->setFocus();
    });
}

void TFaddMark::gridScoreTyped(int row, const QString& text)
{
    guarded([&] {
        // The row's id is taken before the edit because editInGrid may change the list. rowOf(id)
        // then tells whether the row is still in the same place.
        const int id = entry_.rows().at(row).id;
        const EntryOutcome out = entry_.editInGrid(row, text);
        // A rejected score keeps the grid cursor on the cell.
        if (!out.ok) grid()->holdCursor();
        if (entry_.rowOf(id) == row) model_->rowChanged(row);
        else QMetaObject::invokeMethod(model_, &ClassScoreModel::reload, Qt::QueuedConnection);   // the list changed under the edit
        showCounters();
    });
}

bool TFaddMark::eventFilter(QObject* o, QEvent* e)
{
    if (o == EditNumber) {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            TFshow* show = TFshow::instance();
            // Any key pressed in 学号 closes the name popup.
            if (show->isVisible()) show->close();
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                EditNumberEnter();
                // Enter is consumed, so it reaches neither the edit nor the panel's default
                // handling.
                return true;
            }
        } else if (e->type() == QEvent::FocusOut && EditNumber->text() != lookedUp_) {
            EditNumberExit();
        }
    } else if (o == EditScore && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            EditScoreEnter();
            return true;
        }
    }
    return ScoreEntryPanel::eventFilter(o, e);
}

}  // namespace oa
