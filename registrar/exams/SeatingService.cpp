/*
 * Runs the exam seating list kept in stuKaoHao for one year, grade and exam: load copies the
 * students still at school into it, referenceScores fills 分数, examNumbers builds 考号, randomKeys
 * draws random groups and keys, seats numbers rooms and seats in a chosen order, writeBack copies
 * 考号, room and seat to students, and exportList writes a workbook. The writing steps check their
 * key and inputs, re-read the list with open(), build every row update in memory and apply them in
 * one transaction through updateById. All but writeBack then call open() again so rows_ matches
 * what was saved. Messages and questions go through the Prompter, and roomStatistics separately
 * counts students per room and per seat.
 */
#include "registrar/exams/SeatingService.h"

#include "common/db/Session.h"
#include "common/sheets/Sheet.h"
#include "common/sheets/SheetWriter.h"
#include "common/ui/Prompter.h"
#include "registrar/exams/BatchUpdate.h"
#include "registrar/exams/ExamText.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <algorithm>

namespace oa {

namespace {

// Shown by load when rows for the key already exist.
const QString kExists = QStringLiteral("已经存在了本次考试的座位表，不能再导入");
// Shown when a step finds the list empty.
const QString kNoList = QStringLiteral("没有名单，请先导入名单！");

// Columns come in the order of the Col enum, so rows_ values are read by Col index; open() appends
// the ORDER BY.
const QString kSelect = QStringLiteral(
    "SELECT id, SID, 学期, 级别, 班别, 学籍号, 学号, 姓名, 性别, 是否记分, 考试名称, 分数, 考号, 试室号, 座位号, 随机试室号, "
    "随机座位号 FROM stuKaoHao  where   学期=:years and 级别=:grade  and 考试名称=:testname ");

// Binds the three placeholders every list query uses.
Params keyParams(const SeatingKey& k)
{
    return {{QStringLiteral("years"), k.years}, {QStringLiteral("grade"), k.grade}, {QStringLiteral("testname"), k.testName}};
}

// Text values are cast wider than any column they go to: a value too long for its column is then refused by
// the column rather than cut short by the cast.
const QString kText = QStringLiteral("varchar(250)");

// Null values that still carry a type, used where a column of a row is to become NULL.
QVariant nullInt() { return QVariant(QMetaType::fromType<int>()); }
QVariant nullDouble() { return QVariant(QMetaType::fromType<double>()); }

}  // namespace

// Same order as kSelect and the Col enum; built once, on first call.
const QStringList& SeatingService::columnNames()
{
    static const QStringList c = {QStringLiteral("id"), QStringLiteral("SID"), QStringLiteral("学期"), QStringLiteral("级别"),
                                  QStringLiteral("班别"), QStringLiteral("学籍号"), QStringLiteral("学号"), QStringLiteral("姓名"),
                                  QStringLiteral("性别"), QStringLiteral("是否记分"), QStringLiteral("考试名称"), QStringLiteral("分数"),
                                  QStringLiteral("考号"), QStringLiteral("试室号"), QStringLiteral("座位号"), QStringLiteral("随机试室号"),
                                  QStringLiteral("随机座位号")};
    return c;
}

SeatingService::SeatingService(Session& s, Prompter& p, SeedSource seed) : s_(s), p_(p), seed_(std::move(seed)) {}

const QList<QSqlRecord>& SeatingService::open(const SeatingKey& k, SeatOrder order)
{
    // Missing values sort first going up and last going down on every engine, as the school's server does;
    // class and number break ties so the same list always comes in the same order.
    const bool nulls = s_.engine() != Engine::SqlServer;
    QString by;
    switch (order) {
    case SeatOrder::ByClass: by = QStringLiteral("order by 班别,学号,id"); break;
    case SeatOrder::Random:
        by = nulls ? QStringLiteral("order by 随机试室号 NULLS FIRST,随机座位号 NULLS FIRST,班别,学号,id")
                   : QStringLiteral("order by 随机试室号,随机座位号,班别,学号,id");
        break;
    case SeatOrder::Ascending:
        by = nulls ? QStringLiteral("order by 分数 NULLS FIRST,班别,学号,id") : QStringLiteral("order by 分数,班别,学号,id");
        break;
    case SeatOrder::Descending:
        by = nulls ? QStringLiteral("order by 分数 desc NULLS LAST,班别,学号,id") : QStringLiteral("order by 分数 desc,班别,学号,id");
        break;
    }
    // Replaces rows_ wholesale; the key and order are kept for exportList and order().
    rows_ = s_.rows(kSelect + by, keyParams(k));
    opened_ = true;
    openedKey_ = k;
    order_ = order;
    return rows_;
}

// Stops at the first blank field, where spaces alone count as blank, and reports only that one.
bool SeatingService::checkKey(const SeatingKey& k)
{
    if (k.years.trimmed().isEmpty()) { p_.error(QStringLiteral("请选择学年度！")); return false; }
    if (k.grade.trimmed().isEmpty()) { p_.error(QStringLiteral("请选择级别！")); return false; }
    if (k.testName.trimmed().isEmpty()) { p_.error(QStringLiteral("请选择考试！")); return false; }
    return true;
}

bool SeatingService::load(const SeatingKey& k)
{
    if (!checkKey(k)) return false;
    {
        // The existence test sits inside the save, so two desktops cannot both build the same list.
        Transaction tx(s_);
        // Taken before the count, so the count and the insert below run under the same lock.
        s_.lockForTransaction(QStringLiteral("stuKaoHao"));
        const int existing = s_.scalar(QStringLiteral("select count(*) from stuKaoHao where 学期=:years and 级别=:grade and 考试名称=:testname"),
                                       keyParams(k)).toInt();
        if (existing > 0) {
            // Nothing was written; committing ends the transaction before the existing list is
            // shown.
            tx.commit();
            open(k);
            p_.error(kExists);
            return false;
        }
        // One statement copies the students, in list order, so the list's ids follow class and number.
        s_.exec(QStringLiteral("insert into stuKaoHao(SID,学期,级别,班别,学籍号,学号,姓名,性别,是否记分,考试名称) "
                               "select id, Years, grade, class, tongyibianhao, Number, Uname, sex, jifen, :testname FROM students "
                               "where Years=:years and grade=:grade and 是否离校<>'是' order by grade,class,number"),
                keyParams(k));
        tx.commit();
    }
    // Read after the transaction's scope, so the inserted rows are committed before rows_ is
    // refilled.
    open(k);
    return true;
}

bool SeatingService::clear(const SeatingKey& k)
{
    if (!checkKey(k)) return false;
    if (!p_.question(QStringLiteral("清除座位表"),
                     QStringLiteral("你确定删除 %1 %2 %3 的考试座位表吗？\n已经更新到学生表的考号、试室号和座位号不会清除。")
                         .arg(k.years, k.grade, k.testName)))
        return false;
    // Deletes without a transaction; the students table is not touched.
    s_.exec(QStringLiteral("delete from stuKaoHao where 学期=:years and 级别=:grade and 考试名称=:testname"), keyParams(k));
    // Re-reads so rows_ ends up empty for this key.
    open(k);
    return true;
}

QStringList SeatingService::subjects()
{
    QStringList out;
    for (const QSqlRecord& r : s_.rows(QStringLiteral("select  subject from  subjectorder  order by vid")))
        out << fieldText(r.value(0));
    return out;
}

bool SeatingService::referenceScores(const SeatingKey& list, const SeatingKey& scoreKey, const QStringList& subjects,
                                     bool byUnifiedNumber)
{
    if (!checkKey(list) || !checkKey(scoreKey)) return false;
    open(list);
    if (rows_.isEmpty()) { p_.error(kNoList); return false; }

    // One grouped query: each student's scores of the exam in the chosen subject groups, summed. The empty
    // first entry keeps the list valid when nothing is checked.
    Params params = {{QStringLiteral("years"), scoreKey.years}, {QStringLiteral("grade"), scoreKey.grade},
                     {QStringLiteral("testname"), scoreKey.testName}, {QStringLiteral("sub0"), QString::fromLatin1("", 0)}};
    // Each chosen subject gets its own placeholder, :sub1, :sub2 and so on, so names are bound
    // rather than spliced into the SQL.
    QStringList in{QStringLiteral(":sub0")};
    for (int i = 0; i < subjects.size(); ++i) {
        const QString name = QStringLiteral("sub%1").arg(i + 1);
        in << QLatin1Char(':') + name;
        params << qMakePair(name, QVariant(subjects[i]));
    }
    // The select list and GROUP BY share these keys, so each group is one student under the chosen
    // matching.
    const QString keys = byUnifiedNumber ? QStringLiteral("s.tongyibianhao") : QStringLiteral("s.class, s.number, s.Uname");
    const QString sql = QStringLiteral("SELECT ") + keys
        + QStringLiteral(", SUM(s.score) AS fenshu FROM stuscore s INNER JOIN varSet v ON s.subject = v.vname "
                         "WHERE (v.name ='subject') and s.Years=:years and s.grade=:grade and s.TestName=:testname "
                         "and v.shuoming in (")
        + in.join(QLatin1Char(',')) + QStringLiteral(") GROUP BY ") + keys;
    QHash<QString, QVariant> sums;
    // Joins class, number and name into one hash key; the number passes through toLongLong on both
    // sides, so a stored '07' and 7 give the same key.
    const auto keyOf = [](const QString& a, qlonglong n, const QString& b) {
        return a + QChar(0x1f) + QString::number(n) + QChar(0x1f) + b;
    };
    for (const QSqlRecord& r : s_.rows(sql, params)) {
        const QString key = byUnifiedNumber ? fieldText(r.value(0))
                                            : keyOf(fieldText(r.value(0)), r.value(1).toLongLong(), fieldText(r.value(2)));
        // The sum follows the key columns: column 1 with one key, column 3 with three.
        sums.insert(key, r.value(byUnifiedNumber ? 1 : 3));
    }

    QList<RowUpdate> updates;
    for (const QSqlRecord& r : rows_) {
        QVariant v;
        if (byUnifiedNumber) {
            // A student without 学籍号 matches nobody: the empty number would add up every such student.
            const QString tyb = fieldText(r.value(Tyb));
            if (!tyb.isEmpty()) v = sums.value(tyb);
        } else if (!r.value(Number).isNull()) {
            v = sums.value(keyOf(fieldText(r.value(Class)), r.value(Number).toLongLong(), fieldText(r.value(Name))));
        }
        // Rows with no matching sum get a typed NULL; the others are stored as double, so a sum of
        // 95 and 88 becomes 183.0.
        updates << RowUpdate{r.value(Id), {v.isNull() ? nullDouble() : QVariant(v.toDouble())}};
    }
    // One transaction for every row, then a re-read so rows_ shows the new scores.
    Transaction tx(s_);
    updateById(s_, QStringLiteral("stuKaoHao"), {{QStringLiteral("分数"), QStringLiteral("float")}}, updates);
    tx.commit();
    open(list);
    return true;
}

std::optional<int> SeatingService::leadingDigit(const QString& field)
{
    // Only the first character counts: '2位班号' gives 2, and '12位' gives 1.
    if (field.isEmpty() || field[0] < QLatin1Char('0') || field[0] > QLatin1Char('9')) return std::nullopt;
    return field[0].unicode() - '0';
}

QString SeatingService::examNumber(const ExamNumberFields& f, int classDigits, int numberDigits, const QString& cls,
                                   const QVariant& number)
{
    // Adding 100000 pads with zeros before right() takes the last digits: number 7 with 2 digits
    // gives '100007' and then '07'; 123 with 2 digits gives '23'. A null number counts as 0.
    const QString numberText = QString::number(number.toLongLong() + 100000);
    // With the default fields, class '03' and number 7 give '201501' + '03' + '0' + '07' =
    // '20150103007'.
    return f.prefix + cls.left(classDigits) + f.separator + numberText.right(numberDigits) + f.suffix;
}

bool SeatingService::examNumbers(const SeatingKey& k, const ExamNumberFields& f)
{
    if (!checkKey(k)) return false;
    // Both digit counts come from text fields, so each must start with a digit.
    const auto c = leadingDigit(f.classDigits);
    if (!c) { p_.error(QStringLiteral("班号位数要以数字开头，例如“2位班号”！")); return false; }
    const auto n = leadingDigit(f.numberDigits);
    if (!n) { p_.error(QStringLiteral("学号位数要以数字开头，例如“2位学号”！")); return false; }
    open(k);
    if (rows_.isEmpty()) { p_.error(kNoList); return false; }
    QList<RowUpdate> numbers;
    for (const QSqlRecord& r : rows_) {
        const QString kaohao = examNumber(f, *c, *n, fieldText(r.value(Class)), r.value(Number));
        // The column holds 50 bytes: a check before the save, so no row is changed.
        if (gbkBytes(kaohao) > 50) {
            p_.error(QStringLiteral("考号“%1”太长，不能超过50个字节（一个汉字占两个）！").arg(kaohao));
            return false;
        }
        // Numbers are only collected here; nothing is written until every row has passed the
        // length check.
        numbers << RowUpdate{r.value(Id), {kaohao}};
    }
    Transaction tx(s_);
    updateById(s_, QStringLiteral("stuKaoHao"), {{QStringLiteral("考号"), kText}}, numbers);
    tx.commit();
    open(k);
    return true;
}

std::optional<int> SeatingService::wholeNumber(const QString& text, const QString& message, bool positive)
{
    bool ok = false;
    // Surrounding spaces are ignored; any other text that is not an integer fails.
    const int v = text.trimmed().toInt(&ok);
    // With positive, 0 is refused as well as negatives; without it, 0 is allowed.
    if (!ok || (positive && v <= 0) || v < 0) {
        p_.error(message);
        return std::nullopt;
    }
    return v;
}

int SeatingService::roomGroups(int students, int seatsPerRoom)
{
    // A zero or negative room size gives 0 groups.
    if (seatsPerRoom <= 0) return 0;
    const int base = students / seatsPerRoom;
    // Comparing twice the remainder with the room size rounds without floating point: 50 over 30
    // leaves 20, and 40 > 30 gives 2; 45 over 30 leaves 15, a tie, so 1 + 1 = 2; 75 over 30 leaves
    // 15, a tie, so it stays at 2.
    const int twice = 2 * (students % seatsPerRoom);
    if (twice > seatsPerRoom) return base + 1;
    if (twice == seatsPerRoom) return base + (base % 2);
    return base;
}

std::vector<int> SeatingService::groupLines(int students, int seatsPerRoom, QRandomGenerator& rng)
{
    // Fewer students than half a room still make one group; and the list grows by whole permutations until
    // every row has its line, so each block of q lines keeps neighbours in different groups.
    const int q = std::max(1, roomGroups(students, seatsPerRoom));
    std::vector<int> lines;
    lines.reserve(size_t(students) + size_t(q) + 1);
    std::vector<int> pool(size_t(q), 0);
    // Index 0 is unused, so students + 1 lines are needed: 5 students in 2 groups take three
    // permutations, which is 6 lines.
    while (int(lines.size()) < students + 1) {
        for (int i = 0; i < q; ++i) pool[size_t(i)] = i + 1;
        for (int active = q; active > 0; --active) {
            // Picks a random remaining value and moves the last active one into its slot, so each
            // pass draws each of 1..q exactly once.
            const int pos = int(rng.bounded(quint32(active)));
            lines.push_back(pool[size_t(pos)]);
            pool[size_t(pos)] = pool[size_t(active - 1)];
        }
    }
    // Cuts the last, possibly partial, permutation down to students + 1 lines.
    lines.resize(size_t(students) + 1);
    return lines;
}

bool SeatingService::randomKeys(const SeatingKey& k, const QString& seatsPerRoom)
{
    if (!checkKey(k)) return false;
    const auto s = wholeNumber(seatsPerRoom, QStringLiteral("试室人数必须是大于0的整数！"), true);
    if (!s) return false;
    open(k);
    if (rows_.isEmpty()) { p_.error(kNoList); return false; }
    // The seed comes from the SeedSource given at construction, so a source that repeats its seed
    // repeats the whole draw.
    QRandomGenerator rng(seed_());
    const std::vector<int> lines = groupLines(int(rows_.size()), *s, rng);
    QList<RowUpdate> keys;
    for (int i = 0; i < rows_.size(); ++i)
        keys << RowUpdate{rows_[i].value(Id), {lines[size_t(i) + 1], int(rng.bounded(1000u))}};
    Transaction tx(s_);
    updateById(s_, QStringLiteral("stuKaoHao"),
               {{QStringLiteral("随机试室号"), QStringLiteral("int")}, {QStringLiteral("随机座位号"), QStringLiteral("int")}}, keys);
    tx.commit();
    open(k);
    return true;
}

bool SeatingService::seats(const SeatingKey& k, SeatOrder order, const QString& firstRoom, const QString& seatsPerRoom)
{
    if (!checkKey(k)) return false;
    const auto r0 = wholeNumber(firstRoom, QStringLiteral("开始试室号必须是不小于0的整数！"), false);
    if (!r0) return false;
    const auto s = wholeNumber(seatsPerRoom, QStringLiteral("试室人数必须是大于0的整数！"), true);
    if (!s) return false;
    // Seats follow the order of this read.
    open(k, order);
    if (rows_.isEmpty()) { p_.error(kNoList); return false; }
    QMap<qint64, int> perRoom;
    {
        QList<RowUpdate> seats;
        for (int i = 0; i < rows_.size(); ++i) {
            // With first room 1 and 30 a room, rows 0 to 29 go to room 1 and row 30 starts room 2.
            const qint64 room = qint64(*r0) + i / *s;   // a huge first room must not wrap round
            // QMap keeps rooms in numeric order for the summary.
            ++perRoom[room];
            // The seat restarts at 1 in each room, and the room is stored as text.
            seats << RowUpdate{rows_[i].value(Id), {QString::number(room), i % *s + 1}};
        }
        Transaction tx(s_);
        updateById(s_, QStringLiteral("stuKaoHao"), {{QStringLiteral("试室号"), kText}, {QStringLiteral("座位号"), QStringLiteral("int")}}, seats);
        tx.commit();
    }
    QStringList parts;
    for (auto it = perRoom.cbegin(); it != perRoom.cend(); ++it)
        parts << QStringLiteral("%1号试室%2人").arg(it.key()).arg(it.value());
    // E.g. 65 students at 30 a room from room 1 give '共65人，3个试室：1号试室30人，2号试室30人，3号试室5人'.
    summary_ = QStringLiteral("共%1人，%2个试室：").arg(rows_.size()).arg(perRoom.size()) + parts.join(QStringLiteral("，"));
    open(k, order);
    return true;
}

bool SeatingService::writeBack(const SeatingKey& k)
{
    if (!checkKey(k)) return false;
    open(k);
    if (rows_.isEmpty()) { p_.error(kNoList); return false; }
    QStringList missing;
    // Reset so lastWritten() reports only this run.
    written_ = 0;
    {
        // Only the three seating columns change; a student deleted since the list was made is reported.
        Transaction tx(s_);
        QSet<int> present;
        Params ids;
        // Checks one batch of SIDs against students in a single IN query with one placeholder per
        // id, adds the ids found to present, and empties the batch.
        const auto findIds = [&] {
            QStringList marks;
            for (const auto& p : ids) marks << QLatin1Char(':') + p.first;
            for (const QSqlRecord& r : s_.rows(QStringLiteral("select id from students where id in (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'), ids))
                present.insert(r.value(0).toInt());
            ids.clear();
        };
        for (const QSqlRecord& r : rows_) {
            // Rows without a SID are not looked up; the loop below reports them as missing.
            if (r.value(Sid).isNull()) continue;
            ids << qMakePair(QStringLiteral("id%1").arg(ids.size()), QVariant(r.value(Sid).toInt()));
            // Batches hold at most 1000 ids; whatever is left is checked after the loop.
            if (ids.size() == 1000) findIds();
        }
        if (!ids.isEmpty()) findIds();
        QList<RowUpdate> updates;
        for (const QSqlRecord& r : rows_) {
            if (r.value(Sid).isNull() || !present.contains(r.value(Sid).toInt())) {
                missing << QStringLiteral("学生表找不到") + fieldText(r.value(Name));
                continue;
            }
            // Keyed by the student's id (SID), not the list row's id; a null number, room or seat
            // is written as a typed NULL, and the others as text or int.
            updates << RowUpdate{r.value(Sid).toInt(), {r.value(KaoHao).isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(fieldText(r.value(KaoHao))),
                                                       r.value(Room).isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(fieldText(r.value(Room))),
                                                       r.value(Seat).isNull() ? nullInt() : QVariant(r.value(Seat).toInt())}};
        }
        // The count updateById returns is kept for the message and lastWritten().
        written_ = updateById(s_, QStringLiteral("students"),
                              {{QStringLiteral("kaohao"), kText}, {QStringLiteral("shishihao"), kText}, {QStringLiteral("zuoweihao"), QStringLiteral("int")}},
                              updates);
        tx.commit();
    }
    const QString done = QStringLiteral("已经更新学生表：%1人").arg(written_);
    if (missing.isEmpty()) p_.show(done);
    else p_.error(done + QStringLiteral("\n\n") + missing.join(QLatin1Char('\n')));
    return true;
}

void SeatingService::writeWorkbook(const SeatingKey& k, const QString& path) const
{
    SheetWriter w;
    w.setSheetName(k.grade + QStringLiteral("学生名单"));
    const QStringList headers = {QStringLiteral("级别"), QStringLiteral("班别"), QStringLiteral("学籍号"), QStringLiteral("学号"),
                                 QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("是否记分"), QStringLiteral("参考分数"),
                                 QStringLiteral("考号"), QStringLiteral("试室号"), QStringLiteral("座位号")};
    // Parallel to headers: sheet column c shows list column cols[c], and data rows start below the
    // header row.
    const int cols[] = {Grade, Class, Tyb, Number, Name, Sex, Jifen, Score, KaoHao, Room, Seat};
    for (int c = 0; c < headers.size(); ++c) w.setCell(0, c, headers[c]);
    for (int i = 0; i < rows_.size(); ++i)
        for (int c = 0; c < 11; ++c) {
            const QVariant v = rows_[i].value(cols[c]);
            // Null values leave the cell empty.
            if (v.isNull()) continue;
            // 学号, score and seat go in as numbers, everything else as text.
            if (cols[c] == Number || cols[c] == Score || cols[c] == Seat) w.setCell(i + 1, c, v.toDouble());
            else w.setCell(i + 1, c, fieldText(v));
        }
    w.save(path);
}

bool SeatingService::exportList()
{
    // Refused until some step has read a list that is not empty.
    if (!opened_ || rows_.isEmpty()) {
        p_.message(QStringLiteral("学生资料"), QStringLiteral("请先查询！"), Prompter::Icon::Warning);
        return false;
    }
    // Named after the list the rows came from, even if the selectors have moved on since.
    const SeatingKey& shown = openedKey_;
    QString path = p_.saveFile(QStringLiteral("导出到EXCEL"), QStringLiteral("Excel 工作簿 (*.xlsx)"),
                               shown.grade + shown.testName + QStringLiteral("考试座位表"));
    if (path.isEmpty()) return false;
    path = SheetWriter::withXlsxSuffix(path);
    try {
        writeWorkbook(shown, path);
    } catch (const SheetError& e) {
        p_.error(e.message());
        return false;
    }
    p_.show(QStringLiteral("数据已经成功保存"));
    return true;
}

RoomStatistics roomStatistics(Session& s, const QString& years, const QString& grade)
{
    const Params params = {{QStringLiteral("Years"), years}, {QStringLiteral("grade"), grade}};
    RoomStatistics out;
    // Per room, the number of students and the sum of their seats, over students whose 是否离校 is
    // empty.
    for (const QSqlRecord& r : s.rows(QStringLiteral("SELECT count(*) as renshu,sum(zuoweihao) as totozuoweihao,shishihao FROM students "
                                                     "where  是否离校='' and Years=:Years and grade=:grade group by shishihao  "),
                                      params))
        out.rooms << QVariantList{r.value(2), r.value(0), r.value(1)};
    for (const QSqlRecord& r : s.rows(QStringLiteral("SELECT count(*) as renshu,zuoweihao FROM students where 是否离校='' and  "
                                                     "Years=:Years and grade=:grade group by zuoweihao  "),
                                      params))
        out.seats << QVariantList{r.value(1), r.value(0)};
    // Rooms are text: "10" comes after "9", and students without a room or seat come first.
    // (QCollator's numeric mode needs ICU, which not every Qt has: compare whole numbers ourselves.)
    std::sort(out.rooms.begin(), out.rooms.end(), [](const QVariantList& a, const QVariantList& b) {
        // Rows with no room sort first.
        if (a[0].isNull() != b[0].isNull()) return a[0].isNull();
        const QString x = fieldText(a[0]), y = fieldText(b[0]);
        bool xn = false, yn = false;
        const qlonglong xv = x.trimmed().toLongLong(&xn), yv = y.trimmed().toLongLong(&yn);
        // '9' and '10' both parse, so 9 < 10 decides; '010' and '10' parse as equal and fall
        // through to text order.
        if (xn && yn && xv != yv) return xv < yv;
        if (xn != yn) return xn;   // numbered rooms before named ones
        // Two names, or equal numbers, compare as plain text.
        return x < y;
    });
    std::sort(out.seats.begin(), out.seats.end(), [](const QVariantList& a, const QVariantList& b) {
        if (a[0].isNull() != b[0].isNull()) return a[0].isNull();
        // Seat values that are not numbers count as 0 through toLongLong.
        return a[0].toLongLong() < b[0].toLongLong();
    });
    return out;
}

}  // namespace oa
