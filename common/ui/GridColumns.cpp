#include "common/ui/GridColumns.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QToolTip>
#include <algorithm>

namespace oa {

namespace {

// Shows a cell's whole text as its tooltip when the cell shows less than all of it.
class ElidedTooltips : public QObject {
public:
    explicit ElidedTooltips(QTableView* view) : QObject(view), view_(view) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::ToolTip || o != view_->viewport()) return false;
        auto* help = static_cast<QHelpEvent*>(e);
        const QModelIndex at = view_->indexAt(help->pos());
        if (!at.isValid() || at.data(Qt::ToolTipRole).isValid()) return false;   // the model's own tooltip
        const QString text = at.data(Qt::DisplayRole).toString();
        const int room = view_->visualRect(at).width() - 8;   // the cell's text margins
        if (!text.isEmpty() && view_->fontMetrics().horizontalAdvance(text) > room)
            QToolTip::showText(help->globalPos(), text, view_->viewport(), view_->visualRect(at));
        else
            QToolTip::hideText();
        return true;
    }

private:
    QTableView* view_;
};

}  // namespace

void fitColumn(QTableView* view, int column, int minWidth, int maxWidth)
{
    view->horizontalHeader()->setResizeContentsPrecision(GridColumns::kFitRows);
    view->resizeColumnToContents(column);
    view->setColumnWidth(column, std::clamp(view->columnWidth(column), minWidth, maxWidth));
}

void fitColumnsNow(QTableView* view, int minWidth, int maxWidth)
{
    QAbstractItemModel* m = view ? view->model() : nullptr;
    if (!m) return;
    const int columns = m->columnCount();
    for (int c = 0; c < columns; ++c)
        if (!view->isColumnHidden(c)) fitColumn(view, c, minWidth, maxWidth);
}

void showElidedInTooltips(QTableView* view)
{
    if (!view || view->findChild<ElidedTooltips*>(QString(), Qt::FindDirectChildrenOnly)) return;
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideRight);
    view->viewport()->installEventFilter(new ElidedTooltips(view));
}

void fitColumns(QTableView* view)
{
    if (!view) return;
    // A stretched last column takes what room is left, which may be less than its values need.
    view->horizontalHeader()->setStretchLastSection(false);
    showElidedInTooltips(view);
    fitColumnsNow(view);
    QAbstractItemModel* m = view->model();
    if (!m || view->property("oaFitted").toBool()) return;
    view->setProperty("oaFitted", true);
    const QPointer<QTableView> v(view);
    const auto refit = [v] {
        if (v) fitColumnsNow(v);
    };
    QObject::connect(m, &QAbstractItemModel::modelReset, view, refit);
    QObject::connect(m, &QAbstractItemModel::layoutChanged, view, refit);
    QObject::connect(m, &QAbstractItemModel::rowsInserted, view, refit);
}

int widthShowing(const QTableView* view, int lastColumn)
{
    int w = 2 * view->frameWidth() + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (view->verticalHeader()->isVisible()) w += view->verticalHeader()->sizeHint().width();
    for (int c = 0; c <= lastColumn; ++c)
        if (!view->isColumnHidden(c)) w += view->columnWidth(c);
    return w;
}

void readRowsOnly(QTableView* view)
{
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->setDefaultSectionSize(22);
}

QTableView* readOnlyGrid(QAbstractItemModel* model, const QString& name, QWidget* parent)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setModel(model);
    readRowsOnly(grid);
    fitColumns(grid);
    return grid;
}

}  // namespace oa
