/*
 * Entry point of the Registrar data-entry tool. It first looks for --import or --report; if either
 * is present, it runs that command-line path under a QCoreApplication and returns its result.
 * Otherwise it builds the GUI application, parses --database and --settings, registers the windows
 * and shows TFMain, which connects using those options.
 */
#include "common/config/DesktopSettings.h"
#include "common/platform/Machine.h"
#include "common/ui/DialogPrompter.h"
#include "registrar/shell/RegistrarWindows.h"
#include "registrar/shell/TFMain.h"
#include "registrar/shell/ImportCli.h"
#include "registrar/analysis/ReportCli.h"

#include "common/platform/HelpWithoutDisplay.h"

#include "common/ui/DesktopApp.h"
#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>
#include <QTextStream>
#include <cstring>

int main(int argc, char** argv)
{
    // Headless imports need no display: they run under a core application.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--import") == 0 || std::strncmp(argv[i], "--import=", 9) == 0) {
            QCoreApplication core(argc, argv);
            QCoreApplication::setApplicationName(QStringLiteral("Registrar"));
            QTextStream out(stdout), err(stderr);
            return oa::runImportCli(QCoreApplication::arguments(), out, err);
        }
    // So do headless reports.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--report") == 0 || std::strncmp(argv[i], "--report=", 9) == 0) {
            QCoreApplication core(argc, argv);
            QCoreApplication::setApplicationName(QStringLiteral("Registrar"));
            QTextStream out(stdout), err(stderr);
            return oa::runReportCli(QCoreApplication::arguments(), out, err);
        }

    // Called with the raw argc and argv before QApplication is constructed.
    oa::allowHelpWithoutDisplay(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Registrar"));
    oa::prepareDesktopApplication(app);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("学校OA系统 数据录入工具\n"
                                                     "不开窗口导入表格：registrar --import（不带参数时显示用法）\n"
                                                     "不开窗口写成绩分析：registrar --report scores（不带其它参数时显示用法）"));
    parser.addHelpOption();
    const QCommandLineOption database(QStringLiteral("database"),
                                      QStringLiteral("数据库地址：sqlite:文件、postgresql://主机/库 或 SQL Server 地址；"
                                                     "不给时读设置文件。"),
                                      QStringLiteral("URL"));
    const QCommandLineOption settings(QStringLiteral("settings"),
                                      QStringLiteral("连接设置文件（也可用环境变量 OA_SETTINGS）。"), QStringLiteral("FILE"));
    parser.addOptions({database, settings});
    parser.process(app);

    oa::registerRegistrarWindows();

    // Each value is an empty string when its option is not given; the help text says the settings
    // file is then read.
    const oa::ConnectOptions connect{parser.value(database), parser.value(settings)};

    oa::DialogPrompter prompter;
    oa::Machine machine;
    oa::Clock clock;
    oa::DesktopSettings desktop;
    oa::TFMain w(prompter, machine, clock, desktop);
    // The prompter is parented to the main window only once the window exists, because TFMain
    // already takes it by reference when it is built.
    prompter.setParent(&w);
    // Without a window manager "maximised" means nothing; start at the screen's size anyway.
    if (QScreen* screen = QGuiApplication::primaryScreen()) w.resize(screen->availableSize());
    w.showMaximized();
    // When FormShow returns false, the program exits with 0 without entering the event loop.
    if (!w.FormShow(connect)) return 0;
    return app.exec();
}
