#pragma once
#include "registrar/scores/TFormscore.h"
#include "registrar/base/ShowMarkLink.h"


namespace oa {

// "成绩显示": a stay-on-top window the student search opens on a student; it also shows the whole class, or
// the class's scores whose names are no longer on the roster, and switches the counted flag.
class TFormShowMark : public SelectorGridPanel {
    Q_OBJECT
public:
    TFormShowMark(Session& s, Prompter& p, const Clock& clock, const ScoreDesk& desk, QWidget* parent = nullptr);
    ScoreRecords& service() { return records_; }
    ScoreRecordsModel* model() const { return model_; }

    // The student search's double-click: the student's scores, the window shown. The request's classFilter is
    // kept for the class buttons.
    void showStudent(const ShowMarkRequest& request);
    // The program's window, made on first use for the session of the context.
    static TFormShowMark* open(const WindowContext& ctx, const ShowMarkRequest& request);

    void ButtonClassClick();
    void ButtonDeletedClick();
    void ButtonClearClick();
    void ButtonDeleteClick();
    void DBGrid1DblClick(int row);
    void setAllJifen(const QString& value);

private:
    void addControls();
    void addJifenMenu();
    ShowMarkRequest classFilter() const;
    template <typename F> void guarded(F&& step);
    Prompter& p_;
    ScoreRecords records_;
    ScoreRecordsModel* model_;
    ShowMarkRequest request_;
};

}  // namespace oa
