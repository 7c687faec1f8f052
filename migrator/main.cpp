#include "MigratorCli.h"
#include "TForm1.h"
#include "common/ui/DialogPrompter.h"

#include "common/ui/DesktopApp.h"
#include <QApplication>
#include <QLineEdit>
#include <QTextStream>
#include <cstring>
#include <memory>

namespace {
// Headless runs must work without a display, so they get a core application only.
bool commandLineRun(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        for (const char* flag : {"--create", "--upgrade", "--history", "--verify", "--backup", "--restore", "--help", "-h"}) {
            const size_t n = std::strlen(flag);
            if (std::strncmp(argv[i], flag, n) == 0 && (argv[i][n] == '\0' || argv[i][n] == '=')) return true;
        }
    return false;
}

// Takes "--name VALUE" or "--name=VALUE" out of the arguments; empty when absent.
QString takeOption(QStringList& args, const QString& name, bool remove)
{
    const QString flag = QStringLiteral("--") + name;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == flag && i + 1 < args.size()) {
            const QString v = args[i + 1];
            if (remove) args.remove(i, 2);
            return v;
        }
        if (args[i].startsWith(flag + QLatin1Char('='))) {
            const QString v = args[i].mid(flag.size() + 1);
            if (remove) args.removeAt(i);
            return v;
        }
    }
    return {};
}
}  // namespace

int main(int argc, char** argv)
{
    std::unique_ptr<QCoreApplication> app;
    if (commandLineRun(argc, argv)) app = std::make_unique<QCoreApplication>(argc, argv);
    else app = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Migrator"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Qt's own words of the help ("Usage:", "Options:") are Chinese like the rest of it: the catalogue goes in
    // before the command line is read.
    oa::installQtTranslations(*app);
    QStringList args = QCoreApplication::arguments();
    const int rc = oa::runMigratorCli(args, out, err);
    if (rc != 2) return rc;

    oa::keepQtStateWithDesktopSettings();   // the translations are in already
    QApplication::setApplicationDisplayName(QString::fromUtf8(oa::kWizardCaption) + QString::fromLatin1(oa::kReleaseNumber));
    const QString database = takeOption(args, QStringLiteral("database"), false);
    const QString settings = takeOption(args, QStringLiteral("settings"), false);

    oa::DialogPrompter prompter;
    oa::TForm1 form(prompter, settings);
    prompter.setParent(&form);
    if (!database.isEmpty()) form.setServerAddress(database);
    form.show();
    return app->exec();
}
