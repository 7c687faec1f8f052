#pragma once
#include "registrar/exams/ExamRandom.h"

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace oa {

class Prompter;
class Session;

// What the teacher typed and chose on the exam control window.
struct ExamInputs {
    QString name, grade, cls, subject, paper;
};

// One participant of an exam as the participant window shows it.
struct Participant {
    QString grade, cls;
    QVariant number;
    QString name, sid;
    QString loginIp;
    QVariant loginTime, handInTime;
};

// Online exams (KaoShi, KaoShiList, KaoShiMingXi): a paper of the question bank turned into an exam for one
// class, one answer row per student and question; opened and closed with the server's time; deleted whole.
class ExamControl {
public:
    ExamControl(Session& s, Prompter& p, QString teacher, SeedSource seed = systemSeed());
    Session& session() { return s_; }
    QString teacher() const { return teacher_; }

    // The exam grid: the member's exams, or every exam, newest first. Columns KaoShiID, 考试名称, 级别, 班别,
    // 科目, 题库, 考试状态, 开始时间, 结束时间.
    QList<QSqlRecord> exams(bool all);
    // The paper names of a grade and subject, one per teacher and date who imported one.
    QStringList papers(const QString& grade, const QString& subject);

    // "生成试卷": the checks in order, then the exam, its participants and every answer row in one
    // transaction. progress(done, total) follows the answer rows. The new exam's number, or nullopt.
    using Progress = std::function<void(int done, int total)>;
    std::optional<int> generate(const ExamInputs& in, const Progress& progress = {});
    // "开始考试" / "关闭考试" with the server's time.
    bool open(int examId);
    bool close(int examId);
    // "删除试卷": asks, then removes participants, answers and the exam together.
    bool remove(int examId);
    // One line per participant, in the order they were written.
    QList<Participant> participants(int examId);

private:
    // The steps of generate(); each that can refuse says why to the teacher and gives false or nothing.
    bool inputsFit(const ExamInputs& in);
    QList<QSqlRecord> classStudents(const ExamInputs& in);
    bool allHaveSid(const QList<QSqlRecord>& students);
    QList<QVariant> paperQuestions(const ExamInputs& in);
    void writeAnswers(const QString& examId, const QList<QSqlRecord>& students, const QList<QVariant>& questions,
                      const Progress& progress);
    bool setState(int examId, const QString& state, const QString& timeColumn);
    Session& s_;
    Prompter& p_;
    QString teacher_;
    SeedSource seed_;
};

}  // namespace oa
