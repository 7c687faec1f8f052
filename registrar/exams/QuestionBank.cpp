/*
 * Imports, lists, shows and deletes question-bank papers in KaoShiShiJuan for one teacher.
 * importPaper() walks through the choices and a file dialog, then hands the file to importFile().
 * importFile() checks name lengths and duplicates and has readPaper() validate every sheet row
 * (cell widths, score, picture) before anything is written. It then inserts the whole paper in one
 * locked transaction. paperName() derives a paper's name from its path, and kCells ties sheet
 * columns to the insert's placeholder names and byte limits.
 */
#include "registrar/exams/QuestionBank.h"

#include "common/db/Session.h"
#include "common/platform/Machine.h"
#include "common/sheets/SheetReader.h"
#include "common/ui/Prompter.h"
#include "registrar/exams/ExamText.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace oa {

namespace {

const QString kCaption = QStringLiteral("导入试卷");

// kCells' names serve both as the insert's placeholder names and as the labels in width errors;
// bytes is the GBK width a cell may take.
struct Width {
    const char* name;
    int bytes;
};
// The columns 2 to 10 of a paper's sheet and the widths of the columns they fill.
const Width kCells[9] = {{"章次", 100}, {"节次", 100}, {"题目", 250}, {"A选项", 250}, {"B选项", 250},
                         {"C选项", 250}, {"D选项", 250}, {"题型", 250}, {"答案", 250}};

}  // namespace

QuestionBank::QuestionBank(Session& s, Prompter& p, const Clock& clock, QString teacher)
    : s_(s), p_(p), clock_(clock), teacher_(std::move(teacher))
{
}

// Lists only this teacher's papers; shuliang counts the rows, that is the questions, of each
// paper.
QList<QSqlRecord> QuestionBank::papers()
{
    return s_.rows(QStringLiteral(" select count(*) as shuliang, 试卷名称,日期,年级,科目,教师 from  KaoShiShiJuan  where 教师 =:教师  "
                                  "group by 试卷名称,日期,年级,科目,教师  order by 日期,年级,科目,试卷名称,教师  "),
                   {{QStringLiteral("教师"), teacher_}});
}

QString QuestionBank::paperName(const QString& path)
{
    // Both separators: a name typed on Windows may reach us with backslashes.
    QString name = path;
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0) name = name.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

bool QuestionBank::importPaper(const QString& grade, const QString& subject)
{
    // Checks grade, subject, confirmation and file choice in that order. Cancelling the file
    // dialog gives an empty path and returns false without a message.
    if (grade.isEmpty()) { p_.message(kCaption, QStringLiteral("请选择年级！"), Prompter::Icon::Warning); return false; }
    if (subject.isEmpty()) { p_.message(kCaption, QStringLiteral("请选择科目！"), Prompter::Icon::Warning); return false; }
    if (!p_.confirm(kCaption, QStringLiteral("你确定导入试题新数据吗？？？"))) return false;
    const QString path = p_.openFile(QStringLiteral("选择试卷"), SheetReader::openFileFilter());
    if (path.isEmpty()) return false;
    return importFile(grade, subject, path);
}

QList<PaperQuestion> QuestionBank::readPaper(const QString& path, QString* error)
{
    Sheet sheet;
    try {
        // A workbook that cannot be read puts the reader's message in *error and returns an empty
        // list.
        sheet = SheetReader::read(path);
    } catch (const SheetError& e) {
        *error = e.message();
        return {};
    }
    const QDir folder = QFileInfo(path).absoluteDir();
    QList<PaperQuestion> out;
    // Row 0 is the heading. Reading stops at the first row whose 章次 cell (index 1) is empty, so
    // rows after a gap are ignored. A sheet with no question rows returns an empty list and leaves
    // *error empty.
    for (int r = 1; r < sheet.rowCount() && !sheet.cell(r, 1).isEmpty(); ++r) {
        PaperQuestion q;
        // sheetRow is 1-based: r = 1 is spreadsheet row 2, the number quoted in this row's errors.
        q.sheetRow = r + 1;
        const QString at = QStringLiteral("第%1行：").arg(r + 1);
        for (int c = 0; c < 9; ++c) {
            q.cells[c] = sheet.cell(r, c + 1);
            // Example: a 题目 of 126 Chinese characters measures 252 bytes, over 250, and the whole
            // paper is refused at this row.
            if (gbkBytes(q.cells[c]) > kCells[c].bytes) {
                *error = at + QStringLiteral("%1超过%2个字节（一个汉字占两个）").arg(QString::fromUtf8(kCells[c].name)).arg(kCells[c].bytes);
                return {};
            }
        }
        // An empty score leaves q.score a null QVariant; any other text must parse as a number.
        const QString score = sheet.cell(r, 10).trimmed();
        if (!score.isEmpty()) {
            bool ok = false;
            const double v = score.toDouble(&ok);
            if (!ok) {
                *error = at + QStringLiteral("分数“%1”不是数字").arg(score);
                return {};
            }
            q.score = v;
        }
        q.pictureName = sheet.cell(r, 11).trimmed();
        if (!q.pictureName.isEmpty()) {
            // The picture is found relative to the workbook's folder, and its size is checked
            // before reading. Its bytes are kept unchanged once QImageReader can decode them.
            const QFileInfo file(folder.filePath(q.pictureName));
            if (!file.isFile()) {
                *error = at + QStringLiteral("找不到图片文件 %1").arg(file.filePath());
                return {};
            }
            if (file.size() > kMaxPicture) {
                *error = at + QStringLiteral("图片 %1 太大（不能超过16MB）").arg(file.filePath());
                return {};
            }
            QFile f(file.filePath());
            if (!f.open(QIODevice::ReadOnly)) {
                *error = at + QStringLiteral("不能打开图片 %1").arg(file.filePath());
                return {};
            }
            q.picture = f.readAll();
            // Store the file as it is, but only when it is a picture that can be shown.
            QBuffer buffer(&q.picture);
            QImageReader reader(&buffer);
            if (reader.read().isNull()) {
                *error = at + QStringLiteral("%1 不是能读的图片").arg(file.filePath());
                return {};
            }
        }
        out << q;
    }
    return out;
}

bool QuestionBank::importFile(const QString& grade, const QString& subject, const QString& path)
{
    // The paper name and teacher name are checked against 100 and 20 GBK bytes before the database
    // is touched.
    const QString paper = paperName(path);
    if (gbkBytes(paper) > 100) {
        p_.message(kCaption, QStringLiteral("试卷名称“%1”太长，不能超过100个字节").arg(paper), Prompter::Icon::Error);
        return false;
    }
    if (gbkBytes(teacher_) > 20) {
        p_.message(kCaption, QStringLiteral("教师名“%1”太长，不能超过20个字节").arg(teacher_), Prompter::Icon::Error);
        return false;
    }
    const Params paperKey = {{QStringLiteral("年级"), grade}, {QStringLiteral("科目"), subject},
                             {QStringLiteral("试卷名称"), paper}, {QStringLiteral("教师"), teacher_}};
    const QString duplicate = QStringLiteral(" select * from KaoShiShiJuan  where 年级= :年级  and 科目=:科目 and 试卷名称= :试卷名称  and 教师=:教师  ");
    const QString kDuplicate = QStringLiteral("相同的文件名的题目已经导入,请删除原来的再导入");
    if (!s_.rows(duplicate, paperKey).isEmpty()) {
        p_.message(kCaption, kDuplicate, Prompter::Icon::Error);
        return false;
    }
    QString error;
    const QList<PaperQuestion> questions = readPaper(path, &error);
    // Failure is judged by the error text, not the list, since a sheet with no question rows also
    // gives an empty list.
    if (!error.isEmpty()) {
        p_.message(kCaption, QStringLiteral("试题没有导入。\n") + error, Prompter::Icon::Error);
        return false;
    }

    // 日期 is today's date at midnight, from the injected clock, converted by the session.
    const QVariant today = s_.dateTimeValue(QDateTime(clock_.now().date(), QTime(0, 0)));
    // at holds the sheet row being inserted, so a database error names that row; it stays 0 when
    // the failure comes before the first insert.
    int at = 0;
    try {
        Transaction tx(s_);
        // The KaoShiTiKu lock is taken before the duplicate recheck, so the recheck and the
        // inserts all run under it.
        s_.lockForTransaction(QStringLiteral("KaoShiTiKu"));
        // The duplicate test holds inside the save as well: two desktops importing the same file at once.
        if (!s_.rows(duplicate, paperKey).isEmpty()) {
            p_.message(kCaption, kDuplicate, Prompter::Icon::Error);
            return false;
        }
        Statement ins(s_, QStringLiteral(
            "insert into KaoShiShiJuan(试卷名称,年级,科目,章次,节次,题目,A选项,B选项,C选项,D选项,题型,答案,分数,有图,图片,日期,教师)  "
            "values(:试卷名称,:年级,:科目,:章次,:节次,:题目,:A选项,:B选项,:C选项,:D选项,:题型,:答案,:分数,:有图,:图片,:日期,:教师) "));
        for (const PaperQuestion& q : questions) {
            at = q.sheetRow;
            // One prepared statement serves every question; the paper's key and all nine cells are
            // bound again for each row before exec.
            ins.bind(paperKey);
            for (int c = 0; c < 9; ++c) ins.bind(QString::fromUtf8(kCells[c].name), q.cells[c]);
            // An empty score binds a null of type double, and a row without a picture binds a null
            // of type QByteArray; 有图 is 有 only when the row names a picture.
            ins.bind(QStringLiteral("分数"), q.score.isNull() ? QVariant(QMetaType::fromType<double>()) : q.score)
                .bind(QStringLiteral("有图"), q.pictureName.isEmpty() ? QString::fromLatin1("", 0) : QStringLiteral("有"))
                .bind(QStringLiteral("图片"), q.pictureName.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(q.picture))
                .bind(QStringLiteral("日期"), today)
                .exec();
        }
        tx.commit();
    } catch (const DbError& e) {
        p_.message(kCaption, QStringLiteral("试题没有导入。\n第%1行：").arg(at) + e.message(), Prompter::Icon::Error);
        return false;
    }
    p_.show(QStringLiteral("试题数据已经成功导入到数据库"));
    return true;
}

// Deletes by the grade, subject, teacher and paper passed in, which need not match this member's
// teacher_.
bool QuestionBank::deletePaper(const QString& grade, const QString& subject, const QString& teacher, const QString& paper)
{
    if (!p_.question(QStringLiteral("删除试题"), QStringLiteral("你确定删除:   ") + grade + QStringLiteral("  ") + subject
                                                  + QStringLiteral("  ") + teacher + QStringLiteral(" ") + paper + QStringLiteral("  吗？")))
        return false;
    s_.exec(QStringLiteral(" delete from KaoShiShiJuan       where 年级=:nianji   and  科目=:kemu   and  教师=:jiaoshi   and 试卷名称=:shijuan   "),
            {{QStringLiteral("nianji"), grade}, {QStringLiteral("kemu"), subject}, {QStringLiteral("jiaoshi"), teacher},
             {QStringLiteral("shijuan"), paper}});
    p_.show(QStringLiteral("删除成功"));
    return true;
}

QList<QSqlRecord> QuestionBank::questions(const QString& grade, const QString& subject, const QString& teacher, const QString& paper)
{
    return s_.rows(QStringLiteral("select QID,章次,节次,题目,A选项,B选项,C选项,D选项,题型,答案,分数,有图,图片 from KaoShiShiJuan "
                                  "where 年级=:nianji and 科目=:kemu and 教师=:jiaoshi and 试卷名称=:shijuan order by QID"),
                   {{QStringLiteral("nianji"), grade}, {QStringLiteral("kemu"), subject}, {QStringLiteral("jiaoshi"), teacher},
                    {QStringLiteral("shijuan"), paper}});
}

}  // namespace oa
