/*
 * Turns imported cell text into integers, scores and dates, and builds the batch name a save
 * stamps on its rows. The check and the save both call these same parsers. Each parser trims the
 * text first and treats empty text as no value. The integer and score parsers check the text's
 * shape themselves before asking Qt to convert it. Dates are tried first in the typed forms and
 * then in the desktop's format.
 */
#include "registrar/imports/framework/ImportText.h"

#include "common/sheets/SheetReader.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace oa::ImportText {

// A null string is swapped for an empty one; any other string, empty or not, passes through
// unchanged.
QString nonNull(const QString& s) { return s.isNull() ? QString::fromLatin1("", 0) : s; }

std::optional<int> toInteger(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    int i = 0;
    if (t[0] == QLatin1Char('+') || t[0] == QLatin1Char('-')) ++i;
    // A lone sign such as "+" has no digits and is rejected here.
    if (i == t.size()) return std::nullopt;
    for (int k = i; k < t.size(); ++k)
        if (t[k] < QLatin1Char('0') || t[k] > QLatin1Char('9')) return std::nullopt;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    // toLongLong fails past 64 bits; the range check then narrows to int. For example, " -12 "
    // gives -12, while "2147483648" converts but exceeds the int maximum and gives nullopt.
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
    return int(v);
}

Score toScore(const QString& text)
{
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    Score s;
    const QString t = text.trimmed();
    // Blank text keeps ok true with no value, which means no score rather than an error.
    if (t.isEmpty()) return s;
    // Most cells are plain numbers ("87", "92.5"): digits with at most one point need no pattern.
    int digits = 0, points = 0;
    for (const QChar c : t) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ++digits;
        else if (c == QLatin1Char('.')) ++points;
        else { digits = -1; break; }
    }
    // "92.5" counts 3 digits and 1 point, so it is plain; "." has no digits and "1.2.3" has two
    // points, so both go to the pattern and fail it; "-5" or "1e3" hit a non-digit and are matched
    // by the pattern.
    const bool plain = digits > 0 && points <= 1;
    if (!plain && !number.match(t).hasMatch()) {
        s.ok = false;
        return s;
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Text that matches the pattern but overflows a double, such as "1e309", is reported as out of
    // range rather than as not a number.
    if (!ok || !std::isfinite(v)) {
        s.ok = false;
        s.outOfRange = true;
        return s;
    }
    s.value = v;
    return s;
}

bool hasNul(const QString& text) { return text.contains(QChar(0)); }

QString shortDateFormat() { return QStringLiteral("yyyy-M-d"); }
QString dateTimeFormat() { return QStringLiteral("yyyy-M-d H:mm:ss"); }

std::optional<QDate> toShortDate(const QString& text, const QString& desktopFormat)
{
    // The back-reference \2 makes both separators equal, so "2013-5/12" matches neither pattern
    // and falls through to the desktop format.
    static const QRegularExpression typed(QStringLiteral("^(\\d{4})([-/.])(\\d{1,2})\\2(\\d{1,2})$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    for (const QRegularExpression* re : {&typed, &compact}) {
        const auto m = re->match(t);
        if (!m.hasMatch()) continue;
        // Group 2 of the typed pattern is the separator, so month and day come from groups 3 and 4
        // there, but from groups 2 and 3 in the compact one.
        const QDate d(m.captured(1).toInt(), m.captured(re == &typed ? 3 : 2).toInt(), m.captured(re == &typed ? 4 : 3).toInt());
        if (d.isValid()) return d;
        // A typed date that matches but cannot exist, such as month 2 day 30, fails outright
        // without trying the desktop format.
        return std::nullopt;
    }
    // What the reader showed: the desktop's format, month names in English as the reader writes them, or
    // in the desktop's language.
    const QString fmt = desktopFormat.isEmpty() ? SheetReader::desktopDateFormat() : desktopFormat;
    // The C locale is tried before the system one, so English month names parse even on a desktop
    // in another language.
    for (const QLocale& l : {QLocale::c(), QLocale::system()}) {
        const QDate d = l.toDate(t, fmt);
        if (d.isValid()) return d;
    }
    return std::nullopt;
}

QString dateTimeText(const QDateTime& t) { return t.toString(dateTimeFormat()); }

QString batchName(const QString& path, const QDateTime& localNow)
{
    // The file name is followed directly by the date-time, with no separator between them.
    return QStringLiteral("文件:") + QFileInfo(path).fileName() + dateTimeText(localNow);
}

}  // namespace oa::ImportText
