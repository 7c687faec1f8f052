#pragma once
#include <QList>
#include <QString>
#include <QVariant>

class QSqlRecord;

namespace oa {

class Prompter;
class Session;

// A score group: one exam's scores of one subject in one grade and school year.
struct ScoreGroup {
    QVariant years, grade, testName, subject;
    double scoretotal = 0;
};

// Finds score groups that were made but never filled and deletes them; deletes single mails and messages.
class Cleanup {
public:
    Cleanup(Session& s, Prompter& p) : s_(s), p_(p) {}

    // Groups whose scores are all 0 or missing. The sum is of absolute values: a group holding +5 and −5 has
    // real scores and is not empty.
    QList<ScoreGroup> emptyGroups();
    QList<QSqlRecord> groupRows(const ScoreGroup& g);
    struct Cleared {
        int groups = 0;
        int rows = 0;
    };
    // Asks "你确定吗吗？？？", finds the groups again and deletes them all in one transaction; shows "OK".
    // nullopt-like groups = -1 when the user said No.
    Cleared clearEmptyGroups();

    // Deletes the mail or message with that id after asking; the id must be a whole number. true when the
    // statement ran (whether or not a row matched).
    bool deleteMail(const QString& id);
    bool deleteMessage(const QString& id);

private:
    bool deleteById(const QString& what, const QString& id, const QString& sql, const QString& param);
    Session& s_;
    Prompter& p_;
};

}  // namespace oa
