/*
 * Adds a term's worth of everyday work on top of an already populated demo school: corrected
 * scores with a change log, an exam seating list, an online exam with its questions and answers, a
 * duty rota, a payroll import, and handed-in files. addTermOfWork runs the six steps with one
 * Session and one reference time. Every date written is an offset from that time. The steps read
 * students, scores and staff that must already exist. Child rows are linked to their parent by
 * reading the table's highest id right after inserting the parent, and repeated inserts reuse one
 * prepared Statement that is rebound for each row.
 */
#include "migrator/demo/DemoWork.h"

#include <QSqlRecord>
#include <algorithm>
#include <QStringList>

namespace oa::demo {

namespace {

// The school year that every row here is filed under, and the value matched against the
// Years/years columns in the reads.
const QString kYear = QStringLiteral("2026-2027");
// The exam whose scores are corrected and summed for seating, and the exam name written to the
// seating and change-log rows.
const QString kExam = QStringLiteral("期中考试");
const QString kAdmin = QStringLiteral("管理员");
const QString kHead = QStringLiteral("陈国华");        // 1001, head teacher of 初一级 01班
const QString kChinese = QStringLiteral("李慧敏");     // 1002
const QString kMaths = QStringLiteral("黄志强");       // 1003
const QString kOffice = QStringLiteral("张丽华");      // 1004, academic office

QString empty() { return QString::fromLatin1("", 0); }
// Month, day and hour have no leading zeros; minutes and seconds have two digits. Used only as the
// suffix of the payroll label.
QString stamp(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-M-d H:mm:ss")); }

// Small text files stand in for what staff hand in: the exports write them out as they are.
QByteArray fileBody(const QString& title, const QString& who)
{
    // The body is UTF-8 with CRLF line ends, and callers store its byte size as FileLength.
    return (QStringLiteral("演示中学\r\n") + title + QStringLiteral("\r\n上交人：") + who + QStringLiteral("\r\n")).toUtf8();
}

}  // namespace

// None of the six steps reads rows that another one writes here, so each depends only on what was
// populated before this call.
void addTermOfWork(Session& s, const QDateTime& now)
{
    addScoreCorrections(s, now);
    addExamSeating(s);
    addOnlineExam(s, now);
    addDutyRota(s, now);
    addPayroll(s, now);
    addHandedInFiles(s, now);
}

void addScoreCorrections(Session& s, const QDateTime& now)
{
    // Teachers corrected a few mid-term scores of 初一级 01班 after the import: each change rewrote the score and
    // left one change-log row. Some were typed on the computer that entered the score, others elsewhere (the
    // change log shows those in yellow).
    struct Change { int number; const char* subject; double delta; const QString* teacher; const char* computer; const char* first; int daysAgo; };
    // Each entry holds the student Number, subject, amount to add, who made the change, the
    // computer used for this change, the computer that first entered the score, and days back.
    // Students 12, 21, 30 and 33 have a computer that differs from the first one.
    const Change changes[] = {
        {3, "语文", 5, &kChinese, "语文科-PC", "语文科-PC", 9},   {7, "语文", -2, &kChinese, "语文科-PC", "语文科-PC", 9},
        {12, "语文", 1.5, &kChinese, "教导处-PC", "语文科-PC", 8}, {5, "数学", 6, &kMaths, "数学科-PC", "数学科-PC", 7},
        {18, "数学", -3, &kMaths, "数学科-PC", "数学科-PC", 6},    {21, "数学", 10, &kMaths, "教导处-PC", "数学科-PC", 5},
        {30, "英语", 4, &kOffice, "教导处-PC", "英语科-PC", 3},    {33, "英语", -1, &kOffice, "教导处-PC", "英语科-PC", 2},
    };
    const QString grade = QStringLiteral("初一级");
    const QString cls = QStringLiteral("01班");
    for (const Change& c : changes) {
        const QString subject = QString::fromUtf8(c.subject);
        const QList<QSqlRecord> rows = s.rows(
            QStringLiteral("select id, Uname, score from stuscore where Years=:y and grade=:g and class=:c and Number=:n and "
                           "TestName=:t and subject=:subject"),
            {{QStringLiteral("y"), kYear}, {QStringLiteral("g"), grade}, {QStringLiteral("c"), cls}, {QStringLiteral("n"), c.number},
             {QStringLiteral("t"), kExam}, {QStringLiteral("subject"), subject}});
        // A student with no matching score row is skipped, leaving neither an update nor a log
        // row.
        if (rows.isEmpty()) continue;
        const double old = rows.first().value(2).toDouble();
        // The result is clamped to 0–100, so an old 98 with +5 is stored and logged as 100, not
        // 103.
        const double changed = std::clamp(old + c.delta, 0.0, 100.0);
        // During school hours of the day it was made.
        const QDateTime when(now.date().addDays(-c.daysAgo), QTime(8 + c.number % 9, (c.number * 7) % 60));
        // The score row is rewritten first; the log row after it keeps the old value. Its time is
        // 8 + Number % 9 hours and Number*7 % 60 minutes, so student 12 gets 11:24 and student 33
        // gets 14:51.
        s.exec(QStringLiteral("update stuscore set score=:score, upname=:upname, upIp=:ip where id=:id"),
               {{QStringLiteral("score"), changed}, {QStringLiteral("upname"), *c.teacher},
                {QStringLiteral("ip"), QString::fromUtf8(c.computer)}, {QStringLiteral("id"), rows.first().value(0)}});
        // Student is taken from the score row's Uname, not from the students table.
        s.exec(QStringLiteral("insert into stuscoreJilu(Cdatetime,years,testname,teacher,Student,Subject,OldMark,NewMark,computer,"
                              "oldcomputer) values(:when,:y,:t,:teacher,:student,:subject,:old,:new,:computer,:first)"),
               {{QStringLiteral("when"), when}, {QStringLiteral("y"), kYear}, {QStringLiteral("t"), kExam},
                {QStringLiteral("teacher"), *c.teacher}, {QStringLiteral("student"), rows.first().value(1)},
                {QStringLiteral("subject"), subject}, {QStringLiteral("old"), old}, {QStringLiteral("new"), changed},
                {QStringLiteral("computer"), QString::fromUtf8(c.computer)}, {QStringLiteral("first"), QString::fromUtf8(c.first)}});
    }
}

void addExamSeating(Session& s)
{
    // The mid-term seating list of 初二级: numbered, seated 30 to a room with classmates apart (the n-th student of
    // every class in turn), and written to the students as 更新学生表 does.
    const QString grade = QStringLiteral("初二级");
    // Ordering by Number, then class, interleaves the classes: first every class's number 1, then
    // every class's number 2, so neighbouring seats hold different classes. Students marked as
    // having left are excluded.
    const QList<QSqlRecord> students = s.rows(
        QStringLiteral("select id, class, tongyibianhao, Number, Uname, sex, jifen from students where Years=:y and grade=:g "
                       "and 是否离校<>:left order by Number, class"),
        {{QStringLiteral("y"), kYear}, {QStringLiteral("g"), grade}, {QStringLiteral("left"), QStringLiteral("是")}});
    // Both statements are prepared once and rebound for each student. The random room and seat
    // columns get the same values as the fixed ones.
    Statement ins(s, QStringLiteral(
        "insert into stuKaoHao(SID,学期,级别,班别,学籍号,学号,姓名,性别,是否记分,考试名称,分数,考号,试室号,座位号,随机试室号,随机座位号) "
        "values(:sid,:y,:g,:c,:tyb,:n,:name,:sex,:jifen,:t,:total,:kaohao,:room,:seat,:room2,:seat2)"));
    Statement upd(s, QStringLiteral("update students set kaohao=:kaohao, shishihao=:room, zuoweihao=:seat where id=:id"));
    constexpr int kSeats = 30;
    int i = 0;
    for (const QSqlRecord& r : students) {
        // Seats fill in list order: i = 0 gives room 1 seat 1, i = 29 gives room 1 seat 30, and i
        // = 30 gives room 2 seat 1.
        const int room = 1 + i / kSeats;
        const int seat = 1 + i % kSeats;
        ++i;
        const QString cls = r.value(1).toString();
        // For class 03班 and Number 7 the 考号 built next is 260203-07, with the number zero-padded
        // to two digits.
        const int number = r.value(3).toInt();
        // 考号: the year's prefix, the class's digits, a dash, the number's two digits.
        const QString kaohao = QStringLiteral("2602") + QString(cls).remove(QStringLiteral("班")) + QLatin1Char('-')
            + QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
        // Sum of the student's subject scores in this exam. A student with no scores yields null,
        // which is written as 0.0.
        const QVariant total = s.scalar(
            QStringLiteral("select sum(score) from stuscore where Years=:y and grade=:g and class=:c and Number=:n and TestName=:t"),
            {{QStringLiteral("y"), kYear}, {QStringLiteral("g"), grade}, {QStringLiteral("c"), cls}, {QStringLiteral("n"), number},
             {QStringLiteral("t"), kExam}});
        ins.bind(QStringLiteral("sid"), r.value(0)).bind(QStringLiteral("y"), kYear).bind(QStringLiteral("g"), grade)
            .bind(QStringLiteral("c"), cls).bind(QStringLiteral("tyb"), r.value(2)).bind(QStringLiteral("n"), number)
            .bind(QStringLiteral("name"), r.value(4)).bind(QStringLiteral("sex"), r.value(5)).bind(QStringLiteral("jifen"), r.value(6))
            .bind(QStringLiteral("t"), kExam).bind(QStringLiteral("total"), total.isNull() ? QVariant(0.0) : QVariant(total.toDouble()))
            .bind(QStringLiteral("kaohao"), kaohao).bind(QStringLiteral("room"), QString::number(room))
            .bind(QStringLiteral("seat"), seat).bind(QStringLiteral("room2"), room).bind(QStringLiteral("seat2"), seat)
            .exec();
        // Writes the same 考号, the room as text and the seat back onto the student row.
        upd.bind(QStringLiteral("kaohao"), kaohao).bind(QStringLiteral("room"), QString::number(room))
            .bind(QStringLiteral("seat"), seat).bind(QStringLiteral("id"), r.value(0)).exec();
    }
}

void addOnlineExam(Session& s, const QDateTime& now)
{
    // 黄志强's ten-question paper for 初二级 数学, and the online exam 初二级 01班 sat with it last week.
    const QString paper = QStringLiteral("一元一次方程单元测试");
    const QString grade = QStringLiteral("初二级");
    const QString subject = QStringLiteral("数学");
    struct Question { const char* text; const char* a; const char* b; const char* c; const char* d; const char* type; const char* answer; };
    // Judgement questions have empty C and D options and A or B as the key.
    const Question questions[] = {
        {"方程 2x+3=7 的解是", "x=1", "x=2", "x=3", "x=5", "单选题", "B"},
        {"方程 3x=12 的解是", "x=3", "x=4", "x=9", "x=36", "单选题", "B"},
        {"x-5=0 的解是 x=5", "对", "错", "", "", "判断题", "A"},
        {"方程 5x-2=3x+6 的解是", "x=2", "x=4", "x=-2", "x=8", "单选题", "B"},
        {"若 2(x-1)=6，则 x 等于", "2", "3", "4", "5", "单选题", "C"},
        {"方程两边同乘一个数，方程的解不变", "对", "错", "", "", "判断题", "B"},
        {"x/3=2 的解是", "x=5", "x=6", "x=2/3", "x=1", "单选题", "B"},
        {"方程 4x+1=2x-5 的解是", "x=-3", "x=3", "x=-2", "x=2", "单选题", "A"},
        {"方程 0.5x=1.5 的解是 x=3", "对", "错", "", "", "判断题", "A"},
        {"一个数的 3 倍减 4 等于 11，这个数是", "3", "4", "5", "6", "单选题", "C"},
    };
    // Questions are dated ten days back. The exam is set seven days back, with its paper made one
    // day before it started.
    const QDateTime made = QDateTime(now.date().addDays(-10), QTime(0, 0));
    QList<int> qids;
    int chapter = 0;
    for (const Question& q : questions) {
        // chapter counts the questions from 1 to 10 and sets the section: 1 + (chapter-1)/4 puts
        // questions 1–4 in 第1节, 5–8 in 第2节 and 9–10 in 第3节.
        ++chapter;
        s.exec(QStringLiteral("insert into KaoShiShiJuan(试卷名称,年级,科目,章次,节次,题目,A选项,B选项,C选项,D选项,题型,答案,分数,有图,日期,教师) "
                              "values(:paper,:grade,:subject,:chapter,:section,:text,:a,:b,:c,:d,:type,:answer,:score,:pic,:made,:teacher)"),
               {{QStringLiteral("paper"), paper}, {QStringLiteral("grade"), grade}, {QStringLiteral("subject"), subject},
                {QStringLiteral("chapter"), QStringLiteral("第三章")}, {QStringLiteral("section"), QStringLiteral("第%1节").arg(1 + (chapter - 1) / 4)},
                {QStringLiteral("text"), QString::fromUtf8(q.text)}, {QStringLiteral("a"), QString::fromUtf8(q.a)},
                {QStringLiteral("b"), QString::fromUtf8(q.b)}, {QStringLiteral("c"), QString::fromUtf8(q.c)},
                {QStringLiteral("d"), QString::fromUtf8(q.d)}, {QStringLiteral("type"), QString::fromUtf8(q.type)},
                {QStringLiteral("answer"), QString::fromUtf8(q.answer)}, {QStringLiteral("score"), 10.0},
                {QStringLiteral("pic"), empty()}, {QStringLiteral("made"), made}, {QStringLiteral("teacher"), kMaths}});
        // The new question's QID is read back as the table's highest, so qids[q] lines up with
        // questions[q] for the answer rows below. This relies on QID rising with each insert.
        qids << s.scalar(QStringLiteral("select max(QID) from KaoShiShiJuan")).toInt();
    }

    // The exam id comes from the session's AllID counter and is the key shared by the exam, list
    // and answer rows.
    const int id = s.incid(QStringLiteral("AllID"));
    const QDateTime start = QDateTime(now.date().addDays(-7), QTime(9, 0));
    // Stored as already stopped, running 45 minutes from 9:00.
    s.exec(QStringLiteral("insert into KaoShi(KaoShiID,考试名称,级别,班别,科目,题库,考试状态,开始时间,结束时间,出卷时间,出卷人) "
                          "values(:id,:name,:grade,:cls,:subject,:paper,:state,:start,:end,:made,:teacher)"),
           {{QStringLiteral("id"), id}, {QStringLiteral("name"), paper}, {QStringLiteral("grade"), grade},
            {QStringLiteral("cls"), QStringLiteral("01班")}, {QStringLiteral("subject"), subject}, {QStringLiteral("paper"), paper},
            {QStringLiteral("state"), QStringLiteral("停止考试")}, {QStringLiteral("start"), start},
            {QStringLiteral("end"), start.addSecs(45 * 60)}, {QStringLiteral("made"), start.addDays(-1)},
            {QStringLiteral("teacher"), kMaths}});
    const QList<QSqlRecord> students = s.rows(
        QStringLiteral("select tongyibianhao, Number from students where Years=:y and grade=:g and class=:c order by id"),
        {{QStringLiteral("y"), kYear}, {QStringLiteral("g"), grade}, {QStringLiteral("c"), QStringLiteral("01班")}});
    // Both of these tables receive the exam id as text (idText), not as the integer.
    Statement list(s, QStringLiteral("insert into KaoShiList(SID,KaoShiID,登陆IP,登陆时间,交卷时间) values(:sid,:id,:ip,:in,:out)"));
    Statement answer(s, QStringLiteral("insert into KaoShiMingXi(KaoShiID,Eorder,SID,QID,学生答案,得分) values(:id,:order,:sid,:qid,:answer,:score)"));
    const QString idText = QString::number(id);
    for (const QSqlRecord& r : students) {
        const int n = r.value(1).toInt();
        // Students whose Number is a multiple of 14 are absent: empty IP, null login and hand-in
        // times, and blank answers scoring 0.
        const bool sat = n % 14 != 0;   // three students were away that day
        list.bind(QStringLiteral("sid"), r.value(0)).bind(QStringLiteral("id"), idText)
            .bind(QStringLiteral("ip"), sat ? QVariant(QStringLiteral("192.168.10.%1").arg(100 + n)) : QVariant(empty()))
            .bind(QStringLiteral("in"), sat ? QVariant(start.addSecs(60 + n * 7)) : QVariant(QMetaType::fromType<QDateTime>()))
            .bind(QStringLiteral("out"), sat ? QVariant(start.addSecs(30 * 60 + n * 23)) : QVariant(QMetaType::fromType<QDateTime>()))
            .exec();
        // The ten consecutive values of n + q contain two or three multiples of 4, so a student
        // who sat scores 80 or 70 out of 100.
        for (int q = 0; q < qids.size(); ++q) {
            // Each student's own order of the questions, and answers right except where (number + question) % 4 is 0.
            const bool right = (n + q) % 4 != 0;
            const QString key = QString::fromUtf8(questions[q].answer);
            // A wrong answer replaces the key with A, or with B when the key is A, so it stays a
            // valid option letter. Student 3 on question 1 ((3+1)%4 = 0) answers A instead of B.
            const QString given = !sat ? empty() : right ? key : (key == QStringLiteral("A") ? QStringLiteral("B") : QStringLiteral("A"));
            // Eorder is (n*37 + q*101) % 1000, so student 5 gets 185, 286 and 387 for questions 0,
            // 1 and 2.
            answer.bind(QStringLiteral("id"), idText).bind(QStringLiteral("order"), (n * 37 + q * 101) % 1000)
                .bind(QStringLiteral("sid"), r.value(0)).bind(QStringLiteral("qid"), qids[q])
                .bind(QStringLiteral("answer"), given).bind(QStringLiteral("score"), sat && right ? 10.0 : 0.0)
                .exec();
        }
    }
}

void addDutyRota(Session& s, const QDateTime& now)
{
    // 张丽华's evening-study rota for the next two weeks: two teachers each school day, as 值日值班 saves it.
    const QStringList rota = {kHead, kChinese, kMaths, kOffice, QStringLiteral("王建军")};
    Statement ins(s, QStringLiteral(
        "insert into CalendarPlan(curDate,beginTime,PlanType,title,planValue,planMan,userName,begindatetime) "
        "values(:date,:time,:type,:title,:value,:planner,:who,:when)"));
    // k counts every slot across all days, so the five names rotate continuously. The first school
    // day gets the first two names, the second day the next two, and the third day the fifth name
    // and the first again.
    int k = 0;
    // Covers days 1 to 14 after today. Skipping Saturdays and Sundays (dayOfWeek 6 and 7) leaves
    // ten school days and twenty rows, four per name.
    for (int d = 1; d <= 14; ++d) {
        const QDate day = now.date().addDays(d);
        if (day.dayOfWeek() > 5) continue;
        for (int j = 0; j < 2; ++j) {
            // curDate is a yyyy-M-d string without leading zeros, while begindatetime holds the
            // same day at 19:30 as a datetime.
            ins.bind(QStringLiteral("date"), day.toString(QStringLiteral("yyyy-M-d"))).bind(QStringLiteral("time"), QStringLiteral("19:30"))
                .bind(QStringLiteral("type"), QStringLiteral("值日值班"))
                .bind(QStringLiteral("title"), QStringLiteral("晚自修值班"))
                .bind(QStringLiteral("value"), QStringLiteral("请按学校具体要求值班!   <br>") + kOffice)
                .bind(QStringLiteral("planner"), kOffice).bind(QStringLiteral("who"), rota[k++ % rota.size()])
                .bind(QStringLiteral("when"), QDateTime(day, QTime(19, 30)))
                .exec();
        }
    }
}

void addPayroll(Session& s, const QDateTime& now)
{
    // Last month's pay, imported on its last day: four items for every member of staff.
    const QDate payDay = QDate(now.date().year(), now.date().month(), 1).addDays(-1);
    // payDay is the first of this month less one day, which is the last day of the previous month.
    // In January it falls in the year before, and the label's year and month follow it.
    const QDateTime when(payDay, QTime(0, 0));
    // The file name and the stamp are joined with no separator.
    const QString label = QStringLiteral("文件:%1年%2月工资.xls").arg(payDay.year()).arg(payDay.month()) + stamp(when);
    // Takes every teacher except Tno admin, in Tno order; this order fixes each teacher's i below.
    const QList<QSqlRecord> staff = s.rows(QStringLiteral("select tname, Tno from Teachers where Tno<>:admin order by Tno"),
                                           {{QStringLiteral("admin"), QStringLiteral("admin")}});
    Statement ins(s, QStringLiteral("insert into gongzi(datetime,Tname,xiangmu,gongzi,label) values(:when,:who,:item,:amount,:label)"));
    int i = 0;
    for (const QSqlRecord& r : staff) {
        ++i;
        // Amounts vary with i. The first teacher (i = 1) gets 4350, 850, 1600 and -435, and the
        // sixth gets 4200, 900, 1600 and -420. The deduction is stored as a negative amount.
        const QList<QPair<QString, double>> items = {{QStringLiteral("基本工资"), 4200.0 + 150 * (i % 6)},
                                                     {QStringLiteral("岗位津贴"), 800.0 + 50 * (i % 4)},
                                                     {QStringLiteral("绩效工资"), 1500.0 + 100 * (i % 5)},
                                                     {QStringLiteral("扣公积金"), -(420.0 + 15 * (i % 6))}};
        for (const auto& item : items)
            ins.bind(QStringLiteral("when"), when).bind(QStringLiteral("who"), r.value(0)).bind(QStringLiteral("item"), item.first)
                .bind(QStringLiteral("amount"), item.second).bind(QStringLiteral("label"), label).exec();
    }
}

void addHandedInFiles(Session& s, const QDateTime& now)
{
    // 陈国华 asked his colleagues for this week's lesson plans through a notice; two of them handed theirs in,
    // one handed in two files. Lantern's 文件管理 finds the notice and exports the three files.
    const QDateTime asked = now.addDays(-4);
    // The notice is flagged as asking for handed-in material and uses the same time for its date
    // and its update time.
    s.exec(QStringLiteral("insert into gonggao(ftype,Title,content,fDate,upName,updatetime,上交资料) "
                          "values(:type,:title,:content,:d,:who,:d,:ask)"),
           {{QStringLiteral("type"), QStringLiteral("通知")}, {QStringLiteral("ask"), QStringLiteral("是")}, {QStringLiteral("title"), QStringLiteral("请上交本周班会课教案")}, {QStringLiteral("content"), QStringLiteral("请在周五前上交。")},
            {QStringLiteral("d"), asked}, {QStringLiteral("who"), kHead}});
    // The notice's id is read back as the table's highest so the receipt rows can point to it.
    const int notice = s.scalar(QStringLiteral("select max(id) from gonggao")).toInt();
    struct HandIn { const QString* who; QStringList files; };
    // The third teacher has no files, which gives a receipt marked unread and no file rows.
    const HandIn handIns[] = {{&kChinese, {QStringLiteral("班会课教案.txt"), QStringLiteral("班会课课件说明.txt")}},
                              {&kMaths, {QStringLiteral("班会课教案.txt")}},
                              {&kOffice, {}}};
    for (const HandIn& h : handIns) {
        s.exec(QStringLiteral("insert into gonggaosee(fid,tname,Havesee) values(:fid,:who,:seen)"),
               {{QStringLiteral("fid"), notice}, {QStringLiteral("who"), *h.who},
                {QStringLiteral("seen"), h.files.isEmpty() ? QStringLiteral("未查阅") : QStringLiteral("已查阅")}});
        // The receipt id is read back the same way, so each file can link to its receipt.
        const int sid = s.scalar(QStringLiteral("select max(sid) from gonggaosee")).toInt();
        for (const QString& f : h.files) {
            const QByteArray body = fileBody(f, *h.who);
            // Files are dated two days after the notice, and their length is stored as a double.
            s.exec(QStringLiteral("insert into gonggaoSeeFile(sID,FileName,FileContentType,FileValue,FileLength,Filedate) "
                                  "values(:sid,:name,:mime,:body,:len,:d)"),
                   {{QStringLiteral("sid"), sid}, {QStringLiteral("name"), f}, {QStringLiteral("body"), body},
                    {QStringLiteral("len"), double(body.size())}, {QStringLiteral("mime"), QStringLiteral("text/plain")}, {QStringLiteral("d"), asked.addDays(2)}});
        }
    }

    // Files handed in through the web site this year, one of each kind Registrar's 文件管理 exports.
    auto lastId = [&](const QString& table) { return s.scalar(QStringLiteral("select max(id) from ") + table).toInt(); };
    // lastId reads a table's highest id, and each call comes directly after the insert of the
    // parent row it links to. All of these uploads are dated twenty days back.
    const QDateTime up = now.addDays(-20);
    struct TeacherFile { const QString* who; const char* type; const char* title; };
    for (const TeacherFile& t : {TeacherFile{&kChinese, "教案", "第一单元教案.txt"}, TeacherFile{&kMaths, "教案", "一元一次方程教案.txt"},
                                 TeacherFile{&kMaths, "试卷", "第三章测验.txt"}}) {
        // Two lesson plans and one test paper, each stored as an index row in wendang followed by
        // its content in wendangFile.
        s.exec(QStringLiteral("insert into wendang(years,ftype,title,upname,updatetime) values(:y,:type,:title,:who,:d)"),
               {{QStringLiteral("y"), kYear}, {QStringLiteral("type"), QString::fromUtf8(t.type)},
                {QStringLiteral("title"), QString::fromUtf8(t.title)}, {QStringLiteral("who"), *t.who}, {QStringLiteral("d"), up}});
        const QByteArray body = fileBody(QString::fromUtf8(t.title), *t.who);
        s.exec(QStringLiteral("insert into wendangFile(fID,fileContentType,filevalue,FileLength) values(:fid,:mime,:body,:len)"),
               {{QStringLiteral("fid"), lastId(QStringLiteral("wendang"))}, {QStringLiteral("body"), body}, {QStringLiteral("len"), double(body.size())}, {QStringLiteral("mime"), QStringLiteral("text/plain")}});
    }
    // A department file follows the same parent-then-content pattern, linked through fID.
    s.exec(QStringLiteral("insert into bumenfile(years,bumen,ftype,title,upname,updatetime) values(:y,:dept,:type,:title,:who,:d)"),
           {{QStringLiteral("y"), kYear}, {QStringLiteral("dept"), QStringLiteral("教务处文件")}, {QStringLiteral("type"), QStringLiteral("通知")}, {QStringLiteral("title"), QStringLiteral("期中考试安排.txt")}, {QStringLiteral("who"), kOffice},
            {QStringLiteral("d"), up}});
    {
        const QByteArray body = fileBody(QStringLiteral("期中考试安排"), kOffice);
        s.exec(QStringLiteral("insert into bumenfilevalue(fID,FileContentType,filevalue,FileLength) values(:fid,:mime,:body,:len)"),
               {{QStringLiteral("fid"), lastId(QStringLiteral("bumenfile"))}, {QStringLiteral("body"), body}, {QStringLiteral("len"), double(body.size())}, {QStringLiteral("mime"), QStringLiteral("text/plain")}});
    }
    // The printing request's file row links to the request's id through ziliaoID.
    s.exec(QStringLiteral("insert into yinshua(xueqi,grade,subject,title,upname,updatetime) values(:y,:g,:subject,:title,:who,:d)"),
           {{QStringLiteral("y"), kYear}, {QStringLiteral("g"), QStringLiteral("初二级")}, {QStringLiteral("subject"), QStringLiteral("数学")}, {QStringLiteral("title"), QStringLiteral("第三章练习印刷")}, {QStringLiteral("who"), kMaths},
            {QStringLiteral("d"), up}});
    {
        const QByteArray body = fileBody(QStringLiteral("第三章练习"), kMaths);
        s.exec(QStringLiteral("insert into yinshuaFile(ziliaoID,FileName,fileContentType,filevalue,FileLength) "
                              "values(:fid,:name,:mime,:body,:len)"),
               {{QStringLiteral("name"), QStringLiteral("第三章练习.txt")}, {QStringLiteral("fid"), lastId(QStringLiteral("yinshua"))}, {QStringLiteral("body"), body}, {QStringLiteral("len"), double(body.size())}, {QStringLiteral("mime"), QStringLiteral("text/plain")}});
    }
    // The last parent-then-content pair. Its FileName differs from the title line written into the
    // body.
    s.exec(QStringLiteral("insert into subject(years,Grade,subject,ftype,upname,updatetime) values(:y,:g,:subject,:type,:who,:d)"),
           {{QStringLiteral("y"), kYear}, {QStringLiteral("g"), QStringLiteral("初一级")}, {QStringLiteral("subject"), QStringLiteral("语文")},
            {QStringLiteral("type"), QStringLiteral("教案")}, {QStringLiteral("who"), kChinese}, {QStringLiteral("d"), up}});
    {
        const QByteArray body = fileBody(QStringLiteral("春（朱自清）备课"), kChinese);
        s.exec(QStringLiteral("insert into subjectFile(fid,FileName,fileContentType,filevalue,FileLength) "
                              "values(:fid,:name,:mime,:body,:len)"),
               {{QStringLiteral("name"), QStringLiteral("春-备课.txt")}, {QStringLiteral("fid"), lastId(QStringLiteral("subject"))}, {QStringLiteral("body"), body}, {QStringLiteral("len"), double(body.size())}, {QStringLiteral("mime"), QStringLiteral("text/plain")}});
    }
}

}  // namespace oa::demo
