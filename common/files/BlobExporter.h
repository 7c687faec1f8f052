#pragma once
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class QSqlRecord;

namespace oa {

class Prompter;
class Statement;

// Writes stored documents (blob columns) into a folder of this computer, one document at a time.
//
//  - Streaming: exportRows() walks a forward-only Statement and holds only the current row's bytes, so a
//    selection of thousands of large files never sits in memory at once. Run nothing else on the Session
//    while the walk is under way (PostgreSQL would then buffer the rest of the result).
//  - Names: every path part (subfolder or file name) is cleaned: \ / : * ? " < > | and control characters
//    become "_", leading dots go (a hidden file), a part made only of dots becomes "_", trailing dots and
//    blanks go (Windows drops them), an
//    empty part becomes "_" and a reserved Windows device name (CON, NUL, COM1 …) gets a leading "_". So a
//    stored name can never leave the target folder.
//  - Duplicates: two documents of one export that map to the same path (compared without letter case, as
//    Windows does) are both kept: the later ones become "name (2).ext", "name (3).ext" …; so does a document
//    whose path is a folder. A file left by an earlier export is replaced.
//  - Failures: a file that cannot be written (open in another program, read-only folder, disk full) is
//    reported by name through the Prompter with the buttons 重试 / 跳过 / 停止. Each file is written beside
//    its target and moved into place only when complete, so a failed write never leaves half a file.
//  - Count: written() is the number of files really written; skipped() names the documents that were not.
class BlobExporter {
public:
    enum class Outcome { Written, Skipped, Stopped };

    // folder: the target folder; it must exist (check with folderExists() and tell the user first).
    BlobExporter(Prompter& p, QString folder);

    static bool folderExists(const QString& folder);

    // Writes one document under the target folder. parts: subfolders then the file name, each cleaned here.
    Outcome write(const QStringList& parts, const QByteArray& bytes);

    // Walks a statement that has been executed (forward-only, as every Statement is), writing contentColumn
    // of each row to the path naming(row) gives. progress(k) is called before the k-th row (from 1) is
    // written. Stops early when the user chooses 停止. Returns the number of rows read.
    int exportRows(Statement& st, const QString& contentColumn,
                   const std::function<QStringList(const QSqlRecord&)>& naming,
                   const std::function<void(int)>& progress = {});

    int written() const { return written_; }
    const QStringList& skipped() const { return skipped_; }
    bool stopped() const { return stopped_; }
    QString folder() const { return folder_; }
    // The files written, in order (native paths are not used: '/' separated).
    const QStringList& writtenPaths() const { return writtenPaths_; }

    // The message and buttons shown when a file cannot be written.
    static QString failureText(const QString& path, const QString& why);
    static QStringList failureButtons();

private:
    QString reservePath(const QStringList& cleanParts);
    bool writeOnce(const QString& path, const QByteArray& bytes, QString* why);

    Prompter& p_;
    QString folder_;
    QSet<QString> used_;           // paths of this export, lower-cased
    QStringList writtenPaths_;
    QStringList skipped_;
    int written_ = 0;
    bool stopped_ = false;
};

// One part of a path, made safe to use as a file or folder name (see above).
QString cleanPathPart(const QString& part);
// The suffix of a handed-in file's name, dot included: ".docx" for "教案.docx", "" for "readme". A leading
// dot alone (".profile") is no suffix.
QString fileSuffix(const QString& name);
// "name (n).ext" for a numbered duplicate.
QString numberedName(const QString& fileName, int n);

}  // namespace oa
