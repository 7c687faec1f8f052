#pragma once
#include "common/db/Session.h"
#include "common/platform/Machine.h"
#include "common/ui/Prompter.h"
#include "registrar/imports/framework/ImportGrid.h"

#include <optional>
#include <QSqlRecord>
#include <QStringList>
#include <functional>
#include <optional>

namespace oa {

class Sheet;

// What a window (or the command line) follows while an import step runs: the progress bar, the result list
// and the save button. Every call is made on the caller's thread, between rows.
class ImportObserver {
public:
    virtual ~ImportObserver() = default;
    virtual void progressMaximum(int /*maximum*/) {}
    virtual void progressStep() {}
    virtual void progressReset() {}
    virtual void resultsReset(const QStringList& /*lines*/) {}
    virtual void resultAdded(const QString& /*line*/) {}
    // A result line about one grid row (a problem of that sheet row, or its save): a window lets a click on
    // the line select the row. Observers that do not care see a plain line.
    virtual void resultRowAdded(const QString& line, int /*gridRow*/) { resultAdded(line); }
    virtual void saveEnabledChanged(bool /*enabled*/) {}
    virtual void gridChanged() {}
};

// How one step ended.
struct ImportOutcome {
    enum Focus { NoFocus, YearList, ExamList };
    bool ok = false;          // load: the sheet was read; check: no problem; save: every row saved
    bool cancelled = false;   // the user cancelled a dialog or answered No
    int rows = 0;             // data rows handled
    int problems = 0;         // check: problems counted
    QString message;          // the closing message or the error that was shown
    QString batch;            // save: the batch name the rows carry
    bool repeated = false;    // save: refused because the sheet's batch is stored already
    Focus focus = NoFocus;    // where the window puts the focus afterwards
};

// No import layout has more than a few dozen columns; a header row wider than this is refused at load.
inline constexpr int kMaxImportColumns = 256;

// One import tab: the loaded grid, the chosen file, the number of data rows and whether the save is enabled,
// with the load step every import shares. Subclasses state what differs: how a sheet is copied into the
// grid (readSheet), and their own check and save.
class ImportTab {
public:
    ImportTab(Session& s, Prompter& p, const Clock& clock, int gridRows);
    virtual ~ImportTab() = default;
    ImportTab(const ImportTab&) = delete;
    ImportTab& operator=(const ImportTab&) = delete;

    void setObserver(ImportObserver* o) { obs_ = o ? o : &none_; }
    Session& session() { return s_; }
    Prompter& prompter() { return p_; }

    const ImportGrid& grid() const { return grid_; }
    QString filePath() const { return path_; }
    int dataRows() const { return dataRows_; }
    bool saveEnabled() const { return saveEnabled_; }
    const QStringList& results() const { return results_; }
    // The grid row result line `line` is about; -1 when it is about none.
    int resultRow(int line) const { return line >= 0 && line < resultRows_.size() ? resultRows_[line] : -1; }

    // Load: empties the grid and disables the save, asks for a file and reads its first worksheet. These three
    // are the same for every import; what a layout reads differently is readSheet below.
    ImportOutcome browse();
    // The same without the dialog.
    ImportOutcome loadFile(const QString& path);
    // The same from a sheet already read (tests, and the command line's error path).
    ImportOutcome loadSheet(const Sheet& sheet, const QString& path);

    // The file dialog's filter: every format the reader understands.
    static QString fileFilter();
    // Rows are committed in groups of this many; a failing row still leaves every earlier row saved.
    static constexpr int kSaveChunk = 250;

    // How a save answers "this sheet is stored already": unset, the person is asked (default No); a headless
    // run answers in advance (--again).
    void setRepeatAnswer(std::optional<bool> again) { repeatAnswer_ = again; }

protected:
    // Copies a sheet into the emptied grid and ends the load (finishLoad). By default: the header row decides
    // how many columns are read, the first empty cell in column 1 ends the sheet, and a blank sheet is refused.
    virtual ImportOutcome readSheet(const Sheet& sheet, const QString& path);
    // The progress bar's maximum while a sheet is read; 0 leaves the bar as the window set it.
    virtual int loadProgressMaximum() const { return 0; }
    virtual QString loadedMessage(int rows) const = 0;
    // Whether a load says how many rows it read (the payroll sheet's load is silent).
    virtual bool announceLoad() const { return true; }
    // Grid column 0 of the sheet row r (1-based; r = 1 is the header row). Unused without an ordinal column.
    virtual QString ordinal(int /*sheetRow*/) const { return {}; }
    // Whether grid column 0 holds a row ordinal (sheet column c then goes to grid column c + 1) or the sheet's
    // first column (grid column = sheet column - 1).
    virtual bool ordinalColumn() const { return true; }
    // How many sheet columns a load reads: by default those with a header.
    virtual int loadColumns(const Sheet& sheet) const;
    // The rows a check would look at: by default the data rows loaded.
    virtual int rowsToCheck() const { return dataRows_; }

    void beginLoad();   // step 1 of the load
    // The last step of a load: `dataRows` rows are in the grid, the views are told and the message shown.
    ImportOutcome finishLoad(const QString& path, int dataRows);
    // A load that refused the sheet: the message is shown and nothing is kept.
    ImportOutcome refuseLoad(const QString& message);
    // The first step of every check: with no data rows (no file loaded, or a sheet of headers only) there is
    // nothing to check, which is said plainly, and the save stays disabled. Returns the outcome to end the
    // check with, or nothing when there are rows.
    std::optional<ImportOutcome> nothingToCheck();
    static QString nothingToCheckMessage() { return QStringLiteral("没有可检查的数据：请先浏览读入Excel文件，表头下面要有数据"); }
    // The headers of columns 1..lastColumn must each be one of the sheet kind's fields: the first that is not
    // ends the check, shown with the list of fields. Returns that outcome, or nothing when every header is one.
    std::optional<ImportOutcome> refuseUnknownHeader(const QStringList& fields, int lastColumn);
    // Never enables the save of an empty grid: a save of nothing would report success.
    void setSaveEnabled(bool on);
    void resetResults(const QStringList& lines = {});
    void addResult(const QString& line, int gridRow = -1);
    void showError(const QString& text) { p_.error(clipped(text)); }
    void showMessage(const QString& text) { p_.show(clipped(text)); }
    // Cell text echoed in a message is cut to a length a message box can show (a crafted header cell can be
    // a whole file long).
    static QString clipped(const QString& text);
    // Save confirmations: the save is what the person just asked for, so Enter answers Yes.
    bool ask(const QString& text) { return p_.confirm(QStringLiteral("提示"), text); }
    // A sheet whose batch is stored already (a rerun after a doubtful save) is named before it is stored a
    // second time: true when the person, or --again, wants it; otherwise `out` says it was refused.
    bool confirmRepeat(const QString& what, ImportOutcome& out);
    // The end of a check: the closing message ("一共N条记录，数据检查完毕,发现  K个数据有问题" + tail), and the
    // save enabled when nothing was found.
    ImportOutcome finishCheck(int rows, int problems, const QString& tail = QString());

    // A save that stopped at one row. column is the grid column whose value failed (0: the whole row);
    // row 0: the save as a whole failed or was refused, and nothing of it is in the database.
    struct RowFailure {
        int row;
        int column;
        QString message;
    };
    // Writes rows 1..rows in one transaction under the import lock, so that the duplicate test that
    // `guard` runs first holds until the rows are committed (it throws RowFailure{0, …} to refuse the
    // save). writeChunk(first, last) writes a group of up to kSaveChunk rows; when the database refuses
    // one, the group is undone and written again row by row with writeRow(r, limit), which writes the row's
    // values in grid columns below `limit` and throws RowFailure naming the refused value. What came before
    // the refused value is kept, as a row-by-row save would have left it, and the failure is returned.
    // afterRow runs for every row fully written, once the transaction is committed: what it reports is
    // what the database holds.
    std::optional<RowFailure> saveRows(int rows, const std::function<void()>& guard,
                                       const std::function<void(int first, int last)>& writeChunk,
                                       const std::function<void(int row, int limit)>& writeRow,
                                       const std::function<void(int row)>& afterRow);
    // A batch name no earlier batch of `table` shares or starts with, so that deleting one batch on the
    // review tab never takes another's rows: the clock's second, or the first later second that is free.
    // Call under the import lock.
    QString uniqueBatchName(const QString& table);
    // Every save takes this lock for its whole transaction.
    static QString importLock() { return QStringLiteral("文件导入"); }

    // The end of a save: the progress bar reset, the save disabled and the closing message. On a failure the
    // message names the sheet row (`failedRow`) and says that `keptWhat` stays under the batch name.
    ImportOutcome finishSave(const QString& batch, const std::optional<RowFailure>& failure, int rowsSaved,
                             const QString& failedRow, const QString& keptWhat, bool clearResults = false);

    Session& s_;
    Prompter& p_;
    const Clock& clock_;
    ImportGrid grid_;
    ImportObserver none_;
    std::optional<bool> repeatAnswer_;
    ImportObserver* obs_ = &none_;
    QString path_;
    int dataRows_ = 0;
    bool saveEnabled_ = false;
    QStringList results_;
    QList<int> resultRows_;
};

// The "查看导入结果" tab: the batches of one table, the rows of one batch, and deleting them.
class BatchReview {
public:
    enum class Kind { Roster, Scores };
    BatchReview(Session& s, Prompter& p, Kind kind) : s_(s), p_(p), kind_(kind) {}

    // Refilled at every tab change: the newest batches first, at most 20 (roster) or 50 (scores).
    QStringList refreshBatches();
    const QStringList& batches() const { return batches_; }
    // Choosing another batch name closes the shown rows.
    void choose(const QString& name);
    // "查找": shows the rows of a batch. False when refused (no name) or the database failed.
    bool find(const QString& name);
    bool isOpen() const { return open_; }
    QString shownBatch() const { return shown_; }
    const QList<QSqlRecord>& rows() const { return rows_; }
    // "删除本次导入成绩": asks, deletes the shown batch, shows it again and refills the list. True when deleted.
    bool deleteShown();

    // The columns the result grid shows: field name and caption.
    static QList<QPair<QString, QString>> gridColumns(Kind kind);
    static int batchLimit(Kind kind) { return kind == Kind::Roster ? 20 : 50; }

private:
    Session& s_;
    Prompter& p_;
    Kind kind_;
    QStringList batches_;
    bool open_ = false;
    QString shown_;
    QList<QSqlRecord> rows_;
};

}  // namespace oa
