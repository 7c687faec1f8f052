#pragma once
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace oa {

class Prompter;
class Session;

// "备份数据库": one-click backup. SQL Server writes the file on its own drive (a: … i:); SQLite and
// PostgreSQL write into a folder of this computer. A made backup records its day, and the main window's
// reminder goes.
class TFormBackup : public QWidget {
    Q_OBJECT
public:
    // onDone (setOnDone) runs after a backup was made.
    TFormBackup(Session& s, Prompter& p, QWidget* parent = nullptr);


    void Button1Click();
    void ButtonFolderClick();
    bool lastSucceeded() const { return ok_; }
    void setOnDone(std::function<void()> f) { onDone_ = std::move(f); }
    void setPgDump(const QString& program) { pgDump_ = program; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QWidget* Panel1;
    QComboBox* ComboBoxDrive;    // SQL Server
    QLineEdit* EditFolder;       // SQLite and PostgreSQL
    QPushButton* ButtonFolder;   // 浏览…
    QPushButton* Button1;        // 一键备份数据库
    QProgressBar* BusyBar;
    QLabel* LabelBusy;
    Session& s_;
    Prompter& p_;
    bool ok_ = false;
    bool busy_ = false;
    QString pgDump_;
    std::function<void()> onDone_;
};

}  // namespace oa
