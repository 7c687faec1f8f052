/*
 * Seeds a fresh school database for each test with the lookup lists the student windows read, a
 * roll of eight students over two years, and four score rows. It also gives helpers that write
 * those rows and count what is stored. StudentsTest::SetUp builds the database from the test
 * parameter, then fills the lists, the students and the scores, in that order, through the one
 * Session that s() returns. Each student's id is kept in a fixture field so that a test can read
 * that row back with student(). scoresOf reads the matching score rows back through the same
 * session.
 */
#pragma once
// A small school for the student-roll tests: the lists the windows read, a handful of students over two
// years with scores, and helpers that count rows.
#include "TestDb.h"

#include "common/ui/Prompter.h"

#include <QSqlRecord>
#include <memory>

namespace oa::students_test {

// Turns a UTF-8 literal into a QString, so the Chinese SQL column names and values in these files
// reach Qt unchanged.
inline QString u(const char* s) { return QString::fromUtf8(s); }
// An empty but non-null QString, used where a column must hold '' and not NULL. The left field of
// Kid depends on exactly that difference.
inline QString e() { return QString::fromLatin1("", 0); }
inline const QString kLast = QStringLiteral("2025-2026");
// kYear is the only value written to the nowxueqi list below. kLast and kNext are the terms before
// and after it.
inline const QString kYear = QStringLiteral("2026-2027");
inline const QString kNext = QStringLiteral("2027-2028");

// Replaces the whole list named key. The delete runs first, so calling this again leaves no stale
// or duplicate entries. The values are numbered from 1 in vid in the order given, and vname1 and
// shuoming get ''.
inline void setList(Session& s, const QString& key, const QStringList& values)
{
    s.exec(QStringLiteral("delete from varset where name=:name"), {{QStringLiteral("name"), key}});
    for (int i = 0; i < values.size(); ++i)
        s.exec(QStringLiteral("insert into varset(name,vid,vname,vname1,shuoming) values(:name,:vid,:vname,:e,:e)"),
               {{QStringLiteral("name"), key}, {QStringLiteral("vid"), i + 1}, {QStringLiteral("vname"), values[i]},
                {QStringLiteral("e"), e()}});
}

// One row of students. The fields are in the order SetUp's brace initialisers fill them: years,
// grade, cls, number, name, left, then jifen. Li's third-from-last value 否 therefore lands in
// jifen.
struct Kid {
    QString years, grade, cls;
    // A QVariant because it is bound as is for Number and seat, and is also turned into text for
    // the default kaohao.
    QVariant number;
    QString name;
    QVariant left;          // 是否离校: '' in school, '是' left, NULL neither
    // Defaults to 是, meaning counted. Only rows given 否 count toward the 不计分 totals the list
    // window shows.
    QString jifen = QStringLiteral("是");
    // When left empty, addKid stores "K" followed by the number, for example K3 for number 3.
    QString kaohao;
};

// Inserts one student and fills every other column with a fixed value: sex 男, room 01, seat equal
// to the number, one address and ID number, and a birthday of 2013-05-12. The 学籍号 (tongyibianhao)
// is "G" plus the first eight hex digits of the name's UTF-8 bytes. For O'Brien the bytes 4f 27 42
// 72 give G4f274272.
inline int addKid(Session& s, const Kid& k)
{
    s.exec(u("insert into students(Years,grade,class,Number,Uname,sex,jifen,是否离校,tongyibianhao,kaohao,shishihao,zuoweihao,"
             "jiatingdizhi,身份证号码,外地生类别,外地生性质,upName,biandongleixing,password,birthday) "
             "values(:y,:g,:c,:n,:u,:sex,:j,:left,:tyb,:k,:room,:seat,:addr,:idno,:cat,:nat,:up,:kind,:pw,:bd)"),
           {{QStringLiteral("y"), k.years}, {QStringLiteral("g"), k.grade}, {QStringLiteral("c"), k.cls},
            {QStringLiteral("n"), k.number}, {QStringLiteral("u"), k.name}, {QStringLiteral("sex"), u("男")},
            {QStringLiteral("j"), k.jifen}, {QStringLiteral("left"), k.left},
            {QStringLiteral("tyb"), QStringLiteral("G") + k.name.toUtf8().toHex().left(8)},
            {QStringLiteral("k"), k.kaohao.isEmpty() ? QStringLiteral("K") + k.number.toString() : k.kaohao},
            {QStringLiteral("room"), QStringLiteral("01")}, {QStringLiteral("seat"), k.number},
            {QStringLiteral("addr"), u("广州市天河路1号")}, {QStringLiteral("idno"), QStringLiteral("440106201301011234")},
            {QStringLiteral("cat"), u("省内")}, {QStringLiteral("nat"), u("外地生")}, {QStringLiteral("up"), u("文件:名单.xls")},
            {QStringLiteral("kind"), e()}, {QStringLiteral("pw"), QStringLiteral("123456")},
            {QStringLiteral("bd"), QDateTime(QDate(2013, 5, 12), QTime(0, 0))}});
    // Returns the new row's id as the largest id in the table. This holds only while ids grow and
    // nothing else inserts in between.
    return s.scalar(QStringLiteral("select max(id) from students")).toInt();
}

// Adds one score row. tongyibianhao is always TYB, so a score belongs to a student only through
// years, class, number and name. That is how scoresOf matches them, and it is why renumbering a
// student must carry the scores along.
inline void addScore(Session& s, const QString& years, const QString& grade, const QString& cls, int number,
                     const QString& name, const QString& test, const QString& subject, double score)
{
    s.exec(QStringLiteral("insert into stuscore(tongyibianhao,Years,grade,class,Number,Uname,jifen,sex,TestName,subject,score) "
                          "values(:t,:y,:g,:c,:n,:u,:j,:sex,:test,:subj,:score)"),
           {{QStringLiteral("t"), QStringLiteral("TYB")}, {QStringLiteral("y"), years}, {QStringLiteral("g"), grade},
            {QStringLiteral("c"), cls}, {QStringLiteral("n"), number}, {QStringLiteral("u"), name},
            {QStringLiteral("j"), u("是")}, {QStringLiteral("sex"), u("男")}, {QStringLiteral("test"), test},
            {QStringLiteral("subj"), subject}, {QStringLiteral("score"), score}});
}

// Runs a query whose first value is a count and returns it as an int.
inline int count(Session& s, const QString& sql, const Params& p = {}) { return s.scalar(sql, p).toInt(); }

// The lists, and this roll:
//   2026-2027 初一级 01班: 1 陈一 (in school), 2 李二 (in school, not counted), 3 O'Brien (in school),
//                          4 王四 (left), 5 赵五 (status NULL)
//   2026-2027 初一级 02班: 1 陈一 (in school: the same name as in 01班)
//   2026-2027 初二级 01班: 1 黄三 (in school)
//   2025-2026 初一级 01班: 1 陈一 (last year)
// 陈一 of 01班 has two scores this year and one last year.
class StudentsTest : public oa::test::EngineTest {
protected:
    void SetUp() override
    {
        // GetParam() picks the database engine, so every test of this fixture runs once for each
        // engine it is instantiated with.
        db = std::make_unique<oa::test::SchoolDatabase>(GetParam());
        // The lists must exist before any window is built, because the windows fill their
        // selectors from varset.
        setList(s(), QStringLiteral("xueqi"), {kLast, kYear, kNext});
        setList(s(), QStringLiteral("nowxueqi"), {kYear});
        setList(s(), QStringLiteral("grade"), {u("初一级"), u("初二级"), u("初三级")});
        setList(s(), QStringLiteral("class"), {u("01班"), u("02班"), u("03班")});
        setList(s(), QStringLiteral("TestName"), {u("期中考试"), u("期末考试")});
        setList(s(), QStringLiteral("subject"), {u("语文"), u("数学"), u("英语")});
        setList(s(), QStringLiteral("studentquxiang"), {u("转学"), u("退学")});
        // Chen (陈一 of 01班) is the student with the scores. The same name also appears in 02班 and
        // in last year's roll, which lets tests check that an edit touches only the matching year,
        // class and number.
        chen = addKid(s(), {kYear, u("初一级"), u("01班"), 1, u("陈一"), e()});
        li = addKid(s(), {kYear, u("初一级"), u("01班"), 2, u("李二"), e(), u("否")});
        obrien = addKid(s(), {kYear, u("初一级"), u("01班"), 3, u("O'Brien"), e()});
        wang = addKid(s(), {kYear, u("初一级"), u("01班"), 4, u("王四"), u("是"), u("否")});
        // A null QVariant of QString type is bound as NULL, which is neither '' (in school) nor 是
        // (left). Zhao is therefore left out of both the in-school and the left listings.
        zhao = addKid(s(), {kYear, u("初一级"), u("01班"), 5, u("赵五"), QVariant(QMetaType::fromType<QString>())});
        chen2 = addKid(s(), {kYear, u("初一级"), u("02班"), 1, u("陈一"), e()});
        huang = addKid(s(), {kYear, u("初二级"), u("01班"), 1, u("黄三"), e()});
        chenLast = addKid(s(), {kLast, u("初一级"), u("01班"), 1, u("陈一"), e()});
        // Chen of 01班 gets two scores this year and one last year. The 02班 student of the same
        // name gets a single score of 60.
        addScore(s(), kYear, u("初一级"), u("01班"), 1, u("陈一"), u("期中考试"), u("语文"), 90);
        addScore(s(), kYear, u("初一级"), u("01班"), 1, u("陈一"), u("期中考试"), u("数学"), 80);
        addScore(s(), kLast, u("初一级"), u("01班"), 1, u("陈一"), u("期末考试"), u("语文"), 70);
        addScore(s(), kYear, u("初一级"), u("02班"), 1, u("陈一"), u("期中考试"), u("语文"), 60);
    }
    // Every helper and window in these tests shares this session. It is usable only after SetUp
    // has set db.
    Session& s() { return db->session(); }
    // Returns an empty record when no row has that id, so value() then yields an invalid QVariant
    // instead of failing.
    QSqlRecord student(int id)
    {
        const auto r = s().rows(QStringLiteral("select * from students where id=:id"), {{QStringLiteral("id"), id}});
        return r.isEmpty() ? QSqlRecord() : r.first();
    }
    // Counts score rows by the four columns that tie a score to a student. For example, after Chen
    // moves to 03班, scoresOf(kYear, 03班, 1, 陈一) is 2.
    int scoresOf(const QString& years, const QString& cls, int number, const QString& name)
    {
        return count(s(), QStringLiteral("select count(*) from stuscore where Years=:y and class=:c and Number=:n and Uname=:u"),
                     {{QStringLiteral("y"), years}, {QStringLiteral("c"), cls}, {QStringLiteral("n"), number}, {QStringLiteral("u"), name}});
    }

    std::unique_ptr<oa::test::SchoolDatabase> db;
    ScriptedPrompter prompter;
    // The ids stay 0 until SetUp stores what addKid returns.
    int chen = 0, li = 0, obrien = 0, wang = 0, zhao = 0, chen2 = 0, huang = 0, chenLast = 0;
};

// Collects the Uname column in row order, so tests can compare who is listed and in what order in
// one check.
inline QStringList names(const QList<QSqlRecord>& rows)
{
    QStringList out;
    for (const QSqlRecord& r : rows) out << r.value(QStringLiteral("Uname")).toString();
    return out;
}

}  // namespace oa::students_test
