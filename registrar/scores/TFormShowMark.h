#pragma once
#include "registrar/scores/TFormscore.h"
#include "registrar/base/ShowMarkLink.h"

#include <QWidget>

class QMenu;
class QPushButton;
class QTableView;

namespace oa {

// "成绩显示": a stay-on-top window the student search opens on a student; it also shows the whole class, or
// the class's scores whose names are no longer on the roster, and switches the counted flag.
class TFormShowMark : public QWidget {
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

    QTableView* DBGrid1;
    QPushButton* ButtonClass;     // 显示全班所有成绩
    QPushButton* ButtonDeleted;   // 本班已删名单的成绩
    QPushButton* ButtonDelete;  // 删除: the current row
    QPushButton* ButtonClear;     // 清除成绩
    QMenu* PopupMenu1;
    QAction* MenuAllYes;          // 是否计分全部是
    QAction* MenuAllNo;           // 是否计分全部否

    void ButtonClassClick();
    void ButtonDeletedClick();
    void ButtonClearClick();
    void ButtonDeleteClick();
    void DBGrid1DblClick(int row);
    void setAllJifen(const QString& value);

private:
    ShowMarkRequest classFilter() const;
    template <typename F> void guarded(F&& step);
    Prompter& p_;
    ScoreRecords records_;
    ScoreRecordsModel* model_;
    ShowMarkRequest request_;
};

}  // namespace oa
