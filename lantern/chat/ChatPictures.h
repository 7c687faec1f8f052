#pragma once
#include <QImage>
#include <QString>
#include <QTextEdit>

class QTextDocument;

namespace oa::lantern {

// Pictures travel inside the message's RTF as device-independent bitmaps, so they are kept small enough
// for a chat: at most 380 pixels high.
inline constexpr int kPictureHeight = 380;
// Larger files or pictures are refused with a message instead of being decoded.
inline constexpr qint64 kMaxPictureFileBytes = 64LL * 1024 * 1024;
inline constexpr qint64 kMaxPicturePixels = 40LL * 1000 * 1000;

// Up to 380 pixels high as it is; higher ones become (width × 380) div height by 380, on white.
QImage fitForChat(const QImage& image);

// Reads a picture file of any format Qt knows. A null image and the reason in why when the file is missing,
// damaged, of an unknown kind or too large.
QImage loadPicture(const QString& path, QString* why);

// Puts the picture (fitted) in place of the selection and moves the caret behind it.
void insertPicture(QTextEdit* edit, const QImage& image);

// Appends a coloured header line and the message's rich text; the pictures of the message come along.
void appendRich(QTextDocument* target, const QString& header, const QColor& headerColor, const QString& rtf);

// The send box: Enter handling stays with the window; pictures pasted or dropped (an image, or image files)
// are inserted as pictures, anything else as Qt's text edit would.
class SendBox : public QTextEdit {
    Q_OBJECT
public:
    using QTextEdit::QTextEdit;
    // Shown when a pasted or dropped picture cannot be used.
    std::function<void(const QString&)> onRefused;

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};

}  // namespace oa::lantern
