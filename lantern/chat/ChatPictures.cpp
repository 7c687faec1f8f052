/*
 * Handles pictures in chat text: shrinking them to the chat height, reading picture files within
 * size limits, placing them in a text edit as document resources, and appending a received
 * message's rich text with its pictures to the chat history. The send box overrides paste and drop
 * so that images and image files go through loadPicture and insertPicture, with refused files
 * reported through onRefused.
 */
#include "lantern/chat/ChatPictures.h"

#include "lantern/rtf/Rtf.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextImageFormat>
#include <QUrl>

namespace oa::lantern {

// Keeps the aspect ratio with 64-bit arithmetic, so width × 380 cannot overflow. For example,
// 1200×900 becomes 1200 × 380 / 900 = 506 wide; a width that would round to 0 is raised to 1.
// Drawing onto an opaque RGB32 image filled with white turns transparent areas white.
QImage fitForChat(const QImage& image)
{
    if (image.isNull() || image.height() <= kPictureHeight) return image;
    const int w = qMax(1, int(qint64(image.width()) * kPictureHeight / image.height()));
    QImage out(w, kPictureHeight, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.setPen(Qt::black);
    p.drawRect(0, 0, w - 1, kPictureHeight - 1);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(0, 0, w, kPictureHeight), image);
    return out;
}

// Checks run cheapest first: existence, then file size, then the dimensions from the header
// without decoding, and only then a full read. When the size is unknown (an invalid QSize), the
// pixel check is skipped.
QImage loadPicture(const QString& path, QString* why)
{
    const QFileInfo fi(path);
    const QString name = fi.fileName();
    auto refuse = [&](const QString& text) {
        if (why) *why = text;
        return QImage();
    };
    if (!fi.isFile()) return refuse(QStringLiteral("找不到图片文件：%1").arg(name));
    if (fi.size() > kMaxPictureFileBytes) return refuse(QStringLiteral("图片文件太大，不能插入：%1").arg(name));
    QImageReader reader(path);
    // The content, not the file extension, chooses the decoder.
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPicturePixels)
        return refuse(QStringLiteral("图片太大（%1×%2），不能插入：%3").arg(size.width()).arg(size.height()).arg(name));
    const QImage img = reader.read();
    if (img.isNull()) return refuse(QStringLiteral("无法读取图片文件（格式不支持或文件已损坏）：%1").arg(name));
    return img;
}

void insertPicture(QTextEdit* edit, const QImage& image)
{
    const QImage fitted = fitForChat(image);
    if (fitted.isNull()) return;
    // The resource name is the SHA-1 of the fitted pixels, so inserting the same picture twice
    // reuses one name.
    const QByteArray key = QCryptographicHash::hash(
        QByteArray::fromRawData(reinterpret_cast<const char*>(fitted.constBits()), fitted.sizeInBytes()), QCryptographicHash::Sha1);
    const QUrl url(QStringLiteral("chatimage:%1").arg(QString::fromLatin1(key.toHex())));
    edit->document()->addResource(QTextDocument::ImageResource, url, fitted);
    QTextImageFormat f;
    f.setName(url.toString());
    f.setWidth(fitted.width());
    f.setHeight(fitted.height());
    QTextCursor c = edit->textCursor();
    c.insertImage(f);   // replaces the selection; the caret ends behind the picture
    edit->setTextCursor(c);
    edit->setFocus();
}

void appendRich(QTextDocument* target, const QString& header, const QColor& headerColor, const QString& rtf)
{
    QTextCursor c(target);
    c.movePosition(QTextCursor::End);
    // A new header starts a new block unless the document is empty, so the first message has no
    // blank line above it.
    if (!target->isEmpty()) c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    QTextCharFormat head;
    head.setForeground(headerColor);
    c.insertText(header, head);
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    QTextDocument body;
    body.setDefaultFont(target->defaultFont());
    bool parsed = false;
    // Only text starting with {\rtf goes to the RTF reader; any exception it throws leaves parsed
    // false.
    if (rtf.trimmed().startsWith(QLatin1String("{\\rtf"))) {
        try {
            oa::fromRtf(rtf, &body);
            parsed = true;
        } catch (...) {
        }
    }
    // Text that is not RTF (or that the reader refuses) is shown as it is.
    if (!parsed) body.setPlainText(rtf);
    // A trailing empty paragraph of the document would leave a blank line under every message.
    QTextCursor all(&body);
    all.movePosition(QTextCursor::End);
    // blockCount() > 1 keeps one block, so a message made only of empty lines is not deleted away
    // entirely.
    while (body.blockCount() > 1 && body.lastBlock().text().isEmpty()) {
        all.deletePreviousChar();
        all.movePosition(QTextCursor::End);
    }
    // The pictures are resources of the message's document: the target needs them under the same names.
    for (QTextBlock b = body.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat()) continue;
            const QUrl name(f.toImageFormat().name());
            const QVariant res = body.resource(QTextDocument::ImageResource, name);
            if (res.isValid()) target->addResource(QTextDocument::ImageResource, name, res);
        }
    c.insertFragment(QTextDocumentFragment(&body));
}

// Accepts an image, or any local file whose content Qt recognises as a picture format, before
// falling back to the text edit's own rules.
bool SendBox::canInsertFromMimeData(const QMimeData* source) const
{
    if (source->hasImage()) return true;
    if (source->hasUrls())
        for (const QUrl& u : source->urls())
            if (u.isLocalFile() && !QImageReader::imageFormat(u.toLocalFile()).isEmpty()) return true;
    return QTextEdit::canInsertFromMimeData(source);
}

void SendBox::insertFromMimeData(const QMimeData* source)
{
    if (source->hasImage()) {
        const QImage img = qvariant_cast<QImage>(source->imageData());
        if (!img.isNull()) {
            insertPicture(this, img);
            return;
        }
    }
    // any is set for each image file, whether inserted or refused, so dropping image files never
    // also pastes their paths as text.
    bool any = false;
    if (source->hasUrls())
        for (const QUrl& u : source->urls()) {
            if (!u.isLocalFile() || QImageReader::imageFormat(u.toLocalFile()).isEmpty()) continue;
            QString why;
            const QImage img = loadPicture(u.toLocalFile(), &why);
            if (img.isNull()) {
                if (onRefused) onRefused(why);
            } else {
                insertPicture(this, img);
            }
            any = true;
        }
    if (any) return;
    // Text and rich text as usual; a clipboard with nothing usable inserts nothing.
    if (source->hasHtml() || source->hasText()) QTextEdit::insertFromMimeData(source);
}

}  // namespace oa::lantern
