/*
 * Formats one step's progress line: its one-based position, outcome text and description, plus the
 * failure detail in brackets when there is one.
 */
#include "ProgressLine.h"

namespace oa {

QString progressLine(int index, int total, const UpgradeStep& step, const StepOutcome& outcome)
{
    QString line = QStringLiteral("[%1/%2] %3  %4").arg(index + 1).arg(total).arg(outcomeText(step, outcome), step.describe());
    if (outcome.result == StepOutcome::Failed && !outcome.detail.isEmpty()) line += QStringLiteral("  (") + outcome.detail + QLatin1Char(')');
    return line;
}

}  // namespace oa
