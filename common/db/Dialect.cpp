#include "common/db/Dialect.h"

#include <QRegularExpression>
#include <optional>

namespace oa {

namespace {

bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#') || c == QLatin1Char('@')
        || c == QLatin1Char('$') || c.unicode() > 127;
}

// Rewrites the closed list of T-SQL constructs for SQLite and PostgreSQL. String literals, quoted names and
// comments are copied untouched; function arguments are rewritten recursively.
class Translator {
public:
    Translator(Engine e, const QString& s) : e_(e), s_(s) {}

    QString run() { return rewrite(0, s_.size()); }

private:
    // Index one past the end of the literal or comment starting at i, or i when none starts there.
    int skipOpaque(int i, int end) const
    {
        const QChar c = s_.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < end) {
                if (s_.at(j) == c) {
                    if (j + 1 < end && s_.at(j + 1) == c) { j += 2; continue; }
                    return j + 1;
                }
                ++j;
            }
            return end;
        }
        if (c == QLatin1Char('-') && i + 1 < end && s_.at(i + 1) == QLatin1Char('-')) {
            int j = s_.indexOf(QLatin1Char('\n'), i);
            return j < 0 || j > end ? end : j;
        }
        return i;
    }

    int skipSpaces(int i, int end) const
    {
        while (i < end && s_.at(i).isSpace()) ++i;
        return i;
    }

    // Given the index of '(', returns the index of its matching ')' and the top-level argument ranges.
    int parseArgs(int open, int end, QList<QPair<int, int>>* args) const
    {
        int depth = 0;
        int argStart = open + 1;
        for (int i = open; i < end;) {
            const int skip = skipOpaque(i, end);
            if (skip != i) { i = skip; continue; }
            const QChar c = s_.at(i);
            if (c == QLatin1Char('(')) ++depth;
            else if (c == QLatin1Char(')')) {
                if (--depth == 0) {
                    args->append({argStart, i});
                    return i;
                }
            } else if (c == QLatin1Char(',') && depth == 1) {
                args->append({argStart, i});
                argStart = i + 1;
            }
            ++i;
        }
        return -1;
    }

    QString nowExpr() const
    {
        return e_ == Engine::SQLite ? QStringLiteral("datetime('now','localtime')")
                                    : QStringLiteral("LOCALTIMESTAMP(0)");
    }

    // What one rewrite() call has written so far.
    struct Pass {
        QString out;
        // Row limits waiting for the close of the (sub)query they belong to, by parenthesis depth.
        QList<QPair<int, QString>> limits;
        int depth = 0;
        QString lastWord;

        void flushLimit(int d)
        {
            for (int k = limits.size() - 1; k >= 0; --k)
                if (limits[k].first == d) {
                    out += QStringLiteral(" LIMIT ") + limits[k].second;
                    limits.removeAt(k);
                }
        }
    };

    using Args = QList<QPair<int, int>>;
    QString argText(const Args& args, int k) const { return s_.mid(args[k].first, args[k].second - args[k].first).trimmed(); }

    // The T-SQL functions the other engines spell differently. Each gives the call's new text, or nothing to
    // leave the call as written.
    std::optional<QString> getdateCall(const Args&) { return nowExpr(); }

    std::optional<QString> isnullCall(const Args& args)
    {
        if (args.size() != 2) return std::nullopt;
        return QStringLiteral("coalesce(") + rewrite(args[0].first, args[0].second) + QLatin1Char(',')
            + rewrite(args[1].first, args[1].second) + QLatin1Char(')');
    }

    std::optional<QString> datediffCall(const Args& args)
    {
        const QString unit = args.isEmpty() ? QString() : argText(args, 0).toLower();
        if (args.size() != 3 || (unit != QLatin1String("second") && unit != QLatin1String("ss") && unit != QLatin1String("s")))
            return std::nullopt;
        const QString a = rewrite(args[1].first, args[1].second).trimmed();
        const QString b = rewrite(args[2].first, args[2].second).trimmed();
        if (e_ == Engine::SQLite) return QStringLiteral("CAST(round((julianday(%2)-julianday(%1))*86400) AS INTEGER)").arg(a, b);
        return QStringLiteral("CAST(EXTRACT(EPOCH FROM ((%2)::timestamp-(%1)::timestamp)) AS INTEGER)").arg(a, b);
    }

    std::optional<QString> convertCall(const Args& args)
    {
        if (args.size() < 2) return std::nullopt;
        const QString type = argText(args, 0);
        const QString x = rewrite(args[1].first, args[1].second).trimmed();
        const QString style = args.size() > 2 ? argText(args, 2) : QString();
        if (style == QLatin1String("20") || style == QLatin1String("120"))
            return e_ == Engine::SQLite ? QStringLiteral("strftime('%Y-%m-%d %H:%M:%S',%1)").arg(x)
                                        : QStringLiteral("to_char(%1,'YYYY-MM-DD HH24:MI:SS')").arg(x);
        return QStringLiteral("CAST(%1 AS %2)").arg(x, type);
    }

    // A call of one of the functions above, its '(' at open: the index past its ')', or -1 to leave it as written.
    int call(Pass& p, const QString& lower, int open, int end)
    {
        using Rewrite = std::optional<QString> (Translator::*)(const Args&);
        static const std::pair<QLatin1String, Rewrite> kRules[] = {
            {QLatin1String("getdate"), &Translator::getdateCall},
            {QLatin1String("isnull"), &Translator::isnullCall},
            {QLatin1String("datediff"), &Translator::datediffCall},
            {QLatin1String("convert"), &Translator::convertCall},
        };
        for (const auto& [name, rule] : kRules) {
            if (lower != name) continue;
            Args args;
            const int close = parseArgs(open, end, &args);
            if (close <= 0) return -1;
            const std::optional<QString> text = (this->*rule)(args);
            if (!text) return -1;
            p.out += *text;
            return close + 1;
        }
        return -1;
    }

    // "TOP n" or "TOP (n)" after SELECT [DISTINCT]: noted as a LIMIT for the close of its query. The index
    // past it, or -1 when no number follows.
    int top(Pass& p, int after, int end) const
    {
        int k = after;
        const bool paren = k < end && s_.at(k) == QLatin1Char('(');
        if (paren) k = skipSpaces(k + 1, end);
        const int n0 = k;
        while (k < end && s_.at(k).isDigit()) ++k;
        if (k == n0) return -1;
        const QString n = s_.mid(n0, k - n0);
        if (paren) {
            k = skipSpaces(k, end);
            if (k < end && s_.at(k) == QLatin1Char(')')) ++k;
        }
        p.limits.append({p.depth, n});
        return skipSpaces(k, end);
    }

    // A word starting at i: schema and temporary-table names, the functions, TOP, else copied. The index past it.
    int word(Pass& p, int i, int end)
    {
        int j = i;
        while (j < end && isIdentChar(s_.at(j))) ++j;
        const QString word = s_.mid(i, j - i);
        const QString lower = word.toLower();
        const int after = skipSpaces(j, end);
        if (lower == QLatin1String("dbo") && j < end && s_.at(j) == QLatin1Char('.')) return j + 1;
        if (word.startsWith(QLatin1Char('#'))) {
            p.out += QStringLiteral("tmp_") + word.mid(1);
            p.lastWord = lower;
            return j;
        }
        if (after < end && s_.at(after) == QLatin1Char('(')) {
            const int next = call(p, lower, after, end);
            if (next > 0) return next;
        }
        if (lower == QLatin1String("top") && (p.lastWord == QLatin1String("select") || p.lastWord == QLatin1String("distinct"))) {
            const int next = top(p, after, end);
            if (next > 0) return next;
        }
        p.out += word;
        p.lastWord = lower;
        return j;
    }

    // "[name]" becomes "name" in double quotes; "[dbo]." goes. The index past it, or -1 when unclosed.
    int bracketed(Pass& p, int i, int end) const
    {
        const int close = s_.indexOf(QLatin1Char(']'), i);
        if (close <= i || close >= end) return -1;
        p.out += QLatin1Char('"') + s_.mid(i + 1, close - i - 1) + QLatin1Char('"');
        i = close + 1;
        // "[dbo].[mark]" names the schema the other engines do not have.
        if (p.out.endsWith(QLatin1String("\"dbo\"")) && i < end && s_.at(i) == QLatin1Char('.')) {
            p.out.chop(5);
            ++i;
        }
        p.lastWord.clear();
        return i;
    }

    // Anything but a word starting at i: brackets, parentheses, statement ends, parameters, numbers. The index past it.
    int symbol(Pass& p, int i, int end) const
    {
        const QChar c = s_.at(i);
        if (c == QLatin1Char('[')) {
            const int next = bracketed(p, i, end);
            if (next > 0) return next;
        }
        if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            if (c == QLatin1Char('(')) ++p.depth;
            else p.flushLimit(p.depth--);
            p.out += c;
            p.lastWord.clear();
            return i + 1;
        }
        if (c == QLatin1Char(';') && p.depth == 0) p.flushLimit(0);
        int j = i + 1;
        if (c == QLatin1Char(':')) {
            // Parameters and casts pass through whole, so a parameter named like a function stays a parameter.
            while (j < end && s_.at(j) == QLatin1Char(':')) ++j;
            while (j < end && isIdentChar(s_.at(j))) ++j;
        } else if (c.isDigit()) {
            while (j < end && (s_.at(j).isLetterOrNumber() || s_.at(j) == QLatin1Char('.'))) ++j;
        }
        p.out += s_.mid(i, j - i);
        return j;
    }

    QString rewrite(int begin, int end)
    {
        Pass p;
        p.out.reserve(end - begin + 16);
        int i = begin;
        while (i < end) {
            const int skip = skipOpaque(i, end);
            if (skip != i) {
                p.out += s_.mid(i, skip - i);
                i = skip;
            } else if (isIdentChar(s_.at(i)) && !s_.at(i).isDigit()) {
                i = word(p, i, end);
            } else {
                i = symbol(p, i, end);
            }
        }
        p.flushLimit(p.depth);
        return p.out;
    }

    Engine e_;
    const QString& s_;
};

QString baseType(const QString& t, int* width)
{
    static const QRegularExpression re(QStringLiteral(R"(^([a-z]+)(?:\((\d+)\))?$)"));
    const auto m = re.match(t);
    *width = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    return m.hasMatch() ? m.captured(1) : t;
}

}  // namespace

QString Dialect::translate(const QString& sql) const
{
    if (engine_ == Engine::SqlServer) return sql;
    QString s = sql;
    // "select a, b into #t from …" makes a temporary table from a query.
    static const QRegularExpression into(QStringLiteral(R"(^(\s*)select\b(.*?)\binto\s+(#\w+)\s+from\b)"),
                                         QRegularExpression::CaseInsensitiveOption
                                             | QRegularExpression::DotMatchesEverythingOption);
    const auto m = into.match(s);
    if (m.hasMatch())
        s = m.captured(1) + QStringLiteral("CREATE TEMP TABLE ") + m.captured(3) + QStringLiteral(" AS SELECT ")
            + m.captured(2).trimmed() + QStringLiteral(" FROM") + s.mid(m.capturedEnd());
    return Translator(engine_, s).run();
}

QString Dialect::columnType(const Column& c) const
{
    int w = 0;
    const QString b = baseType(c.type, &w);
    if (engine_ == Engine::SqlServer) return c.type;
    if (engine_ == Engine::SQLite) {
        if (b == QLatin1String("int") || b == QLatin1String("bigint") || b == QLatin1String("smallint")
            || b == QLatin1String("bit") || b == QLatin1String("tinyint"))
            return QStringLiteral("INTEGER");
        if (b == QLatin1String("float") || b == QLatin1String("real") || b == QLatin1String("money")) return QStringLiteral("REAL");
        if (b == QLatin1String("datetime") || b == QLatin1String("smalldatetime")) return QStringLiteral("DATETIME");
        if (b == QLatin1String("image") || b == QLatin1String("varbinary")) return QStringLiteral("BLOB");
        if (b == QLatin1String("text") || b == QLatin1String("ntext")) return QStringLiteral("TEXT");
        return w ? QStringLiteral("VARCHAR(%1)").arg(w) : QStringLiteral("TEXT");
    }
    // PostgreSQL
    if (b == QLatin1String("int")) return QStringLiteral("integer");
    if (b == QLatin1String("bigint")) return QStringLiteral("bigint");
    if (b == QLatin1String("smallint") || b == QLatin1String("bit") || b == QLatin1String("tinyint")) return QStringLiteral("smallint");
    if (b == QLatin1String("float")) return QStringLiteral("double precision");
    if (b == QLatin1String("real") || b == QLatin1String("money")) return QStringLiteral("real");
    if (b == QLatin1String("datetime") || b == QLatin1String("smalldatetime")) return QStringLiteral("timestamp(3)");
    if (b == QLatin1String("image") || b == QLatin1String("varbinary")) return QStringLiteral("bytea");
    if (b == QLatin1String("text") || b == QLatin1String("ntext")) return QStringLiteral("text");
    if (b == QLatin1String("char") || b == QLatin1String("nchar")) return w ? QStringLiteral("char(%1)").arg(w) : QStringLiteral("char(1)");
    return w ? QStringLiteral("varchar(%1)").arg(w) : QStringLiteral("text");
}

QString Dialect::columnDefinition(const Column& c) const
{
    QString d = c.name + QLatin1Char(' ');
    int w = 0;
    const QString b = baseType(c.type, &w);
    const bool textual = b.contains(QLatin1String("char")) || b == QLatin1String("text");
    if (c.identity) {
        switch (engine_) {
        case Engine::SQLite: return d + QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL");
        case Engine::PostgreSQL: return d + QStringLiteral("integer GENERATED BY DEFAULT AS IDENTITY NOT NULL");
        case Engine::SqlServer: return d + QStringLiteral("int IDENTITY (1, 1) NOT NULL");
        }
    }
    d += columnType(c);
    if (engine_ == Engine::SqlServer && textual) d += QStringLiteral(" COLLATE Chinese_PRC_CI_AS");
    if (!c.defaultSql.isEmpty()) d += QStringLiteral(" DEFAULT ") + c.defaultSql;
    d += c.notNull ? QStringLiteral(" NOT NULL") : QStringLiteral(" NULL");
    return d;
}

QString Dialect::createTable(const TableLayout& t) const
{
    QStringList cols;
    bool blobs = false;
    for (const Column& c : t.columns) {
        cols << columnDefinition(c);
        blobs = blobs || c.type == QLatin1String("text") || c.type == QLatin1String("image");
    }
    if (engine_ == Engine::SqlServer)
        return QStringLiteral("CREATE TABLE [dbo].[%1] (\n\t%2\n) ON [PRIMARY]%3")
            .arg(t.name, cols.join(QStringLiteral(",\n\t")), blobs ? QStringLiteral(" TEXTIMAGE_ON [PRIMARY]") : QString());
    QString sql = QStringLiteral("CREATE TABLE %1 (\n\t%2\n)").arg(t.name, cols.join(QStringLiteral(",\n\t")));
    // SQLite's identity is the row id, and SQL Server schools have their own keys; a PostgreSQL identity column
    // carries no index of its own, so every lookup by id (a grid's save, a batched update) would read the table.
    if (engine_ == Engine::PostgreSQL)
        for (const Column& c : t.columns)
            if (c.identity) sql += QStringLiteral(";\nCREATE INDEX ON %1 (%2)").arg(t.name, c.name);
    return sql;
}

QString Dialect::addColumns(const QString& table, const QList<Column>& cols) const
{
    QStringList defs;
    for (const Column& c : cols) defs << columnDefinition(c);
    if (engine_ == Engine::SqlServer) return QStringLiteral("ALTER TABLE %1 ADD %2").arg(table, defs.join(QStringLiteral(", ")));
    if (engine_ == Engine::PostgreSQL) {
        QStringList adds;
        for (const QString& d : defs) adds << QStringLiteral("ADD COLUMN ") + d;
        return QStringLiteral("ALTER TABLE %1 %2").arg(table, adds.join(QStringLiteral(", ")));
    }
    // SQLite adds one column per statement; the caller runs these in one transaction.
    QStringList out;
    for (const QString& d : defs) out << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, d);
    return out.join(QStringLiteral(";\n"));
}

QStringList Dialect::alterColumnType(const QString& table, const Column& c) const
{
    switch (engine_) {
    case Engine::SqlServer: return {QStringLiteral("alter table %1 alter column %2 %3").arg(table, c.name, c.type)};
    case Engine::PostgreSQL:
        return {QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3").arg(table, c.name, columnType(c))};
    case Engine::SQLite:
        // SQLite keeps any length in any text column: there is nothing to widen, but a missing table or
        // column must still fail as it does on the other engines.
        return {QStringLiteral("SELECT %2 FROM %1 WHERE 1=0").arg(table, c.name)};
    }
    return {};
}

QString Dialect::probeColumns(const QString& table) const
{
    if (engine_ == Engine::SqlServer) return QStringLiteral("SELECT TOP 0 * FROM %1").arg(table);
    return QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(table);
}

QString Dialect::userTablesQuery() const
{
    switch (engine_) {
    case Engine::SQLite:
        return QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
    case Engine::PostgreSQL:
        return QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema=current_schema() "
                              "AND table_type='BASE TABLE' ORDER BY table_name");
    case Engine::SqlServer:
        return QStringLiteral("SELECT name FROM sysobjects WHERE xtype='U' ORDER BY name");
    }
    return {};
}

QString Dialect::serverNowQuery() const { return translate(QStringLiteral("select GetDate() as FDate")); }

QStringList Dialect::dropObject(const QString& kind, const QString& name) const
{
    const QString k = kind.toLower();
    if (k == QLatin1String("procedure")) {
        if (engine_ == Engine::SqlServer) return {QStringLiteral("Drop procedure ") + name};
        return {};
    }
    if (engine_ == Engine::SqlServer) return {QStringLiteral("Drop %1 %2").arg(kind, name)};
    // Without IF EXISTS, so a missing object fails the way the school's scripts expect.
    return {QStringLiteral("DROP %1 %2").arg(k.toUpper(), name)};
}

QString Dialect::createView(const QString& name, const QString& body) const
{
    Q_UNUSED(name);
    return translate(body);
}

}  // namespace oa
