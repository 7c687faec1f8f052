/*
 * Turns stored document names into safe relative paths and writes each document under one target
 * folder, asking the user through the Prompter what to do when a write fails. write() cleans every
 * part and reserves a path that no earlier document of this export holds and that is not an
 * existing folder. It then retries writeOnce() at that same path until the write succeeds or the
 * user skips or stops. Once stopped_ is set, every later write() returns at once and exportRows()
 * reads no further row.
 */
#include "common/files/BlobExporter.h"

#include "common/db/Session.h"
#include "common/ui/Prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlRecord>

namespace oa {

namespace {

const char* const kWriteFailed = "打开文件错误，请检查是否已打开存在文件,如果是,请先关闭！";

bool isReservedDeviceName(const QString& part)
{
    // Windows refuses these as file names whatever the extension.
    const QString base = part.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QStringList fixed{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                   QStringLiteral("NUL")};
    if (fixed.contains(base)) return true;
    // Only the text before the first dot counts, so "com3.txt" and "Nul" are reserved, while
    // "COM0" and "COM10" are not.
    if (base.size() == 4 && (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT")))
        && base.at(3) >= QLatin1Char('1') && base.at(3) <= QLatin1Char('9'))
        return true;
    return false;
}

}  // namespace

QString cleanPathPart(const QString& part)
{
    QString out;
    out.reserve(part.size());
    for (const QChar c : part) {
        switch (c.unicode()) {
        case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
            out += QLatin1Char('_');
            break;
        default:
            // Control characters and DEL also become "_".
            out += c.unicode() < 32 || c.unicode() == 127 ? QChar(QLatin1Char('_')) : c;
        }
    }
    // Windows drops trailing dots and blanks, which would merge names or (for "..") climb out of the folder.
    while (!out.isEmpty() && (out.endsWith(QLatin1Char('.')) || out.endsWith(QLatin1Char(' '))))
        out.chop(1);
    out = out.trimmed();
    // A leading dot hides a file on this kind of system, and ".." must never survive as a part.
    while (out.startsWith(QLatin1Char('.'))) out.remove(0, 1);
    if (out.isEmpty()) return QStringLiteral("_");
    if (isReservedDeviceName(out)) out.prepend(QLatin1Char('_'));
    return out;
}

QString fileSuffix(const QString& name)
{
    const int slash = int(std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))));
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    // lastIndexOf gives -1 when a character is absent, so slash is -1 for a bare name. A dot at
    // the start of the name, right after a separator, missing, or last yields no suffix. Example:
    // "a/b.tar.gz" gives ".gz".
    if (dot <= slash + 1 || dot == name.size() - 1) return {};
    return name.mid(dot);
}

QString numberedName(const QString& fileName, int n)
{
    const QString suffix = fileSuffix(fileName);
    const QString stem = fileName.left(fileName.size() - suffix.size());
    // Example: "report.docx" with n = 2 gives "report (2).docx", and "readme" gives "readme (2)".
    return QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix);
}

// cleanPath drops a trailing separator, so joining with '/' never doubles it.
BlobExporter::BlobExporter(Prompter& p, QString folder) : p_(p), folder_(QDir::cleanPath(std::move(folder))) {}

bool BlobExporter::folderExists(const QString& folder)
{
    return !folder.trimmed().isEmpty() && QFileInfo(folder).isDir();
}

QString BlobExporter::failureText(const QString& path, const QString& why)
{
    QString t = QString::fromUtf8(kWriteFailed) + QLatin1Char('\n') + QDir::toNativeSeparators(path);
    // The native path is for display only; why is left out when empty.
    if (!why.isEmpty()) t += QLatin1Char('\n') + why;
    return t;
}

QStringList BlobExporter::failureButtons()
{
    // write() reads the answer by index: 0 retries, 2 stops and any other answer skips, so these
    // buttons must keep their order.
    return {QStringLiteral("重试"), QStringLiteral("跳过"), QStringLiteral("停止")};
}

QString BlobExporter::reservePath(const QStringList& cleanParts)
{
    // cleanParts must not be empty, which write() guarantees. Only the last part is numbered;
    // folders are used as named.
    const QString dir = cleanParts.mid(0, cleanParts.size() - 1).join(QLatin1Char('/'));
    const QString name = cleanParts.last();
    auto full = [&](const QString& file) {
        return dir.isEmpty() ? file : dir + QLatin1Char('/') + file;
    };
    QString relative = full(name);
    // A folder of the same name (made for other documents of this export, or there before) cannot hold a
    // file either: the document gets the next number rather than failing.
    auto taken = [&](const QString& r) {
        return used_.contains(r.toLower()) || QFileInfo(folder_ + QLatin1Char('/') + r).isDir();
    };
    // Numbering starts at 2 and ends at the first free name. Example: with "a/report.pdf" already
    // written, "a/Report.pdf" becomes "a/Report (2).pdf". An existing file does not count as taken
    // and is replaced.
    for (int n = 2; taken(relative); ++n) relative = full(numberedName(name, n));
    return relative;
}

bool BlobExporter::writeOnce(const QString& path, const QByteArray& bytes, QString* why)
{
    const QFileInfo info(path);
    // mkpath creates every missing folder on the way and also succeeds when they already exist.
    if (!QDir().mkpath(info.absolutePath())) {
        *why = QStringLiteral("不能建立文件夹：") + QDir::toNativeSeparators(info.absolutePath());
        return false;
    }
    // QSaveFile writes to a temporary file and puts it at path only on commit().
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        *why = f.errorString();
        return false;
    }
    if (f.write(bytes) != bytes.size()) {
        *why = f.errorString();
        // A short write is cancelled so the target stays as it was.
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        *why = f.errorString();
        return false;
    }
    return true;
}

BlobExporter::Outcome BlobExporter::write(const QStringList& parts, const QByteArray& bytes)
{
    if (stopped_) return Outcome::Stopped;
    QStringList clean;
    for (const QString& part : parts) clean << cleanPathPart(part);
    if (clean.isEmpty()) clean << QStringLiteral("_");
    const QString relative = reservePath(clean);
    const QString path = folder_ + QLatin1Char('/') + relative;
    // The path is reserved once, so every retry writes to the same place. The loop ends only on
    // success or on an answer other than retry.
    for (;;) {
        QString why;
        if (writeOnce(path, bytes, &why)) {
            used_.insert(relative.toLower());
            writtenPaths_ << path;
            ++written_;
            return Outcome::Written;
        }
        const int answer = p_.choose(QStringLiteral("导出文件"), failureText(path, why), failureButtons());
        if (answer == 0) continue;
        // Skip and stop both list the document. Its path is not added to used_, so a later
        // document may take that name.
        skipped_ << relative;
        if (answer == 2) {
            stopped_ = true;
            return Outcome::Stopped;
        }
        return Outcome::Skipped;
    }
}

int BlobExporter::exportRows(Statement& st, const QString& contentColumn,
                             const std::function<QStringList(const QSqlRecord&)>& naming,
                             const std::function<void(int)>& progress)
{
    int k = 0;
    // stopped_ is tested before next(), so no row is fetched after a stop, and a call made after a
    // stop returns 0. k counts every row read, skipped ones included, while written() counts only
    // files.
    while (!stopped_ && st.next()) {
        ++k;
        if (progress) progress(k);
        const QSqlRecord row = st.record();
        write(naming(row), row.value(contentColumn).toByteArray());
    }
    return k;
}

}  // namespace oa
