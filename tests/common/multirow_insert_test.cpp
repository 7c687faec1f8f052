// Many rows of one insert in few round trips: split under the server's parameter limit, all or nothing.
#include "TestDb.h"

#include "common/db/MultiRowInsert.h"

using namespace oa;
using namespace oa::test;

namespace {

// Each test gets a fresh database for the engine under test, with a twelve-column table t. Because
// kInsert names all twelve columns, n rows bind 12×n values: 450 rows bind 5,400.
class MultiRowInsertTest : public EngineTest {
protected:
    void SetUp() override
    {
        db = std::make_unique<TestDatabase>(GetParam());
        // Two limits here are what the refusal tests depend on: id is not null, and 名称 holds at
        // most 20 characters.
        s().execRaw(QStringLiteral("create table t (id int not null, 名称 varchar(20), score float, "
                                   "a int, b int, c int, d int, e int, f int, g int, h int, k int)"));
    }
    Session& s() { return db->session(); }
    // The failure tests compare this with zero to show that no row of a refused call was kept.
    int count() { return s().scalar(QStringLiteral("select count(*) from t")).toInt(); }
    std::unique_ptr<TestDatabase> db;
};

// Builds one named row for kInsert in the statement's placeholder order: id at index 0, a name
// containing an apostrophe at index 1, the score (which may be null), then a through k. Tests rely
// on these positions when they change index 0 or 1 or drop the last entry, k.
Params row(int id, const QVariant& score)
{
    Params p{{QStringLiteral("id"), id}, {QStringLiteral("名称"), QStringLiteral("学生'%1").arg(id)}, {QStringLiteral("score"), score}};
    // Every letter column gets the row's id. So over ids 1 to 451, sum(k) is 451×452/2 = 101,926.
    for (const char* x : {"a", "b", "c", "d", "e", "f", "g", "h", "k"}) p.append({QString::fromLatin1(x), id});
    return p;
}

const QString kInsert = QStringLiteral(
    "insert into t (id, 名称, score, a, b, c, d, e, f, g, h, k) values (:id, :名称, :score, :a, :b, :c, :d, :e, :f, :g, :h, :k)");

}  // namespace

TEST_P(MultiRowInsertTest, WritesEveryRowWithItsOwnValuesAcrossSeveralStatements)
{
    MultiRowInsert ins(s(), kInsert);
    QList<Params> rows;
    // Every seventh id gets a null score. For example, 300 % 7 is 6, so id 300 stores 300.5, while
    // id 7 stores null.
    for (int i = 1; i <= 450; ++i) rows << row(i, i % 7 ? QVariant(i + 0.5) : QVariant());  // 5,400 values
    ins.exec(rows);
    // A second call on the same object, after one that spanned several statements, must add its
    // row rather than fail or repeat earlier rows.
    ins.exec({row(451, 1.0)});
    EXPECT_EQ(count(), 451);
    EXPECT_EQ(s().scalar(QStringLiteral("select 名称 from t where id=300")).toString(), QStringLiteral("学生'300"));
    EXPECT_DOUBLE_EQ(s().scalar(QStringLiteral("select score from t where id=300")).toDouble(), 300.5);
    EXPECT_TRUE(s().scalar(QStringLiteral("select score from t where id=7")).isNull());
    EXPECT_EQ(s().scalar(QStringLiteral("select sum(k) from t")).toInt(), 451 * 452 / 2);
}

TEST_P(MultiRowInsertTest, ARefusedRowWritesNoneOfItsStatement)
{
    MultiRowInsert ins(s(), kInsert);
    Params refused = row(3, 3.0);
    // Nulling index 0 (id) makes only the third row break the not-null rule. A count of 0 shows
    // that the two good rows sent in the same call were not kept either.
    refused[0].second = QVariant();  // id is not null
    EXPECT_THROW(ins.exec({row(1, 1.0), row(2, 2.0), refused}), DbError);
    EXPECT_EQ(count(), 0);
}

OA_INSTANTIATE_ENGINES(MultiRowInsertTest);

// Texts that an array literal or a statement text could take apart, each stored exactly as given.
TEST_P(MultiRowInsertTest, AwkwardTextsNullsAndDatesArriveUnchanged)
{
    // SQLite gets DATETIME and other engines get timestamp(3), so that the 250 milliseconds of
    // `at` can come back unchanged.
    s().execRaw(QStringLiteral("create table w (id int, 名称 varchar(40), at %1, note varchar(200))")
                    .arg(GetParam() == Engine::SQLite ? QStringLiteral("DATETIME") : QStringLiteral("timestamp(3)")));
    const QStringList texts = {QStringLiteral("O'Brien"), QStringLiteral("say \"hi\""), QStringLiteral("back\\slash\\"),
                               QStringLiteral("{a,b}"), QStringLiteral("NULL"), QString(), QStringLiteral("   "),
                               QStringLiteral("陈嘉怡,（初一）"), QStringLiteral("x'); delete from w; --"), QStringLiteral("")};
    const QDateTime at(QDate(2026, 9, 1), QTime(7, 30, 5, 250));
    QList<Params> rows;
    // The name column is fed through a placeholder called :n rather than its column name. Odd ids
    // get `at`; even ids get a null that still carries the QDateTime type, and this must read back
    // as a null date.
    for (int i = 0; i < texts.size(); ++i)
        rows << Params{{QStringLiteral("id"), i}, {QStringLiteral("n"), texts[i].isNull() ? QVariant() : QVariant(texts[i])},
                       {QStringLiteral("at"), i % 2 ? QVariant(at) : QVariant(QMetaType::fromType<QDateTime>())},
                       {QStringLiteral("NOTE"), texts[i]}};  // a name in another case than the statement's
    MultiRowInsert(s(), QStringLiteral("insert into w (id, 名称, at, note) values (:id, :n, :at, :note)")).exec(rows);
    Statement st = s().exec(QStringLiteral("select id, 名称, at, note from w order by id"));
    int i = 0;
    // The loop counter doubles as the row count. It is checked against texts.size() after the
    // loop, so a lost or extra row fails the test.
    for (; st.next(); ++i) {
        SCOPED_TRACE(texts[i].toStdString());
        EXPECT_EQ(st.value(1).isNull(), texts[i].isNull());
        EXPECT_EQ(st.value(1).toString(), texts[i]);
        // Even ids expect a default QDateTime, which is what a null stored date should convert to.
        EXPECT_EQ(toDateTime(st.value(2)), i % 2 ? at : QDateTime());
    }
    EXPECT_EQ(i, texts.size());
}

TEST_P(MultiRowInsertTest, ATextTooLongForItsColumnIsRefusedNotCut)
{
    if (GetParam() == Engine::SQLite) GTEST_SKIP() << "SQLite stores any length";
    MultiRowInsert ins(s(), kInsert);
    Params p = row(1, 1.0);
    // Twenty-one copies of one character is one more than varchar(20) allows. The valid row 2
    // before it must not be left behind.
    p[1].second = QStringLiteral("长").repeated(21);
    EXPECT_THROW(ins.exec({row(2, 2.0), p}), DbError);
    EXPECT_EQ(count(), 0);
}

TEST_P(MultiRowInsertTest, ValuesWithExpressionsAndRepeatedNamesAreWrittenToo)
{
    // Literal values sit between the parameters, and :id appears three times. Each row still
    // supplies only two values.
    MultiRowInsert ins(s(), QStringLiteral("insert into t (id, 名称, score, a, b, c, d, e, f, g, h, k) "
                                           "values (:id, 'fixed', :score, :id, 1, 2, 3, 4, 5, 6, 7, :id)"));
    QList<Params> rows;
    for (int i = 1; i <= 300; ++i) rows << Params{{QStringLiteral("score"), i / 2.0}, {QStringLiteral("id"), i}};
    ins.exec(rows);
    EXPECT_EQ(count(), 300);
    EXPECT_EQ(s().scalar(QStringLiteral("select sum(a) + sum(k) - 2 * sum(id) from t")).toInt(), 0);
    EXPECT_EQ(s().scalar(QStringLiteral("select count(*) from t where 名称='fixed' and score * 2 = id")).toInt(), 300);
}

TEST_P(MultiRowInsertTest, ARowWithoutOneOfTheValuesIsAnError)
{
    MultiRowInsert ins(s(), kInsert);
    Params missing = row(2, 2.0);
    // This drops k, the last entry of row(), so one placeholder has no value.
    missing.removeLast();
    EXPECT_THROW(ins.exec({row(1, 1.0), missing}), DbError);
    EXPECT_EQ(count(), 0);
}

// Rows given as values in the order of parameters(): the same rows as by name, on every engine and path.
TEST_P(MultiRowInsertTest, RowsGivenByPositionLandInTheirColumns)
{
    // The placeholders :Id and :id differ only in case. The expected parameters() list below holds
    // four names in order of first appearance, with :Id folded into id, so each positional row
    // carries four values.
    MultiRowInsert ins(s(), QStringLiteral("insert into t (id, 名称, score, a, b, c, d, e, f, g, h, k) "
                                           "values (:id, :名称, :score, :id, :b, 2, 3, 4, 5, 6, 7, :Id)"));
    EXPECT_EQ(ins.parameters(), (QStringList{QStringLiteral("id"), QStringLiteral("名称"), QStringLiteral("score"), QStringLiteral("b")}));
    QList<QVariantList> rows;
    for (int i = 1; i <= 400; ++i)
        rows << QVariantList{i, i % 3 ? QVariant(QStringLiteral("\"陈\\%1'").arg(i)) : QVariant(), i % 5 ? QVariant(i / 4.0) : QVariant(), -i};
    ins.execValues(rows);
    EXPECT_EQ(count(), 400);
    EXPECT_EQ(s().scalar(QStringLiteral("select 名称 from t where id=10")).toString(), QStringLiteral("\"陈\\10'"));
    EXPECT_TRUE(s().scalar(QStringLiteral("select 名称 from t where id=9")).isNull());
    EXPECT_TRUE(s().scalar(QStringLiteral("select score from t where id=10")).isNull());
    EXPECT_DOUBLE_EQ(s().scalar(QStringLiteral("select score from t where id=11")).toDouble(), 2.75);
    EXPECT_EQ(s().scalar(QStringLiteral("select count(*) from t where a = id and k = id and b = -id")).toInt(), 400);
}

TEST_P(MultiRowInsertTest, APositionalRowOfTheWrongLengthOrRefusedWritesNothing)
{
    MultiRowInsert ins(s(), kInsert);
    // Twelve values in kInsert's column order, so one list is exactly one full row.
    QVariantList good{1, QStringLiteral("x"), 1.0, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    QVariantList shortRow = good;
    shortRow.removeLast();
    EXPECT_THROW(ins.execValues({good, shortRow}), DbError);
    QVariantList nullId = good;
    nullId[0] = QVariant();  // id is not null
    EXPECT_THROW(ins.execValues({good, good, nullId}), DbError);
    // By column: one list short, or one column too few.
    QList<QVariantList> columns;
    // By column, the call takes one list per parameter, each holding that parameter's value for
    // every row: here twelve lists of two values, meaning two rows. Column 5 is then cut to one
    // value; after it is restored, the last column is dropped, leaving eleven lists.
    for (const QVariant& v : good) columns << QVariantList{v, v};
    columns[5].removeLast();
    EXPECT_THROW(ins.execColumns(columns), DbError);
    columns[5] << 1;
    columns.removeLast();
    EXPECT_THROW(ins.execColumns(columns), DbError);
    // This single check covers all four refused calls above.
    EXPECT_EQ(count(), 0);
}
