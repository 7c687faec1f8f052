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

}  // namespace

Sheet readCsv(const QString& path, const QByteArray& bytes)
{
    // The encoding: a byte-order mark; else UTF-8 when the bytes are valid UTF-8; else the ANSI code page
    // of a Chinese Windows (GB18030 reads everything GBK wrote).
    const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder;
    if (bom) decoder = QStringDecoder(*bom);  // drops the mark
    else if (isValidUtf8(bytes)) decoder = QStringDecoder(QStringConverter::Utf8);
    else decoder = QStringDecoder("GB18030");
    if (!decoder.isValid()) decoder = QStringDecoder("GBK");
    if (!decoder.isValid()) throw SheetError(msg::unknownFormat(path));

    SheetBuilder cells(path);
    QChar sep = QLatin1Char(',');
    int row = 0, col = 0;
    QString field;
    bool quoted = false, wasQuoted = false;
    bool quoteInQuoted = false;  // a '"' inside quotes: the end of the quotes, or the first of a pair
    bool crInQuoted = false;     // a '\r' inside quotes: dropped when a '\n' follows
    bool afterCr = false;        // a row ended with '\r': a '\n' right after belongs to it
    auto add = [&](QChar ch) {
        if (field.size() >= kMaxCellLength) throw SheetError(msg::cellTooLong(path, row, col));
        field += ch;
    };
    auto endField = [&] {
        if (col >= kMaxColumns && !field.isEmpty()) throw SheetError(msg::tooManyColumns(path, row));
        cells.set(row, col, field);
        field.clear();
        wasQuoted = false;
    };

    for (qsizetype at = 0; at < bytes.size(); at += kPiece) {
        const bool last = at + kPiece >= bytes.size();
        QString piece = decoder.decode(QByteArrayView(bytes.constData() + at, std::min(kPiece, bytes.size() - at)));
        if (decoder.hasError() || !isPlainText(piece)) throw SheetError(msg::unknownFormat(path));
        if (last && piece.endsWith(QChar(0x1A))) piece.chop(1);
        if (at == 0) {
            // Web pages and XML spreadsheets are often saved under a .xls name.
            const QString head = piece.left(4096).trimmed().toLower();
            if (head.startsWith(QLatin1Char('<'))) {
                if (head.contains(QLatin1String("urn:schemas-microsoft-com:office:spreadsheet"))
                    || head.contains(QLatin1String("progid=\"excel.sheet\"")))
                    throw SheetError(msg::xml2003(path));
                if (head.contains(QLatin1String("<html")) || head.contains(QLatin1String("<table"))
                    || head.startsWith(QLatin1String("<!doctype html")))
                    throw SheetError(msg::webPage(path));
                if (head.startsWith(QLatin1String("<?xml"))) throw SheetError(msg::unknownFormat(path));
            }
            // Comma-separated; a first line with tabs and no comma is tab-separated ("Unicode text" and
            // many exports named .xls).
            const qsizetype firstEnd = piece.indexOf(QLatin1Char('\n'));
            const QStringView firstLine = QStringView(piece).left(firstEnd < 0 ? piece.size() : firstEnd);
            if (firstLine.contains(u'\t') && !firstLine.contains(u',')) sep = QLatin1Char('\t');
        }
        for (const QChar ch : std::as_const(piece)) {
            if (afterCr) {
                afterCr = false;
                if (ch == QLatin1Char('\n')) continue;
            }
            if (quoted) {
                if (quoteInQuoted) {
                    quoteInQuoted = false;
                    if (ch == QLatin1Char('"')) {
                        add(ch);
                        continue;
                    }
                    quoted = false;  // and ch is read outside the quotes below
                } else if (crInQuoted) {
                    crInQuoted = false;
                    // A line break inside a cell is a bare line feed in Excel.
                    if (ch != QLatin1Char('\n')) add(QLatin1Char('\r'));
                    if (ch == QLatin1Char('"')) quoteInQuoted = true;
                    else if (ch == QLatin1Char('\r')) crInQuoted = true;
                    else add(ch);
                    continue;
                } else {
                    if (ch == QLatin1Char('"')) quoteInQuoted = true;
                    else if (ch == QLatin1Char('\r')) crInQuoted = true;
                    else add(ch);
                    continue;
                }
            }
            if (ch == QLatin1Char('"') && field.isEmpty() && !wasQuoted) {
                quoted = wasQuoted = true;
            } else if (ch == sep) {
                endField();
                ++col;
            } else if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
                endField();
                ++row;
                col = 0;
                afterCr = ch == QLatin1Char('\r');
            } else {
                add(ch);
            }
        }
    }
    if (crInQuoted) add(QLatin1Char('\r'));
    endField();
    if (cells.isEmpty()) throw SheetError(msg::emptySheet(path));
    return cells.take();
}

}  // namespace oa::sheets
