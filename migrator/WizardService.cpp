/*
 * Does the upgrade wizard's database work: it turns the typed address and user into a
 * ConnectionUrl, opens a Session, reads the varset version rows, and runs the chosen upgrade
 * scripts under an UpgradeLock. connect() is open() followed by readVersions(). Both report
 * problems through fail(), which drops the session and clears the version flags, so connected() is
 * false after any failure. connectFailureText() picks its message from whichever of the parsed
 * URL, the address error and the server's message is present.
 */
#include "WizardService.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlRecord>

namespace oa {

QString releaseInstalledWarning(const QString& release)
{
    return QStringLiteral("数据库已经升级到V ") + release + QStringLiteral(";你确定要重新升级？");
}

// The typed user fills in only a non-SQLite URL that has no user of its own. A failed parse is
// returned unchanged, with the reason left in error.
std::optional<ConnectionUrl> WizardService::connectionUrl(const QString& address, const QString& user, QString* error)
{
    auto url = ConnectionUrl::parse(address, error);
    if (!url) return url;
    if (url->engine != Engine::SQLite && url->user.isEmpty()) url->user = user;
    return url;
}

QString connectFailureText(const std::optional<ConnectionUrl>& url, const QString& addressError, const QString& dbMessage)
{
    if (!url) {
        const QString forms = QStringLiteral("地址可以是 sqlite:文件路径、postgresql://主机[:端口]/VEZevOZ 或 SQL Server 服务器地址。");
        // open() passes an empty error for a blank address, so that case asks for an address
        // instead of reporting a format error.
        if (addressError.isEmpty()) return QStringLiteral("请填写数据库服务器地址。") + forms;
        return QStringLiteral("数据库地址格式错误：") + addressError + QLatin1Char('\n') + forms;
    }
    if (url->engine == Engine::SQLite) {
        if (!QFileInfo(url->path).isFile()) return QStringLiteral("数据库文件不存在：") + QDir::toNativeSeparators(url->path);
        return QStringLiteral("不是 SQLite 数据库文件：") + QDir::toNativeSeparators(url->path)
            + (dbMessage.isEmpty() ? QString() : QStringLiteral("\n") + dbMessage);
    }
    // The server answered and said no (a wrong password, an unknown user or database): its reason, not the
    // network. Only a server that cannot be reached gets the advice to ping it.
    static const QStringList refusals{QStringLiteral("FATAL"), QStringLiteral("authentication"), QStringLiteral("Login failed"),
                                      QStringLiteral("does not exist"), QStringLiteral("pg_hba.conf"), QStringLiteral("permission denied")};
    // The first refusal word found, ignoring case, decides. The reason is the whole message, or
    // only what follows "FATAL:". For example, "FATAL:  password authentication failed" becomes
    // "password authentication failed" after simplified().
    for (const QString& r : refusals) {
        const int at = dbMessage.indexOf(r, 0, Qt::CaseInsensitive);
        if (at < 0) continue;
        QString reason = dbMessage;
        const int fatal = dbMessage.indexOf(QLatin1String("FATAL:"));
        if (fatal >= 0) reason = dbMessage.mid(fatal + 6);
        return QStringLiteral("数据库服务器拒绝了登录：") + reason.simplified();
    }
    // A message with no refusal word in it, including an empty one, gets the generic
    // unreachable-server text.
    return QString::fromUtf8(kConnectFailed);
}

bool WizardService::fail(const QString& text)
{
    disconnect();
    p_.error(text.isEmpty() ? QString::fromUtf8(kConnectFailed) : text);
    return false;
}

void WizardService::disconnect()
{
    // url_ and password_ are left as they were. Only the session and the two version flags are
    // cleared.
    session_.reset();
    v3Done_ = false;
    releaseInstalled_ = false;
}

bool WizardService::open(const QString& address, const QString& user, const QString& password)
{
    // Disconnecting first means a failed open leaves no earlier session behind.
    disconnect();
    QString why;
    const auto url = connectionUrl(address, user, &why);
    if (!url) return fail(connectFailureText(url, address.trimmed().isEmpty() ? QString() : why, {}));
    if (url->engine == Engine::SQLite && !QFileInfo(url->path).isFile()) return fail(connectFailureText(url, {}, {}));
    try {
        session_ = Session::open(*url, password);
    } catch (const DbError& e) {
        return fail(connectFailureText(url, {}, e.message()));
    }
    // url_ and password_ are stored only after Session::open succeeded, which is what
    // openAnother() reconnects with.
    url_ = *url;
    password_ = password;
    return true;
}

bool WizardService::readVersions()
{
    if (!session_) return fail();
    bool made = false;
    try {
        if (!session_->tableExists(QStringLiteral("varset"))) {
            // A database with tables but no varset holds no school and is refused. A database with
            // no tables at all is offered a new school.
            if (!session_->userTables().isEmpty())
                return fail(QStringLiteral("这个数据库里没有学校（找不到 varset 表）：") + url_.display());
            if (!p_.question(QString(), QString::fromUtf8(kOfferNewSchool))) {
                // Declining closes the connection and shows no message.
                disconnect();
                return false;
            }
            // The engine is declared outside the inner try, so its history can still be kept after
            // the lock's work is rolled back.
            UpgradeEngine engine(*session_);
            try {
                UpgradeLock lock(*session_);
                UpgradeEngine::createSchool(*session_, {}, &engine);
                lock.finish();
            } catch (const UpgradeError& e) {
                engine.history().keepAfterRollback();
                return fail(e.message() + QStringLiteral("\n\n") + e.step());
            }
            made = true;
        }
        const Params version{{QStringLiteral("name"), QStringLiteral("Version")}};
        const auto v = session_->rows(QStringLiteral("select * from  varset where (name =:name)"), version);
        // A database from before the V3 script has no vname1 column yet: that, like a missing row, means the
        // V3 script has not run (and must not keep the installer from connecting).
        v3Done_ = !v.isEmpty() && v.first().indexOf(QStringLiteral("vname1")) >= 0
            && fieldText(v.first().value(QStringLiteral("vname1"))) == QString::fromUtf8(kV3Done);
        const Params release{{QStringLiteral("name"), QStringLiteral("OA系统的数据库版本")}};
        const auto r = session_->rows(QStringLiteral("select * from  varset where (name =:name)"), release);
        // The release row's vname must equal kReleaseNumber exactly. A missing row leaves the flag
        // false.
        releaseInstalled_ = !r.isEmpty() && fieldText(r.first().value(QStringLiteral("vname"))) == QString::fromLatin1(kReleaseNumber);
    } catch (const DbError& e) {
        // A file that opens but cannot be read has nothing to do with the network.
        if (url_.engine == Engine::SQLite) return fail(QStringLiteral("读取数据库失败：") + e.message());
        // A read error on any engine other than SQLite gets the generic connect-failed text.
        return fail();
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    // Shown only after every read succeeded. A school made just now gets its notice instead of the
    // release warning, and the warning still lets the connection succeed.
    if (made) p_.show(QString::fromUtf8(kNewSchoolMade));
    else if (releaseInstalled_) p_.error(releaseInstalledWarning());
    return true;
}

bool WizardService::connect(const QString& address, const QString& user, const QString& password)
{
    return open(address, user, password) && readVersions();
}

QStringList WizardService::scriptsFor(const UpgradeChoice& c)
{
    QStringList out;
    // The default choice (v3, v5, module 正常升级) gives ["v3", "v5"]. Module 新生报名 would add
    // "newstudent" last, and at most one module script is ever added.
    if (c.v3) out << QStringLiteral("v3");
    if (c.v5) out << QStringLiteral("v5");
    // The module field is compared exactly: "图书管理 " is no module.
    if (c.module == QString::fromUtf8(kLibraryModule)) out << QStringLiteral("library");
    else if (c.module == QString::fromUtf8(kNewStudentModule)) out << QStringLiteral("newstudent");
    return out;
}

bool WizardService::upgrade(Session& s, Prompter& p, const UpgradeChoice& c, const UpgradeEngine::Progress& progress)
{
    // Outlives the lock, so the history of a failed upgrade survives its rollback.
    UpgradeEngine engine(s);
    try {
        // The callback is given the holder's name and tells the user another upgrade is running.
        UpgradeLock lock(s, [&p](const QString& holder) {
            p.show(QStringLiteral("另一个升级正在进行（") + holder + QStringLiteral("），等它完成后继续。"));
        });
        engine.setProgress(progress);
        QStringList messages;
        for (const QString& name : scriptsFor(c)) {
            const QString message = engine.run(UpgradeScript::load(name));
            if (!message.isEmpty()) messages << message;
        }
        // Reached only when every script returned, so a script that throws leaves the release
        // unstamped.
        engine.stampRelease();
        lock.finish();
        // Shown once the upgrade holds no lock: a message box must not keep other desktops waiting.
        for (const QString& m : messages) p.show(m);
        return true;
    } catch (const UpgradeError& e) {
        // Only an UpgradeError keeps the engine's history. Database and other errors just show
        // their text.
        engine.history().keepAfterRollback();
        p.error(e.message() + QStringLiteral("\n\n") + e.step());
    } catch (const DbError& e) {
        p.error(e.message());
    } catch (const std::exception& e) {
        p.error(QString::fromUtf8(e.what()));
    }
    return false;
}

}  // namespace oa
