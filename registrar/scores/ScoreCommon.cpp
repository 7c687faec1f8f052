/*
 * Shared score helpers for the entry windows: conversion between stored scores and text, GBK byte
 * counting for the upname history column, the change-log insert, and the guarded grid write.
 * writeGridScore ties the others together. It parses the typed text with parseScore and compares
 * the row's score, through scoreText, with what the grid showed. It then builds upname with
 * appendUpname and, in one transaction, makes the conditional update and the writeChangeLog row.
 * Callers should reject unparsable text before calling it, because a parse error is thrown as
 * DbError.
 */
#include "registrar/scores/ScoreCommon.h"

#include "common/platform/Machine.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace oa {

namespace {
// Typed nulls, so a NULL parameter still carries a double or string type rather than being an
// invalid QVariant.
QVariant nullScore() { return QVariant(QMetaType::fromType<double>()); }
QVariant nullText() { return QVariant(QMetaType::fromType<QString>()); }

// Width of a text in the school database's GBK code page: every non-ASCII character takes two bytes.
int gbkBytes(const QString& s)
{
    int n = 0;
    // Counts UTF-16 units, so a character outside the BMP is two units, each above 0x7F, and
    // counts as 4 bytes.
    for (const QChar c : s) n += c.unicode() > 0x7F ? 2 : 1;
    return n;
}

// Keeps the longest tail of s that fits in `bytes` GBK bytes and never splits a two-byte
// character. For "ab张" and 3 bytes, 张 takes 2 and b brings the total to 3. Adding a would make 4,
// so "b张" is returned.
QString rightBytes(const QString& s, int bytes)
{
    int n = 0, i = int(s.size());
    while (i > 0) {
        const int w = s.at(i - 1).unicode() > 0x7F ? 2 : 1;
        if (n + w > bytes) break;
        n += w;
        --i;
    }
    return s.mid(i);
}
}  // namespace

QString scoreText(const QVariant& score)
{
    // An invalid QVariant and a typed NULL both become "", which matches an empty grid cell.
    if (!score.isValid() || score.isNull()) return {};
    bool ok = false;
    const double d = score.toDouble(&ok);
    // A value that is not a number passes through as its own text.
    if (!ok) return score.toString();
    if (d == 0) return QStringLiteral("0");   // no "-0"
    // Fifteen significant digits keep a value such as 85.5 exact, and 'g' drops trailing zeros, so
    // 85.0 gives "85".
    return QString::number(d, 'g', 15);
}

void lockScoreRowMaking(Session& s)
{
    // Assigning vid to itself changes nothing, but the update takes the row lock on the AllID row.
    s.exec(QStringLiteral("update varset set vid=vid where name='AllID'"));
}

std::optional<double> parseScore(const QString& text, QString* error)
{
    // Surrounding spaces are ignored; only the trimmed text is checked.
    const QString t = text.trimmed();
    if (error) error->clear();
    if (t.isEmpty()) return std::nullopt;
    // The pattern accepts "85", "85.", "85.5" and ".5", but no sign, exponent or second point.
    static const QRegularExpression number(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)$"));
    // A minus before a valid number gets its own message; "-abc" falls through to the general
    // invalid-number message.
    if (t.startsWith(QLatin1Char('-')) && number.match(t.mid(1)).hasMatch()) {
        if (error) *error = QStringLiteral("分数不能是负数，请重新输入");
        return std::nullopt;
    }
    bool ok = false;
    const double v = number.match(t).hasMatch() ? QLocale::c().toDouble(t, &ok) : 0;
    if (!ok || !std::isfinite(v)) {
        if (error) *error = QStringLiteral("“%1”不是有效的分数，请重新输入").arg(t);
        return std::nullopt;
    }
    return v;
}

void writeChangeLog(Session& s, const ChangeLogEntry& e)
{
    // mark turns any valid, non-null value into a double and everything else into a typed NULL.
    // text keeps an empty but non-null string as "", and only a null QString becomes NULL.
    auto mark = [](const QVariant& v) { return v.isValid() && !v.isNull() ? QVariant(v.toDouble()) : nullScore(); };
    auto text = [](const QString& v) { return v.isNull() ? nullText() : QVariant(v); };
    s.exec(QStringLiteral("insert into stuscorejilu(cdatetime,years,testname,teacher,student,subject,oldmark,newmark,"
                          "computer,oldcomputer) values(:cdatetime,:years,:testname,:teacher,:student,:subject,"
                          ":oldmark,:newmark,:computer,:oldcomputer)"),
           {{QStringLiteral("cdatetime"), e.when},
            {QStringLiteral("years"), text(e.years)},
            {QStringLiteral("testname"), text(e.testname)},
            {QStringLiteral("teacher"), text(e.teacher)},
            {QStringLiteral("student"), text(e.student)},
            {QStringLiteral("subject"), text(e.subject)},
            {QStringLiteral("oldmark"), mark(e.oldmark)},
            {QStringLiteral("newmark"), mark(e.newmark)},
            {QStringLiteral("computer"), text(e.computer)},
            {QStringLiteral("oldcomputer"), text(e.oldcomputer)}});
}

QString appendUpname(const QString& upname, const QString& tname, const QString& score)
{
    // For example, tname "张三" and score "85" give "张三(85)", which is 8 GBK bytes.
    const QString entry = tname + QLatin1Char('(') + score + QLatin1Char(')');
    // An entry of kUpnameBytes or more replaces the whole history with its own last 150 bytes.
    if (gbkBytes(entry) >= kUpnameBytes) return rightBytes(entry, kUpnameBytes);
    QString base = upname;
    // Drop the oldest text first, up to the end of a whole "name(score)" entry; a creator name or batch name
    // without parentheses goes as a whole.
    while (!base.isEmpty() && gbkBytes(base) + gbkBytes(entry) > kUpnameBytes) {
        // With a 148-byte history and the 8-byte entry, 156 exceeds 150. Everything up to and
        // including the first ')' goes, and the check repeats until the sum fits or base is empty.
        const int close = base.indexOf(QLatin1Char(')'));
        if (close >= 0) base = base.mid(close + 1);
        else base.clear();
    }
    return base + entry;
}

bool yearExamLocked(Session& s, const QString& group, const QStringList& exemptGroups)
{
    // When several changescore rows exist, only the one with the lowest vid counts; no row means
    // unlocked.
    const auto rows = s.rows(QStringLiteral("select * from varset where name='changescore' order by vid"));
    if (rows.isEmpty()) return false;
    return fieldText(rows.first().value(QStringLiteral("vname"))) == QStringLiteral("1") && !exemptGroups.contains(group);
}

QString changedElsewhereMessage(const QString& uname, const QString& now)
{
    // An empty current value is replaced by a placeholder, so the message never shows a blank.
    return QStringLiteral("%1 的成绩刚被其他电脑改为 %2，表格已刷新，请查对后重新输入")
        .arg(uname, now.isEmpty() ? QStringLiteral("（空）") : now);
}

GridScoreResult writeGridScore(Session& s, const ScoreDesk& desk, const Clock& clock, const ScoreSelection& sel,
                               const GridScoreWrite& w)
{
    GridScoreResult r;
    QString error;
    const std::optional<double> value = parseScore(w.typed, &error);
    if (!error.isEmpty()) throw DbError(error);   // callers parse first; this keeps a bad text out of the table

    // The read and the conditional update share one transaction; the update's own where clause is
    // what detects a write by another desktop.
    Transaction tx(s);
    const auto rows = s.rows(QStringLiteral("SELECT * from stuscore where id=:id"), {{QStringLiteral("id"), w.id}});
    // Both zero rows and several rows with this id report Missing, and nothing is written.
    if (rows.size() != 1) {
        r.kind = GridScoreResult::Missing;
        return r;
    }
    const QSqlRecord row = rows.first();
    const QVariant stored = row.value(QStringLiteral("score"));
    r.score = stored;
    r.upname = fieldText(row.value(QStringLiteral("upname")));
    const QString storedText = scoreText(stored);
    // For example, the grid showed "85" but the row now holds 90: Changed is returned with r.score
    // already 90.
    if (storedText != w.shown) {
        r.kind = GridScoreResult::Changed;
        return r;
    }
    // Retyping the shown value writes and logs nothing, and r.kind keeps its default, Unchanged.
    if (storedText == w.typed.trimmed()) return r;   // Unchanged

    // In the class grid the history grows. In the room grid upname becomes just the staff name,
    // and upIp is rewritten as well.
    const QString upname = w.appendHistory ? appendUpname(r.upname, desk.tname, w.typed.trimmed()) : desk.tname;
    // wasNull chooses the guard because "score = NULL" is never true in SQL.
    const bool wasNull = stored.isNull();
    QString sql = w.appendHistory ? QStringLiteral("update stuscore set score=:score, upname=:upname where id=:id")
                                  : QStringLiteral("update stuscore set score=:score, upname=:upname, upIp=:upip where id=:id");
    // Only while the score is still the one the grid showed: another desktop may have changed it since.
    sql += wasNull ? QStringLiteral(" and score is null") : QStringLiteral(" and score=:old");
    Params p{{QStringLiteral("score"), value ? QVariant(*value) : nullScore()},
             {QStringLiteral("upname"), upname},
             {QStringLiteral("id"), w.id}};
    if (!w.appendHistory) p.append({QStringLiteral("upip"), desk.computer});
    if (!wasNull) p.append({QStringLiteral("old"), stored.toDouble()});
    // When the guarded update hits no row, the transaction is committed and the row is read again.
    // The caller then gets the current score and upname, or Missing if the row has gone.
    if (s.exec(sql, p).rowsAffected() != 1) {
        tx.commit();
        const auto now = s.rows(QStringLiteral("SELECT * from stuscore where id=:id"), {{QStringLiteral("id"), w.id}});
        r.kind = now.isEmpty() ? GridScoreResult::Missing : GridScoreResult::Changed;
        if (!now.isEmpty()) {
            r.score = now.first().value(QStringLiteral("score"));
            r.upname = fieldText(now.first().value(QStringLiteral("upname")));
        }
        return r;
    }
    // Filling an empty score is not logged. Replacing a stored one is logged, with the row's
    // previous upip as oldcomputer.
    if (!wasNull) {
        writeChangeLog(s, {clock.now(), sel.years, sel.testname, desk.tname,
                           fieldText(row.value(QStringLiteral("uname"))), sel.subject, stored,
                           value ? QVariant(*value) : QVariant(), desk.computer,
                           row.value(QStringLiteral("upip")).isNull() ? QString()
                                                                       : fieldText(row.value(QStringLiteral("upip")))});
        r.logged = true;
    }
    tx.commit();
    r.kind = GridScoreResult::Written;
    // A cleared score comes back as a typed NULL, so scoreText gives "".
    r.score = value ? QVariant(*value) : nullScore();
    r.upname = upname;
    return r;
}

}  // namespace oa
