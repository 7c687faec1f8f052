/*
 * Keeps the id list of a search and reads its rows lazily in fixed pages, along with the searches,
 * flag changes, removals and cell edits the score windows run against it. Every search goes
 * through load, which replaces the id list and empties the cache. row then fills the cache two
 * hundred rows at a time, keyed by row index. A write to one row drops that row from the cache. A
 * write that removes rows or changes many clears the whole cache, so the next read goes back to
 * the database.
 */
#include "registrar/scores/ScoreRecords.h"

#include "common/platform/Machine.h"
#include "common/ui/Prompter.h"
#include "registrar/imports/framework/ImportText.h"

namespace oa {

namespace {
ScoreRecord toRecord(const QSqlRecord& r)
{
    // Fields are listed in ScoreRecord's declaration order. A null upIp becomes an empty string
    // instead of going through fieldText.
    auto t = [&r](const char* c) { return fieldText(r.value(QString::fromLatin1(c))); };
    return {r.value(QStringLiteral("id")).toInt(), t("Years"), t("grade"), t("TestName"), t("subject"), t("class"),
            t("Number"), t("Uname"), t("sex"), r.value(QStringLiteral("score")), t("jifen"), t("tongyibianhao"), t("upname"),
            r.value(QStringLiteral("upIp")).isNull() ? QString() : t("upIp")};
}
}  // namespace

ScoreRecords::ScoreRecords(Session& s, Prompter& p, const Clock& clock, ScoreDesk desk)
    : s_(s), p_(p), clock_(clock), desk_(std::move(desk))
{
}

void ScoreRecords::load(const QString& where, const QString& order, const Params& p)
{
    QList<int> ids;
    // The where text is appended straight after the table name, so a leading alias such as
    // showDeleted's m names the table; order text brings its own leading space.
    Statement st = s_.exec(QStringLiteral("SELECT id FROM stuscore ") + where + order, p);
    while (st.next()) ids.append(st.value(0).toInt());
    ids_ = std::move(ids);
    cache_.clear();
    // The list counts as open until close, even when the search found nothing.
    open_ = true;
}

void ScoreRecords::close()
{
    open_ = false;
    ids_.clear();
    cache_.clear();
}

const ScoreRecord& ScoreRecords::row(int i) const
{
    // Every index outside the list gets this one shared empty record.
    static const ScoreRecord none;
    if (i < 0 || i >= ids_.size()) return none;
    auto it = cache_.constFind(i);
    if (it != cache_.cend()) return *it;
    // Read the page around the row: one statement of a fixed shape, the last id repeated to fill it.
    constexpr int kPage = 200;
    // Once more than 4000 rows are cached, the whole cache is dropped before the next page is
    // read.
    if (cache_.size() > 20 * kPage) cache_.clear();
    // Example: i = 450 gives first = 400 and last = 600, or the list size if that is smaller. With
    // 430 ids, last is 430, and marks 30 to 199 all bind ids_[429].
    const int first = i - i % kPage;
    const int last = std::min<int>(first + kPage, int(ids_.size()));
    QStringList marks;
    for (int k = 0; k < kPage; ++k) marks << QStringLiteral(":i%1").arg(k);
    Statement st(s_, QStringLiteral("SELECT * FROM stuscore where id in (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'));
    for (int k = 0; k < kPage; ++k) st.bind(QStringLiteral("i%1").arg(k), ids_[std::min(first + k, last - 1)]);
    st.exec();
    QHash<int, ScoreRecord> byId;
    while (st.next()) {
        const ScoreRecord r = toRecord(st.record());
        byId.insert(r.id, r);
    }
    for (int k = first; k < last; ++k) {
        // An id the select did not return gets a default record, so that row shows empty.
        ScoreRecord r = byId.value(ids_[k]);
        r.id = ids_[k];   // a row removed elsewhere meanwhile shows empty
        cache_.insert(k, r);
    }
    // i lies in [first, last), so it is now cached; the reference holds until that entry is
    // forgotten or the cache cleared.
    return cache_[i];
}

bool ScoreRecords::find(const ScoreRecordFilter& f)
{
    if (f.years.isEmpty()) {
        p_.error(QStringLiteral("还没输入学年度，请重新输入"));
        return false;
    }
    // Only the fields the user filled are filtered, so a year's search walks IX_stuscore_records in the list's
    // order instead of sorting the year's rows. An empty field still leaves out rows without a value there,
    // as matching "%" did; typed text matches its beginning, a chosen subject exactly.
    QString where = QStringLiteral("where Years=:Years");
    Params params{{QStringLiteral("Years"), f.years}};
    // Appends one condition per column, with the parameter named after the column. An empty value
    // adds "is not null". A prefix match binds the text with a trailing %, so grade 高一 binds 高一%.
    // An exact match binds the text as typed.
    const auto match = [&](const QString& column, const QString& typed, bool prefix) {
        if (typed.isEmpty()) {
            where += QStringLiteral(" and %1 is not null").arg(column);
            return;
        }
        where += prefix ? QStringLiteral(" and %1 like :%1").arg(column) : QStringLiteral(" and %1=:%1").arg(column);
        params.append({column, prefix ? typed + QLatin1Char('%') : typed});
    };
    match(QStringLiteral("grade"), f.grade, true);
    match(QStringLiteral("class"), f.cls, true);
    match(QStringLiteral("TestName"), f.testname, true);
    match(QStringLiteral("subject"), f.subject, false);
    match(QStringLiteral("Uname"), f.uname, true);
    load(where, QStringLiteral(" order by class,number,TestName"), params);
    // Kept so that clearFound can log its removal under what was searched.
    found_ = f;
    return true;
}

void ScoreRecords::forIds(const QString& sql, const Params& extra, const QList<int>& ids)
{
    // Bound ids in batches: one statement per 500 rows rather than one per row.
    constexpr int kBatch = 500;
    // Builds "<sql> (:i0,…,:iN-1)" and binds the extra parameters once; the per-id marks are bound
    // for each batch.
    auto make = [&](int count) {
        QStringList marks;
        for (int i = 0; i < count; ++i) marks << QStringLiteral(":i%1").arg(i);
        auto st = std::make_unique<Statement>(s_, sql + QStringLiteral(" (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'));
        st->bind(extra);
        return st;
    };
    std::unique_ptr<Statement> full;
    // Example: 1203 ids run the 500-mark statement twice, reusing it, then one 203-mark statement.
    // An empty id list runs nothing.
    for (int start = 0; start < ids.size(); start += kBatch) {
        const int n = std::min<int>(kBatch, int(ids.size()) - start);
        std::unique_ptr<Statement> part;
        Statement* st;
        if (n == kBatch) {
            if (!full) full = make(kBatch);
            st = full.get();
        } else {
            part = make(n);
            st = part.get();
        }
        for (int i = 0; i < n; ++i) st->bind(QStringLiteral("i%1").arg(i), ids[start + i]);
        st->exec();
    }
}

bool ScoreRecords::clearFound()
{
    // Both a closed list and a search that found nothing end here with a message.
    if (!open_ || ids_.isEmpty()) {
        p_.error(QStringLiteral("没有发现需要清除的数据！"));
        return false;
    }
    if (!p_.question(QStringLiteral("确认"), QStringLiteral("你确定 清空  查到的成绩数据 ？？？"))) return false;
    {
        // The removal and its log row stand or fall together.
        Transaction tx(s_);
        forIds(QStringLiteral("delete from stuscore where id in"), {}, ids_);
        // The log row carries the filter's year, exam and subject, with its grade, class and name
        // joined by two spaces. It also carries zero for both scores and the bulk-removal tag.
        writeChangeLog(s_, {clock_.now(), found_.years, found_.testname, desk_.tname,
                            found_.grade + QStringLiteral("  ") + found_.cls + QStringLiteral("  ") + found_.uname,
                            found_.subject, 0.0, 0.0, desk_.computer, QString::fromUtf8(kBulkRemoval)});
        tx.commit();
    }
    // The list stays open but empty, so a second clear reports that there is nothing to remove.
    ids_.clear();
    cache_.clear();
    return true;
}

void ScoreRecords::showStudent(const QString& years, const QString& grade, const QString& cls, const QString& number,
                               const QString& uname)
{
    bool ok = false;
    // A number that is not an integer is bound as a typed null, which equals no value in SQL, so
    // the display comes up empty.
    const int n = number.toInt(&ok);
    load(QStringLiteral("where Years=:Years and grade=:grade and class =:class and number=:number and uname=:uname"),
         QStringLiteral(" order by TestName"),
         {{QStringLiteral("Years"), years}, {QStringLiteral("grade"), grade}, {QStringLiteral("class"), cls},
          {QStringLiteral("number"), ok ? QVariant(n) : QVariant(QMetaType::fromType<int>())},
          {QStringLiteral("uname"), uname}});
}

void ScoreRecords::showClass(const QString& years, const QString& grade, const QString& cls)
{
    load(QStringLiteral("where Years=:Years and grade=:grade and class =:class"), QStringLiteral(" order by uname,TestName"),
         {{QStringLiteral("Years"), years}, {QStringLiteral("grade"), grade}, {QStringLiteral("class"), cls}});
}

void ScoreRecords::showDeleted(const QString& years, const QString& grade, const QString& cls)
{
    // NOT EXISTS rather than NOT IN: one roster row without a name would otherwise hide every score.
    load(QStringLiteral("m where m.Years=:Years and m.grade=:grade and m.class =:class and not exists (SELECT 1 FROM "
                        "students s where s.Years=:Years and s.grade=:grade and s.class =:class and s.uname=m.uname)"),
         QStringLiteral(" order by m.uname,m.TestName"),
         {{QStringLiteral("Years"), years}, {QStringLiteral("grade"), grade}, {QStringLiteral("class"), cls}});
}

void ScoreRecords::toggleJifen(int row)
{
    if (row < 0 || row >= ids_.size()) return;
    // Any value other than 是, including an empty one, becomes 是.
    const QString v = this->row(row).jifen != QStringLiteral("是") ? QStringLiteral("是") : QStringLiteral("否");
    s_.exec(QStringLiteral("update stuscore set jifen=:jifen where id=:id"),
            {{QStringLiteral("jifen"), v}, {QStringLiteral("id"), ids_[row]}});
    // Row indexes do not move, so only this row is dropped from the cache.
    forget(row);
}

void ScoreRecords::setAllJifen(const QString& value)
{
    Transaction tx(s_);
    forIds(QStringLiteral("update stuscore set jifen=:jifen where id in"), {{QStringLiteral("jifen"), value}}, ids_);
    tx.commit();
    // Any cached row may hold the old flag, so the whole cache goes.
    cache_.clear();
}

bool ScoreRecords::clearShown()
{
    if (!open_ || ids_.isEmpty()) {
        p_.error(QStringLiteral("没有发现需要清除的数据！"));
        return false;
    }
    if (!p_.question(QStringLiteral("确认"), QStringLiteral("你确定 清空  查到的成绩数据 ？？？"))) return false;
    // Unlike clearFound, this removal writes no change-log row.
    Transaction tx(s_);
    forIds(QStringLiteral("delete from stuscore where id in"), {}, ids_);
    tx.commit();
    ids_.clear();
    cache_.clear();
    return true;
}

bool ScoreRecords::deleteRow(int row)
{
    if (row < 0 || row >= ids_.size()) return false;
    if (!p_.question(QStringLiteral("确认"), QStringLiteral("删除这条记录吗？"))) return false;
    {
        Transaction tx(s_);
        // The row is read inside the transaction before the delete, so the log records the score
        // as it stood.
        const auto now = s_.rows(QStringLiteral("SELECT * FROM stuscore where id=:id"), {{QStringLiteral("id"), ids_[row]}});
        s_.exec(QStringLiteral("delete from stuscore where id=:id"), {{QStringLiteral("id"), ids_[row]}});
        // Only a row with a stored score is logged, with that score as the old value and a null
        // new value. A missing or scoreless row is deleted without a log row.
        if (!now.isEmpty() && !now.first().value(QStringLiteral("score")).isNull()) {
            const ScoreRecord r = toRecord(now.first());
            writeChangeLog(s_, {clock_.now(), r.years, r.testname, desk_.tname, r.uname, r.subject, r.score, QVariant(),
                                desk_.computer, r.upip});
        }
        tx.commit();
    }
    // Removing the id shifts every later index down by one, so the index-keyed cache is cleared
    // rather than just this row.
    ids_.removeAt(row);
    cache_.clear();
    return true;
}

bool ScoreRecords::editScore(int row, const QString& typed)
{
    if (row < 0 || row >= ids_.size()) return false;
    QString error;
    // Bad input is signalled by the error text. The value may be absent without an error, and only
    // a present value is checked against kMaxScore.
    const std::optional<double> value = parseScore(typed, &error);
    if (!error.isEmpty()) {
        p_.error(error);
        return false;
    }
    if (value && *value > kMaxScore) {
        p_.error(tooBigMessage());
        return false;
    }
    // A copy, not a reference: forget below removes the cache entry that a reference would point
    // into.
    const ScoreRecord r = this->row(row);
    const ScoreSelection sel{r.years, r.testname, r.grade, r.cls, r.subject, QString()};
    // The score as last shown goes along with the trimmed text. A Changed result instead carries
    // the score that was found, and the message shows it.
    const GridScoreResult res = writeGridScore(s_, desk_, clock_, sel, {r.id, scoreText(r.score), typed.trimmed(), true});
    if (res.kind == GridScoreResult::Missing) {
        p_.error(QStringLiteral("严重系统错误，没有该生成绩记录"));
        return false;
    }
    const QString uname = r.uname;
    // Dropped for every result past Missing, so the grid next shows what is stored.
    forget(row);
    if (res.kind == GridScoreResult::Changed) {
        p_.error(changedElsewhereMessage(uname, scoreText(res.score)));
        return false;
    }
    return true;
}

const QStringList& ScoreRecords::editableFields()
{
    static const QStringList f = {QStringLiteral("class"), QStringLiteral("Number"), QStringLiteral("Uname"),
                                  QStringLiteral("sex"), QStringLiteral("jifen"), QStringLiteral("tongyibianhao")};
    return f;
}

bool ScoreRecords::editField(int row, const QString& field, const QString& typed)
{
    if (row < 0 || row >= ids_.size() || !editableFields().contains(field)) return false;
    static const QHash<QString, QString> titles = {
        {QStringLiteral("class"), QStringLiteral("班别")}, {QStringLiteral("Number"), QStringLiteral("学号")},
        {QStringLiteral("Uname"), QStringLiteral("姓名")}, {QStringLiteral("sex"), QStringLiteral("性别")},
        {QStringLiteral("jifen"), QStringLiteral("是否计分")}, {QStringLiteral("tongyibianhao"), QStringLiteral("学籍号")}};
    const QString title = titles.value(field);
    QVariant value;
    if (field == QLatin1String("Number")) {
        if (typed.trimmed().isEmpty()) {
            // An empty number is stored as a typed integer null.
            value = QVariant(QMetaType::fromType<int>());
        } else if (const auto n = ImportText::toInteger(typed)) {
            value = *n;
        } else {
            p_.error(QStringLiteral("【%1】%2 不是整数").arg(title, typed.trimmed()));
            return false;
        }
    } else {
        // Every text column of a score row is varchar(50); a server counts a Chinese character as two bytes.
        constexpr int kWidth = 50;
        int bytes = 0;
        // Example: 20 Chinese characters and 10 ASCII letters make 50 bytes and pass. 26 Chinese
        // characters make 52 and are refused.
        for (const QChar c : typed) bytes += c.unicode() < 128 ? 1 : 2;
        if (bytes > kWidth) {
            p_.error(QStringLiteral("【%1】%2 太长：最多 %3 个字节（一个汉字占两个）").arg(title, typed).arg(kWidth));
            return false;
        }
        value = ImportText::nonNull(typed);
    }
    // The column name comes from the fixed list above; the value is bound.
    const Statement st = s_.exec(QStringLiteral("update stuscore set ") + field + QStringLiteral("=:v where id=:id"),
                                 {{QStringLiteral("v"), value}, {QStringLiteral("id"), ids_[row]}});
    forget(row);
    // No updated row means the id is gone; its cache entry has already been dropped.
    if (st.rowsAffected() == 0) {
        p_.error(QStringLiteral("严重系统错误，没有该生成绩记录"));
        return false;
    }
    return true;
}

}  // namespace oa
