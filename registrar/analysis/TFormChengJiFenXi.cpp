/*
 * Lets the user pick a year, grade, exam and optional comparison exam, runs ScoreAnalysis::analyse
 * on them, and shows the result in four read-only tables, three bar charts and a page of
 * full-marks and threshold settings. A successful analysis is stored in result_, which showResult,
 * showCharts and showSettings then read, so they run only after result_ has been assigned. Saving
 * settings writes the full marks for the analysed year and grade plus the two thresholds, then
 * analyses again so the figures use them. Export reuses result_ while the filters still match its
 * request and analyses first otherwise. Database failures arrive as DbError and are shown through
 * the Prompter.
 */
#include "registrar/analysis/TFormChengJiFenXi.h"

#include "common/sheets/Sheet.h"
#include "common/sheets/SheetWriter.h"
#include "common/ui/GridColumns.h"
#include "common/ui/Prompter.h"
#include "registrar/analysis/AnalysisExport.h"
#include "registrar/base/ListHelpers.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>

namespace oa {

// Replaces header and rows together inside a model reset, so attached views drop every old row and
// accept a different column count from one call to the next.
void AnalysisTableModel::setRows(const QStringList& header, QList<QStringList> rows)
{
    beginResetModel();
    header_ = header;
    rows_ = std::move(rows);
    endResetModel();
}

QVariant AnalysisTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    // Out-of-range rows or columns yield an empty string through value(), so a short row shows
    // blank cells instead of failing.
    if (role == Qt::DisplayRole) return rows_.value(index.row()).value(index.column());
    // The first column (class, teacher, student or subject name) keeps the default alignment;
    // every figure column is centred.
    if (role == Qt::TextAlignmentRole && index.column() > 0) return int(Qt::AlignCenter);
    return {};
}

QVariant AnalysisTableModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Horizontal) return header_.value(section);
    // Vertical headers are 1-based row numbers.
    return section + 1;
}

namespace {

QChartView* chartView(const QString& name, QWidget* parent)
{
    auto* v = new QChartView(parent);
    v->setObjectName(name);
    v->setRenderHint(QPainter::Antialiasing);
    v->setMinimumHeight(200);   // two rows of charts fit a 768 px screen's main window
    return v;
}

// Seven texts in a fixed order: sat, average, highest, lowest, pass rate, excellent rate,
// above-line count. The last is blank rather than "0" when the subject has no line.
QStringList figureTexts(const SubjectFigures& f)
{
    return {QString::number(f.sat), analysis::average(f.average()), analysis::score(f.highest), analysis::score(f.lowest),
            analysis::rate(f.passRate()), analysis::rate(f.excellentRate()), f.hasLine ? QString::number(f.aboveLine) : QString()};
}

// A bar chart of categories, one bar set per named series.
QChart* barChart(const QString& title, const QStringList& categories, const QList<QPair<QString, QList<qreal>>>& sets,
                 bool legend = true)
{
    // The chart takes ownership of the series, bar sets and axes. The chart itself is returned
    // unparented for a QChartView to take through setChart.
    auto* chart = new QChart;
    chart->setTitle(title);
    auto* series = new QBarSeries;
    for (const auto& s : sets) {
        auto* set = new QBarSet(s.first);
        set->append(s.second);
        series->append(set);
    }
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(categories);
    x->setLabelsVisible(categories.size() <= 60);   // a grade's names would only be a black band
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto* y = new QValueAxis;
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    // A chart whose sets are all empty, such as the rank-change chart without a compared exam,
    // skips applyNiceNumbers.
    bool any = false;
    for (const auto& s : sets) any = any || !s.second.isEmpty();
    if (any) y->applyNiceNumbers();
    else y->setRange(0, 1);   // nothing to draw: an empty frame, not a range of NaN
    chart->legend()->setVisible(legend);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

}  // namespace

// ButtonSaveSettings is created inside addChartsAndSettingsPages, so that call must come before
// the connect that uses it. FormShow runs last, once every combo box and spin box exists.
TFormChengJiFenXi::TFormChengJiFenXi(Session& s, Prompter& p, QWidget* parent) : QWidget(parent), a_(s), p_(p)
{
    setObjectName(QStringLiteral("TFormChengJiFenXi"));
    setWindowTitle(QStringLiteral("成绩分析"));
    auto list = [this](const QString& name) {
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        c->setMinimumWidth(110);
        return c;
    };
    cbxYears = list(QStringLiteral("cbxYears"));
    cbxGrade = list(QStringLiteral("cbxGrade"));
    cbxTestName = list(QStringLiteral("cbxTestName"));
    cbxCompare = list(QStringLiteral("cbxCompare"));
    ButtonAnalyse = new QPushButton(QStringLiteral("分析"), this);
    ButtonAnalyse->setObjectName(QStringLiteral("ButtonAnalyse"));
    ButtonExport = new QPushButton(QStringLiteral("导出EXCEL"), this);
    ButtonExport->setObjectName(QStringLiteral("ButtonExport"));
    auto* filters = new QHBoxLayout;
    // Each control gets its own QFormLayout so its label sits beside it within the single
    // horizontal filter row.
    auto labelled = [&](const QString& label, QWidget* w) {
        auto* f = new QFormLayout;
        f->addRow(label, w);
        filters->addLayout(f);
    };
    labelled(QStringLiteral("学期"), cbxYears);
    labelled(QStringLiteral("级别"), cbxGrade);
    labelled(QStringLiteral("考试"), cbxTestName);
    labelled(QStringLiteral("对比考试"), cbxCompare);
    filters->addWidget(ButtonAnalyse);
    filters->addWidget(ButtonExport);
    filters->addStretch(1);

    classModel_ = new AnalysisTableModel(this);
    teacherModel_ = new AnalysisTableModel(this);
    studentModel_ = new AnalysisTableModel(this);
    bandModel_ = new AnalysisTableModel(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    GridClass = readOnlyGrid(classModel_, QStringLiteral("GridClass"), PageControl);
    GridTeacher = readOnlyGrid(teacherModel_, QStringLiteral("GridTeacher"), PageControl);
    GridStudent = readOnlyGrid(studentModel_, QStringLiteral("GridStudent"), PageControl);
    GridBands = readOnlyGrid(bandModel_, QStringLiteral("GridBands"), PageControl);
    PageControl->addTab(GridClass, QStringLiteral("班级科目"));
    PageControl->addTab(GridTeacher, QStringLiteral("科任"));
    PageControl->addTab(GridStudent, QStringLiteral("学生名次"));
    PageControl->addTab(GridBands, QStringLiteral("分数段"));

    addChartsAndSettingsPages();

    auto* v = new QVBoxLayout(this);
    v->addLayout(filters);
    v->addWidget(PageControl, 1);

    connect(ButtonAnalyse, &QPushButton::clicked, this, [this] { ButtonAnalyseClick(); });
    connect(ButtonExport, &QPushButton::clicked, this, [this] { ButtonExportClick(); });
    connect(ButtonSaveSettings, &QPushButton::clicked, this, [this] { ButtonSaveSettingsClick(); });
    FormShow();
}

// The last two pages: the charts and the full marks and pass/excellent lines.
void TFormChengJiFenXi::addChartsAndSettingsPages()
{
    auto* charts = new QWidget(PageControl);
    ChartAverages = chartView(QStringLiteral("ChartAverages"), charts);
    ChartBands = chartView(QStringLiteral("ChartBands"), charts);
    ChartChanges = chartView(QStringLiteral("ChartChanges"), charts);
    // Averages and bands share the first row; the rank-change chart spans both columns of the
    // second row, since it can have one bar per student.
    auto* cv = new QGridLayout(charts);
    cv->addWidget(ChartAverages, 0, 0);
    cv->addWidget(ChartBands, 0, 1);
    cv->addWidget(ChartChanges, 1, 0, 1, 2);
    PageControl->addTab(charts, QStringLiteral("图表"));

    auto* settings = new QWidget(PageControl);
    // Starts with no rows; showSettings fills one row per analysed subject.
    GridFullMarks = new QTableWidget(0, 2, settings);
    GridFullMarks->setObjectName(QStringLiteral("GridFullMarks"));
    GridFullMarks->setHorizontalHeaderLabels({QStringLiteral("科目"), QStringLiteral("满分")});
    SpinPass = new QSpinBox(settings);
    SpinPass->setObjectName(QStringLiteral("SpinPass"));
    // Both spin boxes allow 1 to 100, the same range setThresholds accepts.
    SpinPass->setRange(1, 100);
    SpinPass->setSuffix(QStringLiteral("%"));
    SpinExcellent = new QSpinBox(settings);
    SpinExcellent->setObjectName(QStringLiteral("SpinExcellent"));
    SpinExcellent->setRange(1, 100);
    SpinExcellent->setSuffix(QStringLiteral("%"));
    ButtonSaveSettings = new QPushButton(QStringLiteral("保存设置"), settings);
    ButtonSaveSettings->setObjectName(QStringLiteral("ButtonSaveSettings"));
    auto* sv = new QVBoxLayout(settings);
    auto* lines = new QFormLayout;
    lines->addRow(QStringLiteral("及格：满分的"), SpinPass);
    lines->addRow(QStringLiteral("优秀：满分的"), SpinExcellent);
    sv->addWidget(new QLabel(QStringLiteral("说明：满分按学期、级别、科目设置，没有设置的科目满分为100"), settings));
    sv->addWidget(GridFullMarks, 1);
    sv->addLayout(lines);
    sv->addWidget(ButtonSaveSettings, 0, Qt::AlignLeft);
    PageControl->addTab(settings, QStringLiteral("满分设置"));
}

// Fills the lists once. If the current year or exam is not among the items, findText gives -1 and
// the first item stays selected. Thresholds are doubles and are truncated to whole percentages
// here.
void TFormChengJiFenXi::FormShow()
{
    try {
        cbxYears->addItems(a_.years());
        cbxGrade->addItems(a_.grades());
        const QStringList exams = a_.exams();
        cbxTestName->addItems(exams);
        // The leading empty item means no comparison; it becomes an empty
        // AnalysisRequest::compare.
        cbxCompare->addItem(QString());
        cbxCompare->addItems(exams);
        const int y = cbxYears->findText(a_.currentYear());
        if (y >= 0) cbxYears->setCurrentIndex(y);
        const int e = cbxTestName->findText(a_.currentExam());
        if (e >= 0) cbxTestName->setCurrentIndex(e);
        const AnalysisThresholds t = a_.thresholds();
        SpinPass->setValue(int(t.pass));
        SpinExcellent->setValue(int(t.excellent));
    } catch (const DbError& e) {
        p_.error(e.message());
    }
}

AnalysisRequest TFormChengJiFenXi::chosen() const
{
    // The aggregate follows the field order year, exam, grade, compare, which is why the exam box
    // is read before the grade box.
    return {cbxYears->currentText(), cbxTestName->currentText(), cbxGrade->currentText(), cbxCompare->currentText()};
}

// Returns whether result_ now holds a fresh analysis, which the export button relies on. On any
// failure result_ and the shown tables keep the previous analysis.
bool TFormChengJiFenXi::ButtonAnalyseClick()
{
    const AnalysisRequest r = chosen();
    if (r.year.isEmpty() || r.grade.isEmpty() || r.exam.isEmpty()) {
        p_.error(QStringLiteral("请选择学期、级别和考试"));
        return false;
    }
    // Empty exams were rejected above, so this only fires when the same real exam is chosen twice.
    if (r.compare == r.exam) {
        p_.error(QStringLiteral("对比考试不能是同一次考试"));
        return false;
    }
    try {
        if (!a_.hasScores(r.year, r.exam, r.grade)) {
            p_.error(QStringLiteral("%1 %2 %3 没有成绩").arg(r.year, r.grade, r.exam));
            return false;
        }
        if (!r.compare.isEmpty() && !a_.hasScores(r.year, r.compare, r.grade)) {
            p_.error(QStringLiteral("%1 %2 %3 没有成绩").arg(r.year, r.grade, r.compare));
            return false;
        }
        result_ = a_.analyse(r);
    } catch (const DbError& e) {
        p_.error(e.message());
        return false;
    }
    showResult();
    showCharts();
    showSettings();
    return true;
}

// Rank 0 on grade rows and zero class or grade ranks appear as blanks, as do missing subject
// scores and the total of an uncounted student.
void TFormChengJiFenXi::showResult()
{
    const ScoreAnalysisResult& r = *result_;
    QList<QStringList> rows;
    for (const ClassFigures& c : r.classRows)
        rows << (QStringList{c.cls, c.subject} + figureTexts(c.f) + QStringList{c.rank ? QString::number(c.rank) : QString()});
    classModel_->setRows(classSheetHeader(), std::move(rows));
    // The moved-from list is cleared so each table starts from an empty list.
    rows.clear();
    for (const TeacherFigures& t : r.teacherRows) rows << (QStringList{t.teacher, t.subject, t.cls} + figureTexts(t.f));
    teacherModel_->setRows(teacherSheetHeader(), std::move(rows));
    rows.clear();
    rows.reserve(r.students.size());
    for (const StudentFigures& s : r.students) {
        QStringList row = {s.cls, QString::number(s.number), s.name};
        for (const QString& subject : r.subjects)
            row << (s.scores.contains(subject) ? analysis::score(s.scores.value(subject)) : QString());
        row << (s.counted ? analysis::score(s.total) : QString()) << (s.classRank ? QString::number(s.classRank) : QString())
            << (s.gradeRank ? QString::number(s.gradeRank) : QString());
        // The two comparison columns exist only when the result was compared, which is why the
        // student header is built from the result.
        if (r.compared)
            row << (s.compareRank ? QString::number(s.compareRank) : QString()) << analysis::rankChange(s.rankChange());
        rows << row;
    }
    studentModel_->setRows(studentSheetHeader(r), std::move(rows));
    rows.clear();
    for (const Distribution& d : r.distribution) {
        QStringList row = {d.subject, analysis::score(d.fullMarks)};
        for (int n : d.bands) row << QString::number(n);
        rows << row;
    }
    bandModel_->setRows(distributionSheetHeader(), std::move(rows));
}

void TFormChengJiFenXi::showCharts()
{
    const ScoreAnalysisResult& r = *result_;
    QHash<QString, double> avg;
    // Keys join class and subject with the 0x1f control character so pairs like "a"+"bc" and
    // "ab"+"c" cannot collide. The grade rows are stored too, but only r.classes are looked up,
    // and a missing pair reads as 0.
    for (const ClassFigures& c : r.classRows) avg.insert(c.cls + QChar(0x1f) + c.subject, c.f.average());
    QList<QPair<QString, QList<qreal>>> sets;
    for (const QString& cls : r.classes) {
        QList<qreal> values;
        for (const QString& subject : r.subjects) values << avg.value(cls + QChar(0x1f) + subject);
        sets << qMakePair(cls, values);
    }
    // The view hands back its previous chart rather than deleting it, so the old chart is deleted
    // once the new one is in place.
    QChart* old = ChartAverages->chart();
    ChartAverages->setChart(barChart(QStringLiteral("各班各科平均分"), r.subjects, sets));
    delete old;

    sets.clear();
    for (const Distribution& d : r.distribution) {
        QList<qreal> values;
        for (int n : d.bands) values << n;
        sets << qMakePair(d.subject, values);
    }
    old = ChartBands->chart();
    // mid(2) drops the subject and full-marks headings, leaving the ten band labels as categories,
    // with one bar set per subject.
    ChartBands->setChart(barChart(QStringLiteral("分数段分布"), distributionSheetHeader().mid(2), sets));
    delete old;

    QStringList names;
    QList<qreal> changes;
    // Only students ranked in both exams get a bar. They follow the students' grade-rank order,
    // and a positive value means the student rose.
    for (const StudentFigures& s : r.students)
        if (const auto c = s.rankChange()) {
            names << s.name;
            changes << *c;
        }
    old = ChartChanges->chart();
    ChartChanges->setChart(barChart(r.compared ? QStringLiteral("名次变化（正数为进步，按级名次排列）") : QStringLiteral("名次变化：请选择对比考试"),
                                    names, {qMakePair(QStringLiteral("名次变化"), changes)}, false));
    delete old;
}

void TFormChengJiFenXi::showSettings()
{
    const ScoreAnalysisResult& r = *result_;
    // Subjects without stored marks show 100. The subject column is made read-only so saving can
    // read the names back unchanged.
    const QHash<QString, int> marks = a_.fullMarksOf(r.request.year, r.request.grade);
    GridFullMarks->setRowCount(int(r.subjects.size()));
    for (int i = 0; i < r.subjects.size(); ++i) {
        auto* subject = new QTableWidgetItem(r.subjects[i]);
        subject->setFlags(subject->flags() & ~Qt::ItemIsEditable);
        GridFullMarks->setItem(i, 0, subject);
        GridFullMarks->setItem(i, 1, new QTableWidgetItem(QString::number(marks.value(r.subjects[i], 100))));
    }
}

void TFormChengJiFenXi::ButtonSaveSettingsClick()
{
    // Full marks are stored per year and grade, so they are saved for the last analysed request,
    // not for the combo boxes as they stand now.
    if (!result_) {
        p_.error(QStringLiteral("请先分析一次考试，再设置它的科目满分"));
        return;
    }
    const AnalysisRequest r = result_->request;
    QList<QPair<QString, int>> marks;
    // Every row is checked before anything is written, so one bad cell saves nothing. For example
    // "", "abc" or "1.5" fails toInt, and "0" or "1200" is out of range. A cleared cell with no
    // item gives m 0 and the same error.
    for (int i = 0; i < GridFullMarks->rowCount(); ++i) {
        bool ok = false;
        const QString subject = GridFullMarks->item(i, 0)->text();
        const int m = GridFullMarks->item(i, 1) ? GridFullMarks->item(i, 1)->text().trimmed().toInt(&ok) : 0;
        if (!ok || m < 1 || m > 1000) {
            p_.error(QStringLiteral("%1 的满分必须是 1 到 1000 的整数").arg(subject));
            return;
        }
        marks << qMakePair(subject, m);
    }
    if (SpinExcellent->value() < SpinPass->value()) {
        p_.error(QStringLiteral("优秀线不能低于及格线"));
        return;
    }
    try {
        // The boolean results of setFullMarks and setThresholds are not checked; only a DbError
        // stops the save.
        for (const auto& m : marks) a_.setFullMarks(r.year, r.grade, m.first, m.second);
        a_.setThresholds(SpinPass->value(), SpinExcellent->value());
    } catch (const DbError& e) {
        p_.error(e.message());
        return;
    }
    p_.show(QStringLiteral("设置已保存"));
    // Year and grade are set back to the analysed ones before analysing again. Exam and comparison
    // come from their combo boxes as they now stand.
    cbxYears->setCurrentText(r.year);
    cbxGrade->setCurrentText(r.grade);
    ButtonAnalyseClick();
}

void TFormChengJiFenXi::ButtonExportClick()
{
    const AnalysisRequest r = chosen();
    // The stored result is reused only when all four request fields equal the current choices.
    // Otherwise the export analyses first and stops if that fails.
    const bool current = result_ && result_->request.year == r.year && result_->request.grade == r.grade &&
                         result_->request.exam == r.exam && result_->request.compare == r.compare;
    if (!current && !ButtonAnalyseClick()) return;
    const QString chosenFile = p_.saveFile(QStringLiteral("导出EXCEL"), QStringLiteral("xlsx|*.xlsx"),
                                           QStringLiteral("成绩分析-%1-%2").arg(r.grade, r.exam));
    // An empty name from the save dialog ends the export without writing anything.
    if (chosenFile.isEmpty()) return;
    const QString file = SheetWriter::withXlsxSuffix(chosenFile);
    try {
        exportAnalysis(*result_, file);
    } catch (const SheetError& e) {
        // Sheet errors carry a UTF-8 what() text, which is shown as the message.
        p_.error(QString::fromUtf8(e.what()));
        return;
    }
    p_.show(QStringLiteral("数据已经成功导出并保存"));
}

}  // namespace oa
