/*
 * Builds the panel that assigns a teacher to each subject-and-class row. Three selectors pick the
 * term, grade and subject, and buttons load those rows, clear one subject's teachers or copy a
 * whole term to another term. Rows are read and written through svc_, a SubjectTeachers object,
 * while the RecordPanel base holds the grid and its model. Only the teacher column is editable,
 * and each edited row comes back through storeRow, which saves the name and rereads the row. A
 * right-click menu on the grid pastes clipboard text into consecutive rows, starting at the
 * current row.
 */
#include "registrar/students/TFormKeren.h"

#include "common/ui/Prompter.h"
#include "registrar/base/ListHelpers.h"
#include "registrar/students/StudentFields.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>

namespace oa {

namespace {
// Builds QStrings from the UTF-8 Chinese literals used for titles and messages.
QString q(const char* s) { return QString::fromUtf8(s); }
}

TFormKeren::TFormKeren(Session& s, Prompter& p, QWidget* parent)
    : RecordPanel(QStringLiteral("TFormKeren"), q("科任资料"), p, parent), s_(s), svc_(s, p)
{
    // Each column gives a field name, a title and whether the user may edit it; only the teacher
    // column is editable.
    setColumns({{QStringLiteral("years"), q("学年"), false}, {QStringLiteral("grade"), q("年级"), false},
                {QStringLiteral("subject"), q("科目"), false}, {QStringLiteral("class"), q("班别"), false},
                {QStringLiteral("teacher"), q("姓名"), true}},
               QStringLiteral("teacher"));
    setPanelWidth(640);
    addControls();
    // Any change of term, grade or subject calls closeGrid, so rows loaded for one selection are
    // not left on screen under another.
    for (QComboBox* c : {ComboBoxYears, ComboBoxGrade, ComboBoxSubject})
        connect(c, &QComboBox::currentTextChanged, this, [this] { closeGrid(); });
    guarded([this] { FormShow(); });
}

void TFormKeren::addControls()
{
    using R = Row;
    ComboBoxYears = addSelector(q("学期"), QStringLiteral("ComboBoxYears"));
    ComboBoxGrade = addSelector(q("年级"), QStringLiteral("ComboBoxGrade"));
    ComboBoxSubject = addSelector(q("科目"), QStringLiteral("ComboBoxSubject"));
    // Start and clear sit on the selector row; the copy button keeps the default placement, below
    // the note.
    auto* start = addButton(q("开始录入"), QStringLiteral("BitBtnStart"), R::Selectors);
    auto* clear = addButton(q("清除本科目科任"), QStringLiteral("BitBtnClear"), R::Selectors);
    addNote(q("说明：为了方便第二学期特制定以下"));
    auto* copy = addButton(q("把上面学期全部科任制到"), QStringLiteral("BitBtnCopy"));
    ComboBoxToYears = addList(QStringLiteral("ComboBoxToYears"));
    addLine(new QLabel(q("提示：先到EXCEL中选择全级名单整列按【复制】，然后再右键粘贴")));
    // The custom policy makes the grid emit customContextMenuRequested, whose position is in
    // viewport coordinates; the handler below maps it to global coordinates before popping up the
    // menu.
    grid()->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* paste = PopupMenu1->addAction(q("粘贴EXCEL表内容 "));

    connect(start, &QPushButton::clicked, this, [this] { BitBtnStartClick(); });
    connect(copy, &QPushButton::clicked, this, [this] { BitBtnCopyClick(); });
    connect(clear, &QPushButton::clicked, this, [this] { BitBtnClearClick(); });
    connect(paste, &QAction::triggered, this, [this] { N1Click(); });
    connect(grid(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(grid()->viewport()->mapToGlobal(pos)); });
}

// Refills all four lists: terms for both term boxes, grades, and subjects, where the fixed 班主任
// entry comes first and the subjectorder rows follow in vid order.
void TFormKeren::FormShow()
{
    quietly([this] {
        FillVarList(s_, QStringLiteral("xueqi"), ComboBoxYears);
        FillVarList(s_, QStringLiteral("xueqi"), ComboBoxToYears);
        FillVarList(s_, QStringLiteral("grade"), ComboBoxGrade);
        ComboBoxSubject->clear();
        ComboBoxSubject->addItem(q("班主任"));
        for (const QSqlRecord& r : s_.rows(QStringLiteral("select  subject from  subjectorder  order by vid")))
            ComboBoxSubject->addItem(r.value(0).toString());
        // Index -1 leaves each box blank; only the source term is then set to the current term, so
        // grade, subject and the copy target start unchosen.
        for (QComboBox* c : {ComboBoxYears, ComboBoxToYears, ComboBoxGrade, ComboBoxSubject}) c->setCurrentIndex(-1);
        SelectVarCurrent(s_, QStringLiteral("nowxueqi"), ComboBoxYears);
    });
    closeGrid();
}

bool TFormKeren::removeStored(const QSqlRecord& record)
{
    return svc_.removeRow(record.value(QStringLiteral("id")).toInt());
}

// Saves only the teacher text under the row's id, then rereads that keren row so the grid shows
// what the database holds; nullopt means the save was refused, and an empty record means the
// reread found no row.
std::optional<QSqlRecord> TFormKeren::storeRow(int row)
{
    const int id = model().record(row).value(QStringLiteral("id")).toInt();
    if (!svc_.setTeacher(id, model().text(row, QStringLiteral("teacher")))) return std::nullopt;
    const auto fresh = s_.rows(QStringLiteral("SELECT id, years, grade, teacher, class, subject FROM keren where id=:id"),
                               {{QStringLiteral("id"), id}});
    return fresh.isEmpty() ? QSqlRecord() : fresh.first();
}

// Posts the current row first so a pending teacher name is written before the rows are replaced;
// an empty result from begin leaves the model untouched.
void TFormKeren::BitBtnStartClick()
{
    if (!postRow(grid()->currentIndex().row())) return;
    guarded([this] {
        const auto rows = svc_.begin(ComboBoxYears->currentText(), ComboBoxGrade->currentText(), ComboBoxSubject->currentText());
        if (!rows) return;
        quietly([&] {
            model().setRows(*rows);
            if (!rows->isEmpty()) setCurrentRow(0);
        });
    });
}

void TFormKeren::BitBtnCopyClick()
{
    if (!postRow(grid()->currentIndex().row())) return;
    guarded([this] { svc_.copyYear(ComboBoxYears->currentText(), ComboBoxToYears->currentText()); });
}

// Unlike start and copy, this does not post the current row first; the grid is closed only when
// clearSubject reports success.
void TFormKeren::BitBtnClearClick()
{
    guarded([this] {
        if (svc_.clearSubject(ComboBoxYears->currentText(), ComboBoxGrade->currentText(), ComboBoxSubject->currentText()))
            closeGrid();
    });
}

void TFormKeren::N1Click()
{
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    // A picture or nothing on the clipboard pastes nothing.
    pasteText(m && m->hasText() ? m->text() : QString());
}

// Nothing is pasted unless all three selectors hold text and the grid is open. The current row is
// the first row filled, and it is posted first.
void TFormKeren::pasteText(const QString& text)
{
    if (ComboBoxYears->currentText().isEmpty() || ComboBoxGrade->currentText().isEmpty() || ComboBoxSubject->currentText().isEmpty()) {
        prompter().error(q("请在上面的学期选择框中选择上学期、年级、科目"));
        return;
    }
    RecordModel& m = model();
    if (!m.isOpen()) {
        prompter().error(q("请先查询出数据"));
        return;
    }
    const int start = currentRow();
    if (!postRow(start)) return;
    guarded([&] {
        QList<int> ids;
        // The ids are listed in grid order, so the paste lines up with the rows as they are shown;
        // a negative count from paste means nothing was done.
        for (const QSqlRecord& r : m.records()) ids << r.value(QStringLiteral("id")).toInt();
        const int n = svc_.paste(ids, start, text);
        if (n < 0) return;
        quietly([&] {
            m.setRows(svc_.rows(ComboBoxYears->currentText(), ComboBoxGrade->currentText(), ComboBoxSubject->currentText()));
            // The cursor moves past the filled rows, but never beyond the last row: with 30 rows,
            // start 4 and 10 names it lands on row 14, and with start 25 it lands on min(35, 29),
            // which is 29.
            if (!m.isEmpty()) setCurrentRow(std::min(start + n, m.rowCount() - 1));
        });
    });
}

}  // namespace oa
