// Stored documents exported to folders: naming rules, subfolders, grade lists, an empty selection, a target
// that cannot be written, and each window through one real path offscreen.
#include "shell_support.h"
#include "support/WindowChild.h"

#include "registrar/documents/DocumentExport.h"
#include "registrar/documents/TFormDocumentExport.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace oa;
using namespace oa::shelltest;
using oa::test::SchoolDatabase;
using oa::test::child;

namespace {

// Returns paths relative to the folder with '/' separators, such as 语文/通知.doc, sorted so
// comparisons do not depend on the order the directory lists them.
QStringList filesUnder(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

// A file that cannot be opened yields a marker value, so the comparison fails and shows the marker
// rather than an empty array.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Fixture per engine. It owns the database, the scripted prompter and a temporary folder for
// exports.
class DocumentExportTest : public oa::test::EngineTest {
protected:
    void SetUp() override
    {
        db = std::make_unique<SchoolDatabase>(GetParam());
        // The four settings keys are cleared, then given known values, so the windows' lists
        // always show one year, the teacher types 教案 and 总结, one department and the grades 七年级 and
        // 八年级.
        for (const char* key : {"xueqi", "wendangtype", "bumenfile", "beikeji"}) clearVar(s(), QString::fromLatin1(key));
        setVar(s(), QStringLiteral("xueqi"), 1, QStringLiteral("2026-2027"));
        setVar(s(), QStringLiteral("wendangtype"), 1, QStringLiteral("教案"));
        setVar(s(), QStringLiteral("wendangtype"), 2, QStringLiteral("总结"));
        setVar(s(), QStringLiteral("bumenfile"), 1, QStringLiteral("教务处"));
        setVar(s(), QStringLiteral("beikeji"), 7, QStringLiteral("七年级"));
        setVar(s(), QStringLiteral("beikeji"), 8, QStringLiteral("八年级"));
    }
    Session& s() { return db->session(); }
    // Takes max(id) right after an insert to find the row just made, so the file row can point at
    // its header row.
    int lastId(const QString& table) { return s().scalar(QStringLiteral("select max(id) from ") + table).toInt(); }

    // Each document is two rows: a header in wendang, and its bytes in wendangFile, linked through
    // fID to the header just inserted. The title carries the original file name and its extension.
    void teacherDoc(const QString& upname, const QString& title, const QByteArray& bytes, const QString& ftype = QStringLiteral("教案"))
    {
        s().exec(QStringLiteral("insert into wendang(years, ftype, title, upname) values('2026-2027', :f, :t, :u)"),
                 {{QStringLiteral("f"), ftype}, {QStringLiteral("t"), title}, {QStringLiteral("u"), upname}});
        s().exec(QStringLiteral("insert into wendangFile(fID, filevalue) values(:id, :v)"),
                 {{QStringLiteral("id"), lastId(QStringLiteral("wendang"))}, {QStringLiteral("v"), bytes}});
    }
    // Print jobs are filed by grade and subject with a fixed title. The file name lives in
    // yinshuaFile next to the bytes.
    void printJob(const QString& grade, const QString& subject, const QString& file, const QByteArray& bytes)
    {
        s().exec(QStringLiteral("insert into yinshua(xueqi, grade, subject, title) values('2026-2027', :g, :s, '试卷')"),
                 {{QStringLiteral("g"), grade}, {QStringLiteral("s"), subject}});
        s().exec(QStringLiteral("insert into yinshuaFile(ziliaoID, FileName, filevalue) values(:id, :n, :v)"),
                 {{QStringLiteral("id"), lastId(QStringLiteral("yinshua"))}, {QStringLiteral("n"), file}, {QStringLiteral("v"), bytes}});
    }
    // Department files always belong to 教务处 in 2026-2027, the department set up in SetUp.
    void departmentFile(const QString& ftype, const QString& title, const QByteArray& bytes)
    {
        s().exec(QStringLiteral("insert into bumenfile(years, bumen, ftype, title) values('2026-2027', '教务处', :f, :t)"),
                 {{QStringLiteral("f"), ftype}, {QStringLiteral("t"), title}});
        s().exec(QStringLiteral("insert into bumenfilevalue(fID, filevalue) values(:id, :v)"),
                 {{QStringLiteral("id"), lastId(QStringLiteral("bumenfile"))}, {QStringLiteral("v"), bytes}});
    }
    // Lesson plans always go under 七年级. Subject and type together name the subfolder the export
    // makes.
    void lessonPlan(const QString& subject, const QString& ftype, const QString& file, const QByteArray& bytes)
    {
        s().exec(QStringLiteral("insert into subject(years, Grade, subject, ftype) values('2026-2027', '七年级', :s, :f)"),
                 {{QStringLiteral("s"), subject}, {QStringLiteral("f"), ftype}});
        s().exec(QStringLiteral("insert into subjectFile(fid, FileName, filevalue) values(:id, :n, :v)"),
                 {{QStringLiteral("id"), lastId(QStringLiteral("subject"))}, {QStringLiteral("n"), file}, {QStringLiteral("v"), bytes}});
    }
    // Answers the save dialog with a name in the folder and the given rule.
    void chooseFolder(const QString& folder, const QString& rule)
    {
        // The save dialog gets a full path and a filter built from the rule. The export writes
        // into the path's folder, as the tests below find their files directly in it.
        p.answer(QStringList{QDir(folder).filePath(QStringLiteral("用下面的规则保存文件")), rule + QStringLiteral(" (*)")});
    }

    std::unique_ptr<SchoolDatabase> db;
    ScriptedPrompter p;
    QTemporaryDir dir;
};

TEST_P(DocumentExportTest, TeacherDocumentsFollowTheChosenRule)
{
    teacherDoc(QStringLiteral("张三"), QStringLiteral("教案.doc"), "doc-bytes");
    teacherDoc(QStringLiteral("李四"), QStringLiteral("计划.docx"), "docx-bytes");
    struct Case {
        const char* rule;
        QStringList files;
    };
    const QList<Case> cases{
        {"姓名", {QStringLiteral("张三.doc"), QStringLiteral("李四.docx")}},
        {"姓名+类型", {QStringLiteral("张三教案.doc"), QStringLiteral("李四教案.docx")}},
        {"姓名+原文件名", {QStringLiteral("张三-教案.doc"), QStringLiteral("李四-计划.docx")}},
    };
    for (const Case& c : cases) {
        // Every rule gets a fresh folder, so files from the previous rule cannot trigger the
        // numbering of duplicates.
        QTemporaryDir out;
        // Clearing the prompter drops the previous case's prompts, so lastText below refers to
        // this run only.
        p.clear();
        chooseFolder(out.path(), QString::fromUtf8(c.rule));
        DocumentExport ex(s(), p);
        const auto r = ex.run(DocumentKind::Teacher, QStringLiteral("2026-2027"), QStringLiteral("教案"));
        EXPECT_EQ(r.found, 2) << c.rule;
        EXPECT_EQ(r.written, 2) << c.rule;
        EXPECT_EQ(filesUnder(out.path()), c.files) << c.rule;
        EXPECT_EQ(p.lastText(), QStringLiteral("2 个文件成功导出")) << c.rule;
        // Sorting puts 张三's file first, since 张 sorts before 李. That file holds doc-bytes under
        // every rule.
        EXPECT_EQ(readAll(QDir(out.path()).filePath(c.files.first())), QByteArray("doc-bytes")) << c.rule;
    }
}

// Under the 姓名 rule both documents would be named 张三.doc. The second is given a number rather than
// replacing the first.
TEST_P(DocumentExportTest, SameTeacherAndExtensionAreNumberedNotOverwritten)
{
    teacherDoc(QStringLiteral("张三"), QStringLiteral("教案.doc"), "first");
    teacherDoc(QStringLiteral("张三"), QStringLiteral("反思.doc"), "second");
    chooseFolder(dir.path(), QStringLiteral("姓名"));
    const auto r = DocumentExport(s(), p).run(DocumentKind::Teacher, QStringLiteral("2026-2027"), QStringLiteral("教案"));
    EXPECT_EQ(r.written, 2);
    // The numbered name sorts first because a space comes before a dot.
    EXPECT_EQ(filesUnder(dir.path()), (QStringList{QStringLiteral("张三 (2).doc"), QStringLiteral("张三.doc")}));
}

TEST_P(DocumentExportTest, NothingFoundNeverAsksForAFolder)
{
    // The only document is of type 总结, so a search for 教案 finds nothing.
    teacherDoc(QStringLiteral("张三"), QStringLiteral("教案.doc"), "x", QStringLiteral("总结"));
    const auto r = DocumentExport(s(), p).run(DocumentKind::Teacher, QStringLiteral("2026-2027"), QStringLiteral("教案"));
    EXPECT_EQ(r.found, 0);
    // A search that finds nothing shows just the one message; the save dialog never opens.
    EXPECT_EQ(p.texts(), QStringList{QStringLiteral("没有查到文件，不能导出")});

    // A cancelled dialog writes nothing and says nothing more.
    p.clear();
    // No dialog answer is queued after the clear, so the save dialog counts as cancelled. Found is
    // 1, written is 0, and the dialog is the only prompt shown.
    const auto cancelled = DocumentExport(s(), p).run(DocumentKind::Teacher, QStringLiteral("2026-2027"), QStringLiteral("总结"));
    EXPECT_EQ(cancelled.found, 1);
    EXPECT_EQ(cancelled.written, 0);
    EXPECT_EQ(p.shown().size(), 1);
    EXPECT_EQ(p.shown().first().kind, Shown::SaveFile);
}

TEST_P(DocumentExportTest, SubfoldersPerDepartmentTypeSubjectAndSubjectType)
{
    // Print jobs are split into subfolders by subject. The 七年级 job is not under 行政, so it is not
    // exported.
    printJob(QStringLiteral("行政"), QStringLiteral("语文"), QStringLiteral("通知.doc"), "a");
    printJob(QStringLiteral("行政"), QStringLiteral("数学"), QStringLiteral("表格.xls"), "b");
    printJob(QStringLiteral("七年级"), QStringLiteral("数学"), QStringLiteral("other.doc"), "c");
    QDir(dir.path()).mkpath(QStringLiteral("print/语文"));   // an existing subfolder is reused
    chooseFolder(dir.filePath(QStringLiteral("print")), QStringLiteral("文件名"));
    auto r = DocumentExport(s(), p).run(DocumentKind::Printing, QStringLiteral("2026-2027"), QStringLiteral("行政"));
    EXPECT_EQ(r.written, 2);
    EXPECT_EQ(filesUnder(dir.filePath(QStringLiteral("print"))), (QStringList{QStringLiteral("数学/表格.xls"), QStringLiteral("语文/通知.doc")}));

    departmentFile(QStringLiteral("计划"), QStringLiteral("学期计划.docx"), "d");
    // This title holds path separators. The file still lands inside the 总结 subfolder under the
    // name shown below, not outside the chosen folder.
    departmentFile(QStringLiteral("总结"), QStringLiteral("../../逃出.doc"), "e");
    chooseFolder(dir.filePath(QStringLiteral("dept")), QStringLiteral("文件名"));
    // The folder only has to exist by the time run is called. The dialog answer is just queued, so
    // making the folder after chooseFolder still works.
    QDir(dir.path()).mkpath(QStringLiteral("dept"));
    r = DocumentExport(s(), p).run(DocumentKind::Department, QStringLiteral("2026-2027"), QStringLiteral("教务处"));
    EXPECT_EQ(r.written, 2);
    EXPECT_EQ(filesUnder(dir.filePath(QStringLiteral("dept"))),
              (QStringList{QStringLiteral("总结/_.._逃出.doc"), QStringLiteral("计划/学期计划.docx")}));

    lessonPlan(QStringLiteral("语文"), QStringLiteral("教案"), QStringLiteral("第一课.doc"), "f");
    QDir(dir.path()).mkpath(QStringLiteral("plan"));
    chooseFolder(dir.filePath(QStringLiteral("plan")), QStringLiteral("文件名"));
    r = DocumentExport(s(), p).run(DocumentKind::LessonPlan, QStringLiteral("2026-2027"), QStringLiteral("七年级"));
    EXPECT_EQ(r.written, 1);
    // Lesson plans get one subfolder per subject and type, joined with a dash.
    EXPECT_EQ(filesUnder(dir.filePath(QStringLiteral("plan"))), QStringList{QStringLiteral("语文-教案/第一课.doc")});
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("plan/语文-教案/第一课.doc"))), QByteArray("f"));
}

TEST_P(DocumentExportTest, AnUnwritableTargetIsReportedAndTheCountIsHonest)
{
    printJob(QStringLiteral("行政"), QStringLiteral("语文"), QStringLiteral("通知.doc"), "a");
    printJob(QStringLiteral("行政"), QStringLiteral("数学"), QStringLiteral("表格.xls"), "b");
    {
        // The block closes the file before the export runs. The empty file named 语文 then stands
        // where the subject's subfolder has to be made.
        QFile blocker(dir.filePath(QStringLiteral("语文")));   // a file where the subject's folder should go
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    chooseFolder(dir.path(), QStringLiteral("文件名"));
    // The first failure is answered 重试, which fails again, and the second 跳过. That is why exactly
    // two choice prompts are shown.
    p.answer(QStringLiteral("重试")).answer(QStringLiteral("跳过"));
    const auto r = DocumentExport(s(), p).run(DocumentKind::Printing, QStringLiteral("2026-2027"), QStringLiteral("行政"));
    EXPECT_EQ(r.found, 2);
    EXPECT_EQ(r.written, 1);
    EXPECT_EQ(r.skipped, QStringList{QStringLiteral("语文/通知.doc")});
    int asked = 0;
    for (const Shown& sh : p.shown()) asked += sh.kind == Shown::Choice;
    EXPECT_EQ(asked, 2);
    // The final message gives the written count, then the skipped count and each skipped path on
    // its own line.
    EXPECT_EQ(p.lastText(), QStringLiteral("1 个文件成功导出\n1 个文件没有导出：\n语文/通知.doc"));

    // A folder that does not exist is refused before anything is read.
    p.clear();
    // The chosen path sits in a folder that does not exist, so the run is refused before any
    // document is read or written.
    chooseFolder(dir.filePath(QStringLiteral("gone")), QStringLiteral("文件名"));
    const auto missing = DocumentExport(s(), p).run(DocumentKind::Printing, QStringLiteral("2026-2027"), QStringLiteral("行政"));
    EXPECT_EQ(missing.written, 0);
    EXPECT_TRUE(p.lastText().startsWith(QStringLiteral("文件夹不存在：")));
}

TEST_P(DocumentExportTest, WindowsFillTheirListsAndExport)
{
    printJob(QStringLiteral("行政"), QStringLiteral("语文"), QStringLiteral("通知.doc"), "a");
    TFormYinShuaFile w(s(), p);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("印刷文件导出"));
    EXPECT_EQ(w.objectName(), QStringLiteral("TFormYinShuaFile"));
    QStringList grades;
    for (int i = 0; i < child<QComboBox>(w, "ComboBox2")->count(); ++i) grades << child<QComboBox>(w, "ComboBox2")->itemText(i);
    // The grade list is the two beikeji grades followed by 行政, which is added for print jobs.
    EXPECT_EQ(grades, (QStringList{QStringLiteral("七年级"), QStringLiteral("八年级"), QStringLiteral("行政")}));
    EXPECT_EQ(child<QComboBox>(w, "ComboBox1")->currentText(), QStringLiteral("2026-2027"));
    child<QComboBox>(w, "ComboBox2")->setCurrentText(QStringLiteral("行政"));
    // The open-folder button stays disabled until an export has written to a folder.
    EXPECT_FALSE(child<QPushButton>(w, "ButtonOpenFolder")->isEnabled());
    chooseFolder(dir.path(), QStringLiteral("文件名"));
    w.resize(800, 600);
    w.show();
    QTest::mouseClick(child<QPushButton>(w, "Button1"), Qt::LeftButton);
    EXPECT_EQ(p.lastText(), QStringLiteral("1 个文件成功导出"));
    EXPECT_EQ(filesUnder(dir.path()), QStringList{QStringLiteral("语文/通知.doc")});
    // The progress bar is back at 0 once the export finishes.
    EXPECT_EQ(child<QProgressBar>(w, "ProgressBar1")->value(), 0);
    EXPECT_TRUE(child<QPushButton>(w, "ButtonOpenFolder")->isEnabled());
    EXPECT_EQ(w.lastFolder(), QDir(dir.path()).absolutePath());
    // Panel1 is centred across the width, less 15, and placed a quarter of the way down. In an
    // 800×600 window a 400-wide panel sits at x = (800 − 400 − 15) / 2 = 192 and y = 150.
    EXPECT_EQ(child<QWidget>(w, "Panel1")->x(), (800 - child<QWidget>(w, "Panel1")->width() - 15) / 2);
    EXPECT_EQ(child<QWidget>(w, "Panel1")->y(), 600 / 4);

    struct Named {
        std::unique_ptr<TFormDocumentExport> w;
        QString caption;
        QString label2;
        QString form;
    };
    // The three other export windows share the base class. Each check below holds for every one of
    // them.
    Named others[] = {
        {std::make_unique<TFormTeacherFile>(s(), p), QStringLiteral("教师文件批量下载"), QStringLiteral("类别："), QStringLiteral("TFormTeacherFile")},
        {std::make_unique<TFormBuMenFiles>(s(), p), QStringLiteral("部门文件导出"), QStringLiteral("类别："), QStringLiteral("TFormBuMenFiles")},
        {std::make_unique<TFormBeiKeFile>(s(), p), QStringLiteral("备课文件批量导出"), QStringLiteral("年级："), QStringLiteral("TFormBeiKeFile")},
    };
    for (const Named& n : others) {
        EXPECT_EQ(n.w->windowTitle(), n.caption);
        EXPECT_EQ(n.w->objectName(), n.form);
        EXPECT_EQ(child<QLabel>(*n.w, "Label2")->text(), n.label2);
        EXPECT_GT(child<QComboBox>(*n.w, "ComboBox2")->count(), 0) << n.caption.toStdString();
    }
    // Teacher document types follow the wendangtype order, so index 1 is the second type, 总结.
    EXPECT_EQ(child<QComboBox>(*others[0].w, "ComboBox2")->itemText(1), QStringLiteral("总结"));
    // The lesson-plan list holds only the two beikeji grades.
    EXPECT_EQ(child<QComboBox>(*others[2].w, "ComboBox2")->count(), 2);   // no 行政 for lesson plans
}

OA_INSTANTIATE_ENGINES(DocumentExportTest);

}  // namespace
