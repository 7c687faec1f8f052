/*
 * Works out a database address and password, either from an address fixed at construction or from
 * the settings file, and keeps one current Session open on it. open() resolves the address and
 * compares it with the current session's. The same address reopens that session in place. A
 * different one opens a new owned Session, calls aboutToReplace first and bumps generation_.
 * adopt() installs an already opened session and pins its address, so later reconnections reopen
 * it in place. webHostOf turns a server address into the host name the web side is reached on.
 */
#include "lantern/app/LanternLink.h"

#include "common/db/ConnectionSettings.h"

#include <QRegularExpression>
#include <QSqlError>

namespace oa::lantern {

LanternLink::LanternLink(std::optional<ConnectionUrl> fixedUrl, QString settingsPath)
    : fixedUrl_(std::move(fixedUrl)), settingsPath_(std::move(settingsPath))
{
}

// Points at a session the link does not own, so owned_ stays empty. Copying its address into
// fixedUrl_ makes open() find the same display string and reopen this session in place rather than
// replace it.
LanternLink::LanternLink(Session& borrowed) : current_(&borrowed), generation_(1)
{
    fixedUrl_ = borrowed.url();
}

LanternLink::~LanternLink() = default;

std::optional<ConnectionUrl> LanternLink::resolve(QString* password)
{
    // The settings are read even for a fixed address, because an address without a password still
    // needs the key stored in them.
    const ConnectionSettings settings(ConnectionSettings::effectivePath(settingsPath_));
    if (fixedUrl_) {
        // An address without a password (a plain SQL Server address) takes the key of the settings file,
        // or the built-in one.
        if (!fixedUrl_->hasPassword) {
            const QString key = settings.encipheredKey();
            try {
                *password = Dec(key.isEmpty() ? QString::fromLatin1(kDefaultEncipheredKey) : key);
            } catch (const DecError& e) {
                lastError_ = QString::fromStdString(e.what());
                return std::nullopt;
            }
        }
        return fixedUrl_;
    }
    const QString address = settings.serverAddress();
    // No address returns nullopt with lastError_ left empty; open() relies on that to report
    // NoAddress rather than Failed.
    if (address.isEmpty()) return std::nullopt;
    QString why;
    auto url = ConnectionUrl::parse(address, &why);
    if (!url) {
        lastError_ = why;
        return std::nullopt;
    }
    // Unlike the fixed-address case there is no fall back to the built-in key here; the settings
    // key goes to Dec as it is.
    try {
        *password = Dec(settings.encipheredKey());
    } catch (const DecError& e) {
        lastError_ = QString::fromStdString(e.what());
        return std::nullopt;
    }
    return url;
}

QString LanternLink::serverAddress() const
{
    if (fixedUrl_) return fixedUrl_->display();
    return ConnectionSettings(ConnectionSettings::effectivePath(settingsPath_)).serverAddress();
}

QString LanternLink::dataSource() const
{
    if (current_) return current_->url().display();
    return serverAddress();
}

bool LanternLink::isOpen() const { return current_ && current_->isOpen(); }

void LanternLink::close()
{
    if (!current_) return;
    current_->clearStatementCache();
    QSqlDatabase db = current_->database();
    if (db.isValid()) db.close();
}

// Precondition: current_ is non-null, which open() checks before calling. Returns false with
// lastError_ set when the reopen or the session setup fails.
bool LanternLink::reopenInPlace()
{
    QSqlDatabase db = current_->database();
    if (!db.isValid()) return false;
    current_->clearStatementCache();  // prepared on the connection being closed
    db.close();
    if (!db.open()) {
        lastError_ = db.lastError().text();
        return false;
    }
    // What Session::open sets up after connecting does not survive a reopen.
    try {
        const ConnectionUrl& u = current_->url();
        if (u.engine == Engine::PostgreSQL && !u.schema.isEmpty())
            current_->execRaw(QStringLiteral("SET search_path TO \"%1\"").arg(u.schema));
        if (u.engine == Engine::SQLite) current_->execRaw(QStringLiteral("PRAGMA synchronous=FULL"));
    } catch (const DbError& e) {
        lastError_ = e.message();
        // The connection is closed again so it is not left open without its search_path or
        // synchronous setting.
        db.close();
        return false;
    }
    return true;
}

LanternLink::Result LanternLink::open()
{
    // Cleared first because resolve() signals a real failure only by setting it.
    lastError_.clear();
    if (isOpen()) return Result::Ok;
    QString password;
    const auto url = resolve(&password);
    if (!url) return lastError_.isEmpty() ? Result::NoAddress : Result::Failed;
    // Addresses are compared by display() text, so a reconnection to the unchanged address keeps
    // the Session object and its callers' pointers.
    if (current_ && current_->url().display() == url->display())
        return reopenInPlace() ? Result::Ok : Result::Failed;
    try {
        // The new session is opened before the hook runs and before owned_ is replaced, so a
        // failed open leaves the old session current.
        auto s = Session::open(*url, password);
        if (current_ && aboutToReplace) aboutToReplace();
        // Assigning to owned_ destroys the previously owned session after aboutToReplace has run;
        // a borrowed one is only dropped from current_.
        owned_ = std::move(s);
        current_ = owned_.get();
        ++generation_;
        return Result::Ok;
    } catch (const DbError& e) {
        lastError_ = e.message();
        return Result::Failed;
    }
}

void LanternLink::adopt(std::unique_ptr<Session> s)
{
    // From now on the address is the one just tested; a reconnection reopens this session in place.
    fixedUrl_ = s->url();
    if (current_ && aboutToReplace) aboutToReplace();
    owned_ = std::move(s);
    current_ = owned_.get();
    ++generation_;
}

QString webHostOf(const QString& serverAddress)
{
    const auto url = ConnectionUrl::parse(serverAddress);
    if (!url) return serverAddress;
    switch (url->engine) {
    case Engine::SQLite: return QStringLiteral("127.0.0.1");
    case Engine::PostgreSQL: return url->host;
    case Engine::SqlServer: {
        QString h = url->host;
        // Cuts at the first comma or backslash, so "db1\SQLEXPRESS" and "db1,1433" both give
        // "db1". With cut at 0 or -1 the whole host is kept.
        const int cut = h.indexOf(QRegularExpression(QStringLiteral("[,\\\\]")));
        return cut > 0 ? h.left(cut) : h;
    }
    }
    // Reached only for an engine value the switch does not list.
    return serverAddress;
}

}  // namespace oa::lantern
