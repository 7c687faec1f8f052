/*
 * Runs one stay-on-top window over ScoreRecords. open keeps a single instance per session.
 * showStudent loads a student's scores and keeps the request, whose classFilter the class buttons
 * use later. Each button runs its records_ step inside guarded, which only reports a DbError, and
 * then redraws the grid from whatever records_ holds. Grid edits are wired by editRecordsIn.
 */
#include "registrar/scores/TFormShowMark.h"

#include "common/ui/Prompter.h"
#include "common/ui/WindowHabits.h"
#include "registrar/scores/ScoreRegistration.h"
#include "registrar/base/WindowRegistry.h"

#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

namespace oa {

TFormShowMark::TFormShowMark(Session& s, Prompter& p, const Clock& clock, const ScoreDesk& desk, QWidget* parent)
    : SelectorGridPanel(QStringLiteral("TFormShowMark"), QStringLiteral("成绩显示"), parent), p_(p),
      records_(s, p, clock, desk)
{
    // Qt::Window makes this a top-level window even when it has a parent.
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    resize(760, 420);
    model_ = new ScoreRecordsModel(records_, 8, this);
    // Any key press on a cell starts editing it.
    grid()->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    grid()->setSelectionBehavior(QAbstractItemView::SelectRows);
    editRecordsIn(grid(), model_, records_, p_);
    setGridModel(model_);
    addControls();
    addJifenMenu();
    installWindowHabits(this, nullptr);
    connect(grid(), &QTableView::doubleClicked, this, [this](const QModelIndex& i) { DBGrid1DblClick(i.row()); });
}

void TFormShowMark::addControls()
{
    auto* cls = addButton(QStringLiteral("显示全班所有成绩"), QStringLiteral("ButtonClass"));
    auto* deleted = addButton(QStringLiteral("本班已删名单的成绩"), QStringLiteral("ButtonDeleted"));
    auto* clear = addButton(QStringLiteral("清除成绩"), QStringLiteral("ButtonClear"));
    auto* remove = addButton(QStringLiteral("删除"), QStringLiteral("ButtonDelete"));
    // A window that stays on top must be easy to put away: a button of its own and Escape.
    auto* close = addButton(QStringLiteral("关闭"), QStringLiteral("ButtonClose"));
    connect(cls, &QPushButton::clicked, this, [this] { ButtonClassClick(); });
    connect(deleted, &QPushButton::clicked, this, [this] { ButtonDeletedClick(); });
    connect(clear, &QPushButton::clicked, this, [this] { ButtonClearClick(); });
    connect(remove, &QPushButton::clicked, this, [this] { ButtonDeleteClick(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

// The grid's pop-up menu sets the counted flag of every shown row.
void TFormShowMark::addJifenMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* allYes = menu->addAction(QStringLiteral("是否计分全部是"));
    allYes->setObjectName(QStringLiteral("MenuAllYes"));
    QAction* allNo = menu->addAction(QStringLiteral("是否计分全部否"));
    allNo->setObjectName(QStringLiteral("MenuAllNo"));
    grid()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid(), &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& at) { menu->popup(grid()->viewport()->mapToGlobal(at)); });
    connect(allYes, &QAction::triggered, this, [this] { setAllJifen(QStringLiteral("是")); });
    connect(allNo, &QAction::triggered, this, [this] { setAllJifen(QStringLiteral("否")); });
}

template <typename F>
void TFormShowMark::guarded(F&& step)
{
    try {
        step();
    } catch (const DbError& e) {
        p_.error(e.message());
    }
}

void TFormShowMark::showStudent(const ShowMarkRequest& request)
{
    request_ = request;
    guarded([&] { records_.showStudent(request.years, request.grade, request.cls, request.number, request.uname); });
    // The grid is reloaded even if the lookup threw, so it matches whatever records_ now holds.
    model_->reload();
    show();
    // raise brings an already open window to the front on each new request.
    raise();
}

ShowMarkRequest TFormShowMark::classFilter() const
{
    // When the request carries a classFilter, that decides the class. Otherwise the student
    // request's own years, grade and class are used.
    return request_.classFilter ? request_.classFilter() : request_;
}

void TFormShowMark::ButtonClassClick()
{
    const ShowMarkRequest f = classFilter();
    guarded([&] { records_.showClass(f.years, f.grade, f.cls); });
    model_->reload();
}

void TFormShowMark::ButtonDeletedClick()
{
    const ShowMarkRequest f = classFilter();
    guarded([&] { records_.showDeleted(f.years, f.grade, f.cls); });
    model_->reload();
}

void TFormShowMark::ButtonClearClick()
{
    guarded([&] { records_.clearShown(); });
    model_->reload();
}

void TFormShowMark::ButtonDeleteClick()
{
    const int row = grid()->currentIndex().row();
    bool deleted = false;
    guarded([&] { deleted = records_.deleteRow(row); });
    if (!deleted) return;
    model_->reload();
    // The cursor stays at the same position, or moves to the new last row: deleting row 4 of 5
    // leaves 4 rows, so the cursor lands on row 3.
    if (model_->rowCount() > 0) grid()->setCurrentIndex(model_->index(std::min(row, model_->rowCount() - 1), 0));
}

void TFormShowMark::DBGrid1DblClick(int row)
{
    guarded([&] { records_.toggleJifen(row); });
    // Only the toggled row is redrawn, and a row outside the grid, such as -1, is ignored.
    if (row >= 0 && row < model_->rowCount()) model_->rowChanged(row);
}

void TFormShowMark::setAllJifen(const QString& value)
{
    guarded([&] { records_.setAllJifen(value); });
    model_->reload();
    if (model_->rowCount() > 0) grid()->setCurrentIndex(model_->index(0, 0));
}

TFormShowMark* TFormShowMark::open(const WindowContext& ctx, const ShowMarkRequest& request)
{
    // One window for the run, as long as the session it was made for.
    static QPointer<TFormShowMark> window;
    static Session* madeFor = nullptr;
    // A window made for another session is deleted. QPointer then reads null, so a new one is made
    // for the current session.
    if (window && madeFor != &ctx.session) delete window.data();
    if (!window) {
        window = new TFormShowMark(ctx.session, ctx.prompter, ctx.clock, scoreDesk(ctx));
        madeFor = &ctx.session;
    }
    window->showStudent(request);
    return window;
}

}  // namespace oa
