/*
 * A window with one tab, 通知文件下载: it lists the member's notices that asked for files, shows how
 * many files the selected notice has, and exports them into a folder. Each action builds a fresh
 * HandedInFiles through files(), which throws DbError when there is no open session; every handler
 * catches DbError and shows it through the prompter. notices_ holds the search result in grid row
 * order, so currentNotice maps the selected row back to an id. A search fills the grid, a row
 * change recounts, and an export recounts, asks for a target and runs with the progress bar.
 */
#include "lantern/files/TFormFile.h"

#include "common/files/BlobExporter.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace oa::lantern {

TFormFile::TFormFile(std::function<Session*()> session, const LanternState& st, Prompter& p, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(std::move(session)), st_(st), p_(p)
{
    setObjectName(QStringLiteral("FormFile"));
    // Closing the window deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("文件管理"));
    resize(620, 460);
    auto* root = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget(tabs);
    auto* pl = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("标题："), page));
    EditTitle = new QLineEdit(page);
    EditTitle->setObjectName(QStringLiteral("EditTitle"));
    row->addWidget(EditTitle, 1);
    ButtonSearch = new QPushButton(QStringLiteral("搜  索"), page);
    ButtonSearch->setObjectName(QStringLiteral("ButtonSearch"));
    row->addWidget(ButtonSearch);
    pl->addLayout(row);
    auto* row2 = new QHBoxLayout;
    LabelCount = new QLabel(QStringLiteral("可以导出文件数：00"), page);
    LabelCount->setObjectName(QStringLiteral("LabelCount"));
    ButtonExport = new QPushButton(QStringLiteral("导出到文件夹"), page);
    ButtonExport->setObjectName(QStringLiteral("ButtonExport"));
    row2->addWidget(LabelCount);
    row2->addStretch();
    row2->addWidget(ButtonExport);
    pl->addLayout(row2);
    GridNotices = new QTableWidget(0, 2, page);
    GridNotices->setObjectName(QStringLiteral("GridNotices"));
    GridNotices->setHorizontalHeaderLabels({QStringLiteral("日期"), QStringLiteral("标题")});
    GridNotices->horizontalHeader()->setStretchLastSection(true);
    GridNotices->verticalHeader()->hide();
    GridNotices->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridNotices->setSelectionMode(QAbstractItemView::SingleSelection);
    GridNotices->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridNotices->setColumnWidth(0, 140);
    pl->addWidget(GridNotices, 1);
    tabs->addTab(page, QStringLiteral("通知文件下载"));
    root->addWidget(tabs, 1);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setValue(0);
    root->addWidget(ProgressBar);

    connect(ButtonSearch, &QPushButton::clicked, this, &TFormFile::ButtonSearchClick);
    connect(EditTitle, &QLineEdit::returnPressed, this, &TFormFile::ButtonSearchClick);
    connect(ButtonExport, &QPushButton::clicked, this, &TFormFile::ButtonExportClick);
    // Fires on every row change the user makes; ButtonSearchClick blocks it while it refills the
    // grid.
    connect(GridNotices, &QTableWidget::currentCellChanged, this, [this] { NoticeChanged(); });
}

void TFormFile::failed(const DbError& e) { p_.error(e.message()); }

HandedInFiles TFormFile::files()
{
    // The session is fetched on every call rather than kept; a missing function, a null session
    // and a closed session all end in the same DbError.
    Session* s = session_ ? session_() : nullptr;
    if (!s || !s->isOpen()) throw DbError(QStringLiteral("与服务器的连接已断开"));
    return HandedInFiles(*s, st_);
}

int TFormFile::currentNotice() const
{
    const int row = GridNotices->currentRow();
    // 0 means no notice: no current row, or a row past notices_.
    return row >= 0 && row < notices_.size() ? notices_[row].id : 0;
}

void TFormFile::ButtonSearchClick()
{
    try {
        // When this throws, notices_ and the grid keep the previous search.
        notices_ = files().search(EditTitle->text());
    } catch (const DbError& e) {
        failed(e);
        return;
    }
    // Blocked so that setRowCount and setCurrentCell do not run NoticeChanged on their own; it is
    // called once at the end instead.
    const QSignalBlocker quiet(GridNotices);
    GridNotices->setRowCount(notices_.size());
    for (int i = 0; i < notices_.size(); ++i) {
        GridNotices->setItem(i, 0, new QTableWidgetItem(notices_[i].fDate.toString(QStringLiteral("yyyy-MM-dd"))));
        GridNotices->setItem(i, 1, new QTableWidgetItem(notices_[i].title));
    }
    // With no results the grid is empty, so NoticeChanged finds no current notice and shows 0.
    if (!notices_.isEmpty()) GridNotices->setCurrentCell(0, 0);
    NoticeChanged();
}

void TFormFile::NoticeChanged()
{
    const int id = currentNotice();
    int n = 0;
    // For id 0 there is no query and the label shows 0.
    if (id) {
        try {
            n = files().fileCount(id);
        } catch (const DbError& e) {
            failed(e);
            // On failure the label keeps its previous count.
            return;
        }
    }
    LabelCount->setText(QStringLiteral("可以导出文件数：%1").arg(n));
}

void TFormFile::ButtonExportClick()
{
    const int id = currentNotice();
    try {
        // Counted again here instead of relying on the label, which may be out of date.
        const int n = id ? files().fileCount(id) : 0;
        // The maximum is at least 1, so the bar keeps a valid range even when there are no files.
        ProgressBar->setMaximum(qMax(n, 1));
        if (n == 0) {
            p_.show(QString::fromUtf8(kNoFilesToExport));
            return;
        }
        // The folder of the chosen name is the target; the name itself only tells the rule.
        const QString chosen = p_.saveFile(QStringLiteral("导出到文件夹"), QStringLiteral("姓名+原文件名 (*)"),
                                           QStringLiteral("用下面的规则保存文件"));
        if (chosen.isEmpty()) return;
        // Only the chosen path's folder is used: choosing …/out/x writes into …/out.
        const QString folder = QFileInfo(chosen).absolutePath();
        if (!BlobExporter::folderExists(folder)) {
            p_.error(QStringLiteral("文件夹不存在：%1").arg(folder));
            return;
        }
        // The progress bar moves to k before each file is written.
        const HandedInFiles::Exported r = files().exportTo(id, folder, p_, [this](int k) { ProgressBar->setValue(k); });
        QString text = QStringLiteral("%1 个文件成功导出").arg(r.written);
        // Skipped files are listed by name, joined with 、; 已停止 is added only when nothing was
        // skipped.
        if (!r.skipped.isEmpty()) text += QStringLiteral("，%1 个没有导出：%2").arg(r.skipped.size()).arg(r.skipped.join(QStringLiteral("、")));
        else if (r.stopped) text += QStringLiteral("（已停止）");
        p_.show(text);
        // The bar goes back to 0 once the summary has been shown.
        ProgressBar->setValue(0);
    } catch (const DbError& e) {
        failed(e);
    }
}

}  // namespace oa::lantern
