#include "registrar/imports/framework/ImportGrid.h"
#include "registrar/imports/framework/ImportWidgets.h"

#include <QHeaderView>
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
