/*
 * Backs up the school database in the way each engine allows and restores SQLite and PostgreSQL
 * backups into a target. BackupService::backup checks the destination, asks for confirmation and
 * reads one server timestamp. It then runs a BACKUP statement to one of the drives a: to i: for
 * SQL Server, VACUUM INTO for SQLite, or pg_dump for PostgreSQL, and finally stamps a day number
 * in varset. Local copies are written to a ".part" file that replaces the target only once
 * complete. RestoreService::restore copies a SQLite file into place, or renames an archive's
 * schema and replays it through psql in one transaction; errors go to the prompter or to fail.
 */
#include "common/backup/BackupService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QStandardPaths>

namespace oa {

namespace {
const char* const kPgDumpMissing =
    "没有找到 pg_dump，不能备份 PostgreSQL 数据库。请先安装 PostgreSQL 客户端程序（例如 postgresql-client），再重新备份。";

// Example: "backup.db" gets the working copy "backup.db.part".
QString partName(const QString& target) { return target + QStringLiteral(".part"); }

// Puts a finished copy in place: the old file of the same name goes only once the new one is complete.
bool replaceWith(const QString& part, const QString& target, QString* error)
{
    // The old file is deleted only after the new copy is complete; QFile::rename will not
    // overwrite an existing file, so the delete has to come first.
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        *error = QStringLiteral("不能覆盖备份文件：") + QDir::toNativeSeparators(target);
        return false;
    }
    if (!QFile::rename(part, target)) {
        *error = QStringLiteral("不能写入备份文件：") + QDir::toNativeSeparators(target);
        return false;
    }
    return true;
}
}  // namespace

QStringList backupDrives()
{
    QStringList out;
    // Nine texts, "a:" to "i:"; isBackupDrive compares case-insensitively, so "C:" is accepted
    // too.
    for (char c = 'a'; c <= 'i'; ++c) out << QStringLiteral("%1:").arg(QLatin1Char(c));
    return out;
}

bool isBackupDrive(const QString& text) { return backupDrives().contains(text, Qt::CaseInsensitive); }

QString backupStamp(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime h = t.time();
    // Worked example: 2026-03-05 09:07 gives "20260305" + "9" + "7" + "3" = "20260305973". Hour
    // and minute are not zero-padded, and the month is appended again at the end.
    return d.toString(QStringLiteral("yyyyMMdd")) + QString::number(h.hour()) + QString::number(h.minute())
        + QString::number(d.month());
}

QString backupFileName(const QDateTime& t) { return QString::fromUtf8(kBackupPrefix) + backupStamp(t); }

QString backupFileExtension(Engine engine)
{
    switch (engine) {
    case Engine::SQLite: return QStringLiteral(".db");
    case Engine::PostgreSQL: return QStringLiteral(".dump");
    // A SQL Server backup name has no extension; the return after the switch covers values outside
    // the enum.
    case Engine::SqlServer: return {};
    }
    return {};
}

QString backupFileName(const QDateTime& t, Engine engine) { return backupFileName(t) + backupFileExtension(engine); }

QString backupDoneMessage(Engine engine, const QString& file)
{
    // For SQL Server no path is given because BACKUP DATABASE writes on the database server; the
    // others name the local file and the migrator command that restores it.
    if (engine == Engine::SqlServer) return QString::fromUtf8(kBackupDone);
    return QStringLiteral("数据库备份成功！已经保存到 %1 ，请注意异地保存数据！。\n恢复到一个空的数据库：migrator --database 目标数据库 --restore \"%1\"")
        .arg(QDir::toNativeSeparators(file));
}

qint64 backupDayNumber(const QDateTime& t)
{
    // Counts days from 1899-12-30 and rounds to the nearest day by the time of day; an invalid
    // time counts as midnight.
    static const qint64 epoch = QDate(1899, 12, 30).toJulianDay();
    const qint64 day = t.date().toJulianDay() - epoch;
    const int ms = t.time().isValid() ? t.time().msecsSinceStartOfDay() : 0;
    constexpr int noon = 12 * 3600 * 1000;
    if (ms > noon) return day + 1;
    if (ms < noon) return day;
    // Example: day 46085 at 13:00 gives 46086 and at 11:00 gives 46085; at exactly 12:00 it gives
    // 46086, because a tie goes to the even day number.
    return day % 2 == 0 ? day : day + 1;
}

std::optional<QString> sqlServerBackupStatement(const QString& drive, const QDateTime& serverTime)
{
    // Any text outside the drive list yields no statement; backup() checks the drive before it
    // dereferences the result.
    if (!isBackupDrive(drive)) return std::nullopt;
    // The drive is one of nine fixed texts and the name only digits: nothing typed reaches the statement.
    return QStringLiteral("BACKUP DATABASE [VEzevOZ] TO DISK ='") + drive.toLower() + QLatin1Char('\\')
        + backupFileName(serverTime) + QStringLiteral("' with init");
}

// pg_dump is looked up on PATH once; an empty result is reported only when a PostgreSQL backup is
// requested.
BackupService::BackupService(Session& s, Prompter& p, QString password)
    : s_(s), p_(p), password_(std::move(password)), pgDump_(QStandardPaths::findExecutable(QStringLiteral("pg_dump")))
{
}

bool BackupService::backup(const QString& destination)
{
    // Cleared first, so a cancelled or failed backup keeps no file name from an earlier run.
    lastFile_.clear();
    QString folder;
    if (s_.engine() == Engine::SqlServer) {
        if (!isBackupDrive(destination)) {
            p_.error(QStringLiteral("备份盘号错误：") + destination + QStringLiteral("（只能是 a: 到 i:）"));
            return false;
        }
    } else {
        // A drive of the list means its root (Windows); otherwise a folder of this computer.
        folder = isBackupDrive(destination) ? destination + QLatin1Char('/') : destination;
        if (folder.trimmed().isEmpty() || !QFileInfo(folder).isDir()) {
            p_.error(QStringLiteral("备份文件夹不存在：") + QDir::toNativeSeparators(folder));
            return false;
        }
        // Checked before the question, so the user is never asked to confirm a backup that cannot
        // run.
        if (s_.engine() == Engine::PostgreSQL && (pgDump_.isEmpty() || !QFileInfo(pgDump_).isExecutable())) {
            p_.error(QString::fromUtf8(kPgDumpMissing));
            return false;
        }
    }
    // Nothing is written until the user says yes; a no returns false without a message.
    if (!p_.question(QString(), QString::fromUtf8(kBackupQuestion))) return false;

    try {
        // One timestamp from the database names the file and gives the marker, so the two always
        // agree.
        const QDateTime now = toDateTime(s_.scalar(QStringLiteral("select getdate() as  serverdate")));
        switch (s_.engine()) {
        case Engine::SqlServer:
            // The file is written on the database server's own drive; lastFile_ records that path
            // as the server sees it.
            s_.execRaw(*sqlServerBackupStatement(destination, now));
            lastFile_ = destination.toLower() + QLatin1Char('\\') + backupFileName(now);
            break;
        case Engine::SQLite:
            // The helpers report their own failures and return false; a DbError thrown by them is
            // caught below and shown.
            if (!copySqlite(QDir(folder).filePath(backupFileName(now, Engine::SQLite)))) return false;
            break;
        case Engine::PostgreSQL:
            if (!dumpPostgres(QDir(folder).filePath(backupFileName(now, Engine::PostgreSQL)))) return false;
            break;
        }
        p_.message(QString::fromUtf8(kBackupDoneCaption), backupDoneMessage(s_.engine(), lastFile_), Prompter::Icon::Warning);
        // The day number goes into varset only after a copy exists and the success message has
        // been shown.
        writeMarker(now);
    } catch (const DbError& e) {
        p_.error(e.message());
        return false;
    }
    return true;
}

bool BackupService::finish(const QString& part, const QString& target)
{
    QString error;
    if (!replaceWith(part, target, &error)) {
        // The part file is removed, so a failed swap leaves nothing half-done beside the target.
        QFile::remove(part);
        p_.error(error);
        return false;
    }
    // For SQLite and PostgreSQL lastFile_ is set only here, so the success message names the file
    // that was just put in place.
    lastFile_ = target;
    return true;
}

bool BackupService::copySqlite(const QString& target)
{
    // VACUUM INTO writes a consistent copy while others may go on using the database; it refuses an
    // existing file, so it writes beside the target and the copy replaces an older one only when complete.
    const QString part = partName(target);
    // A part file left by an interrupted run would make VACUUM INTO refuse, so it is removed
    // first.
    QFile::remove(part);
    try {
        s_.exec(QStringLiteral("VACUUM INTO :file"), {{QStringLiteral("file"), part}});
    } catch (const DbError&) {
        QFile::remove(part);
        // The partial copy is deleted and the error passed on to backup(), which shows it.
        throw;
    }
    return finish(part, target);
}

bool BackupService::dumpPostgres(const QString& target)
{
    const ConnectionUrl& u = s_.url();
    const QString part = partName(target);
    // A custom-format archive is written to the part file; user and database fall back to
    // kDatabaseLogin and kDatabaseCatalogue, and port and schema are added only when the URL sets
    // them.
    QStringList args{QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                     QStringLiteral("--file=") + part, QStringLiteral("--host=") + u.host,
                     QStringLiteral("--username=") + (u.user.isEmpty() ? QString::fromLatin1(kDatabaseLogin) : u.user),
                     QStringLiteral("--dbname=") + (u.database.isEmpty() ? QString::fromLatin1(kDatabaseCatalogue) : u.database)};
    if (u.port) args << QStringLiteral("--port=%1").arg(u.port);
    if (!u.schema.isEmpty()) args << QStringLiteral("--schema=") + u.schema;

    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The URL's own password is used if it carries one, otherwise the constructor's; --no-password
    // keeps pg_dump from waiting at a prompt when that password is wrong.
    env.insert(QStringLiteral("PGPASSWORD"), u.hasPassword ? u.password : password_);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("15"));
    proc.setProcessEnvironment(env);
    QFile::remove(part);
    proc.start(pgDump_, args);
    // A program that cannot start is reported with the same pg_dump-missing message.
    if (!proc.waitForStarted()) {
        p_.error(QString::fromUtf8(kPgDumpMissing));
        return false;
    }
    // A large database takes as long as it takes.
    proc.waitForFinished(-1);
    // On failure the part file is deleted and pg_dump's stderr shown, or its exit code when stderr
    // is empty.
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0) {
        QFile::remove(part);
        QString why = QString::fromLocal8Bit(proc.readAllStandardError()).trimmed();
        if (why.isEmpty()) why = QStringLiteral("pg_dump 退出代码 %1").arg(proc.exitCode());
        p_.error(why);
        return false;
    }
    return finish(part, target);
}

void BackupService::writeMarker(const QDateTime& serverTime)
{
    // Before the first upgrade varset has no vname1 column: the backup stands, there is just nowhere to
    // record it yet.
    bool hasColumn = false;
    // The comparison is case-insensitive, so VNAME1 and vname1 both count.
    for (const QString& c : s_.columns(QStringLiteral("varset")))
        hasColumn = hasColumn || c.compare(QLatin1String("vname1"), Qt::CaseInsensitive) == 0;
    if (!hasColumn) return;

    const QString marker = QString::number(backupDayNumber(serverTime));
    const Params name{{QStringLiteral("name"), QStringLiteral("schoolname")}};
    // Only the first schoolname row by vid receives the marker; a null vid needs its own "is null"
    // test, since vid = null matches no row in SQL.
    const auto rows = s_.rows(QStringLiteral("select * from varset where name=:name order by vid"), name);
    if (rows.isEmpty()) {
        // No school row yet: make it, rather than a row without a name.
        s_.exec(QStringLiteral("insert into varset(name, vid, vname, vname1) values(:name, 1, :vname, :vname1)"),
                {{QStringLiteral("name"), QStringLiteral("schoolname")}, {QStringLiteral("vname"), QString::fromLatin1("", 0)},
                 {QStringLiteral("vname1"), marker}});
        return;
    }
    const QVariant vid = rows.first().value(QStringLiteral("vid"));
    if (vid.isNull())
        s_.exec(QStringLiteral("update varset set vname1=:vname1 where name=:name and vid is null"),
                {{QStringLiteral("vname1"), marker}, {QStringLiteral("name"), QStringLiteral("schoolname")}});
    else
        s_.exec(QStringLiteral("update varset set vname1=:vname1 where name=:name and vid=:vid"),
                {{QStringLiteral("vname1"), marker}, {QStringLiteral("name"), QStringLiteral("schoolname")},
                 {QStringLiteral("vid"), vid}});
}

// ---- restore ----------------------------------------------------------------------------------------------

namespace {
const char* const kPgRestoreMissing =
    "没有找到 pg_restore 或 psql，不能恢复 PostgreSQL 数据库。请先安装 PostgreSQL 客户端程序（例如 postgresql-client）。";

bool isSqliteFile(const QString& path)
{
    // Reads the 16-byte header every SQLite database file begins with; a file that cannot be
    // opened counts as not SQLite.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3\0", 16);
}

// An empty schema in the URL means public.
QString schemaOf(const ConnectionUrl& u) { return u.schema.isEmpty() ? QStringLiteral("public") : u.schema; }

QProcessEnvironment pgEnvironment(const ConnectionUrl& u, const QString& password)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), u.hasPassword ? u.password : password);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("15"));
    return env;
}

// Uses the same host, user, database and port fallbacks as the pg_dump call, without a schema
// argument.
QStringList pgConnectionArgs(const ConnectionUrl& u)
{
    QStringList a{QStringLiteral("--host=") + u.host,
                  QStringLiteral("--username=") + (u.user.isEmpty() ? QString::fromLatin1(kDatabaseLogin) : u.user),
                  QStringLiteral("--dbname=") + (u.database.isEmpty() ? QString::fromLatin1(kDatabaseCatalogue) : u.database)};
    if (u.port) a << QStringLiteral("--port=%1").arg(u.port);
    return a;
}

// The schema the archive's tables belong to, from pg_restore's table of contents.
QString archiveSchema(const QString& toc)
{
    // Example: the table-of-contents line "215; 1259 16386 TABLE public students owner" yields
    // "public". The first TABLE entry decides, and an archive with none yields an empty text.
    static const QRegularExpression table(QStringLiteral("^\\d+; \\d+ \\d+ TABLE (\\S+) "), QRegularExpression::MultilineOption);
    const auto m = table.match(toc);
    return m.hasMatch() ? m.captured(1) : QString();
}

// pg_restore's script with the archive's schema name replaced by the target's. Table data (between COPY
// and "\.") is left exactly as it is; elsewhere the name is replaced only where it stands as a schema: before
// a dot, after SCHEMA, or as the search path.
QByteArray renameSchema(const QByteArray& script, const QString& from, const QString& to, bool targetExists)
{
    const QString f = QRegularExpression::escape(from);
    // Example with from "old" and to "new": old.students and "old".students both become
    // "new".students. xold.students, and "old" not followed by a dot, stay as they are.
    const QRegularExpression qualified(QStringLiteral("(?<![\\w\"])(\"?)%1\\1\\.").arg(f));
    const QRegularExpression schemaWord(QStringLiteral("\\bSCHEMA (\"?)%1\\1(?![\\w\"])").arg(f));
    const QRegularExpression searchPath(QStringLiteral("'search_path', '(\"?)%1\\1'").arg(f));
    const QRegularExpression createSchema(QStringLiteral("^CREATE SCHEMA \"?%1\"?;$").arg(QRegularExpression::escape(to)));
    // The target name is always written in double quotes, with any quote inside it doubled.
    const QString quoted = QStringLiteral("\"") + QString(to).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    QByteArray out;
    bool data = false;
    for (const QByteArray& raw : script.split('\n')) {
        // Inside a COPY block each line passes through byte for byte until the closing "\." line.
        if (data) {
            out += raw + '\n';
            if (raw == "\\.") data = false;
            continue;
        }
        QString line = QString::fromUtf8(raw);
        line.replace(qualified, quoted + QLatin1Char('.'));
        line.replace(schemaWord, QStringLiteral("SCHEMA ") + quoted);
        line.replace(searchPath, QStringLiteral("'search_path', '") + quoted + QLatin1Char('\''));
        // The target schema may be there already (public always is).
        if (targetExists && createSchema.match(line).hasMatch()) line = QStringLiteral("-- ") + line;
        // The COPY header line has already been renamed above; only the data lines after it are
        // left untouched.
        if (line.startsWith(QLatin1String("COPY ")) && line.endsWith(QLatin1String("FROM stdin;"))) data = true;
        out += line.toUtf8() + '\n';
    }
    return out;
}
}  // namespace

// pg_restore and psql are looked up on PATH once; restorePostgres fails if either is missing.
RestoreService::RestoreService(ConnectionUrl target, QString password)
    : url_(std::move(target)), password_(std::move(password)),
      pgRestore_(QStandardPaths::findExecutable(QStringLiteral("pg_restore"))),
      psql_(QStandardPaths::findExecutable(QStringLiteral("psql")))
{
}

bool RestoreService::targetHasTables()
{
    if (url_.engine == Engine::SQLite) {
        const QFileInfo f(url_.path);
        // A SQLite target that is missing or zero bytes long counts as having no tables, without
        // any session being opened on it.
        if (!f.exists() || f.size() == 0) return false;
    }
    auto s = Session::open(url_, password_);
    return !s->userTables().isEmpty();
}

bool RestoreService::restore(const QString& file, bool replace)
{
    error_.clear();
    // Whatever the engine, the backup must exist as a regular file.
    if (!QFileInfo(file).isFile()) return fail(QStringLiteral("备份文件不存在：") + QDir::toNativeSeparators(file));
    try {
        switch (url_.engine) {
        case Engine::SQLite: return restoreSqlite(file, replace);
        case Engine::PostgreSQL: return restorePostgres(file, replace);
        case Engine::SqlServer:
            return fail(QStringLiteral("SQL Server 的备份请在数据库服务器上用 RESTORE DATABASE 恢复。"));
        }
    } catch (const DbError& e) {
        // Database errors from either restore become the error text; the return after the try
        // covers engine values outside the enum.
        return fail(e.message());
    }
    return false;
}

bool RestoreService::restoreSqlite(const QString& file, bool replace)
{
    if (!isSqliteFile(file)) return fail(QStringLiteral("不是 SQLite 数据库的备份：") + QDir::toNativeSeparators(file));
    const QString target = url_.path;
    // A restore onto the target itself is refused; canonical paths make two spellings of the same
    // file compare equal.
    if (QFileInfo(file).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return fail(QStringLiteral("备份文件就是目标数据库，不能恢复到它自己。"));
    if (!QFileInfo(QFileInfo(target).absolutePath()).isDir())
        return fail(QStringLiteral("文件夹不存在：") + QDir::toNativeSeparators(QFileInfo(target).absolutePath()));
    // Without replace, a target that already holds tables is left untouched.
    if (!replace && targetHasTables())
        return fail(QStringLiteral("目标数据库不是空的：") + QDir::toNativeSeparators(target) + QStringLiteral("（要覆盖它请加 --replace）"));
    // The copy is made beside the target and takes its place only when complete; a journal of the old file
    // must not be applied to the new one.
    const QString part = partName(target);
    QFile::remove(part);
    if (!QFile::copy(file, part)) return fail(QStringLiteral("不能写入：") + QDir::toNativeSeparators(part));
    for (const char* extra : {"-wal", "-shm", "-journal"}) QFile::remove(target + QString::fromLatin1(extra));
    QString why;
    if (!replaceWith(part, target, &why)) {
        QFile::remove(part);
        return fail(why);
    }
    return true;
}

bool RestoreService::restorePostgres(const QString& file, bool replace)
{
    if (pgRestore_.isEmpty() || psql_.isEmpty()) return fail(QString::fromUtf8(kPgRestoreMissing));
    const QProcessEnvironment env = pgEnvironment(url_, password_);
    // Runs one client program to completion. It writes any input to stdin, closes stdin, waits
    // without a time limit and on success hands back stdout. A failed start or a nonzero exit goes
    // through fail with stderr, or with the program name and exit code.
    auto run = [&](const QString& program, const QStringList& args, const QByteArray& input, QByteArray* output) {
        QProcess proc;
        proc.setProcessEnvironment(env);
        proc.start(program, args);
        if (!proc.waitForStarted()) return fail(QString::fromUtf8(kPgRestoreMissing));
        if (!input.isEmpty()) proc.write(input);
        proc.closeWriteChannel();
        proc.waitForFinished(-1);
        const QByteArray out = proc.readAllStandardOutput();
        if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0) {
            QString why = QString::fromLocal8Bit(proc.readAllStandardError()).trimmed();
            if (why.isEmpty()) why = QStringLiteral("%1 退出代码 %2").arg(QFileInfo(program).fileName()).arg(proc.exitCode());
            return fail(why);
        }
        if (output) *output = out;
        return true;
    };

    QByteArray toc;
    // First pass: pg_restore --list reads only the archive's table of contents to find the source
    // schema; an archive with no TABLE entry is refused.
    if (!run(pgRestore_, {QStringLiteral("--list"), file}, {}, &toc)) return false;
    const QString from = archiveSchema(QString::fromUtf8(toc));
    if (from.isEmpty()) return fail(QStringLiteral("不是学校数据库的 PostgreSQL 备份：") + QDir::toNativeSeparators(file));

    const QString to = schemaOf(url_);
    // This session answers whether the target has tables and whether its schema exists; it is
    // closed before psql connects.
    auto s = Session::open(url_, password_);
    const bool hasTables = !s->userTables().isEmpty();
    if (hasTables && !replace)
        return fail(QStringLiteral("目标数据库不是空的：") + url_.display() + QStringLiteral("（要覆盖它请加 --replace）"));

    QByteArray script;
    // Second pass: the archive becomes a plain SQL script on stdout, without owner or privilege
    // commands.
    if (!run(pgRestore_, {QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"), QStringLiteral("--file=-"), file}, {}, &script))
        return false;
    const QString quoted = QStringLiteral("\"") + QString(to).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    const bool exists = s->scalar(QStringLiteral("select count(*) from information_schema.schemata where schema_name=:s"),
                                  {{QStringLiteral("s"), to}}).toInt() > 0;
    QByteArray prologue;
    // What the target held goes in the same transaction as the restore: a failed restore leaves it as it was.
    if (hasTables && replace) {
        // Example for the target "school": DROP SCHEMA "school" CASCADE; CREATE SCHEMA "school";
        // runs ahead of the script. A non-empty target without replace has already failed above.
        prologue = QStringLiteral("DROP SCHEMA %1 CASCADE;\nCREATE SCHEMA %1;\n").arg(quoted).toUtf8();
    }
    // The session is released here, so this process holds no connection of its own while psql
    // restores.
    s.reset();
    script = prologue + renameSchema(script, from, to, exists);
    // psql runs the prologue and the script as one transaction and stops at the first error, which
    // then reaches fail as psql's stderr.
    return run(psql_, pgConnectionArgs(url_) + QStringList{QStringLiteral("--no-psqlrc"), QStringLiteral("--quiet"),
                                                        QStringLiteral("--single-transaction"), QStringLiteral("--set=ON_ERROR_STOP=1"),
                                                        QStringLiteral("--file=-")},
               script, nullptr);
}

}  // namespace oa
