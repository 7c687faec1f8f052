#include "common/sheets/Sheet.h"

#include <algorithm>

namespace oa {

Sheet::Sheet(const QList<QStringList>& rows)
{
    for (const QStringList& row : rows) appendRow(row);
}

void Sheet::appendRow(const QStringList& row)
{
    if (rowStart_.empty()) rowStart_.push_back(0);
    const qint32 r = qint32(rowStart_.size() - 1);
    for (int c = 0; c < row.size(); ++c) {
        if (row[c].isEmpty()) continue;
        cells_.push_back(Cell{r, c, row[c]});
        columns_ = std::max(columns_, c + 1);
    }
    rowStart_.push_back(quint32(cells_.size()));
}

QString Sheet::cell(int r, int c) const
{
    if (r < 0 || c < 0 || r >= rowCount()) return QString();
    const auto first = cells_.begin() + rowStart_[r], last = cells_.begin() + rowStart_[r + 1];
    const auto it = std::lower_bound(first, last, c, [](const Cell& x, int col) { return x.column < col; });
    return it != last && it->column == c ? it->text : QString();
}

bool Sheet::isBlank() const
{
    for (const Cell& c : cells_)
        if (!c.text.trimmed().isEmpty()) return false;
    return true;
}

SheetError::SheetError(const QString& msg) : std::runtime_error(msg.toStdString()), message_(msg) {}

}  // namespace oa
