#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QSqlRecord;

namespace oa {

class Prompter;
class Session;

// The four kinds of stored document the office exports to folders.
enum class DocumentKind { Teacher, Department, Printing, LessonPlan };

// What differs between the four export windows.
struct DocumentExportKind {
    DocumentKind kind;
    QString caption;          // window caption
    QString formName;         // the window's object name, as the office's documentation names the form
    QString label1, key1;     // first selector: its label and varset key
    QString label2, key2;     // second selector
    bool addsAdministration;  // the grade list gains "行政"
    QString presetName;       // the save dialog's preset file name
    QStringList rules;        // naming rules, offered as the save dialog's file types
    QString select;           // the document statement, :years and the second selector's parameter
    QString param2;           // name of the second parameter
};

const DocumentExportKind& documentExportKind(DocumentKind k);

// Where one document goes under the target folder: subfolders then the file name (not yet cleaned).
// rule: index into the kind's rules.
QStringList documentPath(DocumentKind k, int rule, const QSqlRecord& row);

// Counts, asks for the folder and writes every document of one selection; knows no widget.
class DocumentExport {
public:
    struct Result {
        int found = 0;        // documents of the selection
        int written = 0;      // files really written
        QStringList skipped;  // documents not written
        QString folder;       // empty when nothing was exported
        bool stopped = false;
    };

    DocumentExport(Session& s, Prompter& p) : s_(s), p_(p) {}

    int count(DocumentKind k, const QString& years, const QString& second);
    // The whole export. progressMax(n) once the count is known, progress(k) before the k-th document.
    // Database errors propagate as DbError.
    Result run(DocumentKind k, const QString& years, const QString& second,
               const std::function<void(int)>& progressMax = {}, const std::function<void(int)>& progress = {});

    static QString doneText(const Result& r);

private:
    Session& s_;
    Prompter& p_;
};

}  // namespace oa
