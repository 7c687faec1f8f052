#include "registrar/scores/ScoreRecords.h"

#include "common/platform/Machine.h"
#include "common/ui/Prompter.h"

namespace oa {

namespace {
ScoreRecord toRecord(const QSqlRecord& r)
{
    auto t = [&r](const char* c) { return fieldText(r.value(QString::fromLatin1(c))); };
    return {r.value(QStringLiteral("id")).toInt(), t("Years"), t("grade"), t("TestName"), t("subject"), t("class"),
            t("Number"), t("Uname"), t("sex"), r.value(QStringLiteral("score")), t("jifen"), t("tongyibianhao"), t("upname")};
}
}  // namespace

ScoreRecords::ScoreRecords(Session& s, Prompter& p, const Clock& clock, ScoreDesk desk)
    : s_(s), p_(p), clock_(clock), desk_(std::move(desk))
{
}

void ScoreRecords::load(const QString& sql, const Params& p)
{
    const auto records = s_.rows(sql, p);
    rows_.clear();
    rows_.reserve(records.size());
    for (const QSqlRecord& r : records) rows_.append(toRecord(r));
    lastSql_ = sql;
    lastParams_ = p;
    open_ = true;
}

void ScoreRecords::close()
{
    open_ = false;
    rows_.clear();
}

bool ScoreRecords::find(const ScoreRecordFilter& f)
{
    if (f.years.isEmpty()) {
        p_.error(QStringLiteral("还没输入学年度，请重新输入"));
        return false;
    }
    load(QStringLiteral("SELECT * FROM stuscore where Years=:Years and grade like :grade and class like :class and "
                        "testname like :testname and subject like :subject and uname like :uname order by "
                        "class,number,TestName"),
         {{QStringLiteral("Years"), f.years},
          {QStringLiteral("grade"), f.grade + QLatin1Char('%')},
          {QStringLiteral("class"), f.cls + QLatin1Char('%')},
          {QStringLiteral("testname"), f.testname + QLatin1Char('%')},
          {QStringLiteral("subject"), f.subject.isEmpty() ? QStringLiteral("%") : f.subject},
          {QStringLiteral("uname"), f.uname + QLatin1Char('%')}});
    found_ = f;
    return true;
}

void ScoreRecords::deleteIds(const QList<int>& ids)
{
    // Bound ids in batches: one statement per 500 rows rather than one per row.
    constexpr int kBatch = 500;
    std::unique_ptr<Statement> full;
    for (int start = 0; start < ids.size(); start += kBatch) {
        const int n = std::min<int>(kBatch, int(ids.size()) - start);
        auto sqlFor = [](int count) {
            QStringList marks;
            for (int i = 0; i < count; ++i) marks << QStringLiteral(":i%1").arg(i);
            return QStringLiteral("delete from stuscore where id in (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        };
        std::unique_ptr<Statement> part;
        Statement* st = nullptr;
        if (n == kBatch) {
            if (!full) full = std::make_unique<Statement>(s_, sqlFor(kBatch));
            st = full.get();
        } else {
            part = std::make_unique<Statement>(s_, sqlFor(n));
            st = part.get();
        }
        for (int i = 0; i < n; ++i) st->bind(QStringLiteral("i%1").arg(i), ids[start + i]);
        st->exec();
    }
}

bool ScoreRecords::clearFound()
{
    if (!open_ || rows_.isEmpty()) {
        p_.error(QStringLiteral("没有发现需要清除的数据！"));
        return false;
    }
    if (!p_.question(QStringLiteral("确认"), QStringLiteral("你确定 清空  查到的成绩数据 ？？？"))) return false;
    QList<int> ids;
    ids.reserve(rows_.size());
    for (const ScoreRecord& r : rows_) ids << r.id;
    {
        // The removal and its log row stand or fall together.
        Transaction tx(s_);
        deleteIds(ids);
        writeChangeLog(s_, {clock_.now(), found_.years, found_.testname, desk_.tname,
                            found_.grade + QStringLiteral("  ") + found_.cls + QStringLiteral("  ") + found_.uname,
                            found_.subject, 0.0, 0.0, desk_.computer, QString::fromUtf8(kBulkRemoval)});
        tx.commit();
    }
    rows_.clear();
    return true;
}

void ScoreRecords::showStudent(const QString& years, const QString& grade, const QString& cls, const QString& number,
                               const QString& uname)
{
    bool ok = false;
    const int n = number.toInt(&ok);
    load(QStringLiteral("SELECT * FROM stuscore where Years=:Years and grade=:grade and class =:class and number=:number "
                        "and uname=:uname order by TestName"),
         {{QStringLiteral("Years"), years}, {QStringLiteral("grade"), grade}, {QStringLiteral("class"), cls},
          {QStringLiteral("number"), ok ? QVariant(n) : QVariant(QMetaType::fromType<int>())},
          {QStringLiteral("uname"), uname}});
}

void ScoreRecords::showClass(const QString& years, const QString& grade, const QString& cls)
{
    load(QStringLiteral("SELECT * FROM stuscore where Years=:Years and grade=:grade and class =:class order by uname,TestName"),
         {{QStringLiteral("Years"), years}, {QStringLiteral("grade"), grade}, {QStringLiteral("class"), cls}});
}

void ScoreRecords::showDeleted(const QString& years, const QString& grade, const QString& cls)
{
    // NOT EXISTS rather than NOT IN: one roster row without a name would otherwise hide every score.
    load(QStringLiteral("SELECT * FROM stuscore m where m.Years=:Years and m.grade=:grade and m.class =:class and not "
                        "exists (SELECT 1 FROM students s where s.Years=:Years and s.grade=:grade and s.class =:class and "
                        "s.uname=m.uname) order by m.uname,m.TestName"),
         {{QStringLiteral("Years"), years}, {QStringLiteral("grade"), grade}, {QStringLiteral("class"), cls}});
}

void ScoreRecords::reloadRow(int row)
{
    const auto r = s_.rows(QStringLiteral("SELECT * FROM stuscore where id=:id"), {{QStringLiteral("id"), rows_[row].id}});
    if (!r.isEmpty()) rows_[row] = toRecord(r.first());
}

void ScoreRecords::toggleJifen(int row)
{
    if (row < 0 || row >= rows_.size()) return;
    const QString v = rows_[row].jifen != QStringLiteral("是") ? QStringLiteral("是") : QStringLiteral("否");
    s_.exec(QStringLiteral("update stuscore set jifen=:jifen where id=:id"),
            {{QStringLiteral("jifen"), v}, {QStringLiteral("id"), rows_[row].id}});
    rows_[row].jifen = v;
}

void ScoreRecords::setAllJifen(const QString& value)
{
    Transaction tx(s_);
    Statement st(s_, QStringLiteral("update stuscore set jifen=:jifen where id=:id"));
    for (const ScoreRecord& r : rows_) st.bind(QStringLiteral("jifen"), value).bind(QStringLiteral("id"), r.id).exec();
    tx.commit();
    for (ScoreRecord& r : rows_) r.jifen = value;
}

bool ScoreRecords::clearShown()
{
    if (!open_ || rows_.isEmpty()) {
        p_.error(QStringLiteral("没有发现需要清除的数据！"));
        return false;
    }
    if (!p_.question(QStringLiteral("确认"), QStringLiteral("你确定 清空  查到的成绩数据 ？？？"))) return false;
    QList<int> ids;
    for (const ScoreRecord& r : rows_) ids << r.id;
    Transaction tx(s_);
    deleteIds(ids);
    tx.commit();
    rows_.clear();
    return true;
}

bool ScoreRecords::editScore(int row, const QString& typed)
{
    if (row < 0 || row >= rows_.size()) return false;
    QString error;
    const std::optional<double> value = parseScore(typed, &error);
    if (!error.isEmpty()) {
        p_.error(error);
        return false;
    }
    if (value && *value > kMaxScore) {
        p_.error(tooBigMessage());
        return false;
    }
    const ScoreRecord& r = rows_[row];
    const ScoreSelection sel{r.years, r.testname, r.grade, r.cls, r.subject, QString()};
    const GridScoreResult res = writeGridScore(s_, desk_, clock_, sel, {r.id, scoreText(r.score), typed.trimmed(), true});
    if (res.kind == GridScoreResult::Missing) {
        p_.error(QStringLiteral("严重系统错误，没有该生成绩记录"));
        return false;
    }
    const QString uname = r.uname;
    reloadRow(row);
    if (res.kind == GridScoreResult::Changed) {
        p_.error(changedElsewhereMessage(uname, scoreText(res.score)));
        return false;
    }
    return true;
}

}  // namespace oa
