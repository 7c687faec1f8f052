// Stored documents written into a folder: clean names, numbered duplicates, retry and skip, honest counts,
// one row at a time from the database.
#include "TestDb.h"

#include "common/files/BlobExporter.h"
#include "common/ui/Prompter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <functional>

using namespace oa;
using namespace oa::test;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file under a folder, relative, sorted.
QStringList filesUnder(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

// A prompter that runs a step of the test when asked what to do about a failed write, then answers.
class ActingPrompter : public ScriptedPrompter {
public:
    std::function<int()> onChoose;
    int choose(const QString& caption, const QString& text, const QStringList& buttons) override
    {
        ScriptedPrompter::choose(caption, text, buttons);
        return onChoose();
    }
};

}  // namespace

TEST(BlobExporterNames, PathPartsAreCleaned)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"教案.doc", "教案.doc"},
        {"a/b\\c", "a_b_c"},
        {"x:*?\"<>|y", "x_______y"},
        {"..", "_"},
        {".", "_"},
        {"...", "_"},
        {"name. .", "name"},
        {"  张三  ", "张三"},
        {"", "_"},
        {"CON", "_CON"},
        {"con.txt", "_con.txt"},
        {"COM1.doc", "_COM1.doc"},
        {"COMA.doc", "COMA.doc"},
        {"console.doc", "console.doc"},
        {"tab\there", "tab_here"},
        {"a..b.doc", "a..b.doc"},
        {".hidden", "hidden"},
        {"../../x.doc", "_.._x.doc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cleanPathPart(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(BlobExporterNames, SuffixIsTheRealExtension)
{
    struct Case {
        const char* name;
        const char* suffix;
    };
    const Case cases[] = {
        {"教案.doc", ".doc"},   {"教案.docx", ".docx"}, {"报告.xlsx", ".xlsx"}, {"a.b.tar.gz", ".gz"},
        {"readme", ""},         {".profile", ""},       {"a.", ""},             {"dir.d/readme", ""},
        {"dir.d\\file.txt", ".txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(fileSuffix(QString::fromUtf8(c.name)), QString::fromUtf8(c.suffix)) << c.name;
    EXPECT_EQ(numberedName(QStringLiteral("张三.doc"), 2), QStringLiteral("张三 (2).doc"));
    EXPECT_EQ(numberedName(QStringLiteral("readme"), 3), QStringLiteral("readme (3)"));
}

TEST(BlobExporterWrite, DuplicatesAreNumberedAndSubfoldersMadeInsideTheTarget)
{
    QTemporaryDir dir;
    ScriptedPrompter p;
    BlobExporter ex(p, dir.path());
    EXPECT_EQ(ex.write({QStringLiteral("张三.doc")}, "one"), BlobExporter::Outcome::Written);
    EXPECT_EQ(ex.write({QStringLiteral("张三.doc")}, "two"), BlobExporter::Outcome::Written);
    EXPECT_EQ(ex.write({QStringLiteral("张三.DOC")}, "three"), BlobExporter::Outcome::Written);   // one file on Windows
    EXPECT_EQ(ex.write({QStringLiteral("语文"), QStringLiteral("a.doc")}, "four"), BlobExporter::Outcome::Written);
    EXPECT_EQ(ex.write({QStringLiteral(".."), QStringLiteral(".."), QStringLiteral("x/../y.txt")}, "five"),
              BlobExporter::Outcome::Written);
    EXPECT_EQ(ex.write({QStringLiteral("")}, QByteArray()), BlobExporter::Outcome::Written);   // "_" is a folder now
    EXPECT_EQ(ex.written(), 6);
    EXPECT_TRUE(ex.skipped().isEmpty());
    EXPECT_TRUE(p.shown().isEmpty());
    EXPECT_EQ(filesUnder(dir.path()),
              (QStringList{QStringLiteral("_ (2)"), QStringLiteral("_/_/x_.._y.txt"), QStringLiteral("张三 (2).doc"),
                           QStringLiteral("张三 (3).DOC"), QStringLiteral("张三.doc"), QStringLiteral("语文/a.doc")}));
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("张三.doc"))), QByteArray("one"));
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("张三 (2).doc"))), QByteArray("two"));
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("张三 (3).DOC"))), QByteArray("three"));
}

TEST(BlobExporterWrite, AFileFromAnEarlierExportIsReplacedAndAnExistingSubfolderReused)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("语文"));
    {
        QFile old(dir.filePath(QStringLiteral("语文/a.doc")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content, longer than the new");
    }
    ScriptedPrompter p;
    BlobExporter ex(p, dir.path());
    EXPECT_EQ(ex.write({QStringLiteral("语文"), QStringLiteral("a.doc")}, "new"), BlobExporter::Outcome::Written);
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("语文/a.doc"))), QByteArray("new"));
    EXPECT_EQ(filesUnder(dir.path()), QStringList{QStringLiteral("语文/a.doc")});
    EXPECT_TRUE(p.shown().isEmpty());
}

// A file where a subfolder should go: nothing can be written under it until the file is gone.
void block(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(BlobExporterWrite, AFailedWriteIsReportedByNameAndRetriedOrSkipped)
{
    QTemporaryDir dir;
    block(dir.filePath(QStringLiteral("语文")));
    ActingPrompter p;
    int asked = 0;
    p.onChoose = [&] {
        ++asked;
        if (asked == 1) return 0;                                  // 重试, still blocked
        QFile::remove(dir.filePath(QStringLiteral("语文")));        // the user clears the way
        return 0;                                                  // 重试
    };
    BlobExporter ex(p, dir.path());
    EXPECT_EQ(ex.write({QStringLiteral("语文"), QStringLiteral("张三.doc")}, "content"), BlobExporter::Outcome::Written);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(ex.written(), 1);
    ASSERT_EQ(p.shown().size(), 2);
    EXPECT_EQ(p.shown().first().kind, Shown::Choice);
    EXPECT_TRUE(p.shown().first().text.startsWith(
        QStringLiteral("打开文件错误，请检查是否已打开存在文件,如果是,请先关闭！\n")));
    EXPECT_TRUE(p.shown().first().text.contains(QStringLiteral("张三.doc")));
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("语文/张三.doc"))), QByteArray("content"));

    // 跳过: nothing written, the name is kept for the closing message, the next document goes on.
    block(dir.filePath(QStringLiteral("数学")));
    p.onChoose = [] { return 1; };
    EXPECT_EQ(ex.write({QStringLiteral("数学"), QStringLiteral("李四.doc")}, "x"), BlobExporter::Outcome::Skipped);
    EXPECT_EQ(ex.write({QStringLiteral("王五.doc")}, "y"), BlobExporter::Outcome::Written);
    EXPECT_EQ(ex.written(), 2);
    EXPECT_EQ(ex.skipped(), QStringList{QStringLiteral("数学/李四.doc")});
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("数学"))).isFile());

    // Closing the box counts as 跳过; 停止 ends the export.
    p.onChoose = [] { return -1; };
    EXPECT_EQ(ex.write({QStringLiteral("数学"), QStringLiteral("李四.doc")}, "x"), BlobExporter::Outcome::Skipped);
    p.onChoose = [] { return 2; };
    EXPECT_EQ(ex.write({QStringLiteral("数学"), QStringLiteral("李四.doc")}, "x"), BlobExporter::Outcome::Stopped);
    EXPECT_TRUE(ex.stopped());
    EXPECT_EQ(ex.write({QStringLiteral("赵六.doc")}, "z"), BlobExporter::Outcome::Stopped);
    EXPECT_EQ(ex.written(), 2);
    EXPECT_EQ(ex.skipped().size(), 3);
}

TEST(BlobExporterWrite, AFileCannotBecomeAFolderOfTheSameName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("张三.doc")));
    ScriptedPrompter p;
    BlobExporter ex(p, dir.path());
    EXPECT_EQ(ex.write({QStringLiteral("张三.doc")}, "x"), BlobExporter::Outcome::Written);
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("张三 (2).doc"))), QByteArray("x"));
    EXPECT_TRUE(p.shown().isEmpty());
}

TEST(BlobExporterWrite, ASubfolderThatCannotBeMadeIsAWriteFailure)
{
    QTemporaryDir dir;
    {
        block(dir.filePath(QStringLiteral("语文")));
    }
    ScriptedPrompter p;
    p.answer(QStringLiteral("跳过"));
    BlobExporter ex(p, dir.path());
    EXPECT_EQ(ex.write({QStringLiteral("语文"), QStringLiteral("a.doc")}, "x"), BlobExporter::Outcome::Skipped);
    EXPECT_EQ(ex.written(), 0);
    EXPECT_TRUE(p.lastText().contains(QStringLiteral("不能建立文件夹")));
}

TEST(BlobExporterWrite, MissingFolderIsNotATarget)
{
    QTemporaryDir dir;
    EXPECT_TRUE(BlobExporter::folderExists(dir.path()));
    EXPECT_FALSE(BlobExporter::folderExists(dir.filePath(QStringLiteral("nowhere"))));
    EXPECT_FALSE(BlobExporter::folderExists(QString()));
}

class BlobExporterRows : public EngineTest {
protected:
    void SetUp() override
    {
        db = std::make_unique<TestDatabase>(GetParam());
        const QString blob = GetParam() == Engine::PostgreSQL ? QStringLiteral("bytea") : QStringLiteral("blob");
        s().execRaw(QStringLiteral("create table docs (id int, upname varchar(50), title varchar(250), filevalue ")
                    + blob + QLatin1Char(')'));
        const QList<QPair<QString, QString>> rows{{QStringLiteral("张三"), QStringLiteral("教案.doc")},
                                                  {QStringLiteral("李四"), QStringLiteral("计划.docx")},
                                                  {QStringLiteral("张三"), QStringLiteral("总结.doc")},
                                                  {QStringLiteral("王'五"), QStringLiteral("a/b.txt")}};
        int id = 0;
        for (const auto& r : rows) {
            ++id;
            QByteArray bytes(1000 + id, char(id));
            bytes[0] = '\0';   // binary content survives
            s().exec(QStringLiteral("insert into docs(id, upname, title, filevalue) values(:id, :u, :t, :v)"),
                     {{QStringLiteral("id"), id}, {QStringLiteral("u"), r.first}, {QStringLiteral("t"), r.second},
                      {QStringLiteral("v"), bytes}});
        }
    }
    Session& s() { return db->session(); }
    std::unique_ptr<TestDatabase> db;
};

TEST_P(BlobExporterRows, EveryRowIsWrittenInOrderWithProgress)
{
    QTemporaryDir dir;
    ScriptedPrompter p;
    BlobExporter ex(p, dir.path());
    Statement st = s().exec(QStringLiteral("select * from docs order by id"));
    QList<int> progress;
    const int rows = ex.exportRows(
        st, QStringLiteral("filevalue"),
        [](const QSqlRecord& r) {
            const QString title = r.value(QStringLiteral("title")).toString();
            return QStringList{r.value(QStringLiteral("upname")).toString() + fileSuffix(title)};
        },
        [&](int k) { progress << k; });
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(progress, (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(ex.written(), 4);
    EXPECT_EQ(filesUnder(dir.path()), (QStringList{QStringLiteral("张三 (2).doc"), QStringLiteral("张三.doc"),
                                                   QStringLiteral("李四.docx"), QStringLiteral("王'五.txt")}));
    QByteArray first(1001, char(1));
    first[0] = '\0';
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("张三.doc"))), first);
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("张三 (2).doc"))).size(), 1003);
}

TEST_P(BlobExporterRows, StopLeavesTheRestUnreadAndTheCountHonest)
{
    QTemporaryDir dir;
    block(dir.filePath(QStringLiteral("2")));   // the second document cannot be written

    ScriptedPrompter p;
    p.answer(QStringLiteral("停止"));
    BlobExporter ex(p, dir.path());
    Statement st = s().exec(QStringLiteral("select * from docs order by id"));
    const int rows = ex.exportRows(st, QStringLiteral("FILEVALUE"), [](const QSqlRecord& r) {
        return QStringList{r.value(QStringLiteral("id")).toString(), QStringLiteral("doc.bin")};
    });
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(ex.written(), 1);
    EXPECT_TRUE(ex.stopped());
    EXPECT_EQ(ex.skipped(), QStringList{QStringLiteral("2/doc.bin")});
    EXPECT_EQ(filesUnder(dir.path()), (QStringList{QStringLiteral("1/doc.bin"), QStringLiteral("2")}));
}

OA_INSTANTIATE_ENGINES(BlobExporterRows);
