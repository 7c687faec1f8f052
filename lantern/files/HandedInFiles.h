#pragma once
#include "common/db/Session.h"
#include "common/ui/Prompter.h"
#include "lantern/base/LanternState.h"

#include <QDateTime>
#include <QList>
#include <functional>

namespace oa::lantern {

// One of the member's own notices that asked the recipients to hand in files.
struct HandedInNotice {
    int id = 0;
    QDateTime fDate;
    QString title;
};

// The files colleagues handed in for the member's notices, and their export into a folder of this computer
// as "name-original file name". Database failures throw DbError.
class HandedInFiles {
public:
    HandedInFiles(Session& s, const LanternState& st) : s_(s), st_(st) {}

    // "搜  索": the member's notices asking for files whose title contains the text, newest first.
    QList<HandedInNotice> search(const QString& title);
    // The number of files handed in for a notice.
    int fileCount(int noticeId);

    struct Exported {
        int rows = 0;          // files handed in
        int written = 0;       // files really written
        QStringList skipped;   // not written (the user chose 跳过, or 停止 left them)
        bool stopped = false;
    };
    // Writes every file of the notice into the folder; progress(k) before the k-th. A file that cannot be
    // written is offered again (重试), skipped or ends the export, through the prompter.
    Exported exportTo(int noticeId, const QString& folder, Prompter& p, const std::function<void(int)>& progress = {});

private:
    Session& s_;
    const LanternState& st_;
};

inline constexpr const char* kNoFilesToExport = "没有查到文件，不能导出";

}  // namespace oa::lantern
