/*
 * Builds the one-click database backup page and runs the backup synchronously on the GUI thread.
 * The constructor lays out a panel whose destination row depends on the session engine: an
 * editable drive list for SQL Server, and a folder field with a browse button otherwise.
 * Button1Click picks the destination, shows the busy label and bar, hands the work to
 * BackupService and keeps the result in ok_, calling onDone_ only on success. busy_ is shared by
 * Button1Click and closeEvent, so a backup cannot start twice or have its page closed while it
 * runs.
 */
#include "registrar/system/TFormBackup.h"

#include "common/backup/BackupService.h"
#include "common/db/Session.h"
#include "common/ui/Prompter.h"
#include "registrar/base/MainHost.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace oa {

TFormBackup::TFormBackup(Session& s, Prompter& p, QWidget* parent) : QWidget(parent), s_(s), p_(p)
{
    setWindowTitle(QStringLiteral("备份数据库"));
    useMainColour(this);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* v = new QVBoxLayout(Panel1);
    auto* title = new QLabel(QStringLiteral("注     意"), Panel1);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16pt;"));
    v->addWidget(title);
    v->addWidget(new QLabel(QStringLiteral("1、本功能需要大概3到10分钟！期间不要操作电脑！"), Panel1));
    // The same engine test picks the label texts and the visible row widgets, and in Button1Click
    // it picks which widget supplies the destination.
    const bool server = s_.engine() == Engine::SqlServer;
    v->addWidget(new QLabel(server ? QStringLiteral("2、数据是备份到【数据服务器】的硬盘盘，请异地保存1份。")
                                   : QStringLiteral("2、数据是备份到本电脑的文件夹，请异地保存1份。"),
                            Panel1));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(server ? QStringLiteral("3、保存到服务器盘号：") : QStringLiteral("3、保存到文件夹："), Panel1));
    ComboBoxDrive = new QComboBox(Panel1);
    ComboBoxDrive->setObjectName(QStringLiteral("ComboBoxDrive"));
    ComboBoxDrive->setEditable(true);
    ComboBoxDrive->addItems(backupDrives());
    ComboBoxDrive->setCurrentText(QString::fromLatin1(kDefaultBackupDrive));
    EditFolder = new QLineEdit(Panel1);
    EditFolder->setObjectName(QStringLiteral("EditFolder"));
    EditFolder->setMinimumWidth(260);
    ButtonFolder = new QPushButton(QStringLiteral("浏览…"), Panel1);
    ButtonFolder->setObjectName(QStringLiteral("ButtonFolder"));
    row->addWidget(ComboBoxDrive);
    row->addWidget(EditFolder);
    row->addWidget(ButtonFolder);
    ComboBoxDrive->setVisible(server);
    EditFolder->setVisible(!server);
    ButtonFolder->setVisible(!server);
    v->addLayout(row);
    Button1 = new QPushButton(QStringLiteral("一键备份数据库"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    v->addWidget(Button1, 0, Qt::AlignLeft);
    LabelBusy = new QLabel(QStringLiteral("正在备份，请稍候……"), Panel1);
    BusyBar = new QProgressBar(Panel1);
    BusyBar->setObjectName(QStringLiteral("BusyBar"));
    LabelBusy->setObjectName(QStringLiteral("LabelBusy"));
    // A 0..0 range puts QProgressBar into its indeterminate busy mode, since no step count is ever
    // fed to it.
    BusyBar->setRange(0, 0);
    LabelBusy->hide();
    BusyBar->hide();
    v->addWidget(LabelBusy);
    v->addWidget(BusyBar);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(ButtonFolder, &QPushButton::clicked, this, [this] { ButtonFolderClick(); });
}

void TFormBackup::ButtonFolderClick()
{
    // An empty result leaves the folder text as it was.
    const QString f = p_.folder(QStringLiteral("保存到文件夹"));
    if (!f.isEmpty()) EditFolder->setText(QDir::toNativeSeparators(f));
}

void TFormBackup::Button1Click()
{
    // Stops a second run if a click is delivered while processEvents runs below.
    if (busy_) return;
    ok_ = false;
    QString destination;
    if (s_.engine() == Engine::SqlServer) {
        destination = ComboBoxDrive->currentText();
    } else {
        // An empty folder opens the browser first; if that still yields nothing the click ends
        // here, before any busy state is set, with ok_ left false.
        if (EditFolder->text().trimmed().isEmpty()) ButtonFolderClick();
        destination = QDir::fromNativeSeparators(EditFolder->text().trimmed());
        if (destination.isEmpty()) return;
    }
    busy_ = true;
    Button1->setEnabled(false);
    LabelBusy->show();
    BusyBar->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Lets the label, bar and wait cursor paint before the backup call blocks the event loop.
    QApplication::processEvents();
    BackupService backup(s_, p_);
    // Only a pg_dump program set through setPgDump overrides the service's own setting.
    if (!pgDump_.isEmpty()) backup.setPgDump(pgDump_);
    ok_ = backup.backup(destination);
    QApplication::restoreOverrideCursor();
    LabelBusy->hide();
    BusyBar->hide();
    Button1->setEnabled(true);
    busy_ = false;
    // The busy state is undone whatever the result, but the done callback runs only after a
    // successful backup.
    if (ok_ && onDone_) onDone_();
}

void TFormBackup::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    centrePanel(this, Panel1);
}

void TFormBackup::closeEvent(QCloseEvent* e)
{
    if (busy_) e->ignore();
    else e->accept();
}

}  // namespace oa
