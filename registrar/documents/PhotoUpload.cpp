/*
 * Validates, scales and stores activity photos for one theme of the 校园活动剪影 notices. themes() fills
 * the theme picker and acceptChosen() filters the dialog's files. upload() checks the width,
 * theme, file list and caption length, then scales each file with scaledPicture(), which sizes it
 * by scaledSize(), and inserts one gonggaopic row per file. Messages go through the Prompter, and
 * the Session runs the queries.
 */
#include "registrar/documents/PhotoUpload.h"

#include "common/db/Session.h"
#include "common/ui/Prompter.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSqlRecord>

namespace oa {

namespace {

const char* const kWrongType = "本系统仅支持上传JPG或BMP文件，请不要选择其他文件！";

// Chooses the stored encoding: a .jpg suffix in any letter case gives JPEG, and every other suffix
// gives bitmap.
bool isJpeg(const QString& path) { return QFileInfo(path).suffix().compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0; }

}  // namespace

QList<PhotoTheme> PhotoUpload::themes()
{
    QList<PhotoTheme> out;
    // Newest first by id, at most 30 rows; each entry's text is the id, a colon, then the title.
    for (const QSqlRecord& r : s_.rows(QStringLiteral("SELECT top 30  *  FROM gonggao    where ftype=:ftype  order by id  desc"),
                                       {{QStringLiteral("ftype"), QStringLiteral("校园活动剪影")}})) {
        const int id = r.value(QStringLiteral("id")).toInt();
        out.append({id, QString::number(id) + QLatin1Char(':') + fieldText(r.value(QStringLiteral("Title")))});
    }
    return out;
}

bool PhotoUpload::acceptedFile(const QString& path)
{
    // Takes the part after the last dot, so "a.b.jpg" gives JPG; the contains check is needed
    // because a name without any dot, such as "jpg", would otherwise yield the whole name.
    const QString suffix = QFileInfo(path).fileName().section(QLatin1Char('.'), -1).toUpper();
    return QFileInfo(path).fileName().contains(QLatin1Char('.')) && (suffix == QLatin1String("JPG") || suffix == QLatin1String("BMP"));
}

QStringList PhotoUpload::acceptChosen(const QStringList& files)
{
    // All or nothing: one file of another type rejects the whole selection, so none of the chosen
    // files is added.
    for (const QString& f : files)
        if (!acceptedFile(f)) {
            p_.message(QString(), QString::fromUtf8(kWrongType), Prompter::Icon::Error);
            return {};
        }
    return files;
}

QSize PhotoUpload::scaledSize(const QSize& original, int width)
{
    // Returns an empty size for any zero or negative input.
    if (original.width() <= 0 || original.height() <= 0 || width <= 0) return {};
    // Exact in integers: h0 × w / w0, the remainder deciding the rounding, a half to the even number.
    const qint64 num = qint64(original.height()) * width;
    const qint64 den = original.width();
    qint64 h = num / den;
    // Worked: 4000×3000 at width 1024 gives 3072000/4000 = 768 exactly; 4×3 at width 2 gives 6/4 =
    // 1 rest 2, twice the rest equals 4 and 1 is odd, so 2; at width 6 gives 18/4 = 4 rest 2, and
    // 4 is even, so it stays 4.
    const qint64 twice = 2 * (num % den);
    if (twice > den || (twice == den && h % 2 == 1)) ++h;
    // A very flat picture can round to 0, for example 1000×1 at width 100; the floor of 1 keeps
    // the height valid.
    return QSize(width, int(std::max<qint64>(1, h)));
}

std::optional<int> PhotoUpload::parseWidth(const QString& text)
{
    bool ok = false;
    // toInt on the trimmed text refuses decimals and empty text; " 1024 " passes, while 0 and 8001
    // do not.
    const int w = text.trimmed().toInt(&ok);
    if (!ok || w < 1 || w > kMaxWidth) return std::nullopt;
    return w;
}

std::optional<QByteArray> PhotoUpload::scaledPicture(const QString& path, int width, QString* why)
{
    QImageReader reader(path);
    // With auto-transform off, the reported size and the decoded image share the file's stored
    // orientation, so the target size matches what read() returns.
    reader.setAutoTransform(false);
    const QSize original = reader.size();
    if (!original.isValid()) {
        *why = reader.errorString();
        return std::nullopt;
    }
    const QSize target = scaledSize(original, width);
    // A crafted header can claim any size: refuse before decoding what could never be a camera's photo.
    if (qint64(original.width()) * original.height() > kMaxPixels || target.height() > kMaxWidth * 4) {
        *why = QStringLiteral("图片太大：%1×%2").arg(original.width()).arg(original.height());
        return std::nullopt;
    }
    // Decoding straight at the target size keeps a 4000×3000 photo from ever sitting in memory whole when it
    // is made smaller; a photo made larger is decoded and then stretched.
    if (target.width() < original.width()) reader.setScaledSize(target);
    QImage img = reader.read();
    if (img.isNull()) {
        *why = reader.errorString();
        return std::nullopt;
    }
    // Covers enlarging, and any decoder that did not honour the scaled size.
    if (img.size() != target) img = img.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    const bool jpeg = isJpeg(path);
    // The encoding follows the file's suffix, not the decoded content.
    if (!img.save(&buf, jpeg ? "JPG" : "BMP")) {
        *why = QStringLiteral("不能编码图片");
        return std::nullopt;
    }
    return out;
}

PhotoUpload::Result PhotoUpload::upload(std::optional<int> themeId, const QString& caption, const QString& widthText,
                                        const QStringList& files, const std::function<void(int)>& progress,
                                        const std::function<void(int)>& stored)
{
    Result r;
    const auto width = parseWidth(widthText);
    if (!width) {
        p_.error(QStringLiteral("图片宽度必须是 1 到 %1 之间的整数").arg(kMaxWidth));
        r.refused = true;
        return r;
    }
    if (!themeId) {
        p_.error(QStringLiteral("请先选择活动剪影主题"));
        r.refused = true;
        return r;
    }
    if (files.isEmpty()) {
        p_.show(QStringLiteral("请先选择图片"));
        r.refused = true;
        return r;
    }
    // The caption is checked against the shuoming column before any file is read, so a caption
    // that is too long stops the batch with nothing inserted.
    if (const QString tooLong = s_.tooLongFor(QStringLiteral("gonggaopic"), {{QStringLiteral("shuoming"), QStringLiteral("说明"), caption}});
        !tooLong.isEmpty()) {
        p_.error(tooLong);
        r.refused = true;
        return r;
    }
    for (int i = 0; i < files.size(); ++i) {
        // progress gets 1-based positions (1 to n), while stored gets the 0-based index.
        if (progress) progress(i + 1);
        QString why;
        const auto bytes = scaledPicture(files.at(i), *width, &why);
        // A failing file stops the batch: rows already inserted stay, r.stored counts them, and
        // the message reports how many went up.
        if (!bytes) {
            r.failedFile = files.at(i);
            p_.error(QStringLiteral("图片不能读取：") + files.at(i) + (why.isEmpty() ? QString() : QStringLiteral("\n") + why)
                     + QStringLiteral("\n已经上传 %1 个图片。").arg(r.stored));
            return r;
        }
        // Each file is its own insert with the same fid and caption; nothing here catches an
        // exception from exec, so one would leave upload with the earlier rows kept.
        s_.exec(QStringLiteral("insert into gonggaopic(fid, shuoming, FileValue) values(:fid, :shuoming, :filevalue)"),
                {{QStringLiteral("fid"), *themeId}, {QStringLiteral("shuoming"), caption},
                 {QStringLiteral("filevalue"), *bytes}});
        ++r.stored;
        if (stored) stored(i);
    }
    p_.show(QString::number(r.stored) + QStringLiteral("个图片上传完毕！"));
    return r;
}

}  // namespace oa
