#pragma once
#include "registrar/analysis/ScoreAnalysis.h"

namespace oa {

// The analysis as one .xlsx workbook: "班级科目", "科任", "学生名次" and "分数段", each table as on screen, with
// native charts (class averages, the distribution and, when two exams are compared, the rank changes).
// Throws SheetError naming the file when it cannot be written.
void exportAnalysis(const ScoreAnalysisResult& r, const QString& path);

// Header rows of the four sheets.
QStringList classSheetHeader();
QStringList teacherSheetHeader();
QStringList studentSheetHeader(const ScoreAnalysisResult& r);
QStringList distributionSheetHeader();

}  // namespace oa
