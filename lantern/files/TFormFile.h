#pragma once
#include "lantern/files/HandedInFiles.h"

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace oa::lantern {

// "文件管理": the member's notices that asked for files, and the export of what colleagues handed in. Made
// anew each time it is opened from the tray menu; deleted when closed.
class TFormFile : public QWidget {
    Q_OBJECT
public:
    // session: Lantern's session at the time of each action (a reconnection to another server replaces it).
    TFormFile(std::function<Session*()> session, const LanternState& st, Prompter& p, QWidget* parent = nullptr);

    void ButtonSearchClick();
    void ButtonExportClick();
    // The grid's current notice changed: its number of handed-in files.
    void NoticeChanged();
    int currentNotice() const;

private:
    QLineEdit* EditTitle = nullptr;
    QLabel* LabelCount = nullptr;
    QPushButton* ButtonSearch = nullptr;
    QPushButton* ButtonExport = nullptr;
    QTableWidget* GridNotices = nullptr;
    QProgressBar* ProgressBar = nullptr;

    void failed(const DbError& e);
    HandedInFiles files();

    std::function<Session*()> session_;
    const LanternState& st_;
    Prompter& p_;
    QList<HandedInNotice> notices_;
};

}  // namespace oa::lantern
