#pragma once
#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace oa {

class Prompter;
class Session;

// One photo report of the web site ("校园活动剪影" notices), as the theme list shows it.
struct PhotoTheme {
    int id = 0;
    QString text;   // id + ":" + Title
};

// Uploads activity photos into gonggaopic, each scaled to one width; knows no widget.
class PhotoUpload {
public:
    PhotoUpload(Session& s, Prompter& p) : s_(s), p_(p) {}

    // The newest 30 photo reports.
    QList<PhotoTheme> themes();

    // Only .JPG and .BMP files, in any letter case.
    static bool acceptedFile(const QString& path);
    // The files the dialog returned, or none at all (with the message) when any of them is of another type.
    QStringList acceptChosen(const QStringList& files);

    // Width w, height the nearest whole number to h0 / w0 × w (a half goes to the even number); never 0.
    static QSize scaledSize(const QSize& original, int width);
    // The stored bytes: the picture stretched to the width, JPEG data for a JPEG file and bitmap data for a
    // bitmap. nullopt with *why when the file cannot be read or decoded.
    static std::optional<QByteArray> scaledPicture(const QString& path, int width, QString* why);
    // The largest width accepted: a picture is never made bigger than this across.
    static constexpr int kMaxWidth = 8000;
    // The largest picture read (pixels), 100 million: well above any camera's photo.
    static constexpr qint64 kMaxPixels = 100'000'000;

    struct Result {
        int stored = 0;
        bool refused = false;   // nothing was tried (no theme, a bad width, no pictures)
        QString failedFile;     // the picture that stopped the upload
    };
    // Uploads the files in order. The width and the theme are checked before anything is read. stored(i) is
    // called after the i-th file's row was written; progress(i) before it is read. Shows the end message.
    Result upload(std::optional<int> themeId, const QString& caption, const QString& widthText, const QStringList& files,
                  const std::function<void(int)>& progress = {}, const std::function<void(int)>& stored = {});

    // The width typed, when it is a whole number from 1 to kMaxWidth.
    static std::optional<int> parseWidth(const QString& text);

private:
    Session& s_;
    Prompter& p_;
};

}  // namespace oa
