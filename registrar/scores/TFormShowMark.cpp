#include "registrar/scores/TFormShowMark.h"

#include "common/ui/Prompter.h"
#include "common/ui/WindowHabits.h"
#include "registrar/scores/ScoreGrid.h"
#include "registrar/scores/ScoreRegistration.h"
#include "registrar/base/WindowRegistry.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace oa {

TFormShowMark::TFormShowMark(Session& s, Prompter& p, const Clock& clock, const ScoreDesk& desk, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), p_(p), records_(s, p, clock, desk)
{
    setObjectName(QStringLiteral("TFormShowMark"));
    setWindowTitle(QStringLiteral("成绩显示"));
    resize(760, 420);
    model_ = new ScoreRecordsModel(records_, 8, this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // Only the score column takes score keys; the others are text (and a number) typed as they are.
    DBGrid1->setItemDelegateForColumn(ScoreRecordsModel::Score, new ScoreDelegate(DBGrid1));
    DBGrid1->setModel(model_);
    DBGrid1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    ButtonClass = new QPushButton(QStringLiteral("显示全班所有成绩"), this);
    ButtonDeleted = new QPushButton(QStringLiteral("本班已删名单的成绩"), this);
    ButtonClear = new QPushButton(QStringLiteral("清除成绩"), this);
    ButtonDelete = new QPushButton(QStringLiteral("删除"), this);
    // A window that stays on top must be easy to put away: a button of its own and Escape.
    auto* buttonClose = new QPushButton(QStringLiteral("关闭"), this);
    buttonClose->setObjectName(QStringLiteral("ButtonClose"));
    PopupMenu1 = new QMenu(this);
    MenuAllYes = PopupMenu1->addAction(QStringLiteral("是否计分全部是"));
    MenuAllNo = PopupMenu1->addAction(QStringLiteral("是否计分全部否"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonClass);
    buttons->addWidget(ButtonDeleted);
    buttons->addWidget(ButtonClear);
    buttons->addWidget(ButtonDelete);
    buttons->addStretch(1);
    buttons->addWidget(buttonClose);
    auto* v = new QVBoxLayout(this);
    v->addLayout(buttons);
    v->addWidget(DBGrid1, 1);

    connect(ButtonClass, &QPushButton::clicked, this, [this] { ButtonClassClick(); });
    connect(ButtonDeleted, &QPushButton::clicked, this, [this] { ButtonDeletedClick(); });
    connect(ButtonClear, &QPushButton::clicked, this, [this] { ButtonClearClick(); });
    connect(ButtonDelete, &QPushButton::clicked, this, [this] { ButtonDeleteClick(); });
    connect(buttonClose, &QPushButton::clicked, this, &QWidget::close);
    installWindowHabits(this, nullptr);
    connect(DBGrid1, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { DBGrid1DblClick(i.row()); });
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(at)); });
    connect(MenuAllYes, &QAction::triggered, this, [this] { setAllJifen(QStringLiteral("是")); });
    connect(MenuAllNo, &QAction::triggered, this, [this] { setAllJifen(QStringLiteral("否")); });
    connect(model_, &ScoreRecordsModel::scoreTyped, this, [this](int row, const QString& t) {
        guarded([&] { records_.editScore(row, t); });
        model_->rowChanged(row);
    });
    connect(model_, &ScoreRecordsModel::fieldTyped, this, [this](int row, const QString& field, const QString& t) {
        guarded([&] { records_.editField(row, field, t); });
        model_->rowChanged(row);
    });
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
    model_->reload();
    show();
    raise();
}

ShowMarkRequest TFormShowMark::classFilter() const
{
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
    const int row = DBGrid1->currentIndex().row();
    bool deleted = false;
    guarded([&] { deleted = records_.deleteRow(row); });
    if (!deleted) return;
    model_->reload();
    if (model_->rowCount() > 0) DBGrid1->setCurrentIndex(model_->index(std::min(row, model_->rowCount() - 1), 0));
}

void TFormShowMark::DBGrid1DblClick(int row)
{
    guarded([&] { records_.toggleJifen(row); });
    if (row >= 0 && row < model_->rowCount()) model_->rowChanged(row);
}

void TFormShowMark::setAllJifen(const QString& value)
{
    guarded([&] { records_.setAllJifen(value); });
    model_->reload();
    if (model_->rowCount() > 0) DBGrid1->setCurrentIndex(model_->index(0, 0));
}

TFormShowMark* TFormShowMark::open(const WindowContext& ctx, const ShowMarkRequest& request)
{
    // One window for the run, as long as the session it was made for.
    static QPointer<TFormShowMark> window;
    static Session* madeFor = nullptr;
    if (window && madeFor != &ctx.session) delete window.data();
    if (!window) {
        window = new TFormShowMark(ctx.session, ctx.prompter, ctx.clock, scoreDesk(ctx));
        madeFor = &ctx.session;
    }
    window->showStudent(request);
    return window;
}

}  // namespace oa
