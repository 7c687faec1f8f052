/*
 * Builds the exam-room statistics panel: a year selector, a grade selector, a 显示 button, a room
 * grid and a seat grid beneath it, both read-only. The constructor fills the selectors through
 * FormShow. Each click of 显示 passes the chosen year and grade to roomStatistics and replaces the
 * rows of both grids. Database errors from either step go to the prompter and do not leave the
 * constructor or the click handler.
 */
#include "registrar/exams/TFormShiShiTongJi.h"

#include "common/db/Session.h"
#include "common/ui/GridColumns.h"
#include "common/ui/Prompter.h"
#include "registrar/base/ListHelpers.h"
#include "registrar/exams/RowsModel.h"
#include "registrar/exams/SeatingService.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

namespace oa {

namespace {
// Used for both grids so they behave alike: no in-place editing and rows 22 pixels high.
void readOnly(QTableView* v)
{
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->verticalHeader()->setDefaultSectionSize(22);
}
}  // namespace

TFormShiShiTongJi::TFormShiShiTongJi(Session& s, Prompter& p, QWidget* parent)
    : SelectorGridPanel(QStringLiteral("TFormShiShiTongJi"), QStringLiteral("试室统计"), parent), s_(s), p_(p)
{
    // The panel deletes itself when closed, so no pointer to it should be kept past that.
    setAttribute(Qt::WA_DeleteOnClose);
    cbxYears = addSelector(QStringLiteral("学年度："), QStringLiteral("cbxYears"));
    cbxGrade = addSelector(QStringLiteral("级别："), QStringLiteral("cbxGrade"));
    cbxYears->setMinimumWidth(130);
    cbxGrade->setMinimumWidth(110);
    auto* show = addButton(QStringLiteral("显示"), QStringLiteral("Button1"), Row::Selectors);
    rooms_ = new RowsModel({QStringLiteral("试室号"), QStringLiteral("人数"), QStringLiteral("座位号  之和")}, this);
    seats_ = new RowsModel({QStringLiteral("座位号"), QStringLiteral("人数")}, this);
    setGridModel(rooms_);
    readOnly(grid());
    // The seats under the rooms: a grade has a few rooms and some forty seat numbers.
    auto* seatGrid = new QTableView;
    seatGrid->setObjectName(QStringLiteral("DBGrid2"));
    seatGrid->setModel(seats_);
    readOnly(seatGrid);
    seatGrid->setMinimumHeight(240);
    fitColumns(seatGrid);
    addUnderGrid(seatGrid);
    resize(560, 520);

    connect(show, &QPushButton::clicked, this, [this] { Button1Click(); });
    try {
        FormShow();
    } catch (const DbError& e) {
        p_.error(e.message());
    }
}

void TFormShiShiTongJi::FormShow()
{
    FillVarList(s_, QStringLiteral("xueqi"), cbxYears);
    // Cleared first, so the only selection left is whatever SelectVarCurrent sets from nowxueqi.
    cbxYears->setCurrentIndex(-1);
    SelectVarCurrent(s_, QStringLiteral("nowxueqi"), cbxYears);
    FillVarList(s_, QStringLiteral("grade"), cbxGrade);
    // The grade starts unselected, so its current text is empty until the user picks one.
    cbxGrade->setCurrentIndex(-1);
}

void TFormShiShiTongJi::Button1Click()
{
    try {
        // Both grids come from one call, so rooms and seats always describe the same year and
        // grade. If roomStatistics throws, both grids keep their previous rows.
        const RoomStatistics st = roomStatistics(s_, cbxYears->currentText(), cbxGrade->currentText());
        rooms_->setRows(st.rooms);
        seats_->setRows(st.seats);
    } catch (const DbError& e) {
        p_.error(e.message());
    }
}

}  // namespace oa
