#include "common/db/MultiRowInsert.h"

#include <QRegularExpression>

namespace oa {

namespace {

// SQL Server takes at most 1,000 rows and 2,100 parameters in one statement.
constexpr int kMaxParameters = 2000;
constexpr int kMaxRows = 1000;
// Rows per statement in PostgreSQL's array form: large enough that the round trips do not count, small enough
// that one statement's text stays a few megabytes.
constexpr int kArrayRows = 10000;

const QRegularExpression& placeholder()
{
    static const QRegularExpression param(QStringLiteral(":([\\w\\x{4e00}-\\x{9fff}]+)"));
    return param;
}

// One element of a PostgreSQL array literal: NULL, or the text in double quotes with '"' and '\' escaped.
void appendElement(QString& out, const QVariant& v)
{
    if (v.isNull()) {
        out += QLatin1String("NULL");
        return;
    }
    QString text;
    switch (v.metaType().id()) {
    case QMetaType::QString: text = v.toString(); break;  // shared, not copied
    case QMetaType::Double:
    case QMetaType::Float: text = QString::number(v.toDouble(), 'g', 17); break;
    case QMetaType::Int: text = QString::number(v.toInt()); break;
    case QMetaType::Bool: text = v.toBool() ? QStringLiteral("t") : QStringLiteral("f"); break;
    case QMetaType::QDateTime: text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")); break;
    case QMetaType::QDate: text = v.toDate().toString(QStringLiteral("yyyy-MM-dd")); break;
    default: text = v.toString(); break;
    }
    out += QLatin1Char('"');
    // Most texts have nothing to escape: appended whole.
    qsizetype done = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('"') && c != QLatin1Char('\\')) continue;
        out += QStringView(text).mid(done, i - done);
        out += QLatin1Char('\\');
        done = i;
    }
    out += QStringView(text).mid(done);
    out += QLatin1Char('"');
}

bool arrayable(const QVariant& v)
{
    // Binary values and anything without a plain text form go the ordinary way.
    const int t = v.metaType().id();
    return v.isNull() || (t != QMetaType::QByteArray && t != QMetaType::QVariantList && t != QMetaType::QVariantMap);
}

}  // namespace

MultiRowInsert::MultiRowInsert(Session& s, const QString& insertSql) : s_(s)
{
    const qsizetype at = insertSql.lastIndexOf(QLatin1String("values"), -1, Qt::CaseInsensitive);
    if (at < 0) throw DbError(QStringLiteral("not an insert with values: ") + insertSql);
    head_ = insertSql.left(at + 6);
    tuple_ = insertSql.mid(at + 6).trimmed();
    for (auto m = placeholder().globalMatch(tuple_); m.hasNext();) {
        const QString name = m.next().captured(1);
        qsizetype slot = 0;
        while (slot < distinct_.size() && distinct_[slot].compare(name, Qt::CaseInsensitive) != 0) ++slot;
        if (slot == distinct_.size()) distinct_ << name;
        names_ << name;
        slotOf_ << int(slot);
    }
    if (s.engine() == Engine::PostgreSQL) prepareArrays(insertSql);
}

MultiRowInsert::~MultiRowInsert() = default;

// "insert into T (c1, …, cn) values (:p1, …, :pn)" with one plain placeholder per column becomes
// "insert into T (c1, …) select * from unnest(:p1::type1 array, …)", the types read from the catalogue.
bool MultiRowInsert::prepareArrays(const QString& insertSql)
{
    static const QRegularExpression shape(
        QStringLiteral(R"(^\s*insert\s+into\s+(?:dbo\.)?([A-Za-z_][\w]*)\s*\(([^()]*)\)\s*values\s*\(([^()]*)\)\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const auto m = shape.match(insertSql);
    if (!m.hasMatch()) return false;
    const QStringList columns = m.captured(2).split(QLatin1Char(','));
    const QStringList values = m.captured(3).split(QLatin1Char(','));
    if (columns.size() != values.size() || values.size() != names_.size()) return false;
    for (const QString& v : values)
        if (!placeholder().match(v.trimmed()).hasMatch() || placeholder().match(v.trimmed()).capturedLength() != v.trimmed().size())
            return false;
    QHash<QString, QString> types;
    Statement q(s_, QStringLiteral("select a.attname, format_type(a.atttypid, NULL) from pg_attribute a "
                                   "where a.attrelid = to_regclass(:t) and a.attnum > 0 and not a.attisdropped"));
    q.bind(QStringLiteral("t"), m.captured(1)).exec();
    while (q.next()) types.insert(q.value(0).toString().toLower(), q.value(1).toString());
    QStringList arrays;
    for (int i = 0; i < columns.size(); ++i) {
        // Without a typmod: an explicit cast to varchar(n) would cut a long text short instead of refusing it.
        const QString type = types.value(columns[i].trimmed().toLower());
        static const QRegularExpression plainType(QStringLiteral(R"(^[a-z ]+$)"));
        if (type.isEmpty() || !plainType.match(type).hasMatch()) return false;
        arrays << QStringLiteral(":%1::%2 array").arg(names_[i], type);  // "[]" would read as a bracketed name
    }
    arrays_ = std::make_shared<Statement>(
        s_, QStringLiteral("insert into %1 (%2) select * from unnest(%3)").arg(m.captured(1), columns.join(QLatin1Char(',')), arrays.join(QStringLiteral(", "))));
    if (arrays_->parameterCount() != names_.size()) arrays_.reset();
    return bool(arrays_);
}

Statement& MultiRowInsert::statementFor(int rows)
{
    auto it = statements_.find(rows);
    if (it != statements_.end()) return **it;
    QStringList tuples;
    for (int i = 0; i < rows; ++i) {
        QString t = tuple_;
        t.replace(placeholder(), QStringLiteral(":\\1_") + QString::number(i));
        tuples << t;
    }
    auto st = std::make_shared<Statement>(s_, head_ + QLatin1Char(' ') + tuples.join(QLatin1Char(',')));
    statements_.insert(rows, st);
    return *st;
}

const QList<int>& MultiRowInsert::slotsFor(const Params& row)
{
    // Rows of one import name their values alike: the mapping of the row before is checked and reused.
    bool same = row.size() == lastNames_.size();
    for (qsizetype i = 0; same && i < row.size(); ++i) same = row[i].first == lastNames_[i];
    if (same) return lastSlots_;
    lastNames_.clear();
    lastSlots_.clear();
    QList<bool> covered(distinct_.size());
    for (const auto& p : row) {
        lastNames_ << p.first;
        int at = -1;
        for (int k = 0; k < distinct_.size() && at < 0; ++k)
            if (distinct_[k].compare(p.first, Qt::CaseInsensitive) == 0) at = k;
        if (at >= 0) covered[at] = true;
        lastSlots_ << at;
    }
    // A statement keeps the values of its last run: a row without one of them would silently repeat it.
    for (int k = 0; k < distinct_.size(); ++k)
        if (!covered[k]) {
            lastNames_.clear();
            lastSlots_.clear();
            throw DbError(QStringLiteral("parameter :%1 has no value").arg(distinct_[k]), head_ + tuple_);
        }
    return lastSlots_;
}

void MultiRowInsert::execArrays(const QList<QVariantList>& columns, qsizetype from, qsizetype count)
{
    const int k = int(distinct_.size());
    QList<QString> texts(k);
    for (int j = 0; j < k; ++j) {
        QString& t = texts[j];
        t.reserve(count * 8);
        t += QLatin1Char('{');
        for (qsizetype r = from; r < from + count; ++r) {
            if (r > from) t += QLatin1Char(',');
            appendElement(t, columns[j][r]);
        }
        t += QLatin1Char('}');
    }
    for (int at = 0; at < slotOf_.size(); ++at) arrays_->bindAt(at, texts[slotOf_[at]]);
    arrays_->exec();
}

void MultiRowInsert::exec(const QList<Params>& rows)
{
    QList<QVariantList> columns(distinct_.size());
    for (QVariantList& c : columns) c.resize(rows.size());
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QList<int>& at = slotsFor(rows[r]);
        for (qsizetype i = 0; i < rows[r].size(); ++i)
            if (at[i] >= 0) columns[at[i]][r] = rows[r][i].second;
    }
    execAll(columns, rows.size());
}

void MultiRowInsert::execValues(const QList<QVariantList>& rows)
{
    QList<QVariantList> columns(distinct_.size());
    for (QVariantList& c : columns) c.reserve(rows.size());
    for (const QVariantList& row : rows) {
        if (row.size() != distinct_.size())
            throw DbError(QStringLiteral("a row has %1 values, the statement %2 parameters").arg(row.size()).arg(distinct_.size()),
                          head_ + tuple_);
        for (qsizetype j = 0; j < row.size(); ++j) columns[j] << row[j];
    }
    execAll(columns, rows.size());
}

void MultiRowInsert::execColumns(const QList<QVariantList>& columns)
{
    if (columns.size() != distinct_.size())
        throw DbError(QStringLiteral("%1 columns of values, the statement has %2 parameters").arg(columns.size()).arg(distinct_.size()),
                      head_ + tuple_);
    const qsizetype rows = columns.isEmpty() ? 0 : columns.first().size();
    for (const QVariantList& c : columns)
        if (c.size() != rows) throw DbError(QStringLiteral("columns of values of different lengths"), head_ + tuple_);
    execAll(columns, rows);
}

void MultiRowInsert::execAll(const QList<QVariantList>& columns, qsizetype rows)
{
    if (rows == 0) return;
    bool arrays = bool(arrays_);
    for (qsizetype j = 0; arrays && j < columns.size(); ++j)
        for (const QVariant& v : columns[j])
            if (!arrayable(v)) { arrays = false; break; }
    if (!arrays) return execTuples(columns, rows);
    for (qsizetype from = 0; from < rows; from += kArrayRows)
        execArrays(columns, from, std::min<qsizetype>(kArrayRows, rows - from));
}

void MultiRowInsert::execTuples(const QList<QVariantList>& columns, qsizetype rows)
{
    const int k = int(names_.size());
    const int perStatement = std::max(1, std::min<int>(kMaxRows, kMaxParameters / std::max(1, k)));
    for (qsizetype from = 0; from < rows; from += perStatement) {
        const int n = int(std::min<qsizetype>(perStatement, rows - from));
        Statement& st = statementFor(n);
        const bool positional = st.parameterCount() == n * k;
        for (int i = 0; i < n; ++i)
            for (int at = 0; at < k; ++at) {
                const QVariant& v = columns[slotOf_[at]][from + i];
                if (positional) st.bindAt(i * k + at, v);
                else st.bind(names_[at] + QLatin1Char('_') + QString::number(i), v);
            }
        st.exec();
    }
}

}  // namespace oa
