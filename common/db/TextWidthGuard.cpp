/*
 * Checks the text bound to a prepared insert or update against the declared widths of the columns
 * it fills, and returns a ready message for the first value that is too long. check() parses each
 * distinct statement text once with parse(), which pairs placeholder positions with column names,
 * and caches that result by the exact text. Widths come from the widthsOf_ callback once per
 * lower-cased table name and stay cached until forget(). The helpers treat single quotes as string
 * delimiters, so commas and question marks inside literals are ignored.
 */
#include "common/db/TextWidthGuard.h"

#include <QRegularExpression>

namespace oa {

namespace {

QString bareName(QString n)
{
    n = n.trimmed();
    // The prefix is stripped before the quote characters go, so dbo."Notes" becomes Notes.
    if (n.startsWith(QLatin1String("dbo."), Qt::CaseInsensitive)) n = n.mid(4);
    for (const QChar q : {u'"', u'[', u']', u'`'}) n.remove(q);
    return n.trimmed();
}

// Splits a comma list at the top level (commas inside parentheses belong to a call).
QStringList splitTop(const QString& text)
{
    QStringList out;
    int depth = 0;
    qsizetype start = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A doubled quote inside a literal toggles twice and leaves the state unchanged. Example:
        // "?, coalesce(?, 'a,b')" splits into "?" and " coalesce(?, 'a,b')"; pieces keep their
        // blanks, and an empty text yields one empty piece.
        if (c == u'\'') quoted = !quoted;
        if (quoted) continue;
        if (c == u'(') ++depth;
        else if (c == u')') --depth;
        else if (c == u',' && depth == 0) {
            out << text.mid(start, i - start);
            start = i + 1;
        }
    }
    out << text.mid(start);
    return out;
}

// Placeholders ('?' outside quotes) in a piece of the statement.
int placeholders(const QString& text)
{
    int n = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'\'') quoted = !quoted;
        else if (c == u'?' && !quoted) ++n;
    }
    return n;
}

}  // namespace

TextWidthGuard::Target TextWidthGuard::parse(const QString& sql)
{
    Target t;
    static const QRegularExpression insert(
        QStringLiteral("^\\s*insert\\s+into\\s+([^\\s(]+)\\s*\\(([^)]*)\\)\\s*values\\s*\\((.*)\\)\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression update(
        QStringLiteral("^\\s*update\\s+([^\\s]+)\\s+set\\s+(.*?)(\\s+where\\s+.*)?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    if (const auto m = insert.match(sql); m.hasMatch()) {
        const QStringList cols = splitTop(m.captured(2));
        const QStringList vals = splitTop(m.captured(3));
        // When the column and value counts differ, the table stays empty, so check() lets the
        // statement pass.
        if (cols.size() != vals.size()) return t;
        t.table = bareName(m.captured(1));
        // Counts any placeholders that come before the values so positions stay aligned with the
        // bound list; for an ordinary statement this is 0.
        int position = placeholders(m.captured(1) + m.captured(2));
        for (qsizetype i = 0; i < cols.size(); ++i) {
            // Only a bare "?" maps a column to a parameter. Example: "(a, b, c) values (?,
            // upper(?), ?)" records a at 0 and c at 2; b is skipped, but its placeholder still
            // advances the position.
            if (vals[i].trimmed() == QLatin1String("?")) t.columnOfParam.append({position, bareName(cols[i])});
            position += placeholders(vals[i]);
        }
        return t;
    }
    if (const auto m = update.match(sql); m.hasMatch()) {
        t.table = bareName(m.captured(1));
        int position = placeholders(m.captured(1));
        // The lazy set capture stops at the first " where ", so where-clause placeholders come
        // after every set placeholder and need no counting. Example: "set a=?, b=b+?, c = ?"
        // records a at 0 and c at 2.
        for (const QString& a : splitTop(m.captured(2))) {
            const qsizetype eq = a.indexOf(u'=');
            // eq > 0 requires a column name before the '='.
            if (eq > 0 && a.mid(eq + 1).trimmed() == QLatin1String("?")) t.columnOfParam.append({position, bareName(a.left(eq))});
            position += placeholders(a);
        }
    }
    return t;
}

QString TextWidthGuard::message(const QString& column, int width, int length)
{
    return QStringLiteral("【%1】太长：最多 %2 个字，现在是 %3 个字。没有保存，请改短后再保存。").arg(column).arg(width).arg(length);
}

QString TextWidthGuard::check(const QString& sql, const QList<QVariant>& values)
{
    // Only a text long enough to matter is worth a look: most statements end here.
    bool anyText = false;
    for (const QVariant& v : values)
        if (v.typeId() == QMetaType::QString && v.toString().size() > 1) {
            anyText = true;
            break;
        }
    if (!anyText) return {};
    auto it = targets_.constFind(sql);
    // A failed parse is stored too, so a statement of another shape is parsed only once.
    if (it == targets_.cend()) it = targets_.insert(sql, parse(sql));
    const Target& t = it.value();
    if (t.table.isEmpty() || t.columnOfParam.isEmpty()) return {};
    const QString tableKey = t.table.toLower();
    auto w = widths_.constFind(tableKey);
    // The callback runs once per table. Its map is looked up with lower-cased column names, so its
    // keys must be lower case. An empty map is cached and turns the check off for that table.
    if (w == widths_.cend()) w = widths_.insert(tableKey, widthsOf_(t.table));
    if (w->isEmpty()) return {};
    for (const auto& [position, column] : t.columnOfParam) {
        if (position >= values.size() || values[position].typeId() != QMetaType::QString) continue;
        const int width = w->value(column.toLower(), 0);
        const int length = int(values[position].toString().size());
        // Length counts UTF-16 units, and a width of 0 or a column missing from the map is not
        // checked. Example: width 10 and a 12-character value return message(column, 10, 12);
        // pairs are checked in statement order, and the first excess wins.
        if (width > 0 && length > width) return message(column, width, length);
    }
    return {};
}

}  // namespace oa
