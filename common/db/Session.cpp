#include "common/db/Session.h"
#include "common/db/TextWidthGuard.h"

#include "common/schema/Routines.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <limits>

namespace oa {

namespace {
QAtomicInt connectionCounter;

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c.unicode() > 127; }

QString errorText(const QSqlError& e)
{
    QString t = e.databaseText().trimmed();
    if (t.isEmpty()) t = e.text().trimmed();
    if (t.isEmpty()) t = e.driverText().trimmed();
    // A connection the server dropped can fail a statement without a word; the user still needs a reason.
    if (t.isEmpty()) t = QStringLiteral("数据库没有回应（与数据库服务器的连接可能已经断开）");
    return t;
}
}  // namespace

QString positionalPlaceholders(const QString& sql, QStringList* names)
{
    QString out;
    out.reserve(sql.size());
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            int j = i + 1;
            while (j < n) {
                if (sql.at(j) == close) {
                    if (close != QLatin1Char(']') && j + 1 < n && sql.at(j + 1) == close) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('$') && i + 1 < n && sql.at(i + 1) == QLatin1Char('$')) {
            // A PostgreSQL function body is opaque.
            const int j = sql.indexOf(QLatin1String("$$"), i + 2);
            const int e = j < 0 ? n : j + 2;
            out += sql.mid(i, e - i);
            i = e;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            int j = sql.indexOf(QLatin1Char('\n'), i);
            if (j < 0) j = n;
            out += sql.mid(i, j - i);
            i = j;
            continue;
        }
        if (c == QLatin1Char(':')) {
            if (i + 1 < n && sql.at(i + 1) == QLatin1Char(':')) {  // cast
                out += QLatin1String("::");
                i += 2;
                continue;
            }
            const bool afterName = i > 0 && isNameChar(sql.at(i - 1));
            int j = i + 1;
            while (j < n && isNameChar(sql.at(j))) ++j;
            if (j > i + 1 && !afterName && !sql.at(i + 1).isDigit()) {
                names->append(sql.mid(i + 1, j - i - 1));
                out += QLatin1Char('?');
                i = j;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

// ---- Statement ---------------------------------------------------------------------------------------

Statement::Statement(Session& s, const QString& sql) : s_(s), text_(sql)
{
    p_ = s.prepared(sql, &reused_);
    values_.resize(p_->names.size());
    bound_.resize(p_->names.size());
}

Statement::~Statement()
{
    // The last user of a statement resets it: on SQLite a statement left mid-result keeps a read snapshot open
    // on the connection (later reads would not see other desktops' writes) and blocks a DROP or ALTER.
    if (p_ && p_.use_count() == (p_->cached ? 2 : 1)) p_->query.finish();
}

QVariant Statement::stored(const QVariant& value) const
{
    if (value.metaType().id() == QMetaType::QDateTime) return s_.dateTimeValue(value.toDateTime());
    if (value.metaType().id() == QMetaType::QDate && s_.engine() == Engine::SQLite)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    return value;
}

Statement& Statement::bind(const QString& name, const QVariant& value)
{
    // Every placeholder of that name (case as written does not matter, as on SQL Server); a name the statement
    // does not have is ignored, so one parameter list serves several statements.
    const QVariant v = stored(value);
    const QStringList& names = p_->names;
    for (int k = 0; k < names.size(); ++k)
        if (names[k].size() == name.size() && names[k].compare(name, Qt::CaseInsensitive) == 0) {
            values_[k] = v;
            bound_[k] = true;
        }
    return *this;
}

Statement& Statement::bind(const Params& params)
{
    for (const auto& p : params) bind(p.first, p.second);
    return *this;
}

Statement& Statement::bindAt(int position, const QVariant& value)
{
    if (position < 0 || position >= values_.size())
        throw DbError(QStringLiteral("parameter %1 out of range (the statement has %2)").arg(position).arg(values_.size()), p_->sql);
    values_[position] = stored(value);
    bound_[position] = true;
    return *this;
}

Statement& Statement::exec()
{
    // A text longer than its column is refused here, before the engine sees it, in the same words on every
    // engine. Only one-row inserts and updates are looked at: a bulk statement's rows were checked by its import.
    const QStringView head = QStringView(p_->sql).trimmed().left(6);
    if (p_->sql.size() < 4000 && (head.compare(QLatin1String("insert"), Qt::CaseInsensitive) == 0 ||
                                  head.compare(QLatin1String("update"), Qt::CaseInsensitive) == 0))
        if (const QString tooLong = s_.widthGuard_->check(p_->sql, values_); !tooLong.isEmpty())
            throw DbError(tooLong, p_->sql);
    for (int k = 0; k < values_.size(); ++k)
        if (!bound_[k]) throw DbError(QStringLiteral("parameter :%1 has no value").arg(p_->names[k]), p_->sql);
    for (int attempt = 0;; ++attempt) {
        QSqlQuery& q = p_->query;
        for (int k = 0; k < values_.size(); ++k) q.bindValue(k, values_[k]);
        if (q.exec()) return *this;
        const QString why = errorText(q.lastError());
        // A statement prepared by an earlier caller can be stale: the connection was reopened under it, or on
        // PostgreSQL a table of "select *" changed ("cached plan must not change result type"). A refused
        // statement did nothing, so outside a transaction it is prepared afresh and sent once more.
        if (!reused_ || attempt > 0 || s_.inTransaction()) throw DbError(why, p_->sql);
        s_.forget(p_);
        p_ = s_.prepared(text_, &reused_);
    }
}

QVariant Statement::value(const QString& column) const
{
    const int i = p_->query.record().indexOf(column);
    if (i < 0) throw DbError(QStringLiteral("no column %1").arg(column), p_->sql);
    return p_->query.value(i);
}

// ---- Session -----------------------------------------------------------------------------------------

Session::Session(const ConnectionUrl& url, QString connectionName)
    : url_(url), connectionName_(std::move(connectionName)), dialect_(url.engine),
      widthGuard_(std::make_unique<TextWidthGuard>([this](const QString& t) { return textWidths(t); }))
{
}

Session::~Session()
{
    cache_.clear();
    schemaVersionQuery_.reset();
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        if (db.isValid()) db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

std::unique_ptr<Session> Session::open(const ConnectionUrl& url, const QString& password)
{
    const QString name = QStringLiteral("oa-session-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    std::unique_ptr<Session> s(new Session(url, name));
    const QString user = url.user.isEmpty() ? QString::fromLatin1(kDatabaseLogin) : url.user;
    const QString catalogue = url.database.isEmpty() ? QString::fromLatin1(kDatabaseCatalogue) : url.database;
    const QString pw = url.hasPassword ? url.password : password;
    QSqlDatabase db;
    switch (url.engine) {
    case Engine::SQLite:
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(url.path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        break;
    case Engine::PostgreSQL:
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(url.host);
        if (url.port) db.setPort(url.port);
        db.setDatabaseName(catalogue);
        db.setUserName(user);
        db.setPassword(pw);
        {
            // The program's name shows in the server's activity list (and in "who holds the upgrade lock").
            QString app = QCoreApplication::applicationName();
            app.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")));
            db.setConnectOptions(QStringLiteral("connect_timeout=15") +
                                 (app.isEmpty() ? QString() : QStringLiteral(";application_name=") + app.left(60)));
        }
        break;
    case Engine::SqlServer: {
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        QString driver = qEnvironmentVariable("OA_ODBC_DRIVER");
        if (driver.isEmpty()) driver = QStringLiteral("{FreeTDS}");
        QString host = url.host;
        QString port;
        const int comma = host.indexOf(QLatin1Char(','));
        if (comma > 0) { port = host.mid(comma + 1); host = host.left(comma); }
        // Braces keep a password with ';' in it one value.
        db.setDatabaseName(QStringLiteral("DRIVER=%1;SERVER=%2;%3DATABASE=%4;UID=%5;PWD={%6};ClientCharset=UTF-8;TDS_Version=7.3;")
                               .arg(driver, host, port.isEmpty() ? QString() : QStringLiteral("PORT=%1;").arg(port),
                                    catalogue, user, QString(pw).replace(QLatin1Char('}'), QLatin1String("}}"))));
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=15"));
        break;
    }
    }
    if (!db.open()) {
        const QString why = errorText(db.lastError());
        db = QSqlDatabase();
        QString shown = why;
        if (pw.size() >= 4) shown.replace(pw, QStringLiteral("***"));
        throw DbError(shown.isEmpty() ? QStringLiteral("不能连接到数据库 %1").arg(url.display()) : shown);
    }
    if (url.engine == Engine::PostgreSQL && !url.schema.isEmpty()) {
        // An identifier cannot be a parameter: quoted, its quotes doubled (the URL parser accepts plain names only).
        const QString schema = QLatin1Char('"') + QString(url.schema).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
        s->execRaw(QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + schema);
        s->execRaw(QStringLiteral("SET search_path TO ") + schema);
    }
    if (url.engine == Engine::SQLite) {
        s->execRaw(QStringLiteral("PRAGMA journal_mode=WAL"));
        // FULL: a commit that was reported is on the disk, power failure or not (NORMAL in WAL mode may lose
        // the last commits). A score a teacher saw saved must stay saved; a bulk save is one commit anyway.
        s->execRaw(QStringLiteral("PRAGMA synchronous=FULL"));
    }
    return s;
}

namespace {
// Statements kept per connection; a program runs far fewer distinct ones again and again, and statements
// built with their values in the text (lists of ids) should not pile up on the server.
constexpr int kCachedStatements = 200;
}  // namespace

std::shared_ptr<PreparedStatement> Session::prepared(const QString& sql, bool* reused)
{
    // The driver's handle tells a reopened connection from the one the cache was filled on.
    QSqlDatabase db = database();
    const QVariant handle = db.isValid() && db.driver() ? db.driver()->handle() : QVariant();
    const void* connection = handle.isValid() && handle.constData() ? *static_cast<void* const*>(handle.constData()) : nullptr;
    // A closed connection's statements die with it, even when the next connection's handle has the same
    // address (the allocator hands the freed block out again).
    if (connection != cacheConnection_ || !db.isOpen()) {
        clearStatementCache();
        cacheConnection_ = db.isOpen() ? connection : nullptr;
    }
    ++useTick_;
    auto hit = cache_.constFind(sql);
    // Qt's SQLite driver sizes a result by the columns the statement had before it runs; a statement whose
    // table has changed since it was prepared (by this desktop or another) would write past that row. Such a
    // statement is prepared again; the schema's version number is one read of the file header.
    if (hit != cache_.constEnd() && engine() == Engine::SQLite && hit.value()->query.isSelect()
        && hit.value()->schemaVersion != schemaVersion()) {
        forget(hit.value());
        hit = cache_.constFind(sql);
    }
    if (hit != cache_.constEnd() && hit.value().use_count() == 1) {
        hit.value()->lastUse = useTick_;
        *reused = true;
        return hit.value();
    }
    *reused = false;
    auto p = std::make_shared<PreparedStatement>();
    p->query = QSqlQuery(db);
    p->sql = positionalPlaceholders(dialect_.translate(sql), &p->names);
    p->query.setForwardOnly(true);
    if (engine() == Engine::SQLite) {
        // Qt's SQLite driver sizes a result by the columns known when the statement is prepared; if another
        // desktop changed the table since, SQLite re-prepares behind its back and the row no longer fits.
        // Reading the catalogue first makes this connection load the current schema.
        QSqlQuery refresh(db);
        refresh.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        p->schemaVersion = schemaVersion();
    }
    if (!p->query.prepare(p->sql)) throw DbError(errorText(p->query.lastError()), sql);
    p->lastUse = useTick_;
    if (hit != cache_.constEnd()) return p;  // the cached one is in use (a nested call): this one is not kept
    if (cache_.size() >= kCachedStatements) {
        // Make room: the least recently used statement nobody holds.
        QString oldest;
        quint64 at = std::numeric_limits<quint64>::max();
        for (auto it = cache_.constBegin(); it != cache_.constEnd(); ++it)
            if (it.value().use_count() == 1 && it.value()->lastUse < at) { at = it.value()->lastUse; oldest = it.key(); }
        if (!oldest.isNull()) forget(cache_.value(oldest));
    }
    if (cache_.size() < kCachedStatements) {
        p->cached = true;
        cache_.insert(sql, p);
    }
    return p;
}

void Session::forget(const std::shared_ptr<PreparedStatement>& p)
{
    if (!p->cached) return;
    p->cached = false;
    for (auto it = cache_.begin(); it != cache_.end(); ++it)
        if (it.value() == p) { cache_.erase(it); return; }
}

qint64 Session::schemaVersion()
{
    if (!schemaVersionQuery_) {
        schemaVersionQuery_ = std::make_unique<QSqlQuery>(database());
        schemaVersionQuery_->setForwardOnly(true);
        schemaVersionQuery_->prepare(QStringLiteral("PRAGMA schema_version"));
    }
    QSqlQuery& q = *schemaVersionQuery_;
    const qint64 v = q.exec() && q.next() ? q.value(0).toLongLong() : -2;
    q.finish();
    return v;
}

void Session::clearStatementCache()
{
    schemaVersionQuery_.reset();
    for (const auto& p : std::as_const(cache_)) p->cached = false;
    cache_.clear();
}

QSqlDatabase Session::database() const { return QSqlDatabase::database(connectionName_, false); }

bool Session::isOpen() const { return database().isOpen(); }

Statement Session::exec(const QString& sql, const Params& params)
{
    // A text longer than its column is refused here, before the engine sees it, in the same words on every
    // engine; DDL may change the widths.
    const QStringView head = QStringView(sql).trimmed();
    for (const char* ddl : {"alter", "create", "drop"})
        if (head.startsWith(QLatin1String(ddl), Qt::CaseInsensitive)) widthGuard_->forget();
    Statement st(*this, sql);
    st.bind(params);
    st.exec();
    return st;
}

void Session::execRaw(const QString& sql)
{
    widthGuard_->forget();
    QSqlQuery q(database());
    if (!q.exec(sql)) throw DbError(errorText(q.lastError()), sql);
}

QList<QSqlRecord> Session::rows(const QString& sql, const Params& params)
{
    Statement st = exec(sql, params);
    QList<QSqlRecord> out;
    if (!st.next()) return out;
    // The fields are the same for every row: describe them once and fill a copy per row. (Asking the query for
    // each row's record makes some drivers, PostgreSQL's among them, describe every field again.)
    const QSqlRecord shape = st.record();
    const int n = shape.count();
    do {
        QSqlRecord r = shape;
        for (int i = 0; i < n; ++i) r.setValue(i, st.value(i));
        out.append(std::move(r));
    } while (st.next());
    return out;
}

QVariant Session::scalar(const QString& sql, const Params& params)
{
    Statement st = exec(sql, params);
    return st.next() ? st.value(0) : QVariant();
}

QDateTime Session::serverNow()
{
    return toDateTime(scalar(QStringLiteral("select GetDate() as FDate")));
}

int Session::incid(const QString& name)
{
    // One statement: the row lock (PostgreSQL, SQL Server) or the write lock (SQLite) serialises concurrent
    // desktops, and each caller sees the value its own update produced.
    Statement st = exec(routines::incidStatement(engine()), {{QStringLiteral("name"), name}});
    int v = 0;
    bool any = false;
    while (st.next()) { v = std::max(v, st.value(0).toInt()); any = true; }
    if (!any) throw DbError(QStringLiteral("计数器 %1 不存在").arg(name));
    return v;
}

QStringList Session::columns(const QString& table)
{
    QSqlQuery q(database());
    if (!q.exec(dialect_.probeColumns(table))) return {};
    QStringList out;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i) out << r.fieldName(i);
    return out;
}

bool Session::tableExists(const QString& table)
{
    QSqlQuery q(database());
    return q.exec(dialect_.probeColumns(table));
}

QHash<QString, int> Session::textWidths(const QString& table)
{
    QHash<QString, int> out;
    if (engine() == Engine::SQLite) {
        static const QRegularExpression width(QStringLiteral("char\\s*\\(\\s*(\\d+)"), QRegularExpression::CaseInsensitiveOption);
        QSqlQuery q(database());
        if (!q.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(QString(table).replace(QLatin1Char('"'), QString()))))
            return out;
        while (q.next()) {
            const auto m = width.match(q.value(2).toString());
            if (m.hasMatch()) out.insert(q.value(1).toString().toLower(), m.captured(1).toInt());
        }
        return out;
    }
    const QString sql = engine() == Engine::PostgreSQL
        ? QStringLiteral("select column_name, character_maximum_length from information_schema.columns "
                         "where table_schema=current_schema() and lower(table_name)=lower(:t)")
        : QStringLiteral("select column_name, character_maximum_length from information_schema.columns "
                         "where table_name=:t");
    Statement st = exec(sql, {{QStringLiteral("t"), table}});
    while (st.next())
        if (!st.value(1).isNull() && st.value(1).toInt() > 0) out.insert(st.value(0).toString().toLower(), st.value(1).toInt());
    return out;
}

QString Session::tooLongFor(const QString& table, const QList<TextField>& fields)
{
    const QHash<QString, int> widths = textWidths(table);
    for (const TextField& f : fields) {
        const int width = widths.value(f.column.toLower(), 0);
        if (width > 0 && f.value.size() > width)
            return TextWidthGuard::message(f.caption, width, int(f.value.size()));
    }
    return {};
}

QStringList Session::userTables()
{
    QStringList out;
    Statement st = exec(dialect_.userTablesQuery());
    while (st.next()) out << st.value(0).toString();
    return out;
}

void Session::begin()
{
    if (txDepth_ == 0 && !database().isOpen()) {
        clearStatementCache();   // see prepared(): what was prepared on the closed connection is gone
        cacheConnection_ = nullptr;
    }
    if (txDepth_++ > 0) return;
    if (engine() == Engine::SQLite) {
        QSqlQuery q(database());
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            txDepth_ = 0;
            throw DbError(errorText(q.lastError()));
        }
        return;
    }
    if (!database().transaction()) {
        txDepth_ = 0;
        throw DbError(errorText(database().lastError()));
    }
}

void Session::commit()
{
    if (txDepth_ == 0) return;
    if (--txDepth_ > 0) return;
    if (engine() == Engine::SQLite) {
        QSqlQuery q(database());
        if (!q.exec(QStringLiteral("COMMIT"))) {
            const QString why = errorText(q.lastError());
            QSqlQuery(database()).exec(QStringLiteral("ROLLBACK"));
            throw DbError(why);
        }
        return;
    }
    if (!database().commit()) {
        const QString why = errorText(database().lastError());
        database().rollback();
        throw DbError(why.isEmpty() ? QStringLiteral("提交失败：与数据库的连接已断开") : why);
    }
}

void Session::rollback()
{
    if (txDepth_ == 0) return;
    txDepth_ = 0;
    if (engine() == Engine::SQLite) QSqlQuery(database()).exec(QStringLiteral("ROLLBACK"));
    else database().rollback();
}

void Session::savepoint(const QString& name)
{
    execRaw(engine() == Engine::SqlServer ? QStringLiteral("SAVE TRANSACTION ") + name : QStringLiteral("SAVEPOINT ") + name);
}

void Session::rollbackToSavepoint(const QString& name)
{
    execRaw(engine() == Engine::SqlServer ? QStringLiteral("ROLLBACK TRANSACTION ") + name
                                          : QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
}

void Session::lockForTransaction(const QString& resource)
{
    if (txDepth_ == 0) throw DbError(QStringLiteral("lockForTransaction needs an open transaction"));
    switch (engine()) {
    case Engine::SQLite:
        return;
    case Engine::PostgreSQL:
        // The schema is part of the name: two schools (or two test schemas) on one server do not wait for each other.
        exec(QStringLiteral("select pg_advisory_xact_lock(50715071, hashtext(current_schema() || ':' || :resource))"),
             {{QStringLiteral("resource"), resource}});
        return;
    case Engine::SqlServer: {
        const QVariant r = scalar(QStringLiteral("DECLARE @r int; EXEC @r = sp_getapplock @Resource=:resource, "
                                                 "@LockMode='Exclusive', @LockOwner='Transaction', @LockTimeout=600000; SELECT @r"),
                                  {{QStringLiteral("resource"), resource}});
        if (r.toInt() < 0) throw DbError(QStringLiteral("等待数据库锁“%1”超时").arg(resource));
        return;
    }
    }
}

QVariant Session::dateTimeValue(const QDateTime& dt) const
{
    if (!dt.isValid()) return QVariant(QMetaType::fromType<QDateTime>());
    if (engine() == Engine::SQLite) return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    return dt;
}

QDateTime toDateTime(const QVariant& v)
{
    if (v.isNull()) return {};
    if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime();
    if (v.metaType().id() == QMetaType::QDate) return v.toDate().startOfDay();
    const QString s = v.toString().trimmed();
    for (const char* f : {"yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-ddThh:mm:ss.zzz",
                          "yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd hh:mm", "yyyy-MM-dd"}) {
        const QDateTime d = QDateTime::fromString(s, QString::fromLatin1(f));
        if (d.isValid()) return d;
    }
    return QDateTime::fromString(s, Qt::ISODateWithMs);
}

QString fieldText(const QVariant& v)
{
    if (v.isNull()) return {};
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        return QString::number(d, 'g', 15);
    }
    case QMetaType::QDateTime: {
        const QDateTime d = v.toDateTime();
        return d.time() == QTime(0, 0) ? d.date().toString(QStringLiteral("yyyy-M-d"))
                                       : d.toString(QStringLiteral("yyyy-M-d h:mm:ss"));
    }
    default: return v.toString();
    }
}

}  // namespace oa
