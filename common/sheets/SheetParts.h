#pragma once
// Pieces shared by the readers of each format; not part of the interface the programs use.
#include "common/sheets/Sheet.h"

#include <QByteArray>

namespace oa::sheets {

// What the readers accept. Rows and columns are Excel's own limits; the others keep a crafted file from
// taking more memory than a real one ever needs.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr int kMaxCellLength = 32767;               // characters in one cell, as in Excel
constexpr qsizetype kMaxCells = 5'000'000;          // non-empty cells in the sheet
constexpr qsizetype kMaxSharedStrings = 5'000'000;  // distinct strings of a workbook
constexpr qsizetype kMaxText = 100'000'000;         // characters of all cell and shared string texts
constexpr qint64 kMaxFileSize = qint64(256) << 20;  // bytes of the file itself

// Collects cell text. Only non-empty text extends the sheet, so styled but empty cells at the end of a row
// or below the data do not count as data. Cells past the limits above end the read with a message that
// says where; cells may come in any order (the last one written to a place wins).
class SheetBuilder {
public:
    explicit SheetBuilder(const QString& path) : path_(path) {}
    // Each throws SheetError past a limit.
    void set(int r, int c, QStringView text)
    {
        if (text.isEmpty() || !place(r, c, text.size(), text.size())) return;
        sheet_.add(r, c, text);
    }
    void setLatin1(int r, int c, const char* text, qsizetype n)
    {
        if (n == 0 || !place(r, c, n, n)) return;
        sheet_.addLatin1(r, c, text, n);
    }
    // String i of the shared table below: its characters were counted when it was added.
    void setShared(int r, int c, qsizetype i)
    {
        const QString& s = sheet_.shared_[size_t(i)];
        if (s.isEmpty() || !place(r, c, s.size(), 0)) return;
        sheet_.cells_.push_back(Sheet::Cell{r, c, Sheet::kShared | quint32(i), 0, 0});
    }
    // The workbook's shared strings, which cells refer to by index.
    qsizetype sharedCount() const { return qsizetype(sheet_.shared_.size()); }
    void addShared(QString s);

    bool isEmpty() const { return sheet_.cells_.empty(); }
    Sheet take();
    const QString& path() const { return path_; }

private:
    // Checks the place and the budget; false for a place outside the sheet that is simply ignored.
    bool place(int r, int c, qsizetype length, qsizetype counted);
    QString path_;
    Sheet sheet_;
    qint32 lastRow_ = -1, lastColumn_ = -1;
    bool sorted_ = true;
    qsizetype text_ = 0;
};

// The user-facing reasons a file cannot be read; each names the file.
namespace msg {
QString fileName(const QString& path);
QString notFound(const QString& path);
QString cannotOpen(const QString& path);
QString emptyFile(const QString& path);
QString emptySheet(const QString& path);
QString noWorksheet(const QString& path);
QString truncated(const QString& path);
QString corrupt(const QString& path, const QString& detail = QString());
QString encrypted(const QString& path);
QString unknownFormat(const QString& path);
QString tooOld(const QString& path);
QString openDocument(const QString& path);
QString binaryWorkbook(const QString& path);
QString webPage(const QString& path);
QString xml2003(const QString& path);
QString tooLarge(const QString& path);
QString outOfMemory(const QString& path);
QString tooManyRows(const QString& path);
QString tooManyColumns(const QString& path, int row);
QString cellTooLong(const QString& path, int row, int column);
QString tooManyCells(const QString& path);
// "B12": a cell's place as Excel names it.
QString cellName(int row, int column);
}  // namespace msg

// Cell values to the text Excel shows for them.
namespace text {
// A number in the General format: integers in full below 1e15, otherwise up to 15 significant digits,
// scientific notation ("4.40101E+17") where General would switch to it.
QString general(double v);
// The same into buf when it needs no exponent: the length, or -1 (then use general).
qsizetype generalChars(double v, char (&buf)[32]);
// How a number format shows a number: as a number, as a date or time of day, or as elapsed time
// ("[h]:mm:ss" shows 255:10:10 where a date format would show a day in January 1900).
enum class NumberKind : quint8 { Number, Date, Elapsed };
// Built-in ids, and format codes by the letters outside quoted text and brackets of their first section.
NumberKind builtInKind(int id);
NumberKind formatKind(QStringView code);
bool isBuiltInDateFormat(int id);
// The code of a built-in elapsed-time format (46: "[h]:mm:ss").
QString builtInCode(int id);
// A serial as elapsed time in the given format: hours, minutes or seconds in brackets count on past their
// unit; "h", "mm", "ss" and fractions of a second as in a time; other characters as they stand.
QString elapsed(double serial, QStringView code);
// A serial date as the short date, plus " hh:mm:ss" when it has a time of day; a serial below one day
// (1900 system) is a time alone. Out-of-range serials are shown as numbers.
QString serialDate(double serial, bool date1904, const QString& shortDateFormat);
// An ISO 8601 date or date-time (cells of type "d") the same way; empty when it does not parse.
QString isoDate(QStringView iso, const QString& shortDateFormat);
// Excel's error codes, as they appear in a cell.
QString errorText(int code);
}  // namespace text

// The readers behind SheetReader::read. Each throws SheetError.
Sheet readXlsx(const QString& path, const QByteArray& bytes, const QString& shortDateFormat);
Sheet readXls(const QString& path, const QByteArray& bytes, const QString& shortDateFormat);
Sheet readCsv(const QString& path, const QByteArray& bytes);

// A number cell's text under its format.
QString numberText(double v, text::NumberKind kind, const QString& elapsedCode, bool date1904, const QString& fmt);

}  // namespace oa::sheets
