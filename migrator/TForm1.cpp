/*
 * Builds the five-page upgrade wizard and drives it. The connect page opens the WizardService;
 * only after it connects and reads the versions are backup, restore and upgrade enabled. Backup
 * and upgrade hand a job to runInBackground, which opens a second Session on a worker thread from
 * the service's address and password and runs the job with a prompter that relays questions to
 * this window. When that thread ends, it clears worker_, refreshes the controls, calls the page's
 * done step and emits workFinished. Restore runs on this thread after dropping the service's
 * connection, then connects again; busy() and connected_ decide what updateControls enables.
 */
#include "TForm1.h"

#include "common/backup/BackupService.h"
#include "ProgressLine.h"
#include "UiThreadPrompter.h"
#include "WebServerControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>
#include <memory>

namespace oa {

namespace {
// Every label made here wraps its text; callers that want one line, such as the version after the
// V5 box and the finish message, turn wrapping off again. The name is optional, so unnamed labels
// keep an empty object name.
QLabel* label(const QString& text, QWidget* parent, const char* name = nullptr)
{
    auto* l = new QLabel(text, parent);
    if (name) l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(true);
    return l;
}

// Buttons always get an object name and a minimum width of 90, so short captions such as 停止 and 启动
// are no narrower than 下一步's button.
QPushButton* button(const QString& text, QWidget* parent, const char* name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumWidth(90);
    return b;
}

// A page: its contents on top, its buttons at the bottom right.
QVBoxLayout* pageLayout(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(24, 20, 24, 16);
    v->setSpacing(12);
    return v;
}

// The stretch goes in before the buttons, pushing them to the right edge; buttons keep the order
// given, so on the backup page the restore button sits left of 下一步.
QHBoxLayout* bottomRow(QVBoxLayout* v, std::initializer_list<QWidget*> buttons)
{
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    for (QWidget* b : buttons) h->addWidget(b);
    v->addLayout(h);
    return h;
}
}  // namespace

// Pages are built before any signal is connected, because the connects below need the buttons each
// builder creates. It starts on page 1 with no connection: updateBackupTarget shows the drive list
// on Windows and the folder field elsewhere, and updateControls leaves backup, restore and upgrade
// disabled until ButtonConnectClick succeeds.
TForm1::TForm1(Prompter& prompter, QString settingsPath, QWidget* parent)
    : QWidget(parent), prompter_(prompter), settingsPath_(std::move(settingsPath)), service_(prompter)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(kWizardCaption) + QString::fromLatin1(kReleaseNumber));
    resize(620, 420);

    auto* outer = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    outer->addWidget(PageControl1);

    // Tab order is the wizard's order; the handlers move between pages by index (1 backup, 2
    // upgrade, 3 web server, 4 finish), so inserting a page means renumbering those
    // setCurrentIndex calls.
    PageControl1->addTab(buildConnectPage(), QStringLiteral("1、连接数据库"));
    PageControl1->addTab(buildBackupPage(), QStringLiteral("2、备份数据库"));
    PageControl1->addTab(buildUpgradePage(), QStringLiteral("3、数据库升级"));
    PageControl1->addTab(buildWebServerPage(), QStringLiteral("4、覆盖文件夹"));
    PageControl1->addTab(buildFinishPage(), QStringLiteral("5、升级完成"));

    connect(ButtonConnect, &QPushButton::clicked, this, &TForm1::ButtonConnectClick);
    connect(ButtonFolder, &QPushButton::clicked, this, &TForm1::ButtonFolderClick);
    connect(ButtonBackup, &QPushButton::clicked, this, &TForm1::ButtonBackupClick);
    connect(ButtonRestore, &QPushButton::clicked, this, &TForm1::ButtonRestoreClick);
    connect(ButtonUpgrade, &QPushButton::clicked, this, &TForm1::ButtonUpgradeClick);
    connect(ButtonStop, &QPushButton::clicked, this, &TForm1::ButtonStopClick);
    connect(ButtonStart, &QPushButton::clicked, this, &TForm1::ButtonStartClick);
    connect(ButtonNext4, &QPushButton::clicked, this, &TForm1::ButtonNext4Click);
    connect(ButtonClose, &QPushButton::clicked, this, &TForm1::ButtonCloseClick);

    PageControl1->setCurrentIndex(0);
    updateBackupTarget();
    updateControls();
}

QWidget* TForm1::buildConnectPage()
{
    // 1、连接数据库
    auto* TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto* v = pageLayout(TabSheet1);
    auto* g = new QGridLayout;
    g->setHorizontalSpacing(10);
    g->setVerticalSpacing(10);
#ifdef Q_OS_WIN
    // The school's server: SQL Server on this machine, with the fixed login.
    const QString address = QStringLiteral("127.0.0.1");
    const QString userCaption = QStringLiteral("Sql Server用户:");
    const QString password = QStringLiteral("50715071");
#else
    // No SQL Server here as a rule: nothing typed in for the user, no password shown; the forms the address
    // takes are given below.
    const QString address;
    const QString userCaption = QStringLiteral("数据库用户:");
    const QString password;
#endif
    EditServerIP = new QLineEdit(address, TabSheet1);
    EditServerIP->setObjectName(QStringLiteral("EditServerIP"));
    EditServerIP->setPlaceholderText(QStringLiteral("sqlite:/路径/school.db 或 postgresql://主机[:端口]/VEZevOZ"));
    EditServerIP->setToolTip(QStringLiteral("SQL Server 地址；或 postgresql://主机[:端口]；或 sqlite:文件路径"));
    // The user field starts with the same name on every platform; only the address and password
    // differ by platform.
    EditUser = new QLineEdit(QStringLiteral("zembra"), TabSheet1);
    EditUser->setObjectName(QStringLiteral("EditUser"));
    EditPassword = new QLineEdit(password, TabSheet1);
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    EditPassword->setEchoMode(QLineEdit::Password);
    g->addWidget(label(QStringLiteral("数据服务器IP:"), TabSheet1), 0, 0);
    g->addWidget(EditServerIP, 0, 1);
    g->addWidget(label(userCaption, TabSheet1), 1, 0);
    g->addWidget(EditUser, 1, 1);
    g->addWidget(label(QStringLiteral("密码:"), TabSheet1), 2, 0);
    g->addWidget(EditPassword, 2, 1);
    g->setColumnStretch(1, 1);
    v->addLayout(g);
    v->addWidget(label(QString::fromUtf8(kAddressForms), TabSheet1, "LabelAddressForms"));
    auto* note = label(QStringLiteral("提示：必须使用最新下载安装包上的升级向导来升级。"), TabSheet1, "LabelNote");
    note->setStyleSheet(QStringLiteral("color: #b00000;"));
    v->addWidget(note);
    v->addStretch(1);
    ButtonConnect = button(QStringLiteral("下一步"), TabSheet1, "ButtonConnect");
    bottomRow(v, {ButtonConnect});
    return TabSheet1;
}

// Only fills the field; nothing connects until ButtonConnectClick reads it.
void TForm1::setServerAddress(const QString& address) { EditServerIP->setText(address); }

QWidget* TForm1::buildBackupPage()
{
    // 2、备份数据库
    auto* TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    auto* v = pageLayout(TabSheet2);
    v->addWidget(label(QStringLiteral("请点击【下一步】备份数据库，备份时间跟数据库大小有关，请耐心等候！"), TabSheet2));
    auto* h = new QHBoxLayout;
    h->addWidget(label(QStringLiteral("保存到："), TabSheet2));
    // Both destinations are built on every platform; updateBackupTarget shows one of them, and
    // backupDestination reads the one shown.
    ComboBoxDrive = new QComboBox(TabSheet2);
    ComboBoxDrive->setObjectName(QStringLiteral("ComboBoxDrive"));
    ComboBoxDrive->addItems(backupDrives());
    ComboBoxDrive->setCurrentText(QString::fromLatin1(kDefaultBackupDrive));
    h->addWidget(ComboBoxDrive);
    // The folder starts at the user's home directory, in native separators (backslashes on
    // Windows).
    EditFolder = new QLineEdit(QDir::toNativeSeparators(QDir::homePath()), TabSheet2);
    EditFolder->setObjectName(QStringLiteral("EditFolder"));
    h->addWidget(EditFolder, 1);
    ButtonFolder = button(QStringLiteral("浏览…"), TabSheet2, "ButtonFolder");
    h->addWidget(ButtonFolder);
    h->addStretch(0);
    v->addLayout(h);
    v->addWidget(label(QStringLiteral("提示：使用网站功能的学校请要自行备份学校网站文件夹!"), TabSheet2));
    ProgressBackup = new QProgressBar(TabSheet2);
    ProgressBackup->setObjectName(QStringLiteral("ProgressBackup"));
    ProgressBackup->setRange(0, 0);   // no measure of a backup's progress: a busy bar while it runs
    ProgressBackup->setTextVisible(false);
    ProgressBackup->hide();
    v->addWidget(ProgressBackup);
    v->addStretch(1);
    ButtonBackup = button(QStringLiteral("下一步"), TabSheet2, "ButtonBackup");
    ButtonRestore = button(QStringLiteral("从备份恢复…"), TabSheet2, "ButtonRestore");
    ButtonRestore->setToolTip(QStringLiteral("把一个备份文件恢复到这个数据库（现在的数据会被替换）"));
    bottomRow(v, {ButtonRestore, ButtonBackup});
    return TabSheet2;
}

QWidget* TForm1::buildUpgradePage()
{
    // 3、数据库升级
    auto* TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    auto* v = pageLayout(TabSheet3);
    v->addWidget(label(QStringLiteral("请点击【下一步】升级份数据库"), TabSheet3));
    auto* h = new QHBoxLayout;
    // Both boxes start checked; ButtonConnectClick unchecks V3 when the service reports V3 already
    // applied, and updateControls then keeps it disabled.
    CheckBoxV3 = new QCheckBox(QStringLiteral("升级数据库V3"), TabSheet3);
    CheckBoxV3->setObjectName(QStringLiteral("CheckBoxV3"));
    CheckBoxV3->setChecked(true);
    CheckBoxV5 = new QCheckBox(QStringLiteral("升级数据库V"), TabSheet3);
    CheckBoxV5->setObjectName(QStringLiteral("CheckBoxV5"));
    CheckBoxV5->setChecked(true);
    LabelVersion = label(QString::fromLatin1(kReleaseNumber), TabSheet3, "LabelVersion");
    LabelVersion->setWordWrap(false);
    // The text typed here is passed unchanged as choice.module to WizardService::upgrade.
    EditModule = new QLineEdit(QString::fromUtf8(kNormalUpgrade), TabSheet3);
    EditModule->setObjectName(QStringLiteral("EditModule"));
    EditModule->setMaximumWidth(140);
    h->addWidget(CheckBoxV3);
    h->addSpacing(16);
    // The release number reads on as part of the box's caption: "升级数据库V5.16".
    auto* v5 = new QHBoxLayout;
    v5->setSpacing(0);
    v5->addWidget(CheckBoxV5);
    v5->addWidget(LabelVersion);
    h->addLayout(v5);
    h->addSpacing(16);
    h->addWidget(EditModule);
    h->addStretch(1);
    v->addLayout(h);
    ListProgress = new QListWidget(TabSheet3);
    ListProgress->setObjectName(QStringLiteral("ListProgress"));
    ListProgress->setUniformItemSizes(true);
    v->addWidget(ListProgress, 1);
    ProgressUpgrade = new QProgressBar(TabSheet3);
    ProgressUpgrade->setObjectName(QStringLiteral("ProgressUpgrade"));
    // A range of 0..1 at value 0 draws an empty bar, where 0..0 would make it a busy indicator;
    // addProgress replaces the range with the script's step count.
    ProgressUpgrade->setRange(0, 1);
    ProgressUpgrade->setValue(0);
    v->addWidget(ProgressUpgrade);
    ButtonUpgrade = button(QStringLiteral("下一步"), TabSheet3, "ButtonUpgrade");
    bottomRow(v, {ButtonUpgrade});
    return TabSheet3;
}

QWidget* TForm1::buildWebServerPage()
{
    // 4、覆盖文件夹
    auto* TabSheet4 = new QWidget;
    TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    auto* v = pageLayout(TabSheet4);
    auto* g = new QGridLayout;
    g->setVerticalSpacing(18);
    ButtonStop = button(QStringLiteral("停止"), TabSheet4, "ButtonStop");
    ButtonStart = button(QStringLiteral("启动"), TabSheet4, "ButtonStart");
    // The two folders are not buttons: they stand for the web site's folders of the installation package,
    // and say so.
    auto* folders = new QHBoxLayout;
    // Two plain icons sharing one tooltip, followed by a label with the same caption.
    for (int i = 0; i < 2; ++i) {
        auto* icon = new QLabel(TabSheet4);
        icon->setPixmap(style()->standardIcon(QStyle::SP_DirIcon).pixmap(32, 32));
        icon->setToolTip(QString::fromUtf8(kWebFoldersCaption));
        folders->addWidget(icon);
    }
    folders->addWidget(label(QString::fromUtf8(kWebFoldersCaption), TabSheet4, "LabelFolders"), 1);
    // This WebServerControl only supplies the two step captions; the stop and start buttons each
    // make a fresh one with the same prompter and settings path.
    const WebServerControl web(prompter_, settingsPath_);
    g->addWidget(label(web.stepCaption(WebServerControl::Action::Stop), TabSheet4, "LabelStop"), 0, 0);
    g->addWidget(ButtonStop, 0, 1, Qt::AlignLeft);
    g->addWidget(label(QStringLiteral("2、下载安装包，覆盖右边2个文件夹"), TabSheet4), 1, 0);
    g->addLayout(folders, 1, 1);
    g->addWidget(label(web.stepCaption(WebServerControl::Action::Start), TabSheet4, "LabelStart"), 2, 0);
    g->addWidget(ButtonStart, 2, 1, Qt::AlignLeft);
    g->setColumnStretch(0, 1);
    v->addLayout(g);
    v->addStretch(1);
    ButtonNext4 = button(QStringLiteral("下一步"), TabSheet4, "ButtonNext4");
    bottomRow(v, {ButtonNext4});
    return TabSheet4;
}

QWidget* TForm1::buildFinishPage()
{
    // 5、升级完成
    auto* TabSheet5 = new QWidget;
    TabSheet5->setObjectName(QStringLiteral("TabSheet5"));
    auto* v = pageLayout(TabSheet5);
    auto* done = label(QStringLiteral("您已经顺利升级到了新版本。谢谢使用!"), TabSheet5, "LabelDone");
    done->setWordWrap(false);
    QFont f = done->font();
    // Scales the current point size by 1.3, e.g. 9 pt becomes 11.7 pt.
    f.setPointSizeF(f.pointSizeF() * 1.3);
    done->setFont(f);
    v->addStretch(1);
    v->addWidget(done, 0, Qt::AlignCenter);
    v->addStretch(1);
    ButtonClose = button(QStringLiteral("关  闭"), TabSheet5, "ButtonClose");
    bottomRow(v, {ButtonClose});
    return TabSheet5;
}

TForm1::~TForm1()
{
    // Work still running may be waiting on a question to this window: keep answering until it ends.
    while (worker_ && !worker_->wait(20)) QCoreApplication::processEvents();
    // After the loop the thread has ended, but the finished slot may not yet have run to clear
    // worker_; then this wait returns at once and the thread is deleted here.
    if (worker_) {
        worker_->wait();
        delete worker_;
    }
}

bool TForm1::usesDriveList() const
{
#ifdef Q_OS_WIN
    return true;
#else
    // SQL Server writes the backup on its own disk, where only the drives make sense.
    return connected_ && service_.url().engine == Engine::SqlServer;
#endif
}

void TForm1::updateBackupTarget()
{
    // Exactly one of the drive list and the folder field with its browse button is visible; it can
    // flip only when a connect changes connected_ or the engine.
    const bool drives = usesDriveList();
    ComboBoxDrive->setVisible(drives);
    EditFolder->setVisible(!drives);
    ButtonFolder->setVisible(!drives);
}

QString TForm1::backupDestination() const
{
    // The folder text is trimmed; the drive text is taken as listed.
    return usesDriveList() ? ComboBoxDrive->currentText() : EditFolder->text().trimmed();
}

// Called after every change of busy() or connected_. While a worker runs, everything that could
// start other work or change its inputs is disabled, including the connect fields. V3 is locked
// only while a connection shows it done: connected to a database with V3 applied, the box is
// unchecked and disabled; after a failed connect it is enabled again.
void TForm1::updateControls()
{
    const bool idle = !busy();
    ButtonConnect->setEnabled(idle);
    EditServerIP->setEnabled(idle);
    EditUser->setEnabled(idle);
    EditPassword->setEnabled(idle);
    ButtonBackup->setEnabled(idle && connected_);
    ButtonRestore->setEnabled(idle && connected_);
    ButtonUpgrade->setEnabled(idle && connected_);
    ComboBoxDrive->setEnabled(idle);
    EditFolder->setEnabled(idle);
    ButtonFolder->setEnabled(idle);
    CheckBoxV3->setEnabled(idle && !(connected_ && service_.v3Done()));
    CheckBoxV5->setEnabled(idle);
    EditModule->setEnabled(idle);
}

void TForm1::ButtonConnectClick()
{
    // connected_ drops first, so a failed attempt leaves backup, restore and upgrade disabled even
    // after an earlier successful connection.
    connected_ = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool opened = service_.open(EditServerIP->text(), EditUser->text(), EditPassword->text());
    if (opened) {
        // The page moves before the versions are read; if reading them fails, it goes back to page
        // 1 below. Each successful open resets both boxes to checked.
        PageControl1->setCurrentIndex(1);
        CheckBoxV3->setChecked(true);
        CheckBoxV5->setChecked(true);
    }
    // The cursor is restored before any early return, so readVersions runs with the normal cursor.
    QApplication::restoreOverrideCursor();
    if (!opened || !service_.readVersions()) {
        PageControl1->setCurrentIndex(0);
        updateBackupTarget();
        updateControls();
        return;
    }
    // With V3 already applied only V5 stays checked; otherwise both stay checked from above.
    if (service_.v3Done()) {
        CheckBoxV3->setChecked(false);
        CheckBoxV5->setChecked(true);
    }
    connected_ = true;
    updateBackupTarget();
    updateControls();
}

void TForm1::ButtonFolderClick()
{
    // An empty answer, as from a cancelled dialog, leaves the folder as it was.
    const QString folder = prompter_.folder(QStringLiteral("保存到："));
    if (!folder.isEmpty()) EditFolder->setText(QDir::toNativeSeparators(folder));
}

void TForm1::runInBackground(const Job& job, const std::function<void(bool)>& done)
{
    // The result lives in a shared bool because the worker's lambda writes it and the finished
    // slot, which runs after runInBackground has returned, reads it. Address and password are
    // copied here, on this thread, so the worker never touches service_.
    auto ok = std::make_shared<bool>(false);
    const ConnectionUrl url = service_.url();
    const QString password = service_.password();
    QThread* t = QThread::create([this, job, ok, url, password] {
        // Each caught error ends the job with ok still false, after telling the user through this
        // window.
        UiThreadPrompter ui(prompter_, this);
        try {
            std::unique_ptr<Session> s = Session::open(url, password);
            *ok = job(*s, ui);
        } catch (const DbError& e) {
            ui.error(e.message());
        } catch (const std::exception& e) {
            ui.error(QString::fromUtf8(e.what()));
        }
    });
    // worker_ is set before updateControls, so the controls lock while the thread starts.
    worker_ = t;
    // QThread::finished comes from the worker thread; with this as context the slot runs on this
    // window's thread. worker_ clears first, so busy() is already false inside done and for
    // workFinished listeners.
    connect(t, &QThread::finished, this, [this, t, ok, done] {
        t->wait();
        delete t;
        worker_ = nullptr;
        updateControls();
        done(*ok);
        emit workFinished(*ok);
    });
    updateControls();
    // start() comes last, so the finished connection is in place even for a job that ends at once.
    t->start();
}

void TForm1::ButtonBackupClick()
{
    if (!connected_ || busy()) return;
    // The destination is read here, on this window's thread, before the worker starts.
    const QString destination = backupDestination();
    const QString password = service_.password();
    ProgressBackup->show();
    // The backup runs on the worker's own session; only on success does the wizard move to the
    // upgrade page, otherwise it stays for another try.
    runInBackground([destination, password](Session& s, Prompter& p) { return BackupService(s, p, password).backup(destination); },
                    [this](bool ok) {
                        ProgressBackup->hide();
                        if (ok) PageControl1->setCurrentIndex(2);
                    });
}

void TForm1::ButtonRestoreClick()
{
    if (!connected_ || busy()) return;
    const ConnectionUrl url = service_.url();
    // SQL Server is refused before any file is chosen; only the other engines are restored here.
    if (url.engine == Engine::SqlServer) {
        prompter_.show(QStringLiteral("SQL Server 的备份请在数据库服务器上用 RESTORE DATABASE 恢复。"));
        return;
    }
    const QString file = prompter_.openFile(QStringLiteral("选择备份文件"),
                                            QStringLiteral("学校OA数据备份 (学校OA数据备份-*);;所有文件 (*)"));
    if (file.isEmpty()) return;
    // The connected database is a school: restoring replaces it, so ask first; the answer defaults to No.
    if (!prompter_.question(QString(), QString::fromUtf8(kRestoreQuestion).arg(url.display(), QDir::toNativeSeparators(file))))
        return;
    const QString password = service_.password();
    // The wizard's own connection would hold the old SQLite file open.
    service_.disconnect();
    // connected_ clears with the connection, so nothing can start against it until the reconnect
    // at the end.
    connected_ = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The restore runs on this thread, under a wait cursor, from the url and password saved before
    // the disconnect.
    RestoreService restore(url, password);
    const bool ok = restore.restore(file, true);
    QApplication::restoreOverrideCursor();
    if (ok)
        prompter_.show(QStringLiteral("恢复完成：%1 已经恢复到 %2。").arg(QDir::toNativeSeparators(file), url.display()));
    else
        prompter_.error(QStringLiteral("恢复失败：") + restore.error());
    // Reconnects whether or not the restore worked, from the connect fields as they stand, which
    // also reads the versions again; a failed reconnect leaves the wizard on page 1.
    ButtonConnectClick();
}

void TForm1::addProgress(const QString& line, int index, int total)
{
    ListProgress->addItem(line);
    ListProgress->scrollToBottom();
    // index counts finished steps: the first step reported gives 1 of total.
    ProgressUpgrade->setRange(0, total);
    ProgressUpgrade->setValue(index);
}

void TForm1::ButtonUpgradeClick()
{
    if (!connected_ || busy()) return;
    // The choices are read here, on this thread, and copied into the job.
    UpgradeChoice choice;
    choice.v3 = CheckBoxV3->isChecked();
    choice.v5 = CheckBoxV5->isChecked();
    choice.module = EditModule->text();
    ListProgress->clear();
    ProgressUpgrade->setRange(0, 1);
    ProgressUpgrade->setValue(0);
    runInBackground(
        [this, choice](Session& s, Prompter& p) {
            // The progress callback is called on the worker thread, so it formats the line there
            // and posts addProgress to this window's thread; the queued lambda holds copies of
            // line, i and total. Example: step i=2 of 10 lands as value 3 in a range of 0..10.
            return WizardService::upgrade(s, p, choice, [this](int i, int total, const UpgradeStep& st, const StepOutcome& o) {
                const QString line = progressLine(i, total, st, o);
                QMetaObject::invokeMethod(this, [this, line, i, total] { addProgress(line, i + 1, total); }, Qt::QueuedConnection);
            });
        },
        [this](bool ok) {
            // On success the wizard moves to the web-server page; on failure it stays, with the
            // progress list showing the failed step.
            if (ok) PageControl1->setCurrentIndex(3);
        });
}

// Each click makes a fresh WebServerControl from the settings path and runs on this thread.
void TForm1::ButtonStopClick() { WebServerControl(prompter_, settingsPath_).stop(); }

void TForm1::ButtonStartClick() { WebServerControl(prompter_, settingsPath_).start(); }

// Page 4 has no check of its own: it only moves on to the finish page.
void TForm1::ButtonNext4Click() { PageControl1->setCurrentIndex(4); }

void TForm1::ButtonCloseClick() { close(); }

void TForm1::closeEvent(QCloseEvent* e)
{
    if (busy()) {
        // Leaving in the middle of a backup or an upgrade would cut its connection half-way.
        prompter_.message(QString(), QStringLiteral("正在执行，请等候完成！"), Prompter::Icon::Information);
        // ignore() keeps the window open; it can be closed once the finished slot has cleared
        // worker_.
        e->ignore();
        return;
    }
    e->accept();
}

}  // namespace oa
