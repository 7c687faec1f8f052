/*
 * Exports the stored files of four document kinds to a chosen folder. documentExportKind gives
 * each kind its captions, keys, naming rules and select statement. run counts the matching rows,
 * asks for a target name and naming rule, then streams the select through BlobExporter, which
 * writes each row's filevalue under the path documentPath builds. It reports what was written and
 * what was skipped. count derives its statement by text replacement, so every select must begin
 * exactly with "SELECT *". The only binds are years and the kind's second parameter.
 */
#include "registrar/documents/DocumentExport.h"

#include "common/db/Session.h"
#include "common/files/BlobExporter.h"
#include "common/ui/Prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlRecord>

namespace oa {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

QString text(const QSqlRecord& r, const char* column) { return fieldText(r.value(QString::fromLatin1(column))); }

const char* const kNothingFound = "没有查到文件，不能导出";

}  // namespace

const DocumentExportKind& documentExportKind(DocumentKind k)
{
    // Indexed by int(DocumentKind), so the entries must stay in the enumerator order.
    static const DocumentExportKind kinds[] = {
        {DocumentKind::Teacher, u("教师文件批量下载"), u("TFormTeacherFile"), u("学期"), u("xueqi"), u("类别"), u("wendangtype"), false,
         u("用下面的规则保存文件"), {u("姓名"), u("姓名+类型"), u("姓名+原文件名")},
         u("SELECT *  FROM wendang w INNER JOIN    wendangFile f ON w.id = f.fID  WHERE    years=:years  and  ftype=:ftype"),
         u("ftype")},
        {DocumentKind::Department, u("部门文件导出"), u("TFormBuMenFiles"), u("学期"), u("xueqi"), u("类别"), u("bumenfile"), false,
         u("上传文件名"), {u("文件名")},
         u("SELECT *  FROM bumenfile b INNER JOIN    bumenfilevalue f ON b.id = f.fID  WHERE    years=:years  and  bumen=:bumen"),
         u("bumen")},
        {DocumentKind::Printing, u("印刷文件导出"), u("TFormYinShuaFile"), u("学期"), u("xueqi"), u("年级"), u("beikeji"), true,
         u("上传文件名"), {u("文件名")},
         u("SELECT *  FROM yinshua y INNER JOIN    yinshuaFile f ON   y.id = f.ziliaoID  WHERE    xueqi=:years  and  grade=:grade"),
         u("grade")},
        {DocumentKind::LessonPlan, u("备课文件批量导出"), u("TFormBeiKeFile"), u("学期"), u("xueqi"), u("年级"), u("beikeji"), false,
         u("上传文件名"), {u("文件名")},
         u("SELECT *  FROM subject s INNER JOIN    subjectFile f ON   s.id = f.fid  WHERE    years=:years  and  Grade=:grade"),
         u("grade")},
    };
    return kinds[int(k)];
}

// Returns path parts, a folder then a file name where there are two. The rule matters only for
// teacher files: rule 2 with upname "A" and title "x.docx" gives "A-x.docx".
QStringList documentPath(DocumentKind k, int rule, const QSqlRecord& row)
{
    switch (k) {
    case DocumentKind::Teacher: {
        // The handed-in file's real suffix, not its last four characters: 教案.docx stays a .docx.
        const QString title = text(row, "title");
        const QString upname = text(row, "upname");
        if (rule == 1) return {upname + text(row, "ftype") + fileSuffix(title)};
        if (rule == 2) return {upname + QLatin1Char('-') + title};
        return {upname + fileSuffix(title)};
    }
    case DocumentKind::Department: return {text(row, "ftype"), text(row, "title")};
    case DocumentKind::Printing: return {text(row, "subject"), text(row, "FileName")};
    case DocumentKind::LessonPlan: return {text(row, "subject") + QLatin1Char('-') + text(row, "ftype"), text(row, "FileName")};
    }
    // Reached only by a value outside the enumerators; it gives an empty path.
    return {};
}

int DocumentExport::count(DocumentKind k, const QString& years, const QString& second)
{
    const DocumentExportKind& d = documentExportKind(k);
    QString sql = d.select;
    // Example: "SELECT *  FROM wendang ..." becomes "SELECT count(*)  FROM wendang ...".
    sql.replace(QStringLiteral("SELECT *"), QStringLiteral("SELECT count(*)"));
    return s_.scalar(sql, {{QStringLiteral("years"), years}, {d.param2, second}}).toInt();
}

DocumentExport::Result DocumentExport::run(DocumentKind k, const QString& years, const QString& second,
                                           const std::function<void(int)>& progressMax,
                                           const std::function<void(int)>& progress)
{
    Result r;
    const DocumentExportKind& d = documentExportKind(k);
    // The documents are read one at a time below; their number comes from a count of its own.
    r.found = count(k, years, second);
    // The progress maximum is set even when it is zero.
    if (progressMax) progressMax(r.found);
    if (r.found == 0) {
        p_.show(QString::fromUtf8(kNothingFound));
        return r;
    }
    QStringList filters;
    // One filter per naming rule; the chosen filter's index becomes the rule, which is always 0
    // for kinds with a single rule.
    for (const QString& rule : d.rules) filters << rule + QStringLiteral(" (*)");
    int rule = 0;
    const QString chosen = p_.saveFileAs(QStringLiteral("导出到文件夹"), filters, d.presetName, &rule);
    // A cancelled dialog returns with found set and nothing written.
    if (chosen.isEmpty()) return r;
    // The folder of the chosen name is the target; the name itself only carries the rule.
    const QString folder = QFileInfo(chosen).absolutePath();
    if (!BlobExporter::folderExists(folder)) {
        p_.error(QStringLiteral("文件夹不存在：") + QDir::toNativeSeparators(folder));
        return r;
    }
    BlobExporter ex(p_, folder);
    Statement st = s_.exec(d.select, {{QStringLiteral("years"), years}, {d.param2, second}});
    ex.exportRows(
        st, QStringLiteral("filevalue"), [k, rule](const QSqlRecord& row) { return documentPath(k, rule, row); },
        progress);
    r.written = ex.written();
    r.skipped = ex.skipped();
    r.stopped = ex.stopped();
    r.folder = folder;
    // The summary is shown whether or not the export stopped early.
    p_.show(doneText(r));
    return r;
}

QString DocumentExport::doneText(const Result& r)
{
    // The count is of the files really written; what was not written is named.
    QString t = QString::number(r.written) + QStringLiteral(" 个文件成功导出");
    // Example: found 25 and written 22 gives "22 个文件成功导出", then "3 个文件没有导出：" and the skipped
    // names. With more than 20 skipped names, only the first 20 are listed, followed by "……".
    const int missing = r.found - r.written;
    if (missing > 0) {
        t += QStringLiteral("\n%1 个文件没有导出").arg(missing);
        if (!r.skipped.isEmpty()) {
            const QStringList shown = r.skipped.mid(0, 20);
            t += QStringLiteral("：\n") + shown.join(QLatin1Char('\n'));
            if (r.skipped.size() > shown.size()) t += QStringLiteral("\n……");
        }
    }
    return t;
}

}  // namespace oa
