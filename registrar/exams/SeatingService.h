#pragma once
#include "registrar/exams/ExamRandom.h"

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace oa {

class Prompter;
class Session;

// One seating list: the school year, grade and exam it belongs to.
struct SeatingKey {
    QString years, grade, testName;
};

// The fields of "生成考号", as typed.
struct ExamNumberFields {
    QString prefix = QStringLiteral("201501");
    QString classDigits = QStringLiteral("2位班号");
    QString separator = QStringLiteral("0");
    QString numberDigits = QStringLiteral("2位学号");
    QString suffix;
};

// How "生成座位号" orders the list before it counts rooms and seats.
enum class SeatOrder { ByClass, Random, Ascending, Descending };

// The exam seating list (stuKaoHao) and the five steps that fill it: load the grade's students, attach a
// reference score, make exam numbers, allocate rooms and seats, write them back to students and export.
// Every step reads the list afresh and writes in one transaction, so a refused step leaves the list as it was.
class SeatingService {
public:
    // The list's columns, in the order rows() gives them.
    enum Col { Id, Sid, Years, Grade, Class, Tyb, Number, Name, Sex, Jifen, TestName, Score, KaoHao, Room, Seat,
               RandomRoom, RandomSeat, ColumnCount };
    static const QStringList& columnNames();

    SeatingService(Session& s, Prompter& p, SeedSource seed = systemSeed());

    Session& session() { return s_; }

    // Reads the list in the given order; the window shows what the last step read.
    const QList<QSqlRecord>& open(const SeatingKey& k, SeatOrder order = SeatOrder::ByClass);
    const QList<QSqlRecord>& rows() const { return rows_; }
    bool isOpen() const { return opened_; }
    SeatOrder order() const { return order_; }
    static QString countLabel(int n) { return QString::number(n) + QStringLiteral("人"); }

    // "导 入": one row per student of the year and grade still at school. Refused when the list exists.
    bool load(const SeatingKey& k);
    // "清 除": asks first, then deletes the list (students keep numbers already written to them).
    bool clear(const SeatingKey& k);
    // The subjects the chooser lists ("select  subject from  subjectorder  order by vid").
    QStringList subjects();
    // "导入分数": 分数 of every row of the list = the sum of the student's scores in the chosen subject groups
    // of the exam (scoreKey: year, grade and exam of tab 2); byUnifiedNumber matches on 学籍号 alone,
    // otherwise on class, number and name. No score leaves 分数 empty.
    bool referenceScores(const SeatingKey& list, const SeatingKey& scoreKey, const QStringList& subjects,
                         bool byUnifiedNumber);
    // "生成考号".
    bool examNumbers(const SeatingKey& k, const ExamNumberFields& f);
    // "生成随机数": random group and random key of every row.
    bool randomKeys(const SeatingKey& k, const QString& seatsPerRoom);
    // "生成座位号": rooms from firstRoom on, seatsPerRoom seats each, in the chosen order.
    bool seats(const SeatingKey& k, SeatOrder order, const QString& firstRoom, const QString& seatsPerRoom);
    // After seats(): "room: count" for each room, in room order.
    QString seatingSummary() const { return summary_; }
    // "更新学生表": kaohao, shishihao and zuoweihao of each student; students no longer there are listed.
    bool writeBack(const SeatingKey& k);
    int lastWritten() const { return written_; }
    // "导出到EXCEL": the list as it was last read, to a workbook the user names.
    bool exportList();
    // Writes the list as last read to path (no dialogs); throws SheetError.
    void writeWorkbook(const SeatingKey& k, const QString& path) const;

    // --- the arithmetic, on its own for tests
    // N / s rounded to the nearest whole number, halves to the even neighbour.
    static int roomGroups(int students, int seatsPerRoom);
    // The random group of rows 1..students: line k of a work list made of permutations of 1..q (q at least 1),
    // as many as every row needs; line 0 is never used. The result holds students + 1 lines.
    static std::vector<int> groupLines(int students, int seatsPerRoom, QRandomGenerator& rng);
    // The first character of a digit field as a whole number; nullopt when it is not a digit.
    static std::optional<int> leadingDigit(const QString& field);
    static QString examNumber(const ExamNumberFields& f, int classDigits, int numberDigits, const QString& cls,
                              const QVariant& number);

private:
    bool checkKey(const SeatingKey& k);
    std::optional<int> wholeNumber(const QString& text, const QString& message, bool positive);
    Session& s_;
    Prompter& p_;
    SeedSource seed_;
    QList<QSqlRecord> rows_;
    bool opened_ = false;
    SeatingKey openedKey_;
    SeatOrder order_ = SeatOrder::ByClass;
    QString summary_;
    int written_ = 0;
};

// Room statistics over students: per room the number of students and the sum of their seats, and per seat
// number the number of students.
struct RoomStatistics {
    QList<QVariantList> rooms;   // 试室号, 人数, 座位号之和
    QList<QVariantList> seats;   // 座位号, 人数
};
RoomStatistics roomStatistics(Session& s, const QString& years, const QString& grade);

}  // namespace oa
