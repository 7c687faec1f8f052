/*
 * Builds the widgets the import windows share and wires a running import step to them. ImportLink
 * registers an ImportBridge as the service's observer. Through it the service moves the progress
 * bar, adds result lines, enables Save and refreshes the grid. The bridge records which grid row
 * each result line concerns, so a click on that line selects the row. ImportWindow::run holds an
 * ImportRunGuard and disables the panels and the tab bar while a step runs, because the bridge
 * processes window messages between rows. ImportPage and ReviewPage lay out the tabs, and
 * ImportReviewTab lists stored batches through BatchReview and RecordTableModel.
 */
#include "registrar/imports/framework/ImportWidgets.h"

#include "registrar/base/HelpPages.h"
#include "registrar/imports/framework/ImportText.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTextDocument>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace oa {

// ---- grid --------------------------------------------------------------------------------------------

ImportGridView::ImportGridView(const ImportGrid* grid, QWidget* parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("StringGridshow"));
    // The model is parented to the view, so it is deleted with it; it reads the service's grid
    // through the pointer.
    model_ = new ImportGridModel(grid, this);
    setModel(model_);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    horizontalHeader()->setDefaultSectionSize(70);
    // Columns fit what a sheet holds (a 19-character 学籍号 shows whole), judged on the first rows so a long
    // sheet loads as fast as a short one; anything wider than kMaxColumnWidth is elided with a tooltip.
    horizontalHeader()->setResizeContentsPrecision(kFitRows);
    // Each model reset refits the columns to the new contents.
    connect(model_, &QAbstractItemModel::modelReset, this, &ImportGridView::fitColumns);
    horizontalHeader()->setMinimumSectionSize(20);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setMinimumWidth(30);
    verticalHeader()->setDefaultSectionSize(22);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void ImportGridView::fitColumns()
{
    const int columns = model_->columnCount();
    for (int c = 0; c < columns; ++c) {
        // Columns past the sheet's header stay at the default width: nothing to fit.
        if (model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().isEmpty()
            && model_->data(model_->index(0, c), Qt::DisplayRole).toString().isEmpty()) {
            setColumnWidth(c, horizontalHeader()->defaultSectionSize());
            continue;
        }
        oa::fitColumn(this, c, horizontalHeader()->defaultSectionSize(), kMaxColumnWidth);
    }
}

void ImportGridView::showGridRow(int gridRow)
{
    // gridRow is 1-based: 0, the -1 of lines about no row, and rows past the end are ignored.
    // gridRow 1 selects model row 0.
    if (gridRow < 1 || gridRow > model_->rowCount()) return;
    const QModelIndex at = model_->index(gridRow - 1, 0);
    selectRow(at.row());
    scrollTo(at, QAbstractItemView::PositionAtCenter);
}

// ---- result list -------------------------------------------------------------------------------------

ResultList::ResultList(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
}

QStringList ResultList::lines() const
{
    const QString t = toPlainText();
    // Splitting empty text would give one empty line, so an empty list is returned instead.
    return t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
}

void ResultList::setLines(const QStringList& lines) { setPlainText(lines.join(QLatin1Char('\n'))); }

void ResultList::addLine(const QString& line) { appendPlainText(line); }

void ResultList::mouseDoubleClickEvent(QMouseEvent* e)
{
    QPlainTextEdit::mouseDoubleClickEvent(e);
    // Runs after the base handler, so the whole text replaces the word the double click selected.
    selectAll();
}

void ResultList::mouseReleaseEvent(QMouseEvent* e)
{
    QPlainTextEdit::mouseReleaseEvent(e);
    // A drag that selected text, or a button other than the left one, reports nothing, so
    // selecting text to copy does not move the grid.
    if (e->button() != Qt::LeftButton || textCursor().hasSelection()) return;
    const QTextCursor at = cursorForPosition(e->position().toPoint());
    // The block number is the line's index, which matches the bridge's lineRows_, since the bridge
    // adds one entry per block.
    emit lineClicked(at.blockNumber());
}

// ---- bridge ------------------------------------------------------------------------------------------

ImportBridge::ImportBridge(QProgressBar* bar, ResultList* results, QPushButton* save, ImportGridView* grid)
    : bar_(bar), results_(results), save_(save), grid_(grid)
{
    // Lines the window put there itself are about no row.
    if (results_ && !results_->document()->isEmpty()) lineRows_ = QList<int>(results_->blockCount(), -1);
    // The lambda captures the bridge but its context object is the grid, so the destructor has to
    // disconnect it explicitly; otherwise a click after the bridge is gone would call into a
    // destroyed object.
    if (results_ && grid_)
        click_ = QObject::connect(results_, &ResultList::lineClicked, grid_, [this](int line) {
            const int row = rowOfLine(line);
            // Only lines about a sheet row (row > 0) move the grid.
            if (row > 0) grid_->showGridRow(row);
        });
}

ImportBridge::~ImportBridge() { QObject::disconnect(click_); }

void ImportBridge::append(const QString& line, int gridRow)
{
    if (!results_) return;
    results_->addLine(line);
    // A result containing line breaks becomes several blocks in the list; each block gets an entry
    // so later indices stay aligned. For example, "a\nb" for row 7 adds 7 and 7.
    const int blocks = int(line.count(QLatin1Char('\n'))) + 1;
    for (int i = 0; i < blocks; ++i) lineRows_.append(gridRow);
}

void ImportBridge::pump()
{
    // With kEventsEvery at 20, calls 1 to 19 return at once and the 20th resets the count and
    // processes events.
    if (++sincePump_ < kEventsEvery) return;
    sincePump_ = 0;
    QCoreApplication::processEvents();
}

void ImportBridge::progressMaximum(int maximum)
{
    // A maximum of 0 would turn the bar into its busy indicator; clamping to 1 keeps it a plain
    // bar.
    if (bar_) bar_->setMaximum(std::max(1, maximum));
}

void ImportBridge::progressStep()
{
    // The bar wraps instead of stopping: with maximum 3 the values run 0, 1, 2, 3, 0.
    if (bar_) bar_->setValue(bar_->value() >= bar_->maximum() ? 0 : bar_->value() + 1);
    pump();
}

void ImportBridge::progressReset()
{
    if (bar_) bar_->setValue(0);
}

void ImportBridge::resultsReset(const QStringList& lines)
{
    // Lines set wholesale are about no row, so the row map is rebuilt with -1 for each of them.
    lineRows_ = QList<int>(lines.size(), -1);
    if (results_) results_->setLines(lines);
}

void ImportBridge::resultAdded(const QString& line) { append(line, -1); }

void ImportBridge::resultRowAdded(const QString& line, int gridRow) { append(line, gridRow); }

void ImportBridge::saveEnabledChanged(bool enabled)
{
    if (save_) save_->setEnabled(enabled);
}

void ImportBridge::gridChanged()
{
    if (grid_) grid_->gridModel()->refresh();
}

// ---- link and pages ----------------------------------------------------------------------------------

ImportLink::ImportLink(ImportTab& svc, QProgressBar* bar, ResultList* results, QPushButton* save, ImportGridView* grid)
    : svc_(svc), grid_(grid), bridge_(bar, results, save, grid)
{
    // The bridge is a member, so it lives exactly as long as this link; the destructor unregisters
    // it before it is destroyed.
    svc_.setObserver(&bridge_);
}

ImportLink::~ImportLink()
{
    svc_.setObserver(nullptr);
    // The grid is detached from the service's grid after the observer is cleared, so the view no
    // longer reads a grid that is about to be destroyed.
    if (grid_) grid_->gridModel()->setGrid(nullptr);
}

ImportPage importPage(QWidget* page, const ImportTab& svc, const QStringList& steps, const QString& helpPage,
                      int panelWidth)
{
    ImportPage out;
    // The view reads the service's grid directly, so the service must outlive the page's grid,
    // which is what ImportLink arranges.
    out.grid_ = new ImportGridView(&svc.grid(), page);
    out.panel_ = new QWidget(page);
    out.panel_->setFixedWidth(panelWidth);
    out.controls_ = new QVBoxLayout(out.panel_);
    // help_ receives the first instruction label, the link, through the out-parameter.
    out.controls_->addWidget(importInstructions(steps, helpPage, &out.help_, out.panel_));
    auto* h = new QHBoxLayout(page);
    // Stretch 1 gives all extra width to the grid; the panel keeps its fixed width.
    h->addWidget(out.grid_, 1);
    h->addWidget(out.panel_);
    return out;
}

void finishImportPage(ImportPage& page)
{
    page.results_ = new ResultList(page.panel_);
    page.results_->setObjectName(QStringLiteral("MemoResult"));
    // The list starts with a heading line, which resultsReset later replaces.
    page.results_->setLines({QStringLiteral("文件检查结果")});
    // Stretch 1 lets the result list take the height the controls leave.
    page.controls_->addWidget(page.results_, 1);
}

namespace {

QPushButton* unpressedByEnter(QPushButton* b, const QString& name)
{
    b->setObjectName(name);
    // Enter in the grid or a list must not press a button no one chose.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

void ImportPage::placeField(QWidget* w, const QString& name)
{
    w->setParent(panel_);
    w->setObjectName(name);
    // Clearing form_ makes the next labelled control start a new form below this field instead of
    // joining the form above it.
    form_ = nullptr;
    controls_->addWidget(w);
}

void ImportPage::placeRow(const QString& label, QWidget* w, const QString& note)
{
    // Consecutive labelled controls share one form layout, so their labels line up.
    if (!form_) {
        form_ = new QFormLayout;
        controls_->addLayout(form_);
    }
    auto* caption = new QLabel(label, panel_);
    // The buddy lets the label's mnemonic focus the control.
    caption->setBuddy(w);
    if (note.isEmpty()) {
        form_->addRow(caption, w);
        return;
    }
    auto* line = new QHBoxLayout;
    line->addWidget(w);
    line->addWidget(new QLabel(note, panel_));
    form_->addRow(caption, line);
}

QPushButton* ImportPage::addButton(const QString& text, const QString& name)
{
    // Buttons go through addField, so they also end the current form.
    return addField(unpressedByEnter(new QPushButton(text, panel_), name), name);
}

QComboBox* ImportPage::addSelector(const QString& label, const QString& name)
{
    auto* c = new QComboBox(panel_);
    c->setObjectName(name);
    placeRow(label, c);
    return c;
}

QComboBox* ImportPage::addList(const QString& name) { return addField(new QComboBox(panel_), name); }

// Parented to the panel but added to no layout, so it takes no room and leaves form_ as it is.
QComboBox* ImportPage::addHiddenList(const QString& name)
{
    auto* c = new QComboBox(panel_);
    c->setObjectName(name);
    c->hide();
    return c;
}

QLineEdit* ImportPage::addEdit(const QString& label, const QString& name, const QString& note)
{
    auto* e = new QLineEdit(panel_);
    e->setObjectName(name);
    placeRow(label, e, note);
    return e;
}

QCheckBox* ImportPage::addCheck(const QString& text, const QString& name)
{
    return addField(new QCheckBox(text, panel_), name);
}

void ImportPage::setRowVisible(QWidget* control, bool visible)
{
    // Searches every form in the panel, because each run of labelled controls has its own form.
    for (QFormLayout* f : panel_->findChildren<QFormLayout*>())
        if (f->indexOf(control) >= 0) {
            f->setRowVisible(control, visible);
            return;
        }
    // A control outside any form has no label, so only the control itself is shown or hidden.
    control->setVisible(visible);
}

ReviewPage reviewPage(QAbstractItemModel* model, const QString& gridName)
{
    ReviewPage out;
    // The page has no parent, so the caller must put it where it will be owned, such as a tab.
    out.page_ = new QWidget;
    out.bar_ = new QHBoxLayout;
    out.grid_ = new QTableView(out.page_);
    out.grid_->setObjectName(gridName);
    out.grid_->setModel(model);
    out.grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fitColumns(out.grid_);
    auto* v = new QVBoxLayout(out.page_);
    // Adding the bar to this layout gives it an owner.
    v->addLayout(out.bar_);
    v->addWidget(out.grid_, 1);
    return out;
}

void ReviewPage::place(const QString& label, QWidget* w, const QString& name)
{
    w->setParent(page_);
    w->setObjectName(name);
    // An empty label adds only the control.
    if (!label.isEmpty()) bar_->addWidget(new QLabel(label, page_));
    bar_->addWidget(w);
}

QComboBox* ReviewPage::addSelector(const QString& label, const QString& name)
{
    auto* c = new QComboBox(page_);
    place(label, c, name);
    return c;
}

QLineEdit* ReviewPage::addEdit(const QString& label, const QString& name)
{
    auto* e = new QLineEdit(page_);
    place(label, e, name);
    return e;
}

QPushButton* ReviewPage::addButton(const QString& text, const QString& name)
{
    auto* b = new QPushButton(text, page_);
    place(QString(), unpressedByEnter(b, name), name);
    return b;
}

QLabel* ReviewPage::addNote(const QString& text, const QString& name)
{
    auto* l = new QLabel(text, page_);
    place(QString(), l, name);
    return l;
}

void ReviewPage::addStretch() { bar_->addStretch(1); }

// ---- record model ------------------------------------------------------------------------------------

void RecordTableModel::setRows(const QList<QSqlRecord>& rows)
{
    // A full reset makes the views refetch all rows; it is also how clear empties the table.
    beginResetModel();
    rows_ = rows;
    endResetModel();
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    // A value elided in a narrow column shows whole in its tooltip.
    if (role == Qt::ToolTipRole) {
        // The tooltip reuses the display text; an empty cell gets no tooltip.
        const QString text = data(index, Qt::DisplayRole).toString();
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    if (role != Qt::DisplayRole) return {};
    // Views only ask for indexes within rowCount and columnCount, so these lookups stay in range.
    const QSqlRecord& r = rows_[index.row()];
    const QString& field = columns_[index.column()].first;
    const QVariant v = r.value(field);
    // The birthday field is matched case-insensitively and shown as a short date without its time;
    // a null birthday falls through to fieldText.
    if (field.compare(QLatin1String("birthday"), Qt::CaseInsensitive) == 0 && !v.isNull())
        return toDateTime(v).date().toString(ImportText::shortDateFormat());
    return fieldText(v);
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    // value() returns an empty caption for a section outside columns_.
    if (orientation == Qt::Horizontal) return columns_.value(section).second;
    // The vertical header numbers rows from 1.
    return section + 1;
}

// ---- review tab --------------------------------------------------------------------------------------

ImportReviewTab::ImportReviewTab(Session& s, Prompter& p, BatchReview::Kind kind, QWidget* parent)
    : QWidget(parent), p_(p), review_(s, p, kind)
{
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("导入文件："), this));
    ComboBoxUpName = new QComboBox(this);
    ComboBoxUpName->setObjectName(QStringLiteral("ComboBoxUpName"));
    ComboBoxUpName->setMinimumWidth(360);
    top->addWidget(ComboBoxUpName, 1);
    ButtonFind = new QPushButton(QStringLiteral("查找"), this);
    ButtonFind->setObjectName(QStringLiteral("ButtonFind"));
    top->addWidget(ButtonFind);
    ButtonDelete = new QPushButton(QStringLiteral("删除本次导入成绩"), this);
    ButtonDelete->setObjectName(QStringLiteral("ButtonDelete"));
    top->addWidget(ButtonDelete);
    top->addStretch();
    DBGridResult = new QTableView(this);
    DBGridResult->setObjectName(QStringLiteral("DBGridResult"));
    // The columns and their captions depend on the kind of import being reviewed.
    model = new RecordTableModel(BatchReview::gridColumns(kind), this);
    DBGridResult->setModel(model);
    DBGridResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fitColumns(DBGridResult);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(DBGridResult, 1);

    connect(ButtonFind, &QPushButton::clicked, this, [this] { ButtonFindClick(); });
    connect(ButtonDelete, &QPushButton::clicked, this, [this] { ButtonDeleteClick(); });
    connect(ComboBoxUpName, &QComboBox::currentIndexChanged, this, [this] { ComboBoxUpNameChange(); });
}

void ImportReviewTab::refreshBatches()
{
    // Without the blocker, clearing and refilling would emit index changes and call choose on
    // passing entries.
    QSignalBlocker block(ComboBoxUpName);
    const QString was = ComboBoxUpName->currentText();
    // A failed refresh is reported, and the list is then refilled from whatever batches() holds.
    try {
        review_.refreshBatches();
    } catch (const DbError& e) {
        p_.error(e.message());
    }
    ComboBoxUpName->clear();
    ComboBoxUpName->addItems(review_.batches());
    // If the former batch is gone, indexOf gives -1: nothing is selected and choose then receives
    // empty text.
    ComboBoxUpName->setCurrentIndex(review_.batches().indexOf(was));
    // choose is called explicitly because the blocker suppressed the change signal.
    review_.choose(ComboBoxUpName->currentText());
    showRows();
}

void ImportReviewTab::ComboBoxUpNameChange()
{
    review_.choose(ComboBoxUpName->currentText());
    showRows();
}

void ImportReviewTab::ButtonFindClick()
{
    try {
        review_.find(ComboBoxUpName->currentText());
    } catch (const DbError& e) {
        p_.error(e.message());
    }
    showRows();
}

void ImportReviewTab::ButtonDeleteClick()
{
    // Uses the same program-wide guard as ImportWindow::run, so a delete cannot start while any
    // import step is running.
    if (ImportRunGuard::active()) {
        p_.show(ImportRunGuard::busyMessage());
        return;
    }
    try {
        review_.deleteShown();
    } catch (const DbError& e) {
        p_.error(e.message());
    }
    // The batch still shown after the delete is reselected if the refilled list holds it.
    const QString shown = review_.shownBatch();
    {
        QSignalBlocker block(ComboBoxUpName);
        ComboBoxUpName->clear();
        ComboBoxUpName->addItems(review_.batches());
        ComboBoxUpName->setCurrentIndex(review_.batches().indexOf(shown));
    }
    showRows();
}

void ImportReviewTab::showRows()
{
    // With no batch open the grid is emptied rather than left showing the previous rows.
    if (review_.isOpen()) model->setRows(review_.rows());
    else model->clear();
}

// ---- instructions ------------------------------------------------------------------------------------

QWidget* importInstructions(const QStringList& lines, const QString& helpPage, QLabel** link, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(new QLabel(QStringLiteral("操作说明"), box));
    for (int i = 0; i < lines.size(); ++i) {
        auto* l = new QLabel(box);
        l->setWordWrap(true);
        if (i == 0) {
            l->setObjectName(QStringLiteral("Label1"));
            // The step text is escaped because the label renders rich text; the href value is not
            // read, and any activation opens helpPage.
            l->setText(QStringLiteral("<a href=\"help\">%1</a>").arg(lines[i].toHtmlEscaped()));
            l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
            QObject::connect(l, &QLabel::linkActivated, l, [helpPage] { showImportHelp(helpPage); });
            // link is optional; ImportPage passes its help_ here.
            if (link) *link = l;
        } else {
            l->setText(lines[i]);
        }
        v->addWidget(l);
    }
    return box;
}

// ---- window frame ------------------------------------------------------------------------------------

ImportWindow::ImportWindow(Prompter& p, const QString& objectName, QWidget* parent) : QWidget(parent), p_(p)
{
    setObjectName(objectName);
    // Closing deletes the window, which is why closeEvent refuses to close while a step or later
    // work is running.
    setAttribute(Qt::WA_DeleteOnClose);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // 500 holds until a step sets its own maximum through the bridge.
    ProgressBar1->setMaximum(500);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
}

void ImportWindow::finishLayout(const QList<QWidget*>& panels)
{
    panels_ = panels;
    auto* v = new QVBoxLayout(this);
    v->addWidget(PageControl1, 1);
    v->addWidget(ProgressBar1);
}

void ImportWindow::run(const std::function<void()>& step)
{
    // Window messages are processed between rows while a step runs: nothing may start a second step, switch
    // tabs or close the window under it.
    if (ImportRunGuard::active()) {
        p_.show(ImportRunGuard::busyMessage());
        return;
    }
    // The guard lives until run returns, so every window's run and every review delete sees this
    // step as active.
    const ImportRunGuard guard;
    // busy_ makes closeEvent refuse while events are processed during the step.
    busy_ = true;
    for (QWidget* w : panels_) w->setEnabled(false);
    // The tab bar is disabled too, because the panels cover only the tabs' contents.
    PageControl1->tabBar()->setEnabled(false);
    try {
        step();
    } catch (const DbError& e) {
        // After a database error the bar goes back to empty and the message is shown; the step is
        // not retried.
        ProgressBar1->setValue(0);
        p_.error(e.message());
    }
    PageControl1->tabBar()->setEnabled(true);
    for (QWidget* w : panels_) w->setEnabled(true);
    busy_ = false;
}

void ImportWindow::closeEvent(QCloseEvent* e)
{
    // busy() is virtual, so a window can stay open after the step itself has ended; the ignored
    // event leaves it open.
    if (busy()) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

}  // namespace oa
