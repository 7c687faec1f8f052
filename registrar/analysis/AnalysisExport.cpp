/*
 * Writes a ScoreAnalysisResult into one .xlsx workbook through libxlsxwriter. exportAnalysis makes
 * a Book, fills the four sheets in a fixed order, then closes it; only the close reports whether
 * the file could be saved. Book holds the workbook handle and its three formats and turns every
 * QString into UTF-8 before libxlsxwriter sees it. Each sheet writer puts its rows from row 1
 * under a frozen header and, when there is data, adds a column chart whose series point back at
 * cells of the same sheet by name, so sheet names and column positions in a writer must agree.
 * Failing to create or save the file throws SheetError.
 */
#include "registrar/analysis/AnalysisExport.h"

#include "common/sheets/Sheet.h"

#include <QFileInfo>
#include <cmath>
#include <xlsxwriter.h>

namespace oa {

// Columns 2 to 8 (参考人数 … 上线人数) are filled by Book::figures starting at column 2, and 名次 is column
// 9.
QStringList classSheetHeader()
{
    return {QStringLiteral("班别"), QStringLiteral("科目"), QStringLiteral("参考人数"), QStringLiteral("平均分"),
            QStringLiteral("最高分"), QStringLiteral("最低分"), QStringLiteral("及格率"), QStringLiteral("优秀率"),
            QStringLiteral("上线人数"), QStringLiteral("名次")};
}

// Here the run written by Book::figures starts one column later, at column 3, after teacher,
// subject and class.
QStringList teacherSheetHeader()
{
    return {QStringLiteral("科任"), QStringLiteral("科目"), QStringLiteral("班别"), QStringLiteral("参考人数"),
            QStringLiteral("平均分"), QStringLiteral("最高分"), QStringLiteral("最低分"), QStringLiteral("及格率"),
            QStringLiteral("优秀率"), QStringLiteral("上线人数")};
}

// The subject columns sit between 姓名 and 总分 in r.subjects order, so every later column of the
// student sheet is offset by the number of subjects; the two comparison columns exist only when
// r.compared is set.
QStringList studentSheetHeader(const ScoreAnalysisResult& r)
{
    QStringList h = {QStringLiteral("班别"), QStringLiteral("学号"), QStringLiteral("姓名")};
    h += r.subjects;
    h += {QStringLiteral("总分"), QStringLiteral("班名次"), QStringLiteral("级名次")};
    if (r.compared) h += {QStringLiteral("对比级名次"), QStringLiteral("名次变化")};
    return h;
}

// Ten bands, each a tenth of full marks, labelled by percent: b = 3 gives "30-40%". They fill
// columns 2 to 11 of the distribution sheet.
QStringList distributionSheetHeader()
{
    QStringList h = {QStringLiteral("科目"), QStringLiteral("满分")};
    for (int b = 0; b < 10; ++b) h << QStringLiteral("%1-%2%").arg(b * 10).arg(b * 10 + 10);
    return h;
}

namespace {

// The workbook and its formats; every text goes in as UTF-8.
class Book {
public:
    // The absolute path goes to libxlsxwriter in UTF-8. A null workbook means the file cannot be
    // created, so the constructor throws before any format is made.
    explicit Book(const QString& path) : path_(path)
    {
        const QByteArray file = QFileInfo(path).absoluteFilePath().toUtf8();
        wb_ = workbook_new(file.constData());
        if (!wb_) throw SheetError(QStringLiteral("不能创建文件 %1").arg(path));
        bold_ = workbook_add_format(wb_);
        format_set_bold(bold_);
        avg_ = workbook_add_format(wb_);
        format_set_num_format(avg_, "0.00");
        pct_ = workbook_add_format(wb_);
        format_set_num_format(pct_, "0.0%");
    }
    ~Book()
    {
        if (wb_) workbook_close(wb_);   // only after a failure: close() already let go of it
    }
    lxw_worksheet* sheet(const QString& name)
    {
        const QByteArray n = name.toUtf8();
        return workbook_add_worksheet(wb_, n.constData());
    }
    lxw_chart* chart(uint8_t type) { return workbook_add_chart(wb_, type); }
    void text(lxw_worksheet* ws, int r, int c, const QString& t, lxw_format* f = nullptr)
    {
        const QByteArray b = t.toUtf8();
        // The UTF-8 copy is made for each call; a null format writes the cell unformatted.
        worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), b.constData(), f);
    }
    void number(lxw_worksheet* ws, int r, int c, double v, lxw_format* f = nullptr)
    {
        worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v, f);
    }
    void header(lxw_worksheet* ws, const QStringList& h)
    {
        for (int c = 0; c < h.size(); ++c) text(ws, 0, c, h[c], bold_);
        // Freezing row 1 keeps the header visible while scrolling.
        worksheet_freeze_panes(ws, 1, 0);
    }
    // 参考人数 … 上线人数 of one group, from column c on. Averages keep two decimals and rates one decimal of
    // a percent, as shown on screen, so a sum in the sheet adds what a reader sees.
    void figures(lxw_worksheet* ws, int r, int c, const SubjectFigures& f)
    {
        number(ws, r, c, f.sat);
        // Worked example: an average of 78.456 becomes round(7845.6) / 100 = 78.46. For the rates,
        // a pass rate of 66.666 percent becomes round(666.66) / 1000 = 0.667, which the "0.0%"
        // format shows as 66.7%.
        number(ws, r, c + 1, std::round(f.average() * 100) / 100, avg_);
        number(ws, r, c + 2, f.highest);
        number(ws, r, c + 3, f.lowest);
        number(ws, r, c + 4, std::round(f.passRate() * 10) / 1000, pct_);
        number(ws, r, c + 5, std::round(f.excellentRate() * 10) / 1000, pct_);
        // The cell for 上线人数 is left empty for a subject with no score line, rather than showing 0.
        if (f.hasLine) number(ws, r, c + 6, f.aboveLine);
    }
    // Sets the chart title and the names of its x and y axes.
    static void title(lxw_chart* ch, const QString& t, const QString& x, const QString& y)
    {
        const QByteArray tt = t.toUtf8(), xx = x.toUtf8(), yy = y.toUtf8();
        chart_title_set_name(ch, tt.constData());
        chart_axis_set_name(ch->x_axis, xx.constData());
        chart_axis_set_name(ch->y_axis, yy.constData());
    }
    // A series over cells of a sheet, named by a cell.
    static void series(lxw_chart* ch, const QString& sheet, int r0, int c0, int r1, int c1, int vr0, int vc0, int vr1,
                       int vc1, int nameRow, int nameCol)
    {
        // Categories span rows r0..r1 and columns c0..c1, and values span vr0..vr1 and vc0..vc1 of
        // the named sheet. A negative nameRow leaves the series unnamed.
        const QByteArray s = sheet.toUtf8();
        lxw_chart_series* ser = chart_add_series(ch, nullptr, nullptr);
        chart_series_set_categories(ser, s.constData(), lxw_row_t(r0), lxw_col_t(c0), lxw_row_t(r1), lxw_col_t(c1));
        chart_series_set_values(ser, s.constData(), lxw_row_t(vr0), lxw_col_t(vc0), lxw_row_t(vr1), lxw_col_t(vc1));
        if (nameRow >= 0) chart_series_set_name_range(ser, s.constData(), lxw_row_t(nameRow), lxw_col_t(nameCol));
    }
    void close()
    {
        // wb_ is cleared before any throw, so the destructor does not close the same workbook a
        // second time.
        const lxw_error err = workbook_close(wb_);
        wb_ = nullptr;
        if (err != LXW_NO_ERROR)
            throw SheetError(QStringLiteral("不能保存文件 %1：%2").arg(path_, QString::fromUtf8(lxw_strerror(err))));
    }

private:
    QString path_;
    lxw_workbook* wb_ = nullptr;

public:
    // These formats are public so the free sheet writers can pass them to text and number.
    lxw_format* bold_ = nullptr;
    lxw_format* avg_ = nullptr;
    lxw_format* pct_ = nullptr;
};

// Beside the class sheet: the averages by class and subject, and the bar chart that draws them.
void writeAverages(Book& book, lxw_worksheet* ws, const QString& sheet, const ScoreAnalysisResult& r)
{
    // The class table uses columns 0 to 9, so column 10 stays empty as a gap before the averages
    // block.
    const int mc = 11;   // the averages block starts here
    book.text(ws, 0, mc, QStringLiteral("平均分"), book.bold_);
    for (int j = 0; j < r.subjects.size(); ++j) book.text(ws, 0, mc + 1 + j, r.subjects[j], book.bold_);
    QHash<QString, const ClassFigures*> at;
    // Joining class and subject with the 0x1f control character makes one lookup key for each
    // pair.
    for (const ClassFigures& c : r.classRows) at.insert(c.cls + QChar(0x1f) + c.subject, &c);
    for (int i = 0; i < r.classes.size(); ++i) {
        book.text(ws, 1 + i, mc, r.classes[i]);
        // A class with no figures for a subject gets no entry in the lookup, so its cell stays
        // empty.
        for (int j = 0; j < r.subjects.size(); ++j)
            if (const ClassFigures* c = at.value(r.classes[i] + QChar(0x1f) + r.subjects[j]))
                book.number(ws, 1 + i, mc + 1 + j, std::round(c->f.average() * 100) / 100, book.avg_);
    }
    lxw_chart* ch = book.chart(LXW_CHART_COLUMN);
    Book::title(ch, QStringLiteral("各班各科平均分"), QStringLiteral("班别"), QStringLiteral("平均分"));
    // The data rows are 1..last. With three classes, the series read rows 1 to 3.
    const int last = int(r.classes.size());
    for (int j = 0; j < r.subjects.size(); ++j)
        Book::series(ch, sheet, 1, mc, last, mc, 1, mc + 1 + j, last, mc + 1 + j, 0, mc + 1 + j);
    lxw_chart_options opt = {};
    opt.x_scale = 2;
    opt.y_scale = 1.5;
    // The chart is anchored three rows below the last class row, in the block's first column.
    worksheet_insert_chart_opt(ws, lxw_row_t(last + 3), lxw_col_t(mc), ch, &opt);
}

// Sheet 1: class by subject, the grade rows, and beside them the averages.
void writeClassSheet(Book& book, const ScoreAnalysisResult& r)
{
    const QString s1 = QStringLiteral("班级科目");
    lxw_worksheet* ws = book.sheet(s1);
    book.header(ws, classSheetHeader());
    int row = 1;
    // The rows come in the order given by r.classRows, which ends with the grade rows; these carry
    // rank 0, so their 名次 stays blank.
    for (const ClassFigures& c : r.classRows) {
        book.text(ws, row, 0, c.cls);
        book.text(ws, row, 1, c.subject);
        book.figures(ws, row, 2, c.f);
        // A rank of 0 means unranked and leaves the cell empty.
        if (c.rank) book.number(ws, row, 9, c.rank);
        ++row;
    }
    // Gives columns 0 to 9 a width of 10.
    worksheet_set_column(ws, 0, 9, 10, nullptr);
    // Without any subject or class there would be nothing to chart, so the averages block is
    // skipped.
    if (!r.subjects.isEmpty() && !r.classes.isEmpty()) writeAverages(book, ws, s1, r);
}

// Sheet 2: subject teachers.
void writeTeacherSheet(Book& book, const ScoreAnalysisResult& r)
{
    lxw_worksheet* ws = book.sheet(QStringLiteral("科任"));
    book.header(ws, teacherSheetHeader());
    int row = 1;
    for (const TeacherFigures& t : r.teacherRows) {
        book.text(ws, row, 0, t.teacher);
        book.text(ws, row, 1, t.subject);
        book.text(ws, row, 2, t.cls);
        book.figures(ws, row, 3, t.f);
        ++row;
    }
    worksheet_set_column(ws, 0, 9, 10, nullptr);
}

// Sheet 3: students, and the chart of rank changes when another exam is compared.
void writeStudentSheet(Book& book, const ScoreAnalysisResult& r)
{
    const QString s3 = QStringLiteral("学生名次");
    lxw_worksheet* ws = book.sheet(s3);
    const QStringList sh = studentSheetHeader(r);
    book.header(ws, sh);
    int row = 1;
    // ns shifts every column after the subject scores: 总分 is at 3 + ns, and the rank change is at
    // 7 + ns.
    const int ns = int(r.subjects.size());
    for (const StudentFigures& s : r.students) {
        book.text(ws, row, 0, s.cls);
        book.number(ws, row, 1, s.number);
        book.text(ws, row, 2, s.name);
        for (int j = 0; j < ns; ++j)
            if (s.scores.contains(r.subjects[j])) book.number(ws, row, 3 + j, s.scores.value(r.subjects[j]));
        // Uncounted students get no total, and a rank of 0 leaves its cell blank.
        if (s.counted) book.number(ws, row, 3 + ns, s.total);
        if (s.classRank) book.number(ws, row, 4 + ns, s.classRank);
        if (s.gradeRank) book.number(ws, row, 5 + ns, s.gradeRank);
        if (r.compared) {
            if (s.compareRank) book.number(ws, row, 6 + ns, s.compareRank);
            // An empty optional, that is no rank change, leaves the cell empty.
            if (const auto ch = s.rankChange()) book.number(ws, row, 7 + ns, *ch);
        }
        ++row;
    }
    // The chart is made only when comparing and only when at least one student row was written.
    if (r.compared && row > 1) {
        lxw_chart* ch = book.chart(LXW_CHART_COLUMN);
        Book::title(ch, QStringLiteral("名次变化（正数为进步）"), QStringLiteral("学生（按级名次）"), QStringLiteral("名次变化"));
        // Categories are the names in column 2 and values are the rank-change column, both over
        // rows 1..row-1. Because analyse sorts students by grade rank, the x axis runs in that
        // order.
        Book::series(ch, s3, 1, 2, row - 1, 2, 1, 7 + ns, row - 1, 7 + ns, 0, 7 + ns);
        chart_legend_set_position(ch, LXW_CHART_LEGEND_NONE);
        lxw_chart_options opt = {};
        opt.x_scale = 3;
        opt.y_scale = 1.5;
        // The chart is anchored in row 1, one column past the last header column.
        worksheet_insert_chart_opt(ws, 1, lxw_col_t(sh.size() + 1), ch, &opt);
    }
}

// Sheet 4: the distribution in bands of a tenth of full marks, and its histogram.
void writeDistributionSheet(Book& book, const ScoreAnalysisResult& r)
{
    const QString s4 = QStringLiteral("分数段");
    lxw_worksheet* ws = book.sheet(s4);
    book.header(ws, distributionSheetHeader());
    int row = 1;
    for (const Distribution& d : r.distribution) {
        book.text(ws, row, 0, d.subject);
        book.number(ws, row, 1, d.fullMarks);
        // Band b goes to column 2 + b, so bands 0..9 fill columns 2..11.
        for (int b = 0; b < 10; ++b) book.number(ws, row, 2 + b, d.bands[b]);
        ++row;
    }
    if (row > 1) {
        lxw_chart* ch = book.chart(LXW_CHART_COLUMN);
        Book::title(ch, QStringLiteral("分数段分布"), QStringLiteral("满分的百分比"), QStringLiteral("人数"));
        // There is one series per subject row i. Its categories are the band labels in header row
        // 0, columns 2–11; its values are row i over the same columns; its name is the subject in
        // column 0 of row i.
        for (int i = 1; i < row; ++i) Book::series(ch, s4, 0, 2, 0, 11, i, 2, i, 11, i, 0);
        lxw_chart_options opt = {};
        opt.x_scale = 2;
        opt.y_scale = 1.5;
        worksheet_insert_chart_opt(ws, lxw_row_t(row + 2), 0, ch, &opt);
    }
}

}  // namespace

// Sheets are added in tab order. Any SheetError from the constructor or from close propagates to
// the caller. If a writer throws, the Book destructor still closes the workbook.
void exportAnalysis(const ScoreAnalysisResult& r, const QString& path)
{
    Book book(path);
    writeClassSheet(book, r);
    writeTeacherSheet(book, r);
    writeStudentSheet(book, r);
    writeDistributionSheet(book, r);
    book.close();
}

}  // namespace oa
