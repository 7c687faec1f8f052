/*
 * Turns the text of an upgrade script into an UpgradeScript made of steps. load reads the script
 * from the compiled-in resource :/scripts/NAME.txt and hands it to parse. parse walks the lines,
 * skips blank lines and # comments, tracks "group {" … "}" blocks and turns every other line into
 * a step through readStep. readStep strips a leading "t " that marks the step trapped, looks the
 * verb up in kVerbs and lets readArguments fill the target, values, columns or text according to
 * the step's kind. Every syntax error throws std::runtime_error with "script:line: reason".
 */
#include "UpgradeScript.h"

#include <QFile>
#include <QRegularExpression>
#include <stdexcept>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in this file-scope function, which
// load calls before opening a script.
static void initScriptResources() { Q_INIT_RESOURCE(scripts); }

namespace oa {

// This is the trimmed line as written, including any "t " prefix.
QString UpgradeStep::describe() const { return source; }

QString UpgradeScript::closingMessage() const
{
    // Returns the text of the first message step, or an empty string when the script has none.
    for (const UpgradeStep& s : steps)
        if (s.kind == UpgradeStep::Message) return s.text;
    return {};
}

namespace {
[[noreturn]] void bad(const QString& script, int line, const QString& why)
{
    // For example "v5:12: nested group"; line numbers are 1-based because parse passes n + 1.
    throw std::runtime_error(QStringLiteral("%1:%2: %3").arg(script).arg(line).arg(why).toStdString());
}

QList<QPair<QString, QString>> parseValues(const QStringList& parts, const QString& script, int line)
{
    QList<QPair<QString, QString>> out;
    // parts[0] holds the target, so values start at index 1: "seed varset | key=a | val=x  y"
    // gives (key, a) and (val, "x  y").
    for (int i = 1; i < parts.size(); ++i) {
        const QString p = parts[i].trimmed();
        const int eq = p.indexOf(QLatin1Char('='));
        // eq <= 0 rejects both a part with no '=' and one that starts with '=', which would have
        // an empty column name.
        if (eq <= 0) bad(script, line, QStringLiteral("expected col=value: ") + p);
        // Values keep inner blanks (the web site's links carry double blanks) but not the separator's.
        out.append({p.left(eq).trimmed(), parts[i].mid(parts[i].indexOf(QLatin1Char('=')) + 1).trimmed()});
    }
    return out;
}

// The verbs a script line starts with, and the kind of step each makes.
struct Verb {
    const char* word;
    UpgradeStep::Kind kind;
};
// A verb is matched by exact, case-sensitive equality with the whole first word, so "seed" never
// matches "seedlist".
constexpr Verb kVerbs[] = {
    {"seed", UpgradeStep::Seed},
    {"seedlist", UpgradeStep::SeedList},
    {"stamp", UpgradeStep::Stamp},
    {"addcolumn", UpgradeStep::AddColumn},
    {"altercolumn", UpgradeStep::AlterColumn},
    {"addcolumns", UpgradeStep::AddColumns},
    {"create", UpgradeStep::Create},
    {"createtrigger", UpgradeStep::CreateTrigger},
    {"createprocedure", UpgradeStep::CreateProcedure},
    {"createview", UpgradeStep::CreateView},
    {"drop", UpgradeStep::Drop},
    {"sql", UpgradeStep::Sql},
    {"message", UpgradeStep::Message},
};

// TABLE COLUMN TYPE, for addcolumn and altercolumn.
void readOneColumn(UpgradeStep& st, const QStringList& words, const QString& script)
{
    // The words after the table are joined again for parseColumn: "Person age int not null" gives
    // target Person and column "age int not null".
    if (words.size() < 3) bad(script, st.line, QStringLiteral("expected TABLE COLUMN TYPE"));
    st.target = words[0];
    QString err;
    st.columns << parseColumn(QStringList(words.mid(1)).join(QLatin1Char(' ')), &err);
    // parseColumn reports problems through err, and any text there stops the parse.
    if (!err.isEmpty()) bad(script, st.line, err);
}

// TABLE PROBECOL | COL TYPE | …: the columns go in together unless the probe column is there.
void readColumns(UpgradeStep& st, const QString& rest, const QString& script)
{
    // For example, "Person photo | photo blob | kind varchar(10)" gives target Person, probe
    // column photo and two columns.
    const QStringList parts = rest.split(QLatin1Char('|'));
    const QStringList head = parts.first().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The head must be exactly two words, followed by at least one column part.
    if (head.size() != 2 || parts.size() < 2) bad(script, st.line, QStringLiteral("expected TABLE PROBECOL | COL TYPE …"));
    st.target = head[0];
    st.probeColumn = head[1];
    for (int i = 1; i < parts.size(); ++i) {
        QString err;
        st.columns << parseColumn(parts[i], &err);
        if (!err.isEmpty()) bad(script, st.line, err);
    }
}

// Reads what follows the verb into the step, by the step's kind.
void readArguments(UpgradeStep& st, const QString& rest, const QString& script)
{
    const QStringList words = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    switch (st.kind) {
    case UpgradeStep::Seed:
    case UpgradeStep::SeedList:
    // Stamp uses the same syntax as seed: a target, then "|"-separated col=value pairs.
    case UpgradeStep::Stamp: {
        const QStringList parts = rest.split(QLatin1Char('|'));
        st.target = parts.first().trimmed();
        st.values = parseValues(parts, script, st.line);
        break;
    }
    case UpgradeStep::AddColumn:
    case UpgradeStep::AlterColumn: readOneColumn(st, words, script); break;
    case UpgradeStep::AddColumns: readColumns(st, rest, script); break;
    case UpgradeStep::Create:
    case UpgradeStep::CreateTrigger:
    case UpgradeStep::CreateProcedure:
    case UpgradeStep::CreateView:
        if (words.size() != 1) bad(script, st.line, QStringLiteral("expected one name"));
        st.target = words[0];
        // A create step is always trapped, and its table must have a layout, so an unknown name
        // fails at parse time rather than at run time.
        if (st.kind == UpgradeStep::Create) {
            st.trapped = true;
            if (Layouts::instance().find(st.target).isEmpty())
                bad(script, st.line, QStringLiteral("no layout for table ") + st.target);
        }
        break;
    case UpgradeStep::Drop:
        // A drop is always trapped; the kind word is lower-cased, and the name is kept as written.
        st.trapped = true;
        if (words.size() != 2) bad(script, st.line, QStringLiteral("expected drop KIND NAME"));
        st.objectKind = words[0].toLower();
        st.target = words[1];
        break;
    // The SQL is the raw text after the verb, kept without further trimming.
    case UpgradeStep::Sql: st.text = rest; break;
    case UpgradeStep::Message: st.text = rest.trimmed(); break;
    }
}

// One step line: an optional "t " (a failure is trapped), the verb, then its arguments.
UpgradeStep readStep(const QString& line, int lineNo, int group, const QString& script)
{
    UpgradeStep st;
    st.line = lineNo;
    st.group = group;
    st.source = line.trimmed();
    QString body = line.trimmed();
    // Only a lower-case "t" followed by a blank marks a trapped step.
    if (body.startsWith(QLatin1String("t "))) {
        st.trapped = true;
        body = body.mid(2).trimmed();
    }
    // A line without a blank is a bare verb with empty arguments.
    const int sp = body.indexOf(QLatin1Char(' '));
    const QString verb = sp < 0 ? body : body.left(sp);
    const Verb* found = nullptr;
    for (const Verb& v : kVerbs)
        if (verb == QLatin1String(v.word)) found = &v;
    // found is still null only when no entry of kVerbs matched.
    if (!found) bad(script, lineNo, QStringLiteral("unknown step ") + verb);
    st.kind = found->kind;
    readArguments(st, sp < 0 ? QString() : body.mid(sp + 1), script);
    return st;
}
}  // namespace

UpgradeScript UpgradeScript::parse(const QString& name, const QString& text)
{
    UpgradeScript script;
    script.name = name;
    // group is -1 outside a block, and groups numbers the blocks 0, 1, 2 in the order they open.
    int group = -1;
    int groups = 0;
    int groupLine = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        // Strips the carriage return of CRLF text, so a verb or brace line is not spoiled by it.
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) continue;
        // The opening and closing lines must stand alone once trimmed; "group{" is read as a step
        // and fails as an unknown verb.
        if (trimmed == QLatin1String("group {")) {
            if (group >= 0) bad(name, n + 1, QStringLiteral("nested group"));
            group = groups++;
            groupLine = n + 1;
            continue;
        }
        if (trimmed == QLatin1String("}")) {
            if (group < 0) bad(name, n + 1, QStringLiteral("} without group"));
            group = -1;
            continue;
        }
        // Steps outside any block carry group -1.
        script.steps.append(readStep(line, n + 1, group, name));
    }
    // The error points at the line where the unclosed group began.
    if (group >= 0) bad(name, groupLine, QStringLiteral("group not closed"));
    return script;
}


UpgradeScript UpgradeScript::load(const QString& name)
{
    initScriptResources();
    QFile f(QStringLiteral(":/scripts/%1.txt").arg(name));
    // A name with no matching resource throws; the file is decoded as UTF-8.
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("unknown upgrade script " + name.toStdString());
    return parse(name, QString::fromUtf8(f.readAll()));
}

}  // namespace oa
