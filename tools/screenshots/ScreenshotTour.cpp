/*
 * Runs the registrar's main window against a real database and photographs its windows into a
 * folder. It connects using the options or the connection settings file, logs in through the login
 * window, and then opens windows one by one. Sample sheets reach them through a prompter that
 * prints instead of asking. TourPrompter is shared by every window, and its nextFile and
 * confirmSaves are set just before the button that reads them. Exit status is 0 when done, 1 when
 * the login fails, and 2 when the folder, the connection or any picture fails.
 */
#include "ScreenshotTour.h"

#include "common/config/DesktopSettings.h"
#include "common/db/ConnectionSettings.h"
#include "common/platform/Machine.h"
#include "common/ui/DialogPrompter.h"
#include "common/ui/Prompter.h"
#include "common/ui/TFormSetServerIP.h"
#include "registrar/imports/ScoreImportForm.h"
#include "registrar/imports/TFormstudent.h"
#include "registrar/staff/TFormZhiRi.h"
#include "registrar/staff/TFormgongzi.h"
#include "registrar/scores/TFaddMark.h"
#include "registrar/analysis/TFormChengJiFenXi.h"
#include "registrar/shell/Commands.h"
#include "registrar/base/TFHelp.h"
#include "registrar/imports/samples/SampleSheets.h"
#include "common/sheets/SheetReader.h"
#include "common/sheets/SheetWriter.h"
#include "registrar/shell/TFrmLogin.h"
#include "registrar/students/TFormFindStudents.h"
#include "registrar/students/TFormStudentSZiLiao.h"
#include "registrar/imports/TFTongBianHaoHeDui.h"
#include "registrar/scores/TFormscore.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

namespace oa {

namespace {

void settle()
{
    // Five rounds of events with 20 ms sleeps, about 100 ms, let queued layouts and paints land
    // before a window is grabbed.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
}

// Prompts are printed, never shown: a tour has no one to answer them.
class TourPrompter : public ConsolePrompter {
public:
    explicit TourPrompter(QTextStream& out) : ConsolePrompter(false), out_(out) {}
    void message(const QString& caption, const QString& text, Icon) override
    {
        out_ << (caption.isEmpty() ? QString() : caption + QStringLiteral("：")) << text << Qt::endl;
    }
    // The import windows' "browse" gets the sample sheet the tour wrote.
    QString openFile(const QString&, const QString&) override { return nextFile; }
    // Confirmations of a save are answered Yes where the tour saves; every other question No.
    bool confirm(const QString& caption, const QString& text) override
    {
        // Each question is echoed with the answer given, so the output shows what a person would
        // have been asked.
        out_ << caption << text << (confirmSaves ? QStringLiteral(" — 是") : QStringLiteral(" — 否")) << Qt::endl;
        return confirmSaves;
    }
    QString nextFile;
    bool confirmSaves = false;

private:
    QTextStream& out_;
};

// A score sheet (class, number and name layout) for the first students of the first class on the roll this
// year, so the tour shows a clean check and a save rather than students the school does not have.
QString writeTourScoreSheet(Session& s, const QString& folder, QString* year)
{
    *year = fieldText(s.scalar(QStringLiteral("select vname from varset where name=:n"), {{QStringLiteral("n"), QStringLiteral("nowxueqi")}}));
    // Up to six students of this year who have not left (是否离校 empty), in grade, class and number
    // order; the four selected columns fill the sheet's first four columns.
    const auto kids = s.rows(QStringLiteral("select top 6 grade,class,Number,Uname from students where Years=:y and 是否离校='' "
                                            "order by grade,class,Number"),
                             {{QStringLiteral("y"), *year}});
    // An empty path tells the caller to skip loading the score page.
    if (kids.isEmpty()) return {};
    SheetWriter w;
    const QStringList header{QStringLiteral("级别"), QStringLiteral("班别"), QStringLiteral("学号"), QStringLiteral("姓名"),
                             QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语")};
    for (int c = 0; c < header.size(); ++c) w.setCell(0, c, header[c]);
    for (int r = 0; r < kids.size(); ++r) {
        for (int c = 0; c < 4; ++c) w.setCell(r + 1, c, fieldText(kids[r].value(c)));
        // Scores stay between 70 and 99. For example, row 0 gets 70 + 20 = 90, 95 and 70 for c =
        // 4, 5, 6, and row 1 gets 97 for c = 4.
        for (int c = 4; c < 7; ++c) w.setCell(r + 1, c, double(70 + (r * 7 + c * 5) % 30));
    }
    const QString path = QDir(folder).filePath(QStringLiteral("tour-scores.xlsx"));
    w.save(path);
    return path;
}

}  // namespace

int runScreenshotTour(const TourOptions& o, QTextStream& out, QTextStream& err)
{
    QDir dir(o.dir);
    // An empty folder option is refused before mkpath, so pictures never go into the working
    // directory.
    if (o.dir.isEmpty() || !QDir().mkpath(o.dir)) {
        err << "不能创建文件夹 " << o.dir << Qt::endl;
        return 2;
    }
    // Each picture settles events first. A failed write goes to err and returns false, which makes
    // the tour return 2; a written file's path goes to out.
    auto save = [&](QWidget* w, const QString& name) {
        settle();
        const QString path = dir.absoluteFilePath(name);
        if (!w->grab().save(path)) {
            err << "不能保存 " << path << Qt::endl;
            return false;
        }
        out << path << Qt::endl;
        return true;
    };

    // The tour must not change what this desktop remembers.
    QTemporaryDir scratch;
    // The desktop settings live in the scratch folder and vanish with it, so the tour does not
    // change the real desktop file.
    DesktopSettings desktop(scratch.filePath(QStringLiteral("desktop.ini")));
    TourPrompter prompter(out);
    Machine machine;
    Clock clock;

    const ConnectionSettings settings(ConnectionSettings::effectivePath(o.connect.settingsPath));
    // A --database address wins over the settings file's server address.
    const QString address = o.connect.database.isEmpty() ? settings.serverAddress() : o.connect.database;
    QString key = settings.encipheredKey();
    // With no key in the settings file, the built-in enciphered key is deciphered instead.
    if (key.isEmpty()) key = QString::fromLatin1(kDefaultEncipheredKey);
    QString why = QStringLiteral("没有数据库地址（--database 或设置文件）");
    std::unique_ptr<Session> s;
    if (!address.isEmpty()) {
        try {
            // why starts as the no-address message, and a failed open or a DecError replaces it,
            // so the error printed below always has a reason.
            s = ServerAddressSetup::openServer(address, Dec(key), &why);
        } catch (const DecError& e) {
            why = QString::fromStdString(e.what());
        }
    }
    if (!s) {
        err << "不能连接到数据库：" << why << Qt::endl;
        return 2;
    }

    TFMain w(prompter, machine, clock, desktop);
    w.resize(1280, 800);
    w.show();
    // The window is shown before it gets the session, so the main window's first picture shows a
    // connected, logged-in state.
    w.setSession(std::move(s), address);

    {
        // The block ends the login window before its service, since login is declared after svc;
        // only the result handed on through onMember outlives them.
        LoginService svc(w.sessionPtr(), prompter, machine, desktop, w.serverAddress());
        TFrmLogin login(&w);
        login.setService(&svc);
        login.setServerText(w.serverAddress());
        login.onMember = [&w](const LoginService::Result& r) { w.applyLogin(r); };
        login.show();
        login.findChild<QLineEdit*>(QStringLiteral("EditUserNO"))->setText(o.login);
        login.findChild<QLineEdit*>(QStringLiteral("EditPassWord"))->setText(o.password);
        if (!save(&login, QStringLiteral("01-login.png"))) return 2;
        login.ButtonOKClick();
        // A failed login returns 1 rather than 2, which tells bad credentials apart from a failed
        // setup or picture.
        if (login.ending() != TFrmLogin::Ending::LoggedIn) {
            err << "登录失败：" << o.login << Qt::endl;
            return 1;
        }
    }
    w.afterLogin();
    if (!save(&w, QStringLiteral("02-main.png"))) return 2;

    TFHelp* help = w.help();
    // The help window opens on its first page so the picture never shows an empty page.
    help->showPage(TFHelp::pageCaptions().first());
    if (!save(help, QStringLiteral("03-help.png"))) return 2;
    help->close();

    // A file dialog as the import windows' 浏览 shows it: Qt's own texts in Chinese.
    {
        // The unique_ptr deletes the dialog when the block ends.
        std::unique_ptr<QFileDialog> fd(DialogPrompter::makeFileDialog(&w, QStringLiteral("打开"), scratch.path(),
                                                                       SheetReader::openFileFilter()));
        fd->resize(760, 460);
        fd->show();
        if (!save(fd.get(), QStringLiteral("12-file-dialog.png"))) return 2;
        fd->close();
    }

    // The roster import and a score import, each with its sample sheet loaded and checked.
    writeSampleSheets(scratch.path());
    // qobject_cast yields null when openWindow gives nothing or another kind of window; that
    // picture is then skipped and the tour goes on.
    if (auto* roster = qobject_cast<TFormstudent*>(w.openWindow(QString::fromLatin1(win::StudentImport)))) {
        // Set before Load, because the prompter's openFile hands the window this file instead of
        // asking for one.
        prompter.nextFile = scratch.filePath(QStringLiteral("roster.xlsx"));
        roster->ButtonLoadClick();
        roster->ButtonCheckClick();
        if (!save(&w, QStringLiteral("05-roster-import.png"))) return 2;
    }
    if (auto* scores = qobject_cast<ScoreImportForm*>(w.openWindow(QString::fromLatin1(win::ScoreImportClassNumberName)))) {
        // The students of the sheet exist, and the exam is one the demo has no scores for yet: check, then save.
        QString year;
        // The sheet is built from this year's students, and year is filled in so the page's year
        // list can match it.
        prompter.nextFile = writeTourScoreSheet(w.session(), scratch.path(), &year);
        if (ScoreImportPage* page = scores->page(ScoreLayout::A); page && !prompter.nextFile.isEmpty()) {
            page->findChild<QComboBox*>(QStringLiteral("cbxYears"))->setCurrentText(year);
            page->findChild<QComboBox*>(QStringLiteral("cbxTestName"))->setCurrentText(QStringLiteral("期末考试"));
            page->ButtonLoadClick();
            page->ButtonCheckClick();
            // confirmSaves is true only around the save, so the save confirmation is answered Yes
            // and the scores are written to the database; every other question is still answered
            // No.
            prompter.confirmSaves = true;
            page->ButtonSaveClick();
            prompter.confirmSaves = false;
        }
        if (!save(&w, QStringLiteral("06-score-import.png"))) return 2;
    }
    if (auto* pay = qobject_cast<TFormgongzi*>(w.openWindow(QString::fromLatin1(win::Payroll)))) {
        prompter.nextFile = scratch.filePath(QStringLiteral("payroll.xlsx"));
        pay->Button4Click();
        pay->Button1Click();
        if (!save(&w, QStringLiteral("07-payroll.png"))) return 2;
    }
    if (auto* duty = qobject_cast<TFormZhiRi*>(w.openWindow(QString::fromLatin1(win::DutyRoster)))) {
        prompter.nextFile = scratch.filePath(QStringLiteral("duty.xlsx"));
        duty->ButtonOpenClick();
        duty->Button1Click();
        if (!save(&w, QStringLiteral("08-duty.png"))) return 2;
    }
    if (w.openWindow(QString::fromLatin1(win::StaffUsers))) {
        if (!save(&w, QStringLiteral("09-staff-accounts.png"))) return 2;
    }

    // Score entry by class on the first class of the lists, and the change log.
    if (auto* entry = qobject_cast<TFaddMark*>(w.openWindow(QString::fromLatin1(win::ScoreEntryByClass)))) {
        // The first entry of the grade, class and subject lists is chosen before starting, so the
        // grid has a class to show.
        for (const char* list : {"cbxGrade", "cbxClass", "cbxSubject"})
            entry->findChild<QComboBox*>(QString::fromLatin1(list))->setCurrentIndex(0);
        entry->ButtonStartClick();
        if (!save(&w, QStringLiteral("10-score-entry.png"))) return 2;
    }
    // The && makes the picture depend on the window opening; a window that does not open is
    // skipped, as above.
    if (w.openWindow(QString::fromLatin1(win::ScoreChangeLog)) && !save(&w, QStringLiteral("11-change-log.png"))) return 2;
    // Score analysis of the current mid-term against the monthly test, on its charts.
    if (auto* analysis = qobject_cast<TFormChengJiFenXi*>(w.openWindow(QString::fromLatin1(win::ScoreAnalysis)))) {
        analysis->findChild<QComboBox*>(QStringLiteral("cbxGrade"))->setCurrentIndex(0);
        analysis->findChild<QComboBox*>(QStringLiteral("cbxCompare"))->setCurrentText(QStringLiteral("第一次月考"));
        // The charts tab (index 4) is chosen only when the analysis reports success; otherwise the
        // picture shows the window as it stands.
        if (analysis->ButtonAnalyseClick()) analysis->findChild<QTabWidget*>(QStringLiteral("PageControl"))->setCurrentIndex(4);
        if (!save(&w, QStringLiteral("13-score-analysis.png"))) return 2;
    }

    // The student list on one class of the current year.
    if (auto* list = qobject_cast<TFormFindStudents*>(w.openWindow(QString::fromLatin1(win::StudentList)))) {
        // setEditText types the grade and class into the boxes; it does not pick an entry from the
        // list.
        list->findChild<QComboBox*>(QStringLiteral("ComboBoxGrade"))->setEditText(QStringLiteral("初二级"));
        list->findChild<QComboBox*>(QStringLiteral("ComboBoxClass"))->setEditText(QStringLiteral("01班"));
        list->BitBtnchaxunClick();
        if (!save(&w, QStringLiteral("07-student-list.png"))) return 2;
    }

    // The three widest windows, on the main window of a 1,024 x 768 screen: nothing is cut off at the right.
    w.resize(1024, 700);
    // Each of the three wide windows is closed after its picture, so the next opens on its own.
    if (auto* records = qobject_cast<TFormscore*>(w.openWindow(QString::fromLatin1(win::ScoreRecords)))) {
        records->ButtonFindClick();
        if (!save(&w, QStringLiteral("14-score-records-1024.png"))) return 2;
        records->close();
    }
    if (auto* profile = qobject_cast<TFormStudentSZiLiao*>(w.openWindow(QString::fromLatin1(win::StudentProfile)))) {
        profile->findChild<QComboBox*>(QStringLiteral("ComboBoxGrade1"))->setEditText(QStringLiteral("初二级"));
        profile->findChild<QComboBox*>(QStringLiteral("ComboBoxClass1"))->setEditText(QStringLiteral("01班"));
        profile->BitBtn1Click();
        if (!save(&w, QStringLiteral("15-student-profile-1024.png"))) return 2;
        profile->close();
    }
    if (auto* check = qobject_cast<TFTongBianHaoHeDui*>(w.openWindow(QString::fromLatin1(win::UnifiedNumberCheck)))) {
        for (const char* grade : {"cbxGradeLeft", "cbxGradeRight"})
            check->findChild<QComboBox*>(QString::fromLatin1(grade))->setCurrentText(QStringLiteral("初二级"));
        check->ButtonQueryClick();
        if (!save(&w, QStringLiteral("16-number-check-1024.png"))) return 2;
        check->close();
    }

    // The server dialog comes last, built from the settings path given in the options, and is
    // photographed alone.
    ServerAddressSetup setup(prompter, ServerDialogProgram::Registrar, o.connect.settingsPath);
    TFormSetServerIP dlg(setup, &w);
    dlg.show();
    if (!save(&dlg, QStringLiteral("04-server.png"))) return 2;
    dlg.close();
    return 0;
}

}  // namespace oa
