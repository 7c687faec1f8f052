#pragma once
#include "common/config/DesktopSettings.h"
#include "common/ui/Prompter.h"
#include "lantern/base/LanternState.h"

#include "common/ui/FormDialog.h"

class QCheckBox;
class QLabel;

namespace oa::lantern {

// "系统设置": start with the system, remembered password, sounds. Each box does its work whenever its state
// changes, by the user or by reading the stored values when the window is shown; the window lives as long
// as Lantern, so later showings change nothing that is already in place.
class TFormSysSet : public FormDialog {
    Q_OBJECT
public:
    TFormSysSet(DesktopSettings& desktop, LanternState& st, Prompter& p, QWidget* parent = nullptr);

    // Reads the stored values into the boxes (their actions run where a state changes).
    void FormShow();

    void CheckBoxAutoRunClick(bool checked);
    void CheckBoxRememberClick(bool checked);
    void CheckBoxSoundClick(bool checked);

protected:
    void showEvent(QShowEvent* e) override;
    bool ready() const override;

private:
    void written(bool ok);
    QCheckBox* CheckBoxAutoRun = nullptr;     // 开机自动启动运行小助手
    QCheckBox* CheckBoxRemember = nullptr;    // 记住密码自动登录小助手
    QCheckBox* CheckBoxSound = nullptr;       // 停止提示音效播放

    DesktopSettings& desktop_;
    LanternState& st_;
    Prompter& p_;
};

}  // namespace oa::lantern
