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
#ifdef LANTERN_HAS_MULTIMEDIA
    effect_ = new QSoundEffect(this);
    effect_->setSource(source());
    effect_->setVolume(0.8f);
#endif
}

QUrl LoginSound::source() { return QUrl(QStringLiteral("qrc:/lantern/login.wav")); }

bool LoginSound::usesOwnSound() const { return effect_ != nullptr; }

void LoginSound::play()
{
    ++plays_;
#ifdef LANTERN_HAS_MULTIMEDIA
    // Loading is asynchronous; a play asked for before it is done starts once the sound is loaded.
    effect_->play();
#else
    QApplication::beep();
#endif
}

}  // namespace oa::lantern
