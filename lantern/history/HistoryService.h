#pragma once
#include "common/db/Session.h"
#include "lantern/base/LanternState.h"

#include <QDateTime>
#include <QList>

namespace oa::lantern {

// One stored message of a conversation, as the history shows it.
struct HistoryEntry {
    int mid = 0;
    QString sender;
    QDateTime date, time;      // as stored (wall-clock date and time of the server; no time zone applied)
    bool unread = false;       // the receiver's Lantern has not shown it yet
    QString rtf;
    // 发送人, date, time and " 【未查阅】" while unread.
    QString header() const;
};

// The conversation history between the member and one colleague: find by date, delete for oneself, and the
// purge of rows both sides deleted.
class HistoryService {
public:
    HistoryService(Session& s, const LanternState& st) : s_(s), st_(st) {}

    // "查找": the messages of both directions that this side has not deleted, sent between begin and
    // end + 12 hours, by Mid. Then the rows both sides deleted are purged. Throws DbError.
    QList<HistoryEntry> find(const QString& colleague, const QDateTime& begin, const QDateTime& end);
    int purge();
    // "删除上面记录": marks the whole conversation deleted on this side, in one transaction.
    void deleteConversation(const QString& colleague);

private:
    Session& s_;
    const LanternState& st_;
};

inline constexpr const char* kDeleteHistoryQuestion = "你确定删除上面的消息记录吗？";
inline constexpr const char* kUnreadMark = " 【未查阅】";

}  // namespace oa::lantern
