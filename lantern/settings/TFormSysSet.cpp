#include "lantern/settings/TFormSysSet.h"

#include "lantern/login/LoginService.h"
#include "lantern/settings/Autostart.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace oa::lantern {

TFormSysSet::TFormSysSet(DesktopSettings& desktop, LanternState& st, Prompter& p, QWidget* parent)
    : QDialog(parent), desktop_(desktop), st_(st), p_(p)
{
    setObjectName(QStringLiteral("FormSysSet"));
    setWindowTitle(QStringLiteral("系统设置"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 18, 24, 14);
    root->setSpacing(10);
    LabelVersion = new QLabel(QStringLiteral("版本：V5.01"), this);
    CheckBoxAutoRun = new QCheckBox(QStringLiteral("开机自动启动运行小助手"), this);
    CheckBoxRemember = new QCheckBox(QStringLiteral("记住密码自动登录小助手"), this);
    CheckBoxSound = new QCheckBox(QStringLiteral("停止提示音效播放"), this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    root->addWidget(LabelVersion);
    root->addWidget(CheckBoxAutoRun);
    root->addWidget(CheckBoxRemember);
    root->addWidget(CheckBoxSound);
    root->addWidget(close, 0, Qt::AlignRight);
    connect(CheckBoxAutoRun, &QCheckBox::toggled, this, &TFormSysSet::CheckBoxAutoRunClick);
    connect(CheckBoxRemember, &QCheckBox::toggled, this, &TFormSysSet::CheckBoxRememberClick);
    connect(CheckBoxSound, &QCheckBox::toggled, this, &TFormSysSet::CheckBoxSoundClick);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void TFormSysSet::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

void TFormSysSet::FormShow()
{
    CheckBoxAutoRun->setChecked(!Autostart(desktop_).value().isEmpty());
    CheckBoxRemember->setChecked(!desktop_.passwordHash().isEmpty());
    if (!desktop_.sound().isEmpty()) CheckBoxSound->setChecked(true);
}

void TFormSysSet::written(bool ok)
{
    if (!ok) p_.error(QString::fromUtf8(kRegistryError));
}

void TFormSysSet::CheckBoxAutoRunClick(bool checked)
{
    Autostart a(desktop_);
    written(checked ? a.enable(Autostart::thisProgram()) : a.disable());
}

void TFormSysSet::CheckBoxRememberClick(bool checked)
{
    // The hash of the password of the member logged in now, whatever was remembered before.
    if (checked) desktop_.setPasswordHash(LoginService::md5Hex(st_.password));
    else desktop_.remove(QStringLiteral("pw/QXoaPW"));
    written(desktop_.sync());
}

void TFormSysSet::CheckBoxSoundClick(bool checked)
{
    st_.soundOn = !checked;
    if (checked) desktop_.setSound(QStringLiteral("QXSound"));
    else desktop_.remove(QStringLiteral("sound/QXSound"));
    written(desktop_.sync());
}

}  // namespace oa::lantern
