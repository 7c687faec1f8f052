/*
 * Registers the tool windows of every area, one call per area, in a fixed order.
 */
#include "registrar/shell/RegistrarWindows.h"

#include "registrar/analysis/AnalysisRegistration.h"
#include "registrar/base/HelpPages.h"
#include "registrar/documents/DocumentsRegistration.h"
#include "registrar/exams/ExamRegistration.h"
#include "registrar/imports/ImportRegistration.h"
#include "registrar/scores/ScoreRegistration.h"
#include "registrar/staff/StaffRegistration.h"
#include "registrar/students/StudentRegistration.h"
#include "registrar/system/SystemRegistration.h"

namespace oa {

void registerRegistrarWindows()
{
    // Import windows come first together with their help pages, followed by the score, student,
    // exam, staff, document, system and analysis areas.
    registerImportWindows();
    registerImportHelpPages();
    registerScoreWindows();
    registerStudentWindows();
    registerExamWindows();
    registerStaffWindows();
    registerDocumentWindows();
    registerSystemWindows();
    registerAnalysisWindows();
}

}  // namespace oa
