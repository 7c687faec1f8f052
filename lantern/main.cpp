/*
 * Starts Lantern. It parses the command line and lets a second start hand over to the running one.
 * It then builds the core, login window, main window and notifier as locals, and wires the
 * callbacks through which the core and the tray menu reach dialogs. All of them live until
 * app.exec returns. Closing the last window does not quit, so the program ends through
 * core.endProgram.
 */
#include "common/config/DesktopSettings.h"
#include "common/db/ConnectionSettings.h"
#include "common/platform/Machine.h"
#include "common/ui/DialogPrompter.h"
#include "lantern/app/LanternCore.h"
#include "lantern/app/LanternLink.h"
#include "lantern/base/Pictures.h"
#include "lantern/app/SingleInstance.h"
#include "lantern/app/TFMain.h"
#include "common/ui/TFormSetServerIP.h"
#include "lantern/login/TFrmLogin.h"
#include "lantern/app/Notifier.h"
#include "lantern/notify/TFormTiXing.h"
#include "lantern/files/TFormFile.h"
#include "lantern/settings/TFormSysSet.h"

#include "common/platform/HelpWithoutDisplay.h"

#include "common/ui/DesktopApp.h"
#include <QApplication>
#include <QColorDialog>
#include <QCommandLineParser>
#include <QFontDialog>
#include <QTimer>
#include <cstdio>

using namespace oa;
using namespace oa::lantern;

namespace {

// The text is encoded in the local 8-bit encoding for stderr.
void err(const QString& s) { std::fprintf(stderr, "%s\n", s.toLocal8Bit().constData()); }

// The chat windows' font and colour choices open Qt's own dialogs.
void useQtPickers(ChatContext& chats)
{
    // Each picker returns nullopt when its dialog is cancelled; for colours, an invalid colour is
    // the cancel.
    chats.pickFont = [](const QFont& start, QWidget* parent) -> std::optional<QFont> {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, start, parent, QStringLiteral("字体"));
        return ok ? std::optional<QFont>(f) : std::nullopt;
    };
    chats.pickColor = [](const QColor& start, QWidget* parent) -> std::optional<QColor> {
        const QColor c = QColorDialog::getColor(start, parent, QStringLiteral("颜色"));
        return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
    };
}

}  // namespace

int main(int argc, char** argv)
{
    oa::allowHelpWithoutDisplay(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lantern"));
    oa::prepareDesktopApplication(app);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(Pictures::trayIcon(0));

    QCommandLineParser cl;
    cl.setApplicationDescription(QStringLiteral("Lantern: presence, colleagues and instant messages of the school OA."));
    cl.addHelpOption();
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("Database URL (sqlite:PATH, postgresql://…, or a SQL Server address)."), QStringLiteral("URL"));
    const QCommandLineOption settings(QStringLiteral("settings"), QStringLiteral("Connection settings file (else OA_SETTINGS)."), QStringLiteral("FILE"));
    const QCommandLineOption desktopFile(QStringLiteral("desktop-settings"), QStringLiteral("Desktop settings file (else OA_DESKTOP_SETTINGS)."), QStringLiteral("FILE"));
    cl.addOptions({database, settings, desktopFile});
    cl.process(app);

    std::optional<ConnectionUrl> url;
    // Only a given but unparsable --database ends the program, with exit code 2 and the parser's
    // reason on stderr; without the option url stays empty.
    if (cl.isSet(database)) {
        QString why;
        url = ConnectionUrl::parse(cl.value(database), &why);
        if (!url) {
            err(why);
            return 2;
        }
    }
    const QString settingsPath = cl.value(settings);
    DesktopSettings desktop(cl.value(desktopFile));

    // The instance key comes from where the desktop settings live. A second start with the same
    // key signals the first one, which raises its window through activateRequested, and exits with
    // 0.
    SingleInstance instance(SingleInstance::keyFor(desktop.location()));
    if (instance.signalRunning()) return 0;
    instance.listen();

    LanternLink link(url, settingsPath);
    DialogPrompter prompter;
    Machine machine;
    Clock clock;
    LanternCore core(link, prompter, machine, clock, desktop);
    TFrmLogin login;
    ServerAddressSetup servers(prompter, ServerDialogProgram::Lantern, settingsPath);
    TFMain main(core, login, servers);
    prompter.setParent(&main);
    Notifier notifier(core, prompter);
    TFormTiXing reminder;
    main.attachNotifier(notifier, &reminder);
    // Made once: the window keeps its state for the life of the process.
    TFormSysSet sysSet(desktop, core.state(), prompter, &main);
    main.onSettings = [&] {
        main.bringForward();
        sysSet.exec();
    };
    main.onFileManager = [&] {
        // The file window needs a connected database and a logged-in name; without them the menu
        // item does nothing.
        if (!core.connected() || core.state().tname.isEmpty()) return;
        // The lambda captures core by reference; core is a local of main and stays alive while the
        // event loop runs.
        auto* w = new TFormFile([&core] { return core.link().session(); }, core.state(), prompter);
        w->show();
    };

    bool ending = false;
    core.endProgram = [&] {
        // ending makes repeated requests harmless: only the first one queues a quit.
        if (ending) return;
        ending = true;
        // The quit goes through a zero timer, so the caller finishes its own work first. A request
        // made before app.exec still takes effect once the loop starts.
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    };
    useQtPickers(core.chats().context());
    QObject::connect(&instance, &SingleInstance::activateRequested, &main, &TFMain::bringForward);
    // closing runs from aboutToQuit, before exec returns and before main's locals are destroyed.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &core, [&] { core.closing(); });

    // The core gets the user's answer: the question offers a retry, and "No" quits.
    core.connectFailed = [&prompter](const QString& reason) {
        return prompter.question(QStringLiteral("不能连接数据库"),
                                 QStringLiteral("不能连接数据库：\n%1\n\n是否重试？（选“否”退出）").arg(reason));
    };
    // The timers start before the main window shows, but their events are handled only once
    // app.exec runs.
    core.startTimers();
    main.show();
    return app.exec();
}
