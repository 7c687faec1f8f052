#include "registrar/exams/TFormShiShiTongJi.h"

#include "common/db/Session.h"
#include "common/ui/Prompter.h"
#include "registrar/exams/RowsModel.h"
#include "registrar/exams/SeatingService.h"
#include "registrar/base/ListHelpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace oa {

namespace {
QTableView* grid(RowsModel* m, QWidget* parent)
{
    auto* v = new QTableView(parent);
    v->setModel(m);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->verticalHeader()->setDefaultSectionSize(22);
    return v;
}
}  // namespace

TFormShiShiTongJi::TFormShiShiTongJi(Session& s, Prompter& p, QWidget* parent) : QWidget(parent), s_(s), p_(p)
{
    setObjectName(QStringLiteral("TFormShiShiTongJi"));
    setWindowTitle(QStringLiteral("试室统计"));
    setAttribute(Qt::WA_DeleteOnClose);
    cbxYears = new QComboBox(this);
    cbxGrade = new QComboBox(this);
    cbxYears->setMinimumWidth(130);
    cbxGrade->setMinimumWidth(110);
    Button1 = new QPushButton(QStringLiteral("显示"), this);
    rooms_ = new RowsModel({QStringLiteral("试室号"), QStringLiteral("人数"), QStringLiteral("座位号  之和")}, this);
    seats_ = new RowsModel({QStringLiteral("座位号"), QStringLiteral("人数")}, this);
    DBGrid1 = grid(rooms_, this);
    DBGrid2 = grid(seats_, this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("学年度："), this));
    top->addWidget(cbxYears);
    top->addWidget(new QLabel(QStringLiteral("级别："), this));
    top->addWidget(cbxGrade);
    top->addWidget(Button1);
    top->addStretch(1);
    auto* grids = new QHBoxLayout;
    grids->addWidget(DBGrid1, 3);
    grids->addWidget(DBGrid2, 2);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addLayout(grids, 1);
    resize(560, 520);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    try {
        FormShow();
    } catch (const DbError& e) {
        p_.error(e.message());
    }
}

void TFormShiShiTongJi::FormShow()
{
    FillVarList(s_, QStringLiteral("xueqi"), cbxYears);
    cbxYears->setCurrentIndex(-1);
    SelectVarCurrent(s_, QStringLiteral("nowxueqi"), cbxYears);
    FillVarList(s_, QStringLiteral("grade"), cbxGrade);
    cbxGrade->setCurrentIndex(-1);
}

void TFormShiShiTongJi::Button1Click()
{
    try {
        const RoomStatistics st = roomStatistics(s_, cbxYears->currentText(), cbxGrade->currentText());
        rooms_->setRows(st.rooms);
        seats_->setRows(st.seats);
    } catch (const DbError& e) {
        p_.error(e.message());
    }
}

}  // namespace oa
