#include "lantern/notify/LoginSound.h"

#include <QApplication>
#ifdef LANTERN_HAS_MULTIMEDIA
#include <QSoundEffect>
#endif

// The sound lives in a static library: its resource is registered by hand (outside any namespace).
static void registerSoundResource() { Q_INIT_RESOURCE(sounds); }

namespace oa::lantern {

LoginSound::LoginSound(QObject* parent) : QObject(parent)
{
    registerSoundResource();
    setObjectName(QStringLiteral("LoginSound"));
}

QUrl LoginSound::source() { return QUrl(QStringLiteral("qrc:/lantern/login.wav")); }

bool LoginSound::usesOwnSound() const
{
#ifdef LANTERN_HAS_MULTIMEDIA
    return true;
#else
    return false;
#endif
}

void LoginSound::play()
{
    ++plays_;
#ifdef LANTERN_HAS_MULTIMEDIA
    // The audio output is opened at the first chime, not at start: a Lantern with nothing waiting (or with
    // sounds off) never touches it. Loading is asynchronous; the chime starts once the sound is loaded.
    if (!effect_) {
        effect_ = new QSoundEffect(this);
        effect_->setSource(source());
        effect_->setVolume(0.8f);
    }
    effect_->play();
#else
    QApplication::beep();
#endif
}

}  // namespace oa::lantern
