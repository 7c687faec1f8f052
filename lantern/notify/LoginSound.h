#pragma once
#include <QObject>
#include <QUrl>

class QSoundEffect;

namespace oa::lantern {

// The chime played after login when something is waiting. It is the program's own sound, played through the
// desktop's audio: the system beep is silent on most Linux desktops. A build without Qt Multimedia beeps.
class LoginSound : public QObject {
    Q_OBJECT
public:
    explicit LoginSound(QObject* parent = nullptr);
    static QUrl source();            // the embedded WAV (readable once a LoginSound was made)
    bool usesOwnSound() const;       // false: this build can only beep
    int playCount() const { return plays_; }
public slots:
    void play();

private:
    QSoundEffect* effect_ = nullptr;
    int plays_ = 0;
};

}  // namespace oa::lantern
