#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <stdexcept>
#include <vector>

namespace oa {

namespace sheets {
class SheetBuilder;
}

// The first worksheet of a file as the text a person sees in each cell; rows and columns count from 0.
// Only non-empty cells are stored, so a lone cell far out (column XFD, row 1048576) costs no more than one
// at A1. The sheet ends at its last non-empty row.
class Sheet {
public:
    Sheet() = default;
    // A sheet from rows of text (tests, generated sheets); empty texts are no cells.
    explicit Sheet(const QList<QStringList>& rows);

    // "" beyond the end of a row or of the sheet.
    QString cell(int r, int c) const;
    // Row r from column 0 to its last non-empty cell (empty when the row has none).
    QStringList row(int r) const;
    // Calls f(column, text) for each non-empty cell of row r, left to right: a wide, sparse row costs only
    // its cells.
    template <typename F>
    void forEachCell(int r, F&& f) const
    {
        if (r < 0 || r >= rowCount()) return;
        for (size_t i = rowStart_[size_t(r)]; i < rowStart_[size_t(r) + 1]; ++i) f(int(cells_[i].column), text(cells_[i]));
    }
    int rowCount() const { return int(rowStart_.empty() ? 0 : rowStart_.size() - 1); }
    // One past the last non-empty column of any row.
    int columnCount() const { return columns_; }
    // The number of non-empty cells.
    qsizetype cellCount() const { return qsizetype(cells_.size()); }
    // Whether every cell is empty or blanks only.
    bool isBlank() const;

    // Adds a row below the last one.
    void appendRow(const QStringList& row);

private:
    friend class sheets::SheetBuilder;
    // A cell's text is either a string of the workbook's shared table (kShared set in `ref`, the rest its
    // index) or `size` characters at `offset` in text block `ref`. Twenty bytes a cell and the characters
    // in blocks, where a string each would cost a heap block of its own.
    static constexpr quint32 kShared = 0x80000000u;
    static constexpr qsizetype kBlock = 1 << 19;  // characters per text block
    struct Cell {
        qint32 row;
        qint32 column;
        quint32 ref;
        quint32 offset;
        quint32 size;
    };
    QString text(const Cell& c) const;
    void add(qint32 r, qint32 c, QStringView text);
    void addLatin1(qint32 r, qint32 c, const char* text, qsizetype n);
    char16_t* reserveText(qsizetype n, Cell& c);
    void index();  // rowStart_ and columns_ from cells_ in order

    // Cells in row-major order; rowStart_[r] .. rowStart_[r + 1] are the cells of row r. A deque, so a
    // large sheet never needs one huge block nor a copy of it while it grows.
    std::deque<Cell> cells_;
    std::vector<quint32> rowStart_;
    std::vector<std::unique_ptr<char16_t[]>> blocks_;
    qsizetype blockUsed_ = kBlock;
    std::deque<QString> shared_;
    int columns_ = 0;
};

// A spreadsheet could not be read or written. The message is one sentence for the user that names the file.
class SheetError : public std::runtime_error {
public:
    explicit SheetError(const QString& msg);
    QString message() const { return message_; }

private:
    QString message_;
};

}  // namespace oa
