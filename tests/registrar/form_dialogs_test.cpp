// The modal form dialogs share their keyboard habits: Enter never commits an empty or untouched form, Enter in
// a filled one presses the dialog's default button, and Enter on a focused button presses that button only.
#include "students_support.h"

#include "common/ui/FormDialog.h"
#include "common/ui/TFormSetServerIP.h"
#include "registrar/students/TFormAddOneStu.h"
#include "registrar/students/TFormStudentBianDong.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

using namespace oa;
using namespace oa::students_test;

namespace {

// Looks a child up by object name and records a non-fatal failure naming it when it is missing;
// the pointer, possibly null, is still returned because an `ASSERT` cannot stop a function that
// returns a value, so callers that go on must check it themselves.
template <typename T>
T* part(QObject* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(c) << name;
    return c;
}

class FormDialogsTest : public StudentsTest {
public:
    void SetUp() override
    {
        // The base setup runs first because both helpers are built from its session and prompter.
        StudentsTest::SetUp();
        changes = std::make_unique<StudentChanges>(s(), prompter);
        setup = std::make_unique<ServerAddressSetup>(prompter, ServerDialogProgram::Registrar, settingsPath());
    }
    // The settings file sits in this fixture's temporary directory, so its existence is what the
    // server dialog's commit check tests and what the cleanup removes.
    QString settingsPath() const { return dir.filePath(QStringLiteral("zembraWebOA.ini")); }
    // The dialog as the user meets it, and whether it committed what it commits.
    struct Opened {
        // Owns the dialog for the whole case; it is destroyed when the `Opened` value goes out of
        // scope at the end of each loop pass.
        std::unique_ptr<FormDialog> dlg;
        // Evaluated after the key press, not when the dialog opens.
        std::function<bool()> committed;
    };
    // Opens the status change for student `chen`; it has committed once that student's 是否离校 column
    // holds 是.
    Opened statusChange()
    {
        auto d = std::make_unique<TFormStudentBianDong>(*changes, s());
        d->FormShow(chen);
        return {std::move(d), [this] { return student(chen).value(u("是否离校")).toString() == u("是"); }};
    }
    // The student count is taken before any key is pressed, so the commit check is simply "the
    // count grew", whatever row the dialog adds.
    Opened enrolment()
    {
        auto d = std::make_unique<TFormAddOneStu>(*changes, s());
        d->FormShow(kYear, u("初一级"), u("03班"));
        const int before = count(s(), QStringLiteral("select count(*) from students"));
        return {std::move(d), [this, before] { return count(s(), QStringLiteral("select count(*) from students")) > before; }};
    }
    // No `FormShow` here; this dialog commits by writing the settings file, so its existence is
    // the check.
    Opened serverAddress()
    {
        auto d = std::make_unique<TFormSetServerIP>(*setup);
        return {std::move(d), [this] { return QFileInfo::exists(settingsPath()); }};
    }

    QTemporaryDir dir;
    std::unique_ptr<StudentChanges> changes;
    std::unique_ptr<ServerAddressSetup> setup;
};

// One row of the Enter table: how to open the dialog, what to type into it, which control has the
// focus when Return is pressed, and whether that press should commit.
struct EnterCase {
    const char* what;
    // A pointer to a fixture method, so the table can name an opener without an instance; the loop
    // calls it through `this->*`.
    FormDialogsTest::Opened (FormDialogsTest::*open)();
    std::function<void(QDialog&, const QString& address)> fill;   // empty: the form as it opened
    const char* pressedIn;                                        // the control that has the focus
    bool commits;
};

}  // namespace

TEST_P(FormDialogsTest, EnterCommitsOnlyAFilledFormThroughItsDefaultButton)
{
    // Makes a fill step that types the given change kind into the editable kind combo box, so
    // several rows can share it with different texts.
    const auto kind = [](const QString& k) {
        return [k](QDialog& d, const QString&) { part<QComboBox>(&d, "ComboBoxLeiXing")->setEditText(k); };
    };
    const auto student = [](QDialog& d, const QString&) {
        part<QLineEdit>(&d, "EditNumber")->setText(QStringLiteral("7"));
        part<QLineEdit>(&d, "EditName")->setText(u("新生甲"));
    };
    // The test database's own address, typed into the server dialog by the case that expects a
    // connect.
    const QString address = db->url().display();
    const EnterCase cases[] = {
        {"status change as opened: one Enter in the empty kind field", &FormDialogsTest::statusChange, {}, "ComboBoxLeiXing", false},
        {"status change with a date but no kind", &FormDialogsTest::statusChange,
         [](QDialog& d, const QString&) { part<QLineEdit>(&d, "EditDate")->setText(QStringLiteral("2026-09-01")); }, "EditDate", false},
        {"status change with a kind typed", &FormDialogsTest::statusChange, kind(u("转学")), "ComboBoxLeiXing", true},
        {"status change: Enter on the focused close button", &FormDialogsTest::statusChange, kind(u("转学")), "ButtonClose", false},
        {"status change: deleting scores is asked first, default No", &FormDialogsTest::statusChange,
         [](QDialog& d, const QString&) {
             part<QComboBox>(&d, "ComboBoxLeiXing")->setEditText(u("退学"));
             part<QRadioButton>(&d, "RadioDelete")->setChecked(true);
         },
         "EditQuXiang", false},
        {"enrolment as opened: Enter on 性别", &FormDialogsTest::enrolment, {}, "ComboBoxSex", false},
        {"enrolment with a number and no name", &FormDialogsTest::enrolment,
         [](QDialog& d, const QString&) { part<QLineEdit>(&d, "EditNumber")->setText(QStringLiteral("7")); }, "ComboBoxSex", false},
        {"enrolment filled: Enter in 学号 walks on", &FormDialogsTest::enrolment, student, "EditNumber", false},
        {"enrolment filled: Enter on 性别 saves", &FormDialogsTest::enrolment, student, "ComboBoxSex", true},
        {"enrolment filled: Enter on the focused close button", &FormDialogsTest::enrolment, student, "BitBtnClose", false},
        {"server address emptied", &FormDialogsTest::serverAddress,
         [](QDialog& d, const QString&) { part<QLineEdit>(&d, "EditIP")->clear(); }, "EditKey", false},
        {"server address typed: Enter in the key field connects", &FormDialogsTest::serverAddress,
         [](QDialog& d, const QString& a) { part<QLineEdit>(&d, "EditIP")->setText(a); }, "EditKey", true},
    };
    for (const EnterCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case so that a failure message lists only the prompts this case raised.
        prompter.clear();
        Opened o = (this->*c.open)();
        QDialog& d = *o.dlg;
        // Shown before filling and focusing, so that `setFocus` and the key click act on a visible
        // window.
        d.show();
        if (c.fill) c.fill(d, address);
        QWidget* in = part<QWidget>(&d, c.pressedIn);
        ASSERT_TRUE(in);
        in->setFocus();
        QWidget* target = in;
        // For an editable combo box the key goes to its inner line edit, where typing actually
        // happens; a combo box without a line edit gets the key itself.
        if (auto* combo = qobject_cast<QComboBox*>(in); combo && combo->lineEdit()) target = combo->lineEdit();
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_EQ(o.committed(), c.commits) << prompter.texts().join(QLatin1Char('|')).toStdString();
        // Checked in every case: a `QPushButton` with auto-default on in a `QDialog` becomes the
        // default while it has the focus, which would let Return press it instead of the dialog's
        // default button.
        for (QPushButton* b : d.findChildren<QPushButton*>()) EXPECT_FALSE(b->autoDefault()) << b->text().toStdString();
        // All three undo steps run whichever dialog committed; each leaves the database and the
        // settings file unchanged when its dialog wrote nothing.
        if (c.commits) {
            // Undo what was committed so the next case starts from the same school.
            s().exec(u("update students set 是否离校='' where id=:id"), {{QStringLiteral("id"), chen}});
            s().exec(QStringLiteral("delete from students where Uname=:u"), {{QStringLiteral("u"), u("新生甲")}});
            QFile::remove(settingsPath());
        }
    }
}

// The first half checks the untouched form for `chen`; the second half reuses the same dialog
// object, reloaded by `FormShow` for another student.
TEST_P(FormDialogsTest, EnterInTheEmptyStatusFormChangesNoRow)
{
    TFormStudentBianDong dlg(*changes, s());
    dlg.FormShow(chen);
    dlg.show();
    const QSqlRecord before = student(chen);
    QTest::keyClick(part<QComboBox>(&dlg, "ComboBoxLeiXing")->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    // A result of 0 means the dialog was not accepted, and it is still open.
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(student(chen), before);
    // The student's scores are still there, so an empty form deleted none of them.
    EXPECT_EQ(scoresOf(kYear, u("01班"), 1, u("陈一")), 2);
    EXPECT_TRUE(prompter.texts().isEmpty());
    // Reopened for a student who has left, the stored change is shown: untouched, Enter saves nothing again.
    s().exec(u("update students set 是否离校='是', biandongleixing=:k where id=:id"), {{QStringLiteral("k"), u("转学")}, {QStringLiteral("id"), li}});
    dlg.FormShow(li);
    const QSqlRecord left = student(li);
    QTest::keyClick(part<QComboBox>(&dlg, "ComboBoxLeiXing")->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(student(li), left);
    EXPECT_TRUE(prompter.texts().isEmpty());
}

OA_INSTANTIATE_ENGINES(FormDialogsTest);
