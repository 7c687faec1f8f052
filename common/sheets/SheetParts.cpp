/*
 * Supports the sheet readers in three parts. SheetBuilder checks each cell against Excel's limits
 * and the size caps, then sorts, deduplicates and indexes the cells into a Sheet. msg builds the
 * one-sentence user messages that name the file. text turns a stored number into what Excel shows
 * under General, a date format or an elapsed-time format. numberText picks among those by
 * NumberKind.
 */
#include "common/sheets/SheetParts.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QTime>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace oa::sheets {

void SheetBuilder::addShared(QString s)
{
    // Shared strings count against the same text budget as cell text. A huge string table
    // therefore fails with tooManyCells instead of growing without limit.
    if (sharedCount() >= kMaxSharedStrings) throw SheetError(msg::tooManyCells(path_));
    text_ += s.size();
    if (text_ > kMaxText) throw SheetError(msg::tooManyCells(path_));
    sheet_.shared_.push_back(std::move(s));
}

bool SheetBuilder::place(int r, int c, qsizetype length, qsizetype counted)
{
    // Negative coordinates return false so the caller skips the cell, while the limit checks below
    // throw.
    if (r < 0 || c < 0) return false;
    if (r >= kMaxRows) throw SheetError(msg::tooManyRows(path_));
    if (c >= kMaxColumns) throw SheetError(msg::tooManyColumns(path_, r));
    if (length > kMaxCellLength) throw SheetError(msg::cellTooLong(path_, r, c));
    if (qsizetype(sheet_.cells_.size()) >= kMaxCells) throw SheetError(msg::tooManyCells(path_));
    text_ += counted;
    if (text_ > kMaxText) throw SheetError(msg::tooManyCells(path_));
    // Any cell at or before the previous one in row-major order marks the sheet unsorted. take()
    // then sorts only when cells came out of order or a place was written twice.
    if (r < lastRow_ || (r == lastRow_ && c <= lastColumn_)) sorted_ = false;
    lastRow_ = r;
    lastColumn_ = c;
    return true;
}

Sheet SheetBuilder::take()
{
    auto& cells = sheet_.cells_;
    if (!sorted_) {
        // stable_sort keeps writes to the same place in the order they were made. The loop below
        // keeps the last of each run, so three writes to B2 leave only the third.
        std::stable_sort(cells.begin(), cells.end(), [](const Sheet::Cell& a, const Sheet::Cell& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        // The last value written to a place wins, as in the file.
        size_t out = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i + 1 < cells.size() && cells[i + 1].row == cells[i].row && cells[i + 1].column == cells[i].column)
                continue;
            cells[out++] = cells[i];
        }
        cells.resize(out);
    }
    sheet_.index();
    lastRow_ = lastColumn_ = -1;
    sorted_ = true;
    return std::move(sheet_);
}

namespace msg {

QString fileName(const QString& path) { return QFileInfo(path).fileName(); }

namespace {
// Each pattern is UTF-8 text whose %1 receives the file name only, never the full path.
QString about(const QString& path, const char* pattern) { return QString::fromUtf8(pattern).arg(fileName(path)); }
const char* const kSaveAsXlsx = "请在 Excel 中打开它，另存为 Excel 工作簿（.xlsx）后再导入";
}  // namespace

QString notFound(const QString& path) { return about(path, "找不到文件“%1”"); }
QString cannotOpen(const QString& path)
{
    return about(path, "打不开文件“%1”：没有读取权限，或文件正被其他程序独占");
}
QString emptyFile(const QString& path) { return about(path, "文件“%1”是空的（0 字节），里面没有表格"); }
QString emptySheet(const QString& path) { return about(path, "文件“%1”是空的：第一个工作表中没有数据"); }
QString noWorksheet(const QString& path) { return about(path, "文件“%1”中没有工作表"); }
QString truncated(const QString& path)
{
    return about(path, "文件“%1”不完整（可能没有下载或复制完），不能读取");
}
QString corrupt(const QString& path, const QString& detail)
{
    const QString m = about(path, "文件“%1”已损坏，不能读取");
    // A non-empty detail is appended in full-width parentheses.
    return detail.isEmpty() ? m : m + QStringLiteral("（") + detail + QStringLiteral("）");
}
QString encrypted(const QString& path)
{
    return about(path, "文件“%1”设有打开密码（已加密），不能读取。请在 Excel 中打开它，取消密码后保存，再导入");
}
QString unknownFormat(const QString& path)
{
    return about(path, "文件“%1”不是能读取的表格文件。能读取的格式：Excel 工作簿（.xlsx、.xls）和 CSV 文本（.csv）");
}
QString tooOld(const QString& path)
{
    return about(path, "文件“%1”是 Excel 5.0 之前的旧格式，不能读取。") + QString::fromUtf8(kSaveAsXlsx);
}
QString openDocument(const QString& path)
{
    return about(path, "文件“%1”是 OpenDocument 表格（.ods），不能读取。") + QString::fromUtf8(kSaveAsXlsx);
}
QString binaryWorkbook(const QString& path)
{
    return about(path, "文件“%1”是 Excel 二进制工作簿（.xlsb），不能读取。") + QString::fromUtf8(kSaveAsXlsx);
}
QString webPage(const QString& path)
{
    return about(path, "文件“%1”是网页（HTML），不是真正的 Excel 表格，不能读取。") + QString::fromUtf8(kSaveAsXlsx);
}
QString xml2003(const QString& path)
{
    return about(path, "文件“%1”是 XML 表格（Excel 2003 XML），不能读取。") + QString::fromUtf8(kSaveAsXlsx);
}

QString tooLarge(const QString& path)
{
    return about(path, "文件“%1”太大（超过 256 MB），不能读取");
}
QString outOfMemory(const QString& path) { return about(path, "文件“%1”太大，内存不够，不能读取"); }
QString tooManyRows(const QString& path)
{
    return about(path, "文件“%1”的工作表超过 1048576 行（Excel 的行数上限），不能读取");
}
QString tooManyColumns(const QString& path, int row)
{
    // row is 0-based here and shown 1-based, so row 0 appears as row 1.
    return about(path, "文件“%1”第 %2 行超过 16384 列（Excel 的列数上限），不能读取").arg(row + 1);
}
QString cellTooLong(const QString& path, int row, int column)
{
    return about(path, "文件“%1”的单元格 %2 超过 32767 个字符（Excel 的上限），不能读取").arg(cellName(row, column));
}
QString tooManyCells(const QString& path)
{
    return about(path, "文件“%1”的数据太多（超过 500 万个单元格或 1 亿个字符），不能读取");
}
QString cellName(int row, int column)
{
    QString letters;
    // Columns use bijective base 26, with c kept 1-based so there is no zero digit. Column 0 gives
    // A, 25 gives Z and 26 gives AA, so row 4, column 27 gives AB5.
    for (int c = column + 1; c > 0; c = (c - 1) / 26) letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(qint64(row) + 1);
}

}  // namespace msg

namespace text {

namespace {

QString trimFraction(QString s)
{
    // Only strings with a point lose trailing zeros, so 100 keeps its zeros. 1.50000 becomes 1.5,
    // and 2.00000 becomes 2.
    if (!s.contains(QLatin1Char('.'))) return s;
    qsizetype end = s.size();
    while (end > 0 && s[end - 1] == QLatin1Char('0')) --end;
    if (end > 0 && s[end - 1] == QLatin1Char('.')) --end;
    s.truncate(end);
    return s;
}

QString scientific(double v)
{
    // General in a cell: six significant digits, "E+17" / "E-07".
    QString s = QString::number(v, 'e', 5);
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    QString mantissa = trimFraction(s.left(e));
    QString exponent = s.mid(e + 1);
    const QChar sign = exponent.startsWith(QLatin1Char('-')) ? QLatin1Char('-') : QLatin1Char('+');
    if (exponent.startsWith(QLatin1Char('-')) || exponent.startsWith(QLatin1Char('+'))) exponent.remove(0, 1);
    while (exponent.size() > 2 && exponent.startsWith(QLatin1Char('0'))) exponent.remove(0, 1);
    if (exponent.size() < 2) exponent.prepend(QLatin1Char('0'));
    return mantissa + QLatin1Char('E') + sign + exponent;
}

}  // namespace

qsizetype generalChars(double v, char (&buf)[32])
{
    // −1 tells general() to fall back, for non-finite values and for magnitudes that need an
    // exponent.
    if (std::isnan(v) || std::isinf(v)) return -1;
    if (v == 0) {
        buf[0] = '0';
        return 1;
    }
    const double a = std::fabs(v);
    // Whole numbers below 1e15 print as plain integers: 123456789012345 stays all digits.
    if (a < 1e15 && v == std::trunc(v)) return std::to_chars(buf, buf + 32, qint64(v)).ptr - buf;
    if (a >= 1e15 || a < 1e-5) return -1;
    // Fifteen significant digits, trailing zeros dropped; %g rounds before it counts the digits before the
    // point, so 9999999.99999999 keeps its last digit. Below 1e-4 %g would switch to an exponent.
    if (a >= 1e-4) return std::to_chars(buf, buf + 32, v, std::chars_format::general, 15).ptr - buf;
    // Between 1e-5 and 1e-4, the value prints in fixed notation with 19 decimals and loses its
    // trailing zeros, so 0.00005 gives 0.00005.
    char* end = std::to_chars(buf, buf + 32, v, std::chars_format::fixed, 19).ptr;
    while (end[-1] == '0') --end;
    return end - buf;
}

QString general(double v)
{
    char buf[32];
    const qsizetype n = generalChars(v, buf);
    if (n >= 0) return QString::fromLatin1(buf, n);
    if (std::isnan(v) || std::isinf(v)) return QStringLiteral("#NUM!");
    return scientific(v);
}

bool isBuiltInDateFormat(int id)
{
    // 14-22 and 45-47 everywhere; 27-36 and 50-58 are the dates and times of Chinese (and other East Asian)
    // Excel, which workbooks written there use without defining them.
    return (id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

NumberKind builtInKind(int id)
{
    // Built-in format 46 is the only elapsed-time one, and builtInCode supplies its code for
    // elapsed().
    if (id == 46) return NumberKind::Elapsed;
    return isBuiltInDateFormat(id) ? NumberKind::Date : NumberKind::Number;
}

QString builtInCode(int id) { return id == 46 ? QStringLiteral("[h]:mm:ss") : QString(); }

NumberKind formatKind(QStringView code)
{
    // Only the first section (positive numbers) decides.
    bool date = false;
    // A date letter anywhere before the first ';' makes the format a date. Quoted text and the
    // character after a backslash, underscore or asterisk are skipped, so 0.0 "days" stays a
    // Number.
    for (qsizetype i = 0; i < code.size(); ++i) {
        const char16_t ch = code[i].unicode();
        switch (ch) {
        case u';':
            return date ? NumberKind::Date : NumberKind::Number;
        case u'"': {
            const qsizetype close = code.indexOf(u'"', i + 1);
            if (close < 0) return date ? NumberKind::Date : NumberKind::Number;
            i = close;
            break;
        }
        case u'[': {
            const qsizetype close = code.indexOf(u']', i + 1);
            if (close < 0) return date ? NumberKind::Date : NumberKind::Number;
            // Elapsed time ([h], [mm], [ss]); colours, conditions and locales are not.
            const QStringView inside = code.mid(i + 1, close - i - 1);
            if (!inside.isEmpty()) {
                const QChar f = inside[0].toLower();
                bool same = true;
                for (QChar c : inside) same = same && c.toLower() == f;
                // Brackets holding one of h, m or s repeated, in either case, mean elapsed time at
                // once. [hh] and [M] qualify, while [Red] or [>100] do not.
                if (same && (f == u'h' || f == u'm' || f == u's')) return NumberKind::Elapsed;
            }
            i = close;
            break;
        }
        case u'\\':
        case u'_':
        case u'*':
            ++i;  // the next character is literal, padding or fill
            break;
        case u'y': case u'Y': case u'm': case u'M': case u'd': case u'D':
        case u'h': case u'H': case u's': case u'S':
            date = true;
            break;
        default:
            break;
        }
    }
    return date ? NumberKind::Date : NumberKind::Number;
}

namespace {

// One piece of an elapsed-time format: literal text, a total ([h], [mm], [ss]), a clock part or a fraction.
struct ElapsedToken {
    enum Kind { Lit, TotalH, TotalM, TotalS, H, M, S, Frac } kind;
    int width;
    QString lit;
};

// The tokens of the format's first section; quotes, escapes, padding and fill as Excel reads them.
std::vector<ElapsedToken> elapsedTokens(QStringView code)
{
    using Tok = ElapsedToken;
    std::vector<Tok> toks;
    auto lit = [&](QString t) {
        // Adjacent literal pieces merge into one token.
        if (!toks.empty() && toks.back().kind == Tok::Lit) toks.back().lit += t;
        else toks.push_back({Tok::Lit, 0, std::move(t)});
    };
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        const char16_t l = ch.toLower().unicode();
        if (ch == u';') break;
        if (ch == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            lit((close < 0 ? code.mid(i + 1) : code.mid(i + 1, close - i - 1)).toString());
            if (close < 0) break;
            i = close;
        } else if (ch == u'\\' && i + 1 < code.size()) {
            lit(code[++i]);
        } else if ((ch == u'_' || ch == u'*') && i + 1 < code.size()) {
            ++i;
        } else if (ch == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            if (close < 0) break;
            const QStringView inside = code.mid(i + 1, close - i - 1);
            const char16_t f = inside.isEmpty() ? 0 : inside[0].toLower().unicode();
            if (f == u'h') toks.push_back({Tok::TotalH, int(inside.size()), {}});
            else if (f == u'm') toks.push_back({Tok::TotalM, int(inside.size()), {}});
            else if (f == u's') toks.push_back({Tok::TotalS, int(inside.size()), {}});
            i = close;
        } else if (l == u'h' || l == u'm' || l == u's') {
            qsizetype n = 1;
            while (i + n < code.size() && code[i + n].toLower() == QChar(l)) ++n;
            // A run of one letter becomes one token whose width is the run length. hhh is H with
            // width 3, which output later caps at two digits.
            toks.push_back({l == u'h' ? Tok::H : l == u'm' ? Tok::M : Tok::S, int(n), {}});
            i += n - 1;
        } else if (ch == u'.' && i + 1 < code.size() && code[i + 1] == u'0') {
            qsizetype n = 0;
            while (i + 1 + n < code.size() && code[i + 1 + n] == u'0') ++n;
            // A point followed by zeros becomes a fraction token of at most three digits; a point
            // not followed by 0 stays literal.
            toks.push_back({Tok::Frac, int(std::min<qsizetype>(n, 3)), {}});
            i += n;
        } else {
            lit(QString(ch));
        }
    }
    return toks;
}

// The length of time in whole seconds, rounded to the smallest unit shown, and the fraction of a second
// in *frac (in units of 10^-decimals).
qint64 elapsedSeconds(double days, const std::vector<ElapsedToken>& toks, int decimals, qint64* frac)
{
    using Tok = ElapsedToken;
    // Rounding happens at the smallest unit the format shows. Under [h]:mm, 90 seconds is days ×
    // 1440 = 1.5, which rounds to 2 minutes; under [h]:mm:ss it stays 0:01:30.
    bool seconds = false, minutes = false;
    for (const Tok& t : toks) {
        seconds = seconds || t.kind == Tok::S || t.kind == Tok::TotalS;
        minutes = minutes || t.kind == Tok::M || t.kind == Tok::TotalM;
    }
    *frac = 0;
    if (decimals > 0) {
        qint64 scale = 1;
        for (int k = 0; k < decimals; ++k) scale *= 10;
        // With decimals, the whole length is counted in ticks of 10^-decimals and then split. 1.25
        // seconds with two decimals is 125 ticks: 1 second with frac 25.
        const qint64 ticks = std::llround(days * 86400.0 * double(scale));
        *frac = ticks % scale;
        return ticks / scale;
    }
    if (seconds) return std::llround(days * 86400.0);
    if (minutes) return std::llround(days * 1440.0) * 60;
    return std::llround(days * 24.0) * 3600;
}

}  // namespace

QString elapsed(double serial, QStringView code)
{
    using Tok = ElapsedToken;
    // Non-finite values and lengths beyond 1e9 days fall back to General. The limit also keeps the
    // tick count within qint64.
    if (!std::isfinite(serial) || std::fabs(serial) > 1e9) return general(serial);
    const std::vector<Tok> toks = elapsedTokens(code);
    int decimals = 0;
    bool totalMinutes = false;
    for (const Tok& t : toks) {
        if (t.kind == Tok::Frac) decimals = std::max(decimals, t.width);
        totalMinutes = totalMinutes || t.kind == Tok::TotalM;
    }
    qint64 frac = 0;
    const qint64 totalSec = elapsedSeconds(std::fabs(serial), toks, decimals, &frac);
    // The sign is printed once in front, and the length is formatted from its absolute value.
    QString out = serial < 0 ? QStringLiteral("-") : QString();
    auto pad = [](qint64 v, int width) { return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); };
    for (const Tok& t : toks) {
        switch (t.kind) {
        case Tok::Lit: out += t.lit; break;
        case Tok::TotalH: out += pad(totalSec / 3600, t.width); break;
        case Tok::TotalM: out += pad(totalSec / 60, t.width); break;
        case Tok::TotalS: out += pad(totalSec, t.width); break;
        case Tok::H: out += pad(totalSec / 3600 % 24, std::min(t.width, 2)); break;
        // When the format also has an [m] total, plain m shows total minutes too. Otherwise
        // minutes wrap at 60, just as H wraps at 24 and S at 60.
        case Tok::M: out += pad(totalMinutes ? totalSec / 60 : totalSec / 60 % 60, std::min(t.width, 2)); break;
        case Tok::S: out += pad(totalSec % 60, std::min(t.width, 2)); break;
        case Tok::Frac: {
            qint64 f = frac;
            // A shorter fraction token drops digits from the widest one: frac 125 at three
            // decimals shows as 12 in a two-digit token.
            for (int k = t.width; k < decimals; ++k) f /= 10;
            out += QLatin1Char('.') + pad(f, t.width);
            break;
        }
        }
    }
    return out;
}

namespace {

QString dateTimeText(const QDate& date, int secondsOfDay, bool timeOnly, const QString& fmt)
{
    // The time is always hh:mm:ss, and a date whose time of day is zero shows only the date.
    const QString time = QTime(0, 0).addSecs(secondsOfDay).toString(QStringLiteral("hh:mm:ss"));
    if (timeOnly) return time;
    const QString d = date.toString(fmt);
    return secondsOfDay == 0 ? d : d + QLatin1Char(' ') + time;
}

}  // namespace

QString serialDate(double serial, bool date1904, const QString& fmt)
{
    // Beyond 9999-12-31 (or negative) Excel shows "####"; the number is more useful.
    const double last = date1904 ? 2957003.0 : 2958465.0;
    // NaN fails serial >= 0 as well, so it also goes to general().
    if (!(serial >= 0) || serial >= last + 1) return general(serial);
    // The time of day is the fraction rounded to a second; multiplying the whole serial first would round
    // 13:53:48.4999998 up to :49.
    qint64 days = qint64(std::floor(serial));
    int sod = int(std::llround((serial - double(days)) * 86400.0));
    // A fraction that rounds up to a full day moves to the next day at 0 seconds. So 44927.999999
    // shows the next date with no time.
    if (sod >= 86400) {
        ++days;
        sod -= 86400;
    }
    if (date1904) return dateTimeText(QDate(1904, 1, 1).addDays(days), sod, false, fmt);
    // Serial 0 in the 1900 system has no date, so only the time is shown: 0.5 gives 12:00:00.
    if (days == 0) return dateTimeText(QDate(), sod, true, fmt);
    // Excel counts 1900-02-29, which never was: serials from 61 on are days since 1899-12-30, the ones
    // before since 1899-12-31 (60, the phantom day, shows as 1900-02-28).
    QDate date = days >= 61 ? QDate(1899, 12, 30).addDays(days)
                 : days == 60 ? QDate(1900, 2, 28)
                              : QDate(1899, 12, 31).addDays(days);
    // For example, serial 1 is 1900-01-01 and serial 61 is 1900-03-01.
    return dateTimeText(date, sod, false, fmt);
}

QString isoDate(QStringView iso, const QString& fmt)
{
    const QString s = iso.trimmed().toString();
    // A full date-time is tried first, then a bare date at midnight, then a bare time shown alone.
    // Text that is none of these gives an empty string.
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        if (!d.isValid()) {
            const QTime t = QTime::fromString(s, Qt::ISODateWithMs);
            return t.isValid() ? t.toString(QStringLiteral("hh:mm:ss")) : QString();
        }
        dt = QDateTime(d, QTime(0, 0));
    }
    const QTime t = dt.time();
    // Milliseconds round to the nearest second, so 23:59:59.5 carries over to midnight of the next
    // day.
    const int sod = t.hour() * 3600 + t.minute() * 60 + t.second() + (t.msec() >= 500 ? 1 : 0);
    if (sod >= 86400) return dateTimeText(dt.date().addDays(1), 0, false, fmt);
    return dateTimeText(dt.date(), sod, false, fmt);
}

QString errorText(int code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    case 0x2B: return QStringLiteral("#GETTING_DATA");
    // Codes not in the table read as #N/A.
    default: return QStringLiteral("#N/A");
    }
}

}  // namespace text

QString numberText(double v, text::NumberKind kind, const QString& elapsedCode, bool date1904, const QString& fmt)
{
    switch (kind) {
    case text::NumberKind::Date: return text::serialDate(v, date1904, fmt);
    case text::NumberKind::Elapsed: return text::elapsed(v, elapsedCode);
    case text::NumberKind::Number: break;
    }
    return text::general(v);
}

}  // namespace oa::sheets
