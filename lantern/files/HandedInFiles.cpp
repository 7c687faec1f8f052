/*
 * Queries the member's notices that asked for handed-in files, counts the files joined through
 * gonggaosee and gonggaoSeeFile, and exports them with BlobExporter. Each file is written from the
 * FileValue column under the name "tname-FileName". The exporter's prompts decide whether to
 * retry, skip or stop, and its tallies are copied into Exported.
 */
#include "lantern/files/HandedInFiles.h"

#include "common/files/BlobExporter.h"

#include <QSqlRecord>

namespace oa::lantern {

namespace {
// The join used by exportTo; fileCount runs the same join and condition as count(*).
const QString kFilesOfNotice = QStringLiteral("SELECT *   FROM gonggaosee s INNER JOIN      gonggaoSeeFile f ON s.sid = f.sID  where  s.fid=:fid");
}

QList<HandedInNotice> HandedInFiles::search(const QString& title)
{
    QList<HandedInNotice> out;
    // Only notices uploaded by this member (upName = tname) that are marked 上交资料='是' and of type
    // 通知, highest id first.
    Statement q = s_.exec(QStringLiteral(" select * from gonggao    where Title like :title  and  upName=:tname   and 上交资料='是'     "
                                         "and  ftype='通知' order by id desc"),
                          {{QStringLiteral("title"), QLatin1Char('%') + title + QLatin1Char('%')}, {QStringLiteral("tname"), st_.tname}});
    while (q.next())
        out << HandedInNotice{q.value(QStringLiteral("id")).toInt(), toDateTime(q.value(QStringLiteral("fDate"))),
                              fieldText(q.value(QStringLiteral("Title")))};
    return out;
}

int HandedInFiles::fileCount(int noticeId)
{
    // Counted, not fetched: the handed-in files themselves can be large.
    return s_.scalar(QStringLiteral("SELECT count(*)   FROM gonggaosee s INNER JOIN      gonggaoSeeFile f ON s.sid = f.sID  where  s.fid=:fid"),
                     {{QStringLiteral("fid"), noticeId}})
        .toInt();
}

HandedInFiles::Exported HandedInFiles::exportTo(int noticeId, const QString& folder, Prompter& p,
                                                const std::function<void(int)>& progress)
{
    Exported r;
    BlobExporter exporter(p, folder);
    Statement q = s_.exec(kFilesOfNotice, {{QStringLiteral("fid"), noticeId}});
    // r.rows takes exportRows's return value; the lambda builds each row's file name from its
    // tname and FileName.
    r.rows = exporter.exportRows(q, QStringLiteral("FileValue"),
                                 [](const QSqlRecord& row) {
                                     return QStringList{fieldText(row.value(QStringLiteral("tname"))) + QLatin1Char('-')
                                                        + fieldText(row.value(QStringLiteral("FileName")))};
                                 },
                                 progress);
    // Read after exportRows has finished, so these are the final tallies.
    r.written = exporter.written();
    r.skipped = exporter.skipped();
    r.stopped = exporter.stopped();
    return r;
}

}  // namespace oa::lantern
