// The exam seating list: loading, reference scores, exam numbers, random groups, rooms and seats, write-back,
// export and the room statistics, on every engine.
#include "exams_support.h"

#include "common/sheets/SheetReader.h"
#include "common/sheets/ZipArchive.h"
#include "registrar/exams/SeatingService.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>

using namespace oa;
using namespace oa::exams_test;

namespace {

// One seating list is identified by school year, grade and exam, and every call below acts on this
// key unless it names another.
const SeatingKey kKey{kYear, kGrade, kExam};

// Each test gets a new database on the engine from GetParam. The service uses fixedSeed(20260908),
// so a second service built with that seed repeats its random values.
class SeatingTest : public oa::test::EngineTest {
protected:
    void SetUp() override
    {
        db = std::make_unique<oa::test::SchoolDatabase>(GetParam());
        fillLists(s());
        svc = std::make_unique<SeatingService>(s(), prompter, fixedSeed(20260908));
    }
    Session& s() { return db->session(); }
    // The list's column values in class and number order.
    QStringList column(SeatingService::Col c)
    {
        QStringList out;
        for (const QSqlRecord& r : svc->open(kKey)) out << fieldText(r.value(c));
        return out;
    }
    // All columns joined by '|' and rows by newline; an equal snapshot before and after a refused
    // command shows that no cell changed.
    QString listSnapshot()
    {
        QStringList rows;
        for (const QSqlRecord& r : svc->open(kKey)) {
            QStringList cells;
            for (int c = 0; c < SeatingService::ColumnCount; ++c) cells << fieldText(r.value(c));
            rows << cells.join(QLatin1Char('|'));
        }
        return rows.join(QLatin1Char('\n'));
    }

    std::unique_ptr<oa::test::SchoolDatabase> db;
    ScriptedPrompter prompter;
    std::unique_ptr<SeatingService> svc;
};

}  // namespace

TEST_P(SeatingTest, LoadTakesTheGradesStudentsStillAtSchoolInClassAndNumberOrder)
{
    addPupil(s(), {u("02班"), 1, u("乙一"), u("T21")});
    // The id is kept to check that Sid holds the students row id.
    const int first = addPupil(s(), {u("01班"), 2, u("甲二"), u("T12")});
    addPupil(s(), {u("01班"), 1, u("甲一"), u("T11")});
    // Excluded rows: status 是, NULL status, another grade and another year. An empty status is
    // loaded.
    addPupil(s(), {u("01班"), 3, u("离校"), u("T13"), u("是")});
    addPupil(s(), {u("01班"), 4, u("不明"), u("T14"), QVariant()});
    addPupil(s(), {u("01班"), 5, u("初二"), u("T15"), empty(), u("初二级")});
    addPupil(s(), {u("01班"), 6, u("去年"), u("T16"), empty(), kGrade, u("2025-2026")});

    ASSERT_TRUE(svc->load(kKey));
    // A successful load shows no message.
    EXPECT_TRUE(prompter.shown().isEmpty());
    EXPECT_EQ(column(SeatingService::Name), (QStringList{u("甲一"), u("甲二"), u("乙一")}))
        << "是 and NULL stay out, the empty status is loaded";
    // countLabel writes the count followed by 人.
    EXPECT_EQ(SeatingService::countLabel(int(svc->rows().size())), u("3人"));
    // Index 1 in class and number order is 01班 number 2, 甲二.
    const QSqlRecord r = svc->rows()[1];
    EXPECT_EQ(r.value(SeatingService::Sid).toInt(), first);
    EXPECT_EQ(fieldText(r.value(SeatingService::Years)), kYear);
    EXPECT_EQ(fieldText(r.value(SeatingService::Grade)), kGrade);
    EXPECT_EQ(fieldText(r.value(SeatingService::Tyb)), u("T12"));
    EXPECT_EQ(r.value(SeatingService::Number).toInt(), 2);
    EXPECT_EQ(fieldText(r.value(SeatingService::Sex)), u("男"));
    EXPECT_EQ(fieldText(r.value(SeatingService::Jifen)), u("是"));
    EXPECT_EQ(fieldText(r.value(SeatingService::TestName)), kExam);

    // A second load is refused and adds nothing; another exam is a list of its own.
    EXPECT_FALSE(svc->load(kKey));
    // A second load of the same key is refused, and the count below shows it added nothing.
    EXPECT_EQ(prompter.lastText(), u("已经存在了本次考试的座位表，不能再导入"));
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuKaoHao")), 3);
    // Another exam's list is built separately, three more rows, while the first list keeps its
    // three.
    EXPECT_TRUE(svc->load({kYear, kGrade, u("期末考试")}));
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuKaoHao")), 6);
    EXPECT_EQ(svc->open(kKey).size(), 3);
}

TEST_P(SeatingTest, MissingSelectorsAreReportedBeforeAnythingIsRead)
{
    // Pupils exist, so the empty table afterwards comes from the refusal and not from an empty
    // grade.
    addGrade(s(), 3);
    const QList<QPair<SeatingKey, const char*>> cases = {{{QString(), kGrade, kExam}, "请选择学年度！"},
                                                         {{kYear, QString(), kExam}, "请选择级别！"},
                                                         {{kYear, kGrade, QString()}, "请选择考试！"}};
    for (const auto& [key, message] : cases) {
        EXPECT_FALSE(svc->load(key));
        EXPECT_EQ(prompter.lastText(), u(message));
    }
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuKaoHao")), 0);
}

TEST_P(SeatingTest, ClearAsksFirstAndLeavesNumbersWrittenToStudents)
{
    addGrade(s(), 4);
    // The whole chain runs so that the students table holds numbers and rooms before the list is
    // cleared.
    ASSERT_TRUE(svc->load(kKey));
    ASSERT_TRUE(svc->examNumbers(kKey, {}));
    ASSERT_TRUE(svc->seats(kKey, SeatOrder::ByClass, u("1"), u("40")));
    ASSERT_TRUE(svc->writeBack(kKey));

    // No answer queued, so the question is refused and the four rows stay.
    EXPECT_FALSE(svc->clear(kKey));   // No
    EXPECT_EQ(prompter.shown().last().kind, Shown::Question);
    EXPECT_EQ(svc->open(kKey).size(), 4);

    prompter.answer(true);
    EXPECT_TRUE(svc->clear(kKey));
    EXPECT_TRUE(svc->rows().isEmpty());
    // Clearing the list leaves the exam numbers and room already written to all four students.
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from students where kaohao like '201501%' and shishihao='1'")), 4);
    EXPECT_TRUE(svc->load(kKey)) << "after clearing, the list can be built again";
}

TEST_P(SeatingTest, ReferenceScoresSumTheChosenSubjectGroupsOfTheExam)
{
    addPupil(s(), {u("01班"), 1, u("甲一"), u("T11")});
    addPupil(s(), {u("01班"), 2, u("甲二"), u("T12")});
    addPupil(s(), {u("01班"), 3, u("甲三"), u("T13")});
    addPupil(s(), {u("02班"), 1, u("乙一"), empty()});
    ASSERT_TRUE(svc->load(kKey));
    // 甲一: 语文 90, 数学 80 + 数学开卷 10 (one group), 英语 70, and another exam's score.
    addScore(s(), u("01班"), 1, u("甲一"), u("T11"), u("语文"), 90.0);
    addScore(s(), u("01班"), 1, u("甲一"), u("T11"), u("数学"), 80.0);
    addScore(s(), u("01班"), 1, u("甲一"), u("T11"), u("数学开卷"), 10.0);
    addScore(s(), u("01班"), 1, u("甲一"), u("T11"), u("英语"), 70.0);
    addScore(s(), u("01班"), 1, u("甲一"), u("T11"), u("语文"), 55.0, u("期末考试"));
    // 甲二's score rows carry another name: found by 学籍号 only.
    addScore(s(), u("01班"), 2, u("甲贰"), u("T12"), u("语文"), 66.0);
    // 甲三 has rows but no score entered yet.
    addScore(s(), u("01班"), 3, u("甲三"), u("T13"), u("语文"), QVariant());
    // 乙一 has no 学籍号; another student without one has scores.
    addScore(s(), u("02班"), 9, u("无号"), empty(), u("语文"), 99.0);
    // Table names before the calls; the same list afterwards shows that no work table is left
    // behind.
    const QStringList before = s().userTables();

    // With false, 甲二 is not matched, because the score rows carry another name. 甲三's NULL score
    // and 乙一's empty 学籍号 leave their cells empty rather than 0.
    ASSERT_TRUE(svc->referenceScores(kKey, kKey, {u("语文"), u("数学")}, false));
    EXPECT_EQ(column(SeatingService::Score), (QStringList{u("180"), QString(), QString(), QString()}));

    // With true, 学籍号 alone decides the match, so 甲二 gets 66; the 99 of another pupil with an empty
    // 学籍号 still goes to nobody.
    ASSERT_TRUE(svc->referenceScores(kKey, kKey, {u("语文"), u("数学")}, true));
    EXPECT_EQ(column(SeatingService::Score), (QStringList{u("180"), u("66"), QString(), QString()}))
        << "an empty 学籍号 matches nobody";

    // An empty selection overwrites the earlier 180 with an empty score.
    ASSERT_TRUE(svc->referenceScores(kKey, kKey, {}, false));
    EXPECT_EQ(column(SeatingService::Score), (QStringList{QString(), QString(), QString(), QString()})) << "nothing checked";

    // The second key chooses where scores come from: 期末考试 has only 语文 55 for 甲一, so 英语 70 from 期中
    // is not added.
    ASSERT_TRUE(svc->referenceScores(kKey, {kYear, kGrade, u("期末考试")}, {u("语文"), u("英语")}, false));
    EXPECT_EQ(column(SeatingService::Score), (QStringList{u("55"), QString(), QString(), QString()}))
        << "year, grade and exam of the scores come from tab 2";
    EXPECT_EQ(s().userTables(), before) << "no work table is left behind";
}

TEST_P(SeatingTest, ReferenceScoresWithApostrophesAreBoundValues)
{
    addPupil(s(), {u("01班"), 1, u("O'Neil"), u("T'1")});
    ASSERT_TRUE(svc->load(kKey));
    addScore(s(), u("01班"), 1, u("O'Neil"), u("T'1"), u("语文"), 77.0);
    // The odd subject text is taken as a plain name that matches no score, so only 语文 77 counts.
    ASSERT_TRUE(svc->referenceScores(kKey, kKey, {u("语文"), u("x') or ('1'='1")}, false));
    EXPECT_EQ(column(SeatingService::Score), QStringList{u("77")});
}

TEST(SeatingNumbers, ExamNumberIsPrefixClassDigitsSeparatorNumberDigitsSuffix)
{
    struct Case {
        const char* cls;
        QVariant number;
        int c, n;
        const char* suffix;
        const char* expected;
    };
    // Cases 2 and 3 show that a number wider than its digit count keeps its last digits: 123
    // becomes 23 with two digits and 123 with three. With zero digits the class and number parts
    // disappear, and a missing number reads as zeros.
    const QList<Case> cases = {
        {"01班", 5, 2, 2, "", "20150101005"},
        {"01班", 123, 2, 2, "", "2015010102" "3"},
        {"01班", 123, 2, 3, "", "201501010123"},
        {"12班", 7, 1, 4, "A", "20150110" "0007A"},
        {"01班", 5, 0, 0, "", "2015010"},
        {"01班", QVariant(), 2, 2, "", "20150101000"},
    };
    for (const Case& c : cases) {
        ExamNumberFields f;
        f.suffix = u(c.suffix);
        EXPECT_EQ(SeatingService::examNumber(f, c.c, c.n, u(c.cls), c.number), u(c.expected)) << c.cls << " " << c.n;
    }
    // leadingDigit takes the first character only if it is a digit, so an empty text, a Chinese
    // numeral or a leading letter gives no value.
    EXPECT_EQ(SeatingService::leadingDigit(u("2位班号")), 2);
    EXPECT_EQ(SeatingService::leadingDigit(u("3")), 3);
    EXPECT_EQ(SeatingService::leadingDigit(QString()), std::nullopt);
    EXPECT_EQ(SeatingService::leadingDigit(u("两位")), std::nullopt);
    EXPECT_EQ(SeatingService::leadingDigit(u("x2")), std::nullopt);
}

TEST_P(SeatingTest, ExamNumbersAreWrittenAndBadDigitFieldsChangeNothing)
{
    addPupil(s(), {u("01班"), 5, u("甲五"), u("T15")});
    addPupil(s(), {u("02班"), 123, u("乙"), u("T2")});
    ASSERT_TRUE(svc->load(kKey));
    ASSERT_TRUE(svc->examNumbers(kKey, {}));
    // With default fields, 02班 number 123 gets only its last two digits, 23.
    EXPECT_EQ(column(SeatingService::KaoHao), (QStringList{u("20150101005"), u("20150102023")}));

    const QString before = listSnapshot();
    // Each tuple is prefix, class digits, separator, number digits and suffix. The long prefix has
    // 26 characters, 52 bytes, and the message quotes the full number built for the first student,
    // 甲五 of 01班.
    const QList<QPair<ExamNumberFields, const char*>> bad = {
        {{u("P"), QString(), u("0"), u("2"), QString()}, "班号位数要以数字开头，例如“2位班号”！"},
        {{u("P"), u("x位"), u("0"), u("2"), QString()}, "班号位数要以数字开头，例如“2位班号”！"},
        {{u("P"), u("2"), u("0"), u("二位"), QString()}, "学号位数要以数字开头，例如“2位学号”！"},
        {{u("考号前缀很长很长很长很长很长很长很长很长很长很长很长"), u("2"), u("0"), u("2"), QString()},
         "考号“考号前缀很长很长很长很长很长很长很长很长很长很长很长01005”太长，不能超过50个字节（一个汉字占两个）！"},
    };
    for (const auto& [fields, message] : bad) {
        prompter.clear();
        EXPECT_FALSE(svc->examNumbers(kKey, fields));
        EXPECT_EQ(prompter.lastText(), u(message));
    }
    // None of the refused field sets changed any cell.
    EXPECT_EQ(listSnapshot(), before);
}

TEST(SeatingGroups, RoomGroupsRoundHalvesToEven)
{
    // Groups are students over room size, rounded half to even. 85/40 = 2.125 gives 2, 20/40 = 0.5
    // gives 0, 100/40 = 2.5 gives 2, 140/40 = 3.5 gives 4, and 59/40 = 1.475 gives 1.
    const QList<std::array<int, 3>> cases = {{85, 40, 2}, {20, 40, 0}, {100, 40, 2}, {140, 40, 4}, {60, 40, 2},
                                             {61, 40, 2}, {59, 40, 1}, {0, 40, 0}, {96, 40, 2}};
    for (const auto& c : cases) EXPECT_EQ(SeatingService::roomGroups(c[0], c[1]), c[2]) << c[0] << "/" << c[1];
}

TEST(SeatingGroups, EveryRowGetsALineAndEachBlockIsAPermutation)
{
    // 96 students in rooms of 40 make q = 2 and only 86 lines of the original list: the list grows.
    for (const int n : {85, 20, 100, 140, 96, 1, 5000}) {
        // A new generator with seed 7 for each size keeps every size repeatable on its own.
        QRandomGenerator rng(7);
        const std::vector<int> lines = SeatingService::groupLines(n, 40, rng);
        // At least one group, since 20 students round to 0 groups.
        const int q = std::max(1, SeatingService::roomGroups(n, 40));
        // The result holds one more value than there are students, index 0 included.
        ASSERT_EQ(int(lines.size()), n + 1) << n;
        // Only full blocks of q are checked. For 85 students and q = 2 that is 43 blocks over 86
        // values, and for 5000 with q = 125 the one trailing value is left out.
        for (size_t from = 0; from + size_t(q) <= lines.size(); from += size_t(q)) {
            QSet<int> block;
            for (size_t i = from; i < from + size_t(q); ++i) block.insert(lines[i]);
            ASSERT_EQ(block.size(), q) << "block at " << from << " of " << n;
            EXPECT_EQ(*std::min_element(block.begin(), block.end()), 1);
            EXPECT_EQ(*std::max_element(block.begin(), block.end()), q);
        }
        // Neighbours inside one block must differ; the check starts at index 1.
        if (q > 1)
            for (size_t k = 1; k + 1 < lines.size(); ++k)
                if (k / size_t(q) == (k + 1) / size_t(q)) EXPECT_NE(lines[k], lines[k + 1]) << "neighbours " << k;
    }
}

TEST_P(SeatingTest, RandomKeysRepeatForOneSeedAndStayInRange)
{
    addGrade(s(), 85);
    ASSERT_TRUE(svc->load(kKey));
    // 85 in rooms of 40 rounds to 2 groups, so exactly groups 1 and 2 appear.
    ASSERT_TRUE(svc->randomKeys(kKey, u("40")));
    const QStringList rooms = column(SeatingService::RandomRoom);
    const QStringList keys = column(SeatingService::RandomSeat);
    EXPECT_EQ(QSet<QString>(rooms.begin(), rooms.end()), (QSet<QString>{u("1"), u("2")}));
    for (const QString& k : keys) {
        // Random seat keys lie in 0 to 999.
        EXPECT_GE(k.toInt(), 0);
        EXPECT_LE(k.toInt(), 999);
    }
    // Rows 2k and 2k+1 (counting from 1) share a block of the work list, so they sit in different groups.
    for (int i = 1; i + 1 < rooms.size(); i += 2) EXPECT_NE(rooms[i], rooms[i + 1]) << "class neighbours " << i;

    // A new service with the same seed rewrites both columns with identical values.
    SeatingService again(s(), prompter, fixedSeed(20260908));
    ASSERT_TRUE(again.randomKeys(kKey, u("40")));
    EXPECT_EQ(column(SeatingService::RandomRoom), rooms);
    EXPECT_EQ(column(SeatingService::RandomSeat), keys);
}

TEST_P(SeatingTest, RoomsFillInTheChosenOrder)
{
    addGrade(s(), 85);
    ASSERT_TRUE(svc->load(kKey));
    ASSERT_TRUE(svc->randomKeys(kKey, u("40")));
    // Random order seats by group and then key: 85 students fill rooms of 40 as 40, 40 and 5, and
    // the summary says so.
    ASSERT_TRUE(svc->seats(kKey, SeatOrder::Random, u("1"), u("40")));
    EXPECT_EQ(svc->seatingSummary(), u("共85人，3个试室：1号试室40人，2号试室40人，3号试室5人"));
    QMap<QString, QList<int>> seats;
    int lastRoom = 0, lastKey = -1;
    for (const QSqlRecord& r : svc->rows()) {
        seats[fieldText(r.value(SeatingService::Room))] << r.value(SeatingService::Seat).toInt();
        // The list now comes in seating order: random group, then random key.
        const int room = r.value(SeatingService::RandomRoom).toInt(), key = r.value(SeatingService::RandomSeat).toInt();
        EXPECT_TRUE(room > lastRoom || (room == lastRoom && key >= lastKey));
        lastRoom = room;
        lastKey = key;
    }
    QList<int> forty, five;
    for (int i = 1; i <= 40; ++i) forty << i;
    for (int i = 1; i <= 5; ++i) five << i;
    // Each room's seats run from 1 without gaps.
    EXPECT_EQ(seats.keys(), (QStringList{u("1"), u("2"), u("3")}));
    EXPECT_EQ(seats[u("1")], forty);
    EXPECT_EQ(seats[u("2")], forty);
    EXPECT_EQ(seats[u("3")], five);

    // In class order from room 7 with 50 a room: room 7 takes 50, and room 8 takes the remaining
    // 35, up to seat 35.
    ASSERT_TRUE(svc->seats(kKey, SeatOrder::ByClass, u("7"), u("50")));
    EXPECT_EQ(fieldText(svc->rows().first().value(SeatingService::Room)), u("7"));
    EXPECT_EQ(fieldText(svc->rows().last().value(SeatingService::Room)), u("8"));
    EXPECT_EQ(svc->rows().last().value(SeatingService::Seat).toInt(), 35);
}

TEST_P(SeatingTest, MissingScoresSortFirstUpwardsAndLastDownwards)
{
    addPupil(s(), {u("01班"), 1, u("甲一"), u("T11")});
    addPupil(s(), {u("01班"), 2, u("甲二"), u("T12")});
    addPupil(s(), {u("02班"), 1, u("乙一"), u("T21")});
    addPupil(s(), {u("02班"), 2, u("乙二"), u("T22")});
    ASSERT_TRUE(svc->load(kKey));
    addScore(s(), u("01班"), 1, u("甲一"), u("T11"), u("语文"), 80.0);
    addScore(s(), u("02班"), 1, u("乙一"), u("T21"), u("语文"), 80.0);
    addScore(s(), u("02班"), 2, u("乙二"), u("T22"), u("语文"), 95.0);
    // 甲二 has no 语文 score, so the list has one missing score and two equal scores of 80.
    ASSERT_TRUE(svc->referenceScores(kKey, kKey, {u("语文")}, false));

    const auto names = [&] {
        QStringList out;
        for (const QSqlRecord& r : svc->rows()) out << fieldText(r.value(SeatingService::Name)) + fieldText(r.value(SeatingService::Seat));
        return out;
    };
    ASSERT_TRUE(svc->seats(kKey, SeatOrder::Ascending, u("1"), u("40")));
    // Going up, the missing score comes first, then the 80s in class order, then 95.
    EXPECT_EQ(names(), (QStringList{u("甲二1"), u("甲一2"), u("乙一3"), u("乙二4")}));
    ASSERT_TRUE(svc->seats(kKey, SeatOrder::Descending, u("1"), u("40")));
    // Going down, 95 comes first, then the two 80s still in class order, and the missing score
    // last.
    EXPECT_EQ(names(), (QStringList{u("乙二1"), u("甲一2"), u("乙一3"), u("甲二4")})) << "equal scores keep class order";
}

TEST_P(SeatingTest, BadRoomFieldsChangeNoRow)
{
    addGrade(s(), 5);
    ASSERT_TRUE(svc->load(kKey));
    const QString before = listSnapshot();
    struct Case {
        const char* first;
        const char* seats;
        const char* message;
    };
    // The first room may be 0 or more, but not empty, non-numeric or negative; a room must hold
    // more than 0 and be a whole number, so "4o" and "-40" fail.
    const QList<Case> cases = {{"", "40", "开始试室号必须是不小于0的整数！"}, {"一", "40", "开始试室号必须是不小于0的整数！"},
                               {"1", "0", "试室人数必须是大于0的整数！"}, {"1", "", "试室人数必须是大于0的整数！"},
                               {"1", "4o", "试室人数必须是大于0的整数！"}, {"1", "-40", "试室人数必须是大于0的整数！"}, {"-1", "40", "开始试室号必须是不小于0的整数！"}};
    for (const Case& c : cases) {
        prompter.clear();
        EXPECT_FALSE(svc->seats(kKey, SeatOrder::ByClass, u(c.first), u(c.seats)));
        EXPECT_EQ(prompter.lastText(), u(c.message)) << c.first << "/" << c.seats;
    }
    for (const char* seats : {"0", "", "x"}) {
        prompter.clear();
        // randomKeys validates the room size with the same message.
        EXPECT_FALSE(svc->randomKeys(kKey, u(seats)));
        EXPECT_EQ(prompter.lastText(), u("试室人数必须是大于0的整数！"));
    }
    // No refused field changed any cell of the list.
    EXPECT_EQ(listSnapshot(), before);
}

TEST_P(SeatingTest, CommandsOnAMissingListSaySo)
{
    // Both commands refuse when no list was loaded for the key.
    EXPECT_FALSE(svc->randomKeys(kKey, u("40")));
    EXPECT_EQ(prompter.lastText(), u("没有名单，请先导入名单！"));
    EXPECT_FALSE(svc->writeBack(kKey));
    EXPECT_EQ(prompter.lastText(), u("没有名单，请先导入名单！"));
}

TEST_P(SeatingTest, WriteBackChangesOnlyTheSeatingColumnsAndListsMissingStudentsOnce)
{
    addGrade(s(), 4);
    ASSERT_TRUE(svc->load(kKey));
    ASSERT_TRUE(svc->examNumbers(kKey, {}));
    // Two a room from room 3: 学生1 and 学生2 get room 3 seats 1 and 2, 学生3 and 学生4 room 4 seats 1 and
    // 2.
    ASSERT_TRUE(svc->seats(kKey, SeatOrder::ByClass, u("3"), u("2")));
    // Every other students column, to show that writing back changes only kaohao, shishihao and
    // zuoweihao.
    const auto others = [&] {
        QStringList out;
        for (const QSqlRecord& r : s().rows(QStringLiteral("select id,Years,grade,class,Number,Uname,tongyibianhao,sex,jifen,memo,是否离校 "
                                                           "from students order by id"))) {
            QStringList cells;
            for (int c = 0; c < r.count(); ++c) cells << fieldText(r.value(c));
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    };
    // The student disappears after the list was built, so writing back cannot find them.
    s().exec(QStringLiteral("delete from students where Uname=:n"), {{QStringLiteral("n"), u("学生2")}});
    const QStringList before = others();

    ASSERT_TRUE(svc->writeBack(kKey));
    EXPECT_EQ(prompter.shown().size(), 1);
    // Three students updated and the missing one named once, all in a single message.
    EXPECT_EQ(prompter.lastText(), u("已经更新学生表：3人\n\n学生表找不到学生2"));
    EXPECT_EQ(svc->lastWritten(), 3);
    const auto rows = s().rows(QStringLiteral("select Uname,kaohao,shishihao,zuoweihao from students order by id"));
    ASSERT_EQ(rows.size(), 3);
    const QStringList expected = {u("学生1|20150101001|3|1"), u("学生3|20150101003|4|1"), u("学生4|20150101004|4|2")};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(QStringList({fieldText(rows[i].value(0)), fieldText(rows[i].value(1)), fieldText(rows[i].value(2)),
                               fieldText(rows[i].value(3))}).join(QLatin1Char('|')),
                  expected[i]);
    EXPECT_EQ(others(), before);
}

// The steps hand their values to the database in bulk: quotes, backslashes, Chinese and missing values must
// arrive as they were.
TEST_P(SeatingTest, BulkWritesKeepQuotesBackslashesChineseAndMissingValues)
{
    addPupil(s(), {u("01班"), 5, u("甲五"), u("T15")});
    addPupil(s(), {u("02班"), 7, u("O'乙"), u("T2")});
    ASSERT_TRUE(svc->load(kKey));
    // The prefix holds a single quote, a double quote, a backslash and Chinese; the separator is
    // "-" and the suffix 号.
    ASSERT_TRUE(svc->examNumbers(kKey, {u("A'\"\\考"), u("2位班号"), u("-"), u("2位学号"), u("号")}));
    EXPECT_EQ(column(SeatingService::KaoHao), (QStringList{u("A'\"\\考01-05号"), u("A'\"\\考02-07号")}));
    // Neither has a reference score: 分数 stays empty, not 0.
    ASSERT_TRUE(svc->referenceScores(kKey, kKey, {u("语文")}, false));
    // A student with no reference score keeps a NULL 分数.
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuKaoHao where 分数 is null")), 2);
    // No rooms yet: the students' rooms and seats are cleared, their exam numbers written.
    ASSERT_TRUE(svc->writeBack(kKey));
    // Both students are updated, even though rooms were never assigned.
    EXPECT_EQ(svc->lastWritten(), 2);
    const auto rows = s().rows(QStringLiteral("select kaohao, shishihao, zuoweihao from students order by Number"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(fieldText(rows[0].value(0)), u("A'\"\\考01-05号"));
    EXPECT_EQ(fieldText(rows[1].value(0)), u("A'\"\\考02-07号"));
    for (const QSqlRecord& r : rows) {
        EXPECT_TRUE(r.value(1).isNull());
        EXPECT_TRUE(r.value(2).isNull());
    }
}

TEST_P(SeatingTest, ExportWritesElevenColumnsInTheSeatingOrder)
{
    QTemporaryDir dir;
    // Exporting before any list is loaded is refused under the 学生资料 caption.
    EXPECT_FALSE(svc->exportList());
    EXPECT_EQ(prompter.shown().last().caption, u("学生资料"));
    EXPECT_EQ(prompter.lastText(), u("请先查询！"));

    addPupil(s(), {u("01班"), 1, u("甲一"), u("T11")});
    addPupil(s(), {u("01班"), 2, u("甲二"), u("T12")});
    addPupil(s(), {u("02班"), 1, u("乙一"), u("T21")});
    ASSERT_TRUE(svc->load(kKey));
    addScore(s(), u("02班"), 1, u("乙一"), u("T21"), u("语文"), 88.5);
    addScore(s(), u("01班"), 2, u("甲二"), u("T12"), u("语文"), 60.0);
    ASSERT_TRUE(svc->referenceScores(kKey, kKey, {u("语文")}, false));
    ASSERT_TRUE(svc->examNumbers(kKey, {}));
    // Going down with two a room: 乙一 with 88.5 takes room 1 seat 1, 甲二 with 60 seat 2, and 甲一 with
    // no score room 2 seat 1.
    ASSERT_TRUE(svc->seats(kKey, SeatOrder::Descending, u("1"), u("2")));

    const QString path = dir.filePath(u("座位表.xlsx"));
    prompter.clear();
    // The queued path answers the save dialog.
    prompter.answer(path);
    ASSERT_TRUE(svc->exportList());
    // Two messages are shown, the save dialog and then the success text.
    ASSERT_EQ(prompter.shown().size(), 2);
    EXPECT_EQ(prompter.shown()[0].kind, Shown::SaveFile);
    EXPECT_EQ(prompter.lastText(), u("数据已经成功保存"));
    // The chosen path already ends in .xlsx, so no second extension is added.
    EXPECT_FALSE(QFile::exists(path + u(".xlsx"))) << "the extension is not doubled";
    const Sheet sheet = SheetReader::read(path);
    EXPECT_EQ(sheet.row(0), (QStringList{u("级别"), u("班别"), u("学籍号"), u("学号"), u("姓名"), u("性别"), u("是否记分"),
                                                u("参考分数"), u("考号"), u("试室号"), u("座位号")}));
    ASSERT_EQ(sheet.rowCount(), 4);
    // The export follows seating order, not class order, so 02班's 乙一 comes first.
    EXPECT_EQ(sheet.row(1), (QStringList{kGrade, u("02班"), u("T21"), u("1"), u("乙一"), u("男"), u("是"), u("88.5"),
                                          u("20150102001"), u("1"), u("1")}));
    EXPECT_EQ(sheet.cell(2, 4), u("甲二"));
    EXPECT_EQ(sheet.cell(3, 4), u("甲一"));
    // 甲一 has no reference score, so that cell is empty, and seat two of the list put them in room
    // 2.
    EXPECT_EQ(sheet.cell(3, 7), QString());
    EXPECT_EQ(sheet.cell(3, 9), u("2"));

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const sheets::ZipArchive zip(f.readAll());
    bool ok = false;
    // The worksheet is named after the grade followed by 学生名单.
    EXPECT_TRUE(QString::fromUtf8(zip.read(QStringLiteral("xl/workbook.xml"), &ok)).contains(u("name=\"初一级学生名单\"")));

    // A name without the extension gets it; cancelling writes nothing.
    prompter.answer(dir.filePath(u("第二份")));
    ASSERT_TRUE(svc->exportList());
    EXPECT_TRUE(QFile::exists(dir.filePath(u("第二份.xlsx"))));
    // With nothing queued the save dialog is cancelled, so only the dialog is shown and nothing is
    // written.
    prompter.clear();
    EXPECT_FALSE(svc->exportList());
    EXPECT_EQ(prompter.shown().size(), 1);
}

TEST_P(SeatingTest, RoomStatisticsCountStudentsAndSumSeats)
{
    addGrade(s(), 85);
    // This pupil has left school and is not loaded, but is placed in room 9 by hand afterwards to
    // show that the statistics skip them.
    addPupil(s(), {u("09班"), 1, u("离校生"), u("TX"), u("是")});
    ASSERT_TRUE(svc->load(kKey));
    ASSERT_TRUE(svc->seats(kKey, SeatOrder::ByClass, u("9"), u("40")));
    ASSERT_TRUE(svc->writeBack(kKey));
    s().exec(QStringLiteral("update students set shishihao='9', zuoweihao=1 where Uname=:n"), {{QStringLiteral("n"), u("离校生")}});

    const RoomStatistics st = roomStatistics(s(), kYear, kGrade);
    ASSERT_EQ(st.rooms.size(), 3);
    // From room 9 with 40 a room: rooms 9 and 10 hold 40 each, with seats 1 to 40 summing to 820,
    // and room 11 holds 5 with seats summing to 15. Room 10 comes after 9, so the order is
    // numeric.
    const QList<QStringList> rooms = {{u("9"), u("40"), u("820")}, {u("10"), u("40"), u("820")}, {u("11"), u("5"), u("15")}};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((QStringList{fieldText(st.rooms[i][0]), fieldText(st.rooms[i][1]), fieldText(st.rooms[i][2])}), rooms[i])
            << "rooms in numeric order; a student who left is not counted";
    // One row per seat number up to 40, with the number of rooms using that seat. Seat 1 is used
    // in three rooms, while seat 6 exists only in rooms 9 and 10.
    ASSERT_EQ(st.seats.size(), 40);
    EXPECT_EQ(st.seats[0][0].toInt(), 1);
    EXPECT_EQ(st.seats[0][1].toInt(), 3);
    EXPECT_EQ(st.seats[5][1].toInt(), 2);
    EXPECT_EQ(st.seats[39][0].toInt(), 40);
    // A grade with no seated students gives no rooms.
    EXPECT_TRUE(roomStatistics(s(), kYear, u("初二级")).rooms.isEmpty());
}

// Instantiates the seating tests once per engine.
OA_INSTANTIATE_ENGINES(SeatingTest);

TEST_P(SeatingTest, AGradeLargerThanOneUpdateStatementIsSeatedWhole)
{
    // More rows than one batched update holds, so the steps run over several statements.
    addGrade(s(), 1100, 50);
    ASSERT_TRUE(svc->load(kKey));
    ASSERT_TRUE(svc->examNumbers(kKey, {}));
    // 1100/30 = 36.67 rounds to 37 groups of rooms of 30.
    ASSERT_TRUE(svc->randomKeys(kKey, u("30")));
    ASSERT_TRUE(svc->seats(kKey, SeatOrder::Random, u("1"), u("30")));
    ASSERT_TRUE(svc->writeBack(kKey));
    EXPECT_EQ(svc->lastWritten(), 1100);
    QSet<QString> places;
    for (const QSqlRecord& r : svc->open(kKey)) {
        EXPECT_FALSE(fieldText(r.value(SeatingService::KaoHao)).isEmpty());
        places.insert(fieldText(r.value(SeatingService::Room)) + u("-") + fieldText(r.value(SeatingService::Seat)));
    }
    // 1100 distinct room-seat pairs means no two students share a seat.
    EXPECT_EQ(places.size(), 1100) << "every student has a seat of their own";
    // 36 full rooms hold 1080, so room 37 takes the last 20, in seats 1 to 20.
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from students where shishihao='37' and zuoweihao between 1 and 20")), 20);
    // No student is left without a seat or with the exam number value 'OLD'.
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from students where zuoweihao is null or kaohao='OLD'")), 0);
    // The last student, 50 of class 22, gets class digits 22 and number digits 50.
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from students where kaohao=:k and Uname=:n"),
                    {{QStringLiteral("k"), u("20150122050")}, {QStringLiteral("n"), u("学生1100")}}),
              1);
}
