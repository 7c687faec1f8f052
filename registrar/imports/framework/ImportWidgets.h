#pragma once
// Widgets the import windows share: the sheet grid, the result list, the bridge that lets a running step
// move the progress bar and keep the window responsive, and the "查看导入结果" tab.
#include "common/ui/GridColumns.h"
#include "registrar/imports/framework/ImportPipeline.h"

#include <QAbstractTableModel>
#include <QPlainTextEdit>
#include <QSqlRecord>
#include <QTableView>
#include <QWidget>
#include <functional>

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QTabWidget;
class QLabel;
class QProgressBar;
class QPushButton;
class QHBoxLayout;
class QVBoxLayout;

namespace oa {

// The sheet grid: 70-pixel columns, a 30-pixel ordinal column, every cell centred on one line.
class ImportGridView : public QTableView {
    Q_OBJECT
public:
    explicit ImportGridView(const ImportGrid* grid, QWidget* parent = nullptr);
    ImportGridModel* gridModel() const { return model_; }
    // Widens each used column to its content (first kFitRows rows), up to kMaxColumnWidth.
    void fitColumns();

    static constexpr int kFitRows = GridColumns::kFitRows;
    static constexpr int kMaxColumnWidth = GridColumns::kMaxColumnWidth;
    // Selects grid row `gridRow` (1 = the first data row) and scrolls it into view.
    void showGridRow(int gridRow);

private:
    ImportGridModel* model_;
};

// A result list: read-only lines; a double click selects all its text for copying, a click on a line reports
// the line.
class ResultList : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ResultList(QWidget* parent = nullptr);
    QStringList lines() const;
    void setLines(const QStringList& lines);
    void addLine(const QString& line);

signals:
    void lineClicked(int line);

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// Connects a running import step to its window. The bar wraps at its maximum; pending window messages are
// processed every few rows so the window repaints and stays responsive on long sheets. A click on a result
// line about a sheet row selects that row in the grid.
class ImportBridge : public ImportObserver {
public:
    ImportBridge(QProgressBar* bar, ResultList* results, QPushButton* save, ImportGridView* grid);
    ~ImportBridge() override;
    ImportBridge(const ImportBridge&) = delete;
    ImportBridge& operator=(const ImportBridge&) = delete;
    static constexpr int kEventsEvery = 20;

    void progressMaximum(int maximum) override;
    void progressStep() override;
    void progressReset() override;
    void resultsReset(const QStringList& lines) override;
    void resultAdded(const QString& line) override;
    void resultRowAdded(const QString& line, int gridRow) override;
    void saveEnabledChanged(bool enabled) override;
    void gridChanged() override;
    // The grid row the list's line `line` is about; -1 when none.
    int rowOfLine(int line) const { return line >= 0 && line < lineRows_.size() ? lineRows_[line] : -1; }

private:
    void pump();
    void append(const QString& line, int gridRow);
    QProgressBar* bar_;
    ResultList* results_;
    QPushButton* save_;
    ImportGridView* grid_;
    int sincePump_ = 0;
    QList<int> lineRows_;           // per line of the list (a result may span several)
    QMetaObject::Connection click_;
};

// Ties an import service to the views of its tab for as long as both live. Declared after the service it
// ties, it goes first when the window is taken down: the service stops reporting and the grid forgets it
// before either is destroyed.
class ImportLink {
public:
    ImportLink(ImportTab& svc, QProgressBar* bar, ResultList* results, QPushButton* save, ImportGridView* grid);
    ~ImportLink();
    ImportLink(const ImportLink&) = delete;
    ImportLink& operator=(const ImportLink&) = delete;

private:
    ImportTab& svc_;
    ImportGridView* grid_;
    ImportBridge bridge_;
};

// The import tab every import window shows: the sheet grid on the left; on the right a panel with the
// numbered instructions (the first a link to the sample sheet), the window's own controls and the result
// list. `importPage` lays out the grid, the panel and the instructions; the window adds its controls, one call
// each, in the order they show under the instructions, and then calls `finishImportPage`, which adds the
// result list. The name given is the control's object name.
class ImportPage {
public:
    ImportGridView* grid() const { return grid_; }
    QWidget* panel() const { return panel_; }
    QLabel* help() const { return help_; }            // "1、浏览查看EXCEL文件", object name Label1
    ResultList* results() const { return results_; }  // object name MemoResult, once the page is finished

    // A button on a line of its own; Enter in the grid or a list does not press it.
    QPushButton* addButton(const QString& text, const QString& name);
    // A list after its label; labelled controls in a row line up as a form.
    QComboBox* addSelector(const QString& label, const QString& name);
    // A list on a line of its own, without a label.
    QComboBox* addList(const QString& name);
    // A list the window fills for its checks but never shows.
    QComboBox* addHiddenList(const QString& name);
    // A free-text box after its label, with a note after it when one is given.
    QLineEdit* addEdit(const QString& label, const QString& name, const QString& note = QString());
    QCheckBox* addCheck(const QString& text, const QString& name);
    // Any other control on a line of its own.
    template <class W>
    W* addField(W* w, const QString& name)
    {
        placeField(w, name);
        return w;
    }
    // Shows or hides a labelled control together with its label.
    void setRowVisible(QWidget* control, bool visible);

private:
    friend ImportPage importPage(QWidget*, const ImportTab&, const QStringList&, const QString&, int);
    friend void finishImportPage(ImportPage&);
    void placeField(QWidget* w, const QString& name);
    void placeRow(const QString& label, QWidget* w, const QString& note = QString());
    ImportGridView* grid_ = nullptr;
    QWidget* panel_ = nullptr;
    QVBoxLayout* controls_ = nullptr;
    QFormLayout* form_ = nullptr;   // the labelled controls added last, while no other control follows them
    QLabel* help_ = nullptr;
    ResultList* results_ = nullptr;
};
ImportPage importPage(QWidget* page, const ImportTab& svc, const QStringList& steps, const QString& helpPage,
                      int panelWidth);
void finishImportPage(ImportPage& page);

// The review tab of an import window: a bar of the window's controls above a read-only grid of stored rows,
// its columns fitted to their values. The window adds its controls to the bar, one call each, left to right.
class ReviewPage {
public:
    QWidget* page() const { return page_; }
    QTableView* grid() const { return grid_; }

    // A list after its label; an empty label puts none.
    QComboBox* addSelector(const QString& label, const QString& name);
    // A free-text box after its label; an empty label puts none.
    QLineEdit* addEdit(const QString& label, const QString& name);
    // Enter in the grid or a list does not press it.
    QPushButton* addButton(const QString& text, const QString& name);
    // A line of text; named when the window changes it later.
    QLabel* addNote(const QString& text, const QString& name = QString());
    // The controls added after it sit at the right end of the bar.
    void addStretch();

private:
    friend ReviewPage reviewPage(QAbstractItemModel*, const QString&);
    void place(const QString& label, QWidget* w, const QString& name);
    QWidget* page_ = nullptr;
    QHBoxLayout* bar_ = nullptr;
    QTableView* grid_ = nullptr;
};
// gridName: the grid's object name.
ReviewPage reviewPage(QAbstractItemModel* model, const QString& gridName);

// Rows of a query shown under chosen captions, read-only.
class RecordTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecordTableModel(QList<QPair<QString, QString>> columns, QObject* parent = nullptr)
        : QAbstractTableModel(parent), columns_(std::move(columns)) {}
    void setRows(const QList<QSqlRecord>& rows);
    void clear() { setRows({}); }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(columns_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<QPair<QString, QString>> columns_;
    QList<QSqlRecord> rows_;
};

// The "查看导入结果" tab of the roster and score windows.
class ImportReviewTab : public QWidget {
    Q_OBJECT
public:
    ImportReviewTab(Session& s, Prompter& p, BatchReview::Kind kind, QWidget* parent = nullptr);
    BatchReview& review() { return review_; }

    // Refilled at every change of the window's tab.
    void refreshBatches();
    void ButtonFindClick();
    void ButtonDeleteClick();
    void ComboBoxUpNameChange();

private:
    // The window's controls; tests find them by object name.
    QComboBox* ComboBoxUpName;
    QPushButton* ButtonFind;
    QPushButton* ButtonDelete;
    QTableView* DBGridResult;
    RecordTableModel* model;

    void showRows();
    Prompter& p_;
    BatchReview review_;
};

// One import step at a time in the whole program. A step processes window messages between rows and writes
// in transactions; a second step started meanwhile from another import window would run inside the first
// one's transaction and could undo it.
class ImportRunGuard {
public:
    ImportRunGuard() { ++running(); }
    ~ImportRunGuard() { --running(); }
    ImportRunGuard(const ImportRunGuard&) = delete;
    ImportRunGuard& operator=(const ImportRunGuard&) = delete;
    static bool active() { return running() > 0; }
    static QString busyMessage() { return QStringLiteral("另一个导入正在进行，请等它完成后再操作。"); }

private:
    static int& running()
    {
        static int n = 0;
        return n;
    }
};

// The frame every import window shares: its tabs above a progress bar (maximum 500), and `run`, which runs one
// step with the window's panels and tab bar disabled and keeps the window open until the step ends. A
// database error of a step is shown and leaves the window as it was.
class ImportWindow : public QWidget {
    Q_OBJECT
public:
    // A window whose work goes on after a step (texts being sent) says so here: it does not close meanwhile.
    virtual bool busy() const { return busy_; }

protected:
    // The frame's tabs and progress bar: the window fills them; tests find them by object name.
    QTabWidget* PageControl1;
    QProgressBar* ProgressBar1;

    ImportWindow(Prompter& p, const QString& objectName, QWidget* parent);
    // The window's tabs are added by then; the panels are disabled while a step runs.
    void finishLayout(const QList<QWidget*>& panels);
    void run(const std::function<void()>& step);
    void closeEvent(QCloseEvent* e) override;
    Prompter& p_;

private:
    QList<QWidget*> panels_;
    bool busy_ = false;
};

// The numbered instructions of an import panel; the first opens the sample-sheet window on `helpPage`.
QWidget* importInstructions(const QStringList& lines, const QString& helpPage, QLabel** link, QWidget* parent);

}  // namespace oa
