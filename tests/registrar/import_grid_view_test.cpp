#include "registrar/imports/framework/ImportGrid.h"
#include "registrar/imports/framework/ImportWidgets.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStandardItemModel>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace oa;

namespace {
// A grid as a load leaves it: headers in row 0, the row ordinal in column 0.
ImportGrid loaded(const QList<QStringList>& rows)
{
    ImportGrid g(50, 10);
    for (int r = 0; r < rows.size(); ++r) {
        if (r > 0) g.setCell(r, 0, QString::number(r + 1));
        for (int c = 0; c < rows[r].size(); ++c) g.setCell(r, c + 1, rows[r][c]);
    }
    return g;
}
}  // namespace

TEST(ImportGridView, ColumnsFitWholeValuesAndLongOnesAreElidedWithATooltip)
{
    const QString number = QStringLiteral("G440103200801010012");   // a 19-character 学籍号
    const QString note(400, QLatin1Char('x'));
    ImportGrid g = loaded({{QStringLiteral("姓名"), QStringLiteral("学籍号"), QStringLiteral("备注")},
                           {QStringLiteral("张三"), number, note}});
    ImportGridView view(&g);
    view.resize(1200, 400);
    view.show();
    view.gridModel()->refresh();

    const QFontMetrics fm(view.font());
    EXPECT_GE(view.columnWidth(1), fm.horizontalAdvance(number)) << "the 学籍号 shows whole";
    EXPECT_EQ(view.columnWidth(2), ImportGridView::kMaxColumnWidth) << "a very long value does not widen the grid";
    EXPECT_EQ(view.textElideMode(), Qt::ElideRight);
    EXPECT_EQ(view.model()->data(view.model()->index(0, 2), Qt::ToolTipRole).toString(), note);
    EXPECT_FALSE(view.model()->data(view.model()->index(5, 5), Qt::ToolTipRole).isValid());
    // Unused columns keep the default width.
    EXPECT_EQ(view.columnWidth(6), view.horizontalHeader()->defaultSectionSize());
}

// The grids of stored rows (review tabs, lists): a value cut at the widest column shows whole in the tooltip
// of its cell; a value that fits has none. A model swapped in and refitted is the one the grid follows.
TEST(ReadOnlyGrid, ElidedValuesShowWholeInTheirTooltipAndASwappedModelIsRefitted)
{
    QStandardItemModel first(0, 2);
    const QString note(200, QChar(0x5907));   // a long 备注, far wider than a column may grow
    first.appendRow({new QStandardItem(QStringLiteral("张三")), new QStandardItem(note)});
    QWidget window;
    QTableView* grid = readOnlyGrid(&first, QStringLiteral("DBGridShow"), &window);
    window.resize(1200, 300);
    grid->resize(1200, 300);
    window.show();
    EXPECT_EQ(grid->columnWidth(1), GridColumns::kMaxColumnWidth);

    auto tooltipAt = [grid](int column) {
        const QPoint at = grid->visualRect(grid->model()->index(0, column)).center();
        QHelpEvent e(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &e);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tooltipAt(0), QString()) << "a whole value needs no tooltip";
    EXPECT_EQ(tooltipAt(1), note);

    const QString number = QStringLiteral("G442026010112345678");
    QStandardItemModel second(0, 2);
    grid->setModel(&second);
    fitColumns(grid);
    second.appendRow({new QStandardItem(number), new QStandardItem(QStringLiteral("x"))});
    EXPECT_GE(grid->columnWidth(0), grid->fontMetrics().horizontalAdvance(number) + 6);
    first.appendRow({new QStandardItem(QString(100, QLatin1Char('y'))), new QStandardItem()});
    EXPECT_LT(grid->columnWidth(0), GridColumns::kMaxColumnWidth) << "the model let go of no longer resizes the grid";
    QToolTip::hideText();
}

TEST(ImportGridView, RowHeadersAreTheSheetRowsTheProblemLinesName)
{
    ImportGrid g = loaded({{QStringLiteral("级别")}, {QStringLiteral("初一级")}, {QStringLiteral("初二级")}});
    ImportGridView view(&g);
    view.gridModel()->refresh();
    // The first data row is sheet row 2, which is how a check names it ("2行，…").
    EXPECT_EQ(view.model()->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("2"));
    EXPECT_EQ(view.model()->headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("3"));
}

TEST(ImportGridView, TheTooltipIsTheCellShownWithOrWithoutTheOrdinalColumn)
{
    ImportGrid g = loaded({{QStringLiteral("姓名"), QStringLiteral("学籍号")},
                           {QStringLiteral("张三"), QStringLiteral("G440103200801010012")}});
    ImportGridView view(&g);
    for (const bool ordinal : {true, false}) {
        view.gridModel()->setOrdinalColumn(ordinal);
        auto* m = view.model();
        for (int c = 0; c < m->columnCount(); ++c) {
            const QModelIndex i = m->index(0, c);
            const QString shown = m->data(i, Qt::DisplayRole).toString();
            if (shown.isEmpty()) continue;
            EXPECT_EQ(m->data(i, Qt::ToolTipRole).toString(), shown) << "ordinal " << ordinal << ", column " << c;
        }
    }
}
