#pragma once
#include <QColor>
#include <QMainWindow>
#include <QString>

namespace oa {

// What a tool window may know of the main window that opened it: the logged-in member, the server address,
// this computer's name and the office colour. The main window (shell/TFMain) implements it; the subsystems
// see only this, so none of them depends on the shell that opens them.
class MainHost : public QMainWindow {
    Q_OBJECT
public:
    using QMainWindow::QMainWindow;

    virtual QString serverAddress() const = 0;
    virtual QString tname() const = 0;
    virtual QString powdergroup() const = 0;
    virtual QString LocalComputerName() const = 0;
    // A backup has been made: the main window's reminder goes.
    virtual void hideBackupReminder() = 0;

    static QColor windowColour() { return QColor(137, 186, 239); }   // 15710857, blue-green-red
};

// Places a control panel as the office's windows do: centred across (window width − panel width − 15) / 2
// from the left, a quarter of the height from the top.
void centrePanel(QWidget* window, QWidget* panel);
// The main window's colour as this window's background.
void useMainColour(QWidget* window);

}  // namespace oa
