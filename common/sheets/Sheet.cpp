/*
 * Keeps a sheet's non-empty cells as fixed-size records in row-major order. Their characters are
 * packed into large text blocks or point into the shared-string table. appendRow keeps rowStart_
 * current as it goes. SheetBuilder instead fills cells_ directly and then calls index() to rebuild
 * rowStart_ and columns_. cell, row and forEachCell all slice a row through rowStart_.
 */
#include "common/sheets/Sheet.h"

#include <algorithm>
#include <cstring>

namespace oa {

Sheet::Sheet(const QList<QStringList>& rows)
{
    for (const QStringList& row : rows) appendRow(row);
}

char16_t* Sheet::reserveText(qsizetype n, Cell& c)
{
    // A text that does not fit opens a new block, and one longer than kBlock gets a block of its
    // own size. blockUsed_ starts at kBlock, so the first text always allocates.
    if (blockUsed_ + n > kBlock) {
        blocks_.push_back(std::make_unique<char16_t[]>(size_t(std::max(kBlock, n))));
        blockUsed_ = 0;
    }
    c.ref = quint32(blocks_.size() - 1);
    c.offset = quint32(blockUsed_);
    c.size = quint32(n);
    char16_t* out = blocks_.back().get() + blockUsed_;
    blockUsed_ += n;
    return out;
}

void Sheet::add(qint32 r, qint32 col, QStringView text)
{
    Cell c{r, col, 0, 0, 0};
    std::memcpy(reserveText(text.size(), c), text.utf16(), size_t(text.size()) * sizeof(char16_t));
    cells_.push_back(c);
}

void Sheet::addLatin1(qint32 r, qint32 col, const char* text, qsizetype n)
{
    Cell c{r, col, 0, 0, 0};
    char16_t* out = reserveText(n, c);
    for (qsizetype i = 0; i < n; ++i) out[i] = char16_t(uchar(text[i]));
    cells_.push_back(c);
}

void Sheet::appendRow(const QStringList& row)
{
    // rowStart_ holds one more entry than there are rows; the first append seeds the leading 0.
    if (rowStart_.empty()) rowStart_.push_back(0);
    const qint32 r = qint32(rowStart_.size() - 1);
    for (int c = 0; c < row.size(); ++c) {
        if (row[c].isEmpty()) continue;
        add(r, c, row[c]);
        columns_ = std::max(columns_, c + 1);
    }
    rowStart_.push_back(quint32(cells_.size()));
}

void Sheet::index()
{
    rowStart_.clear();
    columns_ = 0;
    if (cells_.empty()) return;
    // cells_ must already be sorted by row, since the last cell's row sets the row count. A row
    // with no cells gets an empty range, with its start equal to the next row's.
    const qint32 rows = cells_.back().row + 1;
    rowStart_.assign(size_t(rows) + 1, 0);
    size_t i = 0;
    for (qint32 r = 0; r < rows; ++r) {
        rowStart_[size_t(r)] = quint32(i);
        while (i < cells_.size() && cells_[i].row == r) {
            columns_ = std::max(columns_, cells_[i].column + 1);
            ++i;
        }
    }
    rowStart_[size_t(rows)] = quint32(cells_.size());
}

QString Sheet::text(const Cell& c) const
{
    if (c.ref & kShared) return shared_[c.ref & ~kShared];
    return QString(reinterpret_cast<const QChar*>(blocks_[c.ref].get() + c.offset), qsizetype(c.size));
}

QString Sheet::cell(int r, int c) const
{
    if (r < 0 || c < 0 || r >= rowCount()) return QString();
    const auto first = cells_.begin() + rowStart_[size_t(r)], last = cells_.begin() + rowStart_[size_t(r) + 1];
    // A row's cells are sorted by column, so a binary search finds column c. In a row with cells
    // at columns 2 and 7, c = 5 returns an empty string.
    const auto it = std::lower_bound(first, last, c, [](const Cell& x, int col) { return x.column < col; });
    return it != last && it->column == c ? text(*it) : QString();
}

QStringList Sheet::row(int r) const
{
    if (r < 0 || r >= rowCount()) return {};
    const auto first = cells_.begin() + rowStart_[size_t(r)], last = cells_.begin() + rowStart_[size_t(r) + 1];
    if (first == last) return {};
    QStringList out((last - 1)->column + 1);
    for (auto it = first; it != last; ++it) out[it->column] = text(*it);
    return out;
}

bool Sheet::isBlank() const
{
    for (const Cell& c : cells_) {
        const QStringView t = (c.ref & kShared) ? QStringView(shared_[c.ref & ~kShared])
                                                : QStringView(blocks_[c.ref].get() + c.offset, qsizetype(c.size));
        if (!t.trimmed().isEmpty()) return false;
    }
    return true;
}

SheetError::SheetError(const QString& msg) : std::runtime_error(msg.toStdString()), message_(msg) {}

}  // namespace oa
