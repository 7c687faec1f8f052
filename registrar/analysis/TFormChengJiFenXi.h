#pragma once
#include "registrar/analysis/ScoreAnalysis.h"

#include <QAbstractTableModel>
#include <QWidget>
#include <optional>

class QComboBox;
class QSpinBox;
class QPushButton;
class QTableView;
class QTableWidget;
class QTabWidget;

QT_BEGIN_NAMESPACE
class QChartView;
QT_END_NAMESPACE

namespace oa {

class Prompter;

// Rows of text under a header; the analysis tables are read-only and a grade's students are a thousand rows.
class AnalysisTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setRows(const QStringList& header, QList<QStringList> rows);
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(header_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    QString text(int row, int column) const { return rows_.value(row).value(column); }

private:
    QStringList header_;
    QList<QStringList> rows_;
};

// "成绩分析": the figures of one exam for a grade — class by subject, subject teachers, student ranks (with the
// change since a compared exam) and the distribution — with their charts, exported as one workbook.
class TFormChengJiFenXi : public QWidget {
    Q_OBJECT
public:
    TFormChengJiFenXi(Session& s, Prompter& p, QWidget* parent = nullptr);

    AnalysisTableModel* classModel() const { return classModel_; }
    AnalysisTableModel* teacherModel() const { return teacherModel_; }
    AnalysisTableModel* studentModel() const { return studentModel_; }
    AnalysisTableModel* bandModel() const { return bandModel_; }
    const std::optional<ScoreAnalysisResult>& result() const { return result_; }

    void FormShow();
    bool ButtonAnalyseClick();
    void ButtonExportClick();
    void ButtonSaveSettingsClick();

private:
    void addChartsAndSettingsPages();
    AnalysisRequest chosen() const;
    void showResult();
    void showCharts();
    void showSettings();

    QComboBox* cbxYears;
    QComboBox* cbxGrade;
    QComboBox* cbxTestName;
    QComboBox* cbxCompare;       // first item empty: no comparison
    QPushButton* ButtonAnalyse;  // 分析
    QPushButton* ButtonExport;   // 导出EXCEL
    QTabWidget* PageControl;
    QTableView* GridClass;
    QTableView* GridTeacher;
    QTableView* GridStudent;
    QTableView* GridBands;
    QChartView* ChartAverages;
    QChartView* ChartBands;
    QChartView* ChartChanges;
    QTableWidget* GridFullMarks;  // 科目, 满分
    QSpinBox* SpinPass;
    QSpinBox* SpinExcellent;
    QPushButton* ButtonSaveSettings;  // 保存设置

    ScoreAnalysis a_;
    Prompter& p_;
    std::optional<ScoreAnalysisResult> result_;
    AnalysisTableModel* classModel_;
    AnalysisTableModel* teacherModel_;
    AnalysisTableModel* studentModel_;
    AnalysisTableModel* bandModel_;
};

}  // namespace oa
