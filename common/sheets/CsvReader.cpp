// Comma-separated text as Excel writes it: UTF-8 (with or without BOM), the Chinese ANSI code page (GBK) or
// UTF-16 with a BOM ("Unicode text", tab-separated); fields quoted the RFC 4180 way. The text is decoded and
// split a piece at a time, so a large file never exists twice in memory.
#include "common/sheets/SheetParts.h"

#include <QStringDecoder>
#include <optional>

namespace oa::sheets {

namespace {

constexpr qsizetype kPiece = 1 << 20;

bool isValidUtf8(const QByteArray& b)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData());
    const auto* const e = p + b.size();
    while (p < e) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        int n;
        char32_t c;
        if ((*p & 0xE0) == 0xC0) n = 1, c = *p & 0x1F;
        else if ((*p & 0xF0) == 0xE0) n = 2, c = *p & 0x0F;
        else if ((*p & 0xF8) == 0xF0) n = 3, c = *p & 0x07;
        else return false;
        if (e - p <= n) return false;
        for (int k = 1; k <= n; ++k) {
            if ((p[k] & 0xC0) != 0x80) return false;
            c = (c << 6) | (p[k] & 0x3F);
        }
        if ((n == 1 && c < 0x80) || (n == 2 && c < 0x800) || (n == 3 && (c < 0x10000 || c > 0x10FFFF))
            || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        p += n + 1;
    }
    return true;
}

// Text files only: control characters other than tab, line ends, form feed and a DOS end-of-file mark mean
// some binary format this reader does not know.
bool isPlainText(QStringView s)
{
    for (QChar ch : s) {
        const char16_t c = ch.unicode();
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f' && c != 0x1A) return false;
        if (c == 0xFFFD) return false;
    }
    return true;
}

// The encoding: a byte-order mark; else UTF-8 when the bytes are valid UTF-8; else the ANSI code page of a
// Chinese Windows (GB18030 reads everything GBK wrote).
QStringDecoder decoderFor(const QString& path, const QByteArray& bytes)
{
    const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder;
    if (bom) decoder = QStringDecoder(*bom);  // drops the mark
    else if (isValidUtf8(bytes)) decoder = QStringDecoder(QStringConverter::Utf8);
    else decoder = QStringDecoder("GB18030");
    if (!decoder.isValid()) decoder = QStringDecoder("GBK");
    if (!decoder.isValid()) throw SheetError(msg::unknownFormat(path));
    return decoder;
}

// The start of the file: web pages and XML spreadsheets (often saved under a .xls name) are refused. The
// separator: comma; a first line with tabs and no comma is tab-separated ("Unicode text" and many exports
// named .xls).
QChar separatorOf(const QString& path, const QString& firstPiece)
{
    const QString head = firstPiece.left(4096).trimmed().toLower();
    if (head.startsWith(QLatin1Char('<'))) {
        if (head.contains(QLatin1String("urn:schemas-microsoft-com:office:spreadsheet"))
            || head.contains(QLatin1String("progid=\"excel.sheet\"")))
            throw SheetError(msg::xml2003(path));
        if (head.contains(QLatin1String("<html")) || head.contains(QLatin1String("<table"))
            || head.startsWith(QLatin1String("<!doctype html")))
            throw SheetError(msg::webPage(path));
        if (head.startsWith(QLatin1String("<?xml"))) throw SheetError(msg::unknownFormat(path));
    }
    const qsizetype firstEnd = firstPiece.indexOf(QLatin1Char('\n'));
    const QStringView firstLine = QStringView(firstPiece).left(firstEnd < 0 ? firstPiece.size() : firstEnd);
    return firstLine.contains(u'\t') && !firstLine.contains(u',') ? QLatin1Char('\t') : QLatin1Char(',');
}

// Splits decoded text into cells, a character at a time, across pieces.
class CsvSplitter {
public:
    explicit CsvSplitter(const QString& path) : path_(path), cells_(path) {}
    void setSeparator(QChar sep) { sep_ = sep; }
    void feed(QStringView piece)
    {
        for (const QChar ch : piece) take(ch);
    }

    Sheet finish()
    {
        if (crInQuoted_) add(QLatin1Char('\r'));
        endField();
        if (cells_.isEmpty()) throw SheetError(msg::emptySheet(path_));
        return cells_.take();
    }

private:
    void take(QChar ch)
    {
        if (afterCr_) {
            afterCr_ = false;
            if (ch == QLatin1Char('\n')) return;
        }
        if (quoted_ && takeQuoted(ch)) return;
        if (ch == QLatin1Char('"') && field_.isEmpty() && !wasQuoted_) {
            quoted_ = wasQuoted_ = true;
        } else if (ch == sep_) {
            endField();
            ++col_;
        } else if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            endField();
            ++row_;
            col_ = 0;
            afterCr_ = ch == QLatin1Char('\r');
        } else {
            add(ch);
        }
    }

    // A character inside quotes: true when it is taken there, false when the quotes have closed and it is
    // read outside them.
    bool takeQuoted(QChar ch)
    {
        if (quoteInQuoted_) {
            quoteInQuoted_ = false;
            if (ch == QLatin1Char('"')) {
                add(ch);
                return true;
            }
            quoted_ = false;
            return false;
        }
        if (crInQuoted_) {
            crInQuoted_ = false;
            // A line break inside a cell is a bare line feed in Excel.
            if (ch != QLatin1Char('\n')) add(QLatin1Char('\r'));
        }
        if (ch == QLatin1Char('"')) quoteInQuoted_ = true;
        else if (ch == QLatin1Char('\r')) crInQuoted_ = true;
        else add(ch);
        return true;
    }

    void add(QChar ch)
    {
        if (field_.size() >= kMaxCellLength) throw SheetError(msg::cellTooLong(path_, row_, col_));
        field_ += ch;
    }

    void endField()
    {
        if (col_ >= kMaxColumns && !field_.isEmpty()) throw SheetError(msg::tooManyColumns(path_, row_));
        cells_.set(row_, col_, field_);
        field_.clear();
        wasQuoted_ = false;
    }

    const QString& path_;
    SheetBuilder cells_;
    QChar sep_ = QLatin1Char(',');
    int row_ = 0, col_ = 0;
    QString field_;
    bool quoted_ = false, wasQuoted_ = false;
    bool quoteInQuoted_ = false;  // a '"' inside quotes: the end of the quotes, or the first of a pair
    bool crInQuoted_ = false;     // a '\r' inside quotes: dropped when a '\n' follows
    bool afterCr_ = false;        // a row ended with '\r': a '\n' right after belongs to it
};

}  // namespace

Sheet readCsv(const QString& path, const QByteArray& bytes)
{
    QStringDecoder decoder = decoderFor(path, bytes);
    CsvSplitter split(path);
    for (qsizetype at = 0; at < bytes.size(); at += kPiece) {
        const bool last = at + kPiece >= bytes.size();
        QString piece = decoder.decode(QByteArrayView(bytes.constData() + at, std::min(kPiece, bytes.size() - at)));
        if (decoder.hasError() || !isPlainText(piece)) throw SheetError(msg::unknownFormat(path));
        if (last && piece.endsWith(QChar(0x1A))) piece.chop(1);
        if (at == 0) split.setSeparator(separatorOf(path, piece));
        split.feed(piece);
    }
    return split.finish();
}

}  // namespace oa::sheets
