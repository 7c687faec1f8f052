#pragma once
#include <QLocale>
#include <QString>

class QCoreApplication;

namespace oa {

// Qt's own texts (file-dialog labels, the buttons of message boxes) in the desktop's Chinese, or in
// simplified Chinese when the desktop speaks another language: every caption of the programs is Chinese,
// and a dialog half in English confuses. Looks in Qt's translation folder and in "translations" beside the
// program (how a Windows build is deployed), then in ../share/school-oa/translations (where `cmake --install`
// puts them). Returns the catalogue file that was loaded, empty when none was
// found (the dialogs then stay in English).
QString installQtTranslations(QCoreApplication& app, const QLocale& desktop = QLocale::system());

// The Chinese locale whose Qt catalogue is used for a desktop language.
QLocale qtTranslationLocale(const QLocale& desktop);

// Qt keeps its file dialogs' history in its own settings file (QtProject.conf); keep it in the folder of the
// desktop settings file, so OA_DESKTOP_SETTINGS holds all of a desktop's state in one place. Windows keeps
// both in the registry.
void keepQtStateWithDesktopSettings();

// Both of the above, for a program's start.
void prepareDesktopApplication(QCoreApplication& app);

}  // namespace oa
