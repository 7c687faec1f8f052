#pragma once
// Whether a grid shows a value whole: what a person reading an identifier in a column relies on.
#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QString>
#include <QTableView>
#include <gtest/gtest.h>

namespace oa::test {

// The column of `grid` whose caption is `title`; -1 when there is none.
inline int columnTitled(const QTableView& grid, const QString& title)
{
    for (int c = 0; c < grid.model()->columnCount(); ++c)
        if (grid.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == title) return c;
    return -1;
}

// The column is shown and wide enough for the text and the cell's margins, so nothing of it is cut.
inline ::testing::AssertionResult showsWhole(const QTableView& grid, int column, const QString& text)
{
    if (column < 0) return ::testing::AssertionFailure() << "no such column";
    if (grid.isColumnHidden(column)) return ::testing::AssertionFailure() << "column " << column << " is hidden";
    const int needed = grid.fontMetrics().horizontalAdvance(text) + 6;
    if (grid.columnWidth(column) >= needed) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "column " << column << " is " << grid.columnWidth(column) << " px wide, \""
                                         << text.toStdString() << "\" needs " << needed;
}

}  // namespace oa::test
