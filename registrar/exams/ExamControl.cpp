/*
 * Handles the online exam tables for one teacher: it lists exams and papers, generates an exam for
 * a class, opens and closes it, deletes it, and lists its participants. generate() runs the
 * private steps in order: confirmation, input checks, the class's students, a duplicate check and
 * the 学籍号 check. It then opens one transaction that rechecks the duplicate under a KaoShi lock,
 * takes a new id, and writes the exam, one KaoShiList row per student and the answer rows.
 * Messages go through the Prompter and all SQL through the shared Session.
 */
#include "registrar/exams/ExamControl.h"

#include "common/db/MultiRowInsert.h"
#include "common/db/Session.h"
#include "common/ui/Prompter.h"
#include "registrar/exams/ExamText.h"

#include <QHash>

namespace oa {

namespace {

// kCaption is the caption of every generate() message. kRepeat is the refusal shown when the same
// exam already exists, both before and inside the transaction.
const QString kCaption = QStringLiteral("生成考试");
const QString kRepeat = QStringLiteral("本班已经考过这张试卷，不能再重复生成相同试卷！");

}  // namespace

ExamControl::ExamControl(Session& s, Prompter& p, QString teacher, SeedSource seed)
    : s_(s), p_(p), teacher_(std::move(teacher)), seed_(std::move(seed))
{
}

// With all set, every exam is listed; otherwise only those whose 出卷人 is this teacher. Sorting by
// KaoShiID descending puts the newest first.
QList<QSqlRecord> ExamControl::exams(bool all)
{
    const QString columns = QStringLiteral("KaoShiID,考试名称,级别,班别,科目,题库,考试状态,开始时间,结束时间");
    if (all) return s_.rows(QStringLiteral(" SELECT ") + columns + QStringLiteral("  FROM KaoShi order by KaoShiID desc"));
    return s_.rows(QStringLiteral(" SELECT ") + columns + QStringLiteral("  FROM KaoShi where 出卷人=:chujuanren  order by KaoShiID desc"),
                   {{QStringLiteral("chujuanren"), teacher_}});
}

// Grouping by name, date, grade, subject and teacher gives one row per import, and only the name
// is kept, so a name imported twice appears twice.
QStringList ExamControl::papers(const QString& grade, const QString& subject)
{
    QStringList out;
    for (const QSqlRecord& r : s_.rows(QStringLiteral(" select 试卷名称,日期,年级,科目,教师 from KaoShiShiJuan  where 年级= :年级  and 科目=:科目 "
                                                      "group by 试卷名称,日期,年级,科目,教师 order by 试卷名称,教师,日期"),
                                       {{QStringLiteral("年级"), grade}, {QStringLiteral("科目"), subject}}))
        out << fieldText(r.value(0));
    return out;
}

// Every field filled, and none longer than its column (50 bytes each) takes.
bool ExamControl::inputsFit(const ExamInputs& in)
{
    // Reports the first empty or blank-only field and stops, checking in the order name, grade,
    // class, subject, paper.
    const auto need = [&](const QString& value, const char* message) {
        if (!value.trimmed().isEmpty()) return true;
        p_.message(kCaption, QString::fromUtf8(message), Prompter::Icon::Warning);
        return false;
    };
    if (!need(in.name, "请输入一个考试名称！") || !need(in.grade, "请选择年级！") || !need(in.cls, "请选择班别！")
        || !need(in.subject, "请选择科目！") || !need(in.paper, "请选择试卷！"))
        return false;
    // A check before the save for what the columns would refuse.
    for (const QString& v : {in.name, in.grade, in.cls, in.subject, in.paper})
        if (gbkBytes(v) > 50) {
            // Example: 25 Chinese characters measure 50 bytes and pass; 26 measure 52 and are
            // refused, with the value quoted.
            p_.message(kCaption, QStringLiteral("“%1”太长，不能超过50个字节（一个汉字占两个）！").arg(v), Prompter::Icon::Warning);
            return false;
        }
    return true;
}

// The class's students this term.
QList<QSqlRecord> ExamControl::classStudents(const ExamInputs& in)
{
    // The current term is the vname of the varset row named nowxueqi. Columns come back as
    // tongyibianhao, Uname, Number, in that order, and allHaveSid, generate and writeAnswers read
    // them by position.
    const QString years = fieldText(s_.scalar(QStringLiteral("select vname from varset where name=:name"),
                                              {{QStringLiteral("name"), QStringLiteral("nowxueqi")}}));
    return s_.rows(
        QStringLiteral("select tongyibianhao, Uname, Number from students  where years=:years  and  grade=:sGrade and class=:sClass order by id"),
        {{QStringLiteral("years"), years}, {QStringLiteral("sGrade"), in.grade}, {QStringLiteral("sClass"), in.cls}});
}

// Answers are keyed by 学籍号: students without one could not be told apart on the web site.
bool ExamControl::allHaveSid(const QList<QSqlRecord>& students)
{
    // Collects every student lacking a 学籍号, as number then name, so one error lists them all
    // rather than stopping at the first.
    QStringList unnamed;
    for (const QSqlRecord& r : students)
        if (fieldText(r.value(0)).trimmed().isEmpty())
            unnamed << fieldText(r.value(2)) + QStringLiteral("号 ") + fieldText(r.value(1));
    if (unnamed.isEmpty()) return true;
    p_.error(QStringLiteral("以下学生没有学籍号，不能生成试卷，请先补上学籍号：\n") + unnamed.join(QLatin1Char('\n')));
    return false;
}

// Questions of every teacher who imported a paper of this name.
QList<QVariant> ExamControl::paperQuestions(const ExamInputs& in)
{
    QList<QVariant> questions;
    // Rows of every teacher's import of this name come back, ordered by QID, so a name imported by
    // two teachers gives both sets of questions.
    for (const QSqlRecord& r : s_.rows(QStringLiteral(" select QID from KaoShiShiJuan  where 年级=:年级  and 科目=:科目 and 试卷名称=:试卷名称 order by QID"),
                                       {{QStringLiteral("年级"), in.grade}, {QStringLiteral("科目"), in.subject},
                                        {QStringLiteral("试卷名称"), in.paper}}))
        questions << r.value(0);
    return questions;
}

// One empty answer row per student and question, in a random order per student; progress after each student.
void ExamControl::writeAnswers(const QString& examId, const QList<QSqlRecord>& students, const QList<QVariant>& questions,
                               const Progress& progress)
{
    // One generator per call, seeded once from seed_, so a fixed seed repeats every Eorder draw.
    QRandomGenerator rng(seed_());
    MultiRowInsert answers(s_, QStringLiteral("insert into  KaoShiMingXi(KaoShiID, Eorder, sID, QID,得分,学生答案)    "
                                              "values (:KaoShiID, :Eorder, :sID, :QID,:defen,:daan) "));
    // Example: 30 students and 20 questions give a total of 600, and progress is reported at 20,
    // 40, … 600, once per student.
    const int total = int(students.size() * questions.size());
    int done = 0;
    for (const QSqlRecord& r : students) {
        // With no questions, no answer rows are written and progress is never called here.
        if (questions.isEmpty()) break;
        QList<Params> rows;
        rows.reserve(questions.size());
        const QString sid = fieldText(r.value(0));
        // Each answer starts with score 0 and an empty answer. Eorder is drawn from 0 to 9999 for
        // each row, so values may repeat within a student.
        for (const QVariant& qid : questions)
            rows << Params{{QStringLiteral("KaoShiID"), examId}, {QStringLiteral("Eorder"), int(rng.bounded(10000u))},
                           {QStringLiteral("sID"), sid}, {QStringLiteral("QID"), qid}, {QStringLiteral("defen"), 0.0},
                           {QStringLiteral("daan"), QString::fromLatin1("", 0)}};
        answers.exec(rows);
        done += int(rows.size());
        if (progress) progress(done, total);
    }
}

std::optional<int> ExamControl::generate(const ExamInputs& in, const Progress& progress)
{
    // The server's clock, read before any prompt, becomes the exam's 出卷时间.
    const QDateTime now = s_.serverNow();
    if (!p_.confirm(kCaption, QStringLiteral("你确定生成考试数据？"))) return std::nullopt;
    if (!inputsFit(in)) return std::nullopt;
    const QList<QSqlRecord> students = classStudents(in);
    if (students.isEmpty()) {
        p_.error(QStringLiteral("该年级班别没有学生！"));
        return std::nullopt;
    }
    // The first duplicate test runs without a lock to refuse early. The same test is repeated
    // after KaoShi is locked inside the transaction, and that one decides.
    const QString duplicate = QStringLiteral("select * from KaoShi  where 考试名称=:考试名称 and 级别=:级别 and 班别=:班别 and 科目=:科目 and 题库=:题库  ");
    const Params examKey = {{QStringLiteral("考试名称"), in.name}, {QStringLiteral("级别"), in.grade}, {QStringLiteral("班别"), in.cls},
                            {QStringLiteral("科目"), in.subject}, {QStringLiteral("题库"), in.paper}};
    if (!s_.rows(duplicate, examKey).isEmpty()) {
        p_.error(kRepeat);
        return std::nullopt;
    }
    if (!allHaveSid(students)) return std::nullopt;

    // Everything from here to commit() belongs to one transaction; the duplicate return below
    // leaves without committing.
    Transaction tx(s_);
    s_.lockForTransaction(QStringLiteral("KaoShi"));
    if (!s_.rows(duplicate, examKey).isEmpty()) {   // another desktop generated it meanwhile
        p_.error(kRepeat);
        return std::nullopt;
    }
    // The new KaoShiID comes from the AllID counter. It is bound as a number into KaoShi but as
    // text into KaoShiList and KaoShiMingXi.
    const int id = s_.incid(QStringLiteral("AllID"));
    const QString idText = QString::number(id);
    s_.exec(QStringLiteral(" insert into  KaoShi(KaoShiID,考试名称,级别,班别,科目,题库,出卷时间,出卷人)     "
                           "values (:KaoShiID,:考试名称,:级别,:班别,:科目,:题库,:出卷时间,:出卷人)  "),
            Params{{QStringLiteral("KaoShiID"), id}, {QStringLiteral("出卷时间"), now}, {QStringLiteral("出卷人"), teacher_}} + examKey);
    // Questions are read inside the transaction; a paper with no questions still gets its exam row
    // and participant rows.
    const QList<QVariant> questions = paperQuestions(in);
    QList<Params> list;
    for (const QSqlRecord& r : students)
        list << Params{{QStringLiteral("sid"), fieldText(r.value(0))}, {QStringLiteral("KaoShiID"), idText}};
    MultiRowInsert(s_, QStringLiteral(" insert into  KaoShiList(sid,KaoShiID)     values (:sid,:KaoShiID)  ")).exec(list);
    writeAnswers(idText, students, questions, progress);
    tx.commit();
    // After the commit, progress is reported once more with done at 0 and the full total.
    if (progress) progress(0, int(students.size() * questions.size()));
    return id;
}

// timeColumn is spliced into the SQL text, so it must be a KaoShi column name; open and close pass
// fixed ones. Zero rows changed means no exam has that id, and the teacher is told so.
bool ExamControl::setState(int examId, const QString& state, const QString& timeColumn)
{
    const QDateTime now = s_.serverNow();
    const int n = s_.exec(QStringLiteral("update KaoShi set 考试状态=:state, ") + timeColumn + QStringLiteral("=:t where KaoShiID=:id"),
                          {{QStringLiteral("state"), state}, {QStringLiteral("t"), now}, {QStringLiteral("id"), examId}})
                      .rowsAffected();
    if (n == 0) {
        p_.error(QStringLiteral("这个考试已经不存在了。"));
        return false;
    }
    return true;
}

bool ExamControl::open(int examId) { return setState(examId, QStringLiteral("开始考试"), QStringLiteral("开始时间")); }

bool ExamControl::close(int examId) { return setState(examId, QStringLiteral("停止考试"), QStringLiteral("结束时间")); }

// Participants and answers are deleted before the exam row, all in one transaction; the inner
// block ends the transaction object before the success message is shown.
bool ExamControl::remove(int examId)
{
    if (!p_.question(QStringLiteral("删除试卷"), QStringLiteral("你确定删除考试数据？"))) return false;
    const QString idText = QString::number(examId);
    {
        Transaction tx(s_);
        s_.exec(QStringLiteral(" delete from KaoShiList  where KaoShiID=:KaoShiID  "), {{QStringLiteral("KaoShiID"), idText}});
        s_.exec(QStringLiteral(" delete from KaoShiMingXi  where KaoShiID=:KaoShiID  "), {{QStringLiteral("KaoShiID"), idText}});
        s_.exec(QStringLiteral(" delete from KaoShi  where KaoShiID=:KaoShiID  "), {{QStringLiteral("KaoShiID"), examId}});
        tx.commit();
    }
    p_.show(QStringLiteral("成功删除"));
    return true;
}

QList<Participant> ExamControl::participants(int examId)
{
    // An exam id that no longer exists leaves grade and class empty, so every participant falls
    // back to the anywhere lookup.
    const QList<QSqlRecord> exam = s_.rows(QStringLiteral("select 级别,班别 from KaoShi where KaoShiID=:id"), {{QStringLiteral("id"), examId}});
    const QString grade = exam.isEmpty() ? QString() : fieldText(exam.first().value(0));
    const QString cls = exam.isEmpty() ? QString() : fieldText(exam.first().value(1));
    // A participant is the student of the exam's grade and class with that 学籍号, the latest school year
    // first; failing that, the latest row with that 学籍号 anywhere (the student may have changed class).
    QHash<QString, QSqlRecord> inClass, anywhere;
    // Rows arrive newest school year first, and each map keeps only the first row per 学籍号, which
    // is the latest. Example: a student in 3班 last year and 5班 this year resolves, for an exam of
    // 3班, to last year's 3班 row; for an exam of 4班, to this year's 5班 row.
    const QString byYear = QStringLiteral(" order by Years desc, id desc");
    for (const QSqlRecord& r : s_.rows(QStringLiteral("select tongyibianhao, grade, class, Number, Uname from students where tongyibianhao in "
                                                      "(select SID from KaoShiList where KaoShiID=:id)") + byYear,
                                       {{QStringLiteral("id"), QString::number(examId)}})) {
        const QString tyb = fieldText(r.value(0));
        if (!anywhere.contains(tyb)) anywhere.insert(tyb, r);
        if (fieldText(r.value(1)) == grade && fieldText(r.value(2)) == cls && !inClass.contains(tyb)) inClass.insert(tyb, r);
    }
    QList<Participant> out;
    // Lines follow KaoShiList's ID order; login and hand-in times pass through as the stored
    // values.
    for (const QSqlRecord& r : s_.rows(QStringLiteral("select SID, 登陆IP, 登陆时间, 交卷时间 from KaoShiList where KaoShiID=:id order by ID"),
                                       {{QStringLiteral("id"), QString::number(examId)}})) {
        Participant p;
        p.sid = fieldText(r.value(0));
        p.loginIp = fieldText(r.value(1));
        p.loginTime = r.value(2);
        p.handInTime = r.value(3);
        const QSqlRecord st = inClass.contains(p.sid) ? inClass.value(p.sid) : anywhere.value(p.sid);
        if (!st.isEmpty()) {
            p.grade = fieldText(st.value(1));
            p.cls = fieldText(st.value(2));
            p.number = st.value(3);
            p.name = fieldText(st.value(4));
        } else {
            // A 学籍号 with no students row still gets a line, named by the 学籍号 in brackets.
            p.name = QStringLiteral("（学籍号 %1）").arg(p.sid);
        }
        out << p;
    }
    return out;
}

}  // namespace oa
