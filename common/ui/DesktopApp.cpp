#include "common/ui/DesktopApp.h"

#include "common/config/DesktopSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>

namespace oa {

QLocale qtTranslationLocale(const QLocale& desktop)
{
    if (desktop.language() == QLocale::Chinese) {
        // Traditional script (Taiwan, Hong Kong, Macao) keeps its own catalogue; everything else is simplified.
        if (desktop.script() == QLocale::TraditionalChineseScript || desktop.territory() == QLocale::Taiwan
            || desktop.territory() == QLocale::HongKong || desktop.territory() == QLocale::Macao)
            return QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
        return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    }
    return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
}

QString installQtTranslations(QCoreApplication& app, const QLocale& desktop)
{
    const QLocale locale = qtTranslationLocale(desktop);
    // Qt's own folder, then a "translations" folder beside the program, then the one an installed copy brings.
    const QDir here(QCoreApplication::applicationDirPath());
    const QStringList folders{QLibraryInfo::path(QLibraryInfo::TranslationsPath), here.filePath(QStringLiteral("translations")),
                              here.filePath(QStringLiteral("../share/school-oa/translations"))};
    for (const QString& folder : folders) {
        auto* t = new QTranslator(&app);
        // "qtbase" holds the dialogs and message boxes; "qt" is the older catalogue name that includes it.
        for (const QString& name : {QStringLiteral("qtbase"), QStringLiteral("qt")}) {
            if (t->load(locale, name, QStringLiteral("_"), folder)) {
                QCoreApplication::installTranslator(t);
                return t->filePath();
            }
        }
        delete t;
    }
    return {};
}

void keepQtStateWithDesktopSettings()
{
#ifndef Q_OS_WIN
    const QString location = DesktopSettings().location();
    if (location.isEmpty()) return;
    const QString folder = QFileInfo(location).absolutePath();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
#endif
}

void prepareDesktopApplication(QCoreApplication& app)
{
    keepQtStateWithDesktopSettings();
    installQtTranslations(app);
}

}  // namespace oa
