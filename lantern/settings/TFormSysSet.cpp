/*
 * Backs the system-settings dialog, whose three boxes act as soon as their state changes.
 * Autostart is written through Autostart, and the remembered password and the sound choice go
 * through DesktopSettings followed by sync. Any failed write is reported through the Prompter.
 * When the program shows the dialog, FormShow sets each box from the stored value. Because the
 * toggled connections already exist by then, a box whose state changes there also runs its action.
 */
#include "lantern/settings/TFormSysSet.h"

#include "lantern/login/LoginService.h"
#include "lantern/settings/Autostart.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QLayout>

namespace oa::lantern {

// The three references are stored, not copied, so the settings, the state and the prompter must
// outlive the dialog.
TFormSysSet::TFormSysSet(DesktopSettings& desktop, LanternState& st, Prompter& p, QWidget* parent)
    : FormDialog(QStringLiteral("FormSysSet"), QStringLiteral("系统设置"), parent), desktop_(desktop), st_(st), p_(p)
{
    layout()->setContentsMargins(24, 18, 24, 14);
    auto* version = new QLabel(QStringLiteral("版本：V5.01"), this);
    version->setObjectName(QStringLiteral("LabelVersion"));
    addRow(version);
    CheckBoxAutoRun = new QCheckBox(QStringLiteral("开机自动启动运行小助手"), this);
    CheckBoxRemember = new QCheckBox(QStringLiteral("记住密码自动登录小助手"), this);
    CheckBoxSound = new QCheckBox(QStringLiteral("停止提示音效播放"), this);
    // The boxes appear below the version label in this order.
    for (QCheckBox* box : {CheckBoxAutoRun, CheckBoxRemember, CheckBoxSound}) addRow(box);
    watch(CheckBoxAutoRun, QStringLiteral("CheckBoxAutoRun"));
    watch(CheckBoxRemember, QStringLiteral("CheckBoxRemember"));
    watch(CheckBoxSound, QStringLiteral("CheckBoxSound"));
    // Each box does its work at once; 关闭 only closes, so it is also what Enter presses.
    setCommitButton(addButton(QStringLiteral("关闭"), QStringLiteral("ButtonClose"), [this] { accept(); }));
    // The handlers are connected to toggled rather than clicked, so they also run when FormShow
    // changes a box's state in code, not only when the user clicks.
    connect(CheckBoxAutoRun, &QCheckBox::toggled, this, &TFormSysSet::CheckBoxAutoRunClick);
    connect(CheckBoxRemember, &QCheckBox::toggled, this, &TFormSysSet::CheckBoxRememberClick);
    connect(CheckBoxSound, &QCheckBox::toggled, this, &TFormSysSet::CheckBoxSoundClick);
}

bool TFormSysSet::ready() const { return true; }

void TFormSysSet::showEvent(QShowEvent* e)
{
    FormDialog::showEvent(e);
    // Only a show the program asks for reloads the boxes; a spontaneous one from the window system
    // leaves them as they are.
    if (!e->spontaneous()) FormShow();
}

void TFormSysSet::FormShow()
{
    // Any stored autostart program counts, even one that is not this executable. If the box was
    // unchecked, checking it here runs CheckBoxAutoRunClick, which writes this executable's path
    // in its place.
    CheckBoxAutoRun->setChecked(!Autostart(desktop_).value().isEmpty());
    CheckBoxRemember->setChecked(!desktop_.passwordHash().isEmpty());
    // This line can only check the box, never clear it. With no stored sound value, the box keeps
    // whatever state it already had.
    if (!desktop_.sound().isEmpty()) CheckBoxSound->setChecked(true);
}

void TFormSysSet::written(bool ok)
{
    // Every handler reports through here, so a failed write shows the same kRegistryError text
    // whichever store failed.
    if (!ok) p_.error(QString::fromUtf8(kRegistryError));
}

void TFormSysSet::CheckBoxAutoRunClick(bool checked)
{
    Autostart a(desktop_);
    // Checked registers the running executable and unchecked removes the entry; either result goes
    // to written.
    written(checked ? a.enable(Autostart::thisProgram()) : a.disable());
}

void TFormSysSet::CheckBoxRememberClick(bool checked)
{
    // The hash of the password of the member logged in now, whatever was remembered before.
    if (checked) desktop_.setPasswordHash(LoginService::md5Hex(st_.password));
    else desktop_.remove(QStringLiteral("pw/QXoaPW"));
    // sync is what reports whether the settings could be written, so it follows the change in both
    // branches.
    written(desktop_.sync());
}

void TFormSysSet::CheckBoxSoundClick(bool checked)
{
    // The box means sounds off, so the live state is its inverse. It takes effect at once, whether
    // or not the write below succeeds.
    st_.soundOn = !checked;
    if (checked) desktop_.setSound(QStringLiteral("QXSound"));
    else desktop_.remove(QStringLiteral("sound/QXSound"));
    written(desktop_.sync());
}

}  // namespace oa::lantern
