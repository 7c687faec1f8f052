// oa-screenshots: photographs the windows of one program on a school database, for the README and the demo.
// Kept out of the programs a school installs: the tours log in with an account given on the command line.
//
//   oa-screenshots registrar --database URL [--settings FILE] --login TNO --password PW DIR
//   oa-screenshots lantern   --database URL [--settings FILE] [--desktop-settings FILE] --login TNO --password PW DIR
//   oa-screenshots migrator  [--database URL] [--settings FILE] DIR
#include "LanternTour.h"
#include "MigratorTour.h"
#include "ScreenshotTour.h"

#include "common/ui/DesktopApp.h"
#include "migrator/UpgradeEngine.h"
#include "migrator/WizardService.h"
#include "registrar/shell/RegistrarWindows.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>

namespace {

const char* const kUsage =
    "usage: oa-screenshots registrar|lantern|migrator [--database URL] [--settings FILE] [--desktop-settings FILE]\n"
    "                      [--login TNO --password PW] DIR\n";

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = QCoreApplication::arguments();
    const QString program = args.size() > 1 ? args.takeAt(1) : QString();

    QCommandLineParser p;
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("Database URL."), QStringLiteral("URL"));
    const QCommandLineOption settings(QStringLiteral("settings"), QStringLiteral("Connection settings file."), QStringLiteral("FILE"));
    const QCommandLineOption desktopFile(QStringLiteral("desktop-settings"), QStringLiteral("Desktop settings file (lantern)."),
                                         QStringLiteral("FILE"));
    const QCommandLineOption login(QStringLiteral("login"), QStringLiteral("Staff number to log in with."), QStringLiteral("TNO"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("Its password."), QStringLiteral("PW"));
    p.addOptions({database, settings, desktopFile, login, password});
    if (!p.parse(args) || p.positionalArguments().size() != 1) {
        err << (p.errorText().isEmpty() ? QString() : p.errorText() + QLatin1Char('\n')) << kUsage;
        return 2;
    }
    const QString dir = p.positionalArguments().first();

    if (program == QLatin1String("registrar")) {
        QApplication::setApplicationName(QStringLiteral("Registrar"));
        oa::prepareDesktopApplication(app);
        oa::registerRegistrarWindows();
        if (!p.isSet(login)) {
            err << "registrar needs --login TNO --password PW\n";
            return 2;
        }
        return oa::runScreenshotTour({dir, {p.value(database), p.value(settings)}, p.value(login), p.value(password)}, out, err);
    }
    if (program == QLatin1String("lantern")) {
        QApplication::setApplicationName(QStringLiteral("Lantern"));
        oa::prepareDesktopApplication(app);
        QApplication::setQuitOnLastWindowClosed(false);
        return oa::runLanternTour({dir, p.value(database), p.value(settings), p.value(desktopFile), p.value(login), p.value(password)});
    }
    if (program == QLatin1String("migrator")) {
        QApplication::setApplicationName(QStringLiteral("Migrator"));
        oa::installQtTranslations(app);
        oa::keepQtStateWithDesktopSettings();
        QApplication::setApplicationDisplayName(QString::fromUtf8(oa::kWizardCaption) + QString::fromLatin1(oa::kReleaseNumber));
        return oa::takeWizardScreenshots(dir, p.value(database), p.value(settings), out);
    }
    err << kUsage;
    return 2;
}
