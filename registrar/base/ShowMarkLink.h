#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace oa {

struct WindowContext;

// The student search opens the score display (成绩显示) on a student without depending on the score windows:
// the score module installs the opener when it registers its windows. The display's own class buttons read
// the search form's current year, grade and class through classFilter, which the search form supplies.
struct ShowMarkRequest {
    QString years;
    QString grade;
    QString cls;
    QString number;
    QString uname;
    // The search form's current school year, grade and class, read when a class button is pressed.
    std::function<ShowMarkRequest()> classFilter;
};

using ShowMarkOpener = std::function<void(const WindowContext& ctx, const ShowMarkRequest& request)>;

// Empty until the score module is registered; callers leave their button disabled then.
ShowMarkOpener& showMarkOpener();

inline void setShowMarkOpener(ShowMarkOpener opener) { showMarkOpener() = std::move(opener); }

}  // namespace oa
