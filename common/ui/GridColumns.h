#pragma once

class QAbstractItemModel;
class QString;
class QTableView;
class QWidget;

namespace oa {

// How a grid's columns are sized, the same in every window:
//  - each column fits its values and its title (judged on the first kFitRows rows, so a long list loads as fast
//    as a short one) and is refitted whenever the model is reloaded;
//  - a column is at least kMinColumnWidth and at most kMaxColumnWidth wide, enough for any identifier (a
//    19-character 学籍号, an 11-digit 手机), so identifiers are never cut;
//  - a longer free-text value is elided on one line, and its tooltip shows it whole.
// The person can still drag a column wider or narrower.
struct GridColumns {
    static constexpr int kFitRows = 200;
    static constexpr int kMinColumnWidth = 40;
    static constexpr int kMaxColumnWidth = 320;
};

// Sizes the view's columns now and after every reload of its model, and shows elided values in tooltips. The
// last column no longer stretches: it is as wide as its values, like the others. Call it again after giving the
// view another model: that model is then watched instead. A QTableWidget is fitted now only: its window calls
// fitColumnsNow after filling it. A window with a wider house style gives minWidth.
void fitColumns(QTableView* view, int minWidth = GridColumns::kMinColumnWidth);
// Sizes the columns once, as above (the import grids keep their own empty columns at the default width).
void fitColumnsNow(QTableView* view, int minWidth = GridColumns::kMinColumnWidth,
                   int maxWidth = GridColumns::kMaxColumnWidth);
// Fits one column to its values and title, within [minWidth, maxWidth].
void fitColumn(QTableView* view, int column, int minWidth = GridColumns::kMinColumnWidth,
               int maxWidth = GridColumns::kMaxColumnWidth);
// Makes a cut-off value's tooltip its whole text, where the model gives no tooltip of its own.
void showElidedInTooltips(QTableView* view);
// A grid for reading rows: whole rows selected, nothing edited in place, the rows as tall as every grid's.
void readRowsOnly(QTableView* view);
// A new such grid, named, over the model, with its columns fitted as above.
QTableView* readOnlyGrid(QAbstractItemModel* model, const QString& name, QWidget* parent);
// The narrowest the view can be while columns 0..lastColumn are all in view (frame, row header, scroll bar).
int widthShowing(const QTableView* view, int lastColumn);

}  // namespace oa
