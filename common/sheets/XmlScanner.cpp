/*
 * Tokenizes XML pulled from a Source into a growable byte buffer, handing out element names,
 * attribute text and text as views into that buffer. next() drives everything: it skips
 * declarations, processing instructions and comments, and uses find() or tagEnd() to locate the
 * end of a construct. Those two call more() to read on when the buffer runs out. more() slides
 * unread bytes to the front and may grow the buffer, so offsets are kept relative to pos_ and the
 * views from name(), text() and eachAttribute hold only until the next call to next(). depth_,
 * sawRoot_ and pendingEnd_ enforce a single root and balanced End tokens.
 */
#include "common/sheets/XmlScanner.h"

#include <cstring>

namespace oa::sheets {

namespace {

// Initial buffer size and the most requested per read; more() grows the buffer once less than a
// quarter of this (64 KiB) is free.
constexpr qsizetype kChunk = 256 * 1024;
// One tag, comment or CDATA section larger than this is not in any real part.
constexpr qsizetype kMaxConstruct = 8 * 1024 * 1024;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Strips a namespace prefix by keeping what follows the last colon: "x:row" gives "row", and a
// name without a colon is returned whole.
QByteArrayView localName(QByteArrayView n)
{
    const char* p = n.data();
    const char* const e = p + n.size();
    for (const char* q = p; q < e; ++q)
        if (*q == ':') p = q + 1;
    return QByteArrayView(p, e - p);
}

// Encodes one code point as UTF-8; decode only passes values from 1 to 0x10FFFF outside the
// surrogate range. Example: 0xE9 gives 0xC3 (0xC0 | 3) then 0xA9 (0x80 | 0x29).
void appendUtf8(QByteArray& out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

}  // namespace

XmlScanner::XmlScanner(Source source) : source_(std::move(source)), buf_(size_t(kChunk)) {}

bool XmlScanner::more()
{
    if (eof_) return false;
    // Compaction comes first: the consumed bytes before pos_ are dropped, so the construct being
    // scanned starts at offset 0 and every offset taken relative to pos_ stays valid.
    if (pos_ > 0) {
        std::memmove(buf_.data(), buf_.data() + pos_, size_t(end_ - pos_));
        end_ -= pos_;
        pos_ = 0;
    }
    // Grows only when the unread data leaves under 64 KiB free; doubling from 256 KiB reaches 8
    // MiB in five steps, and the next need for room fails with TooLarge.
    if (end_ + kChunk / 4 > qsizetype(buf_.size())) {
        if (qsizetype(buf_.size()) >= kMaxConstruct) fail(Error::TooLarge);
        buf_.resize(buf_.size() * 2);
    }
    const qsizetype got = source_(buf_.data() + end_, qsizetype(buf_.size()) - end_);
    if (got < 0) fail(Error::Damaged);
    if (got == 0) {
        eof_ = true;
        return false;
    }
    end_ += got;
    return true;
}

qsizetype XmlScanner::find(qsizetype from, QByteArrayView what)
{
    for (;;) {
        const QByteArrayView have(buf_.data() + pos_, end_ - pos_);
        // Searching resumes at from, so bytes already checked are not scanned again after each
        // read.
        const qsizetype at = from < have.size() ? have.indexOf(what, from) : -1;
        if (at >= 0) return at;
        // Backs up by the pattern length minus one so a match split across the old end is still
        // found: with 100 bytes held and "-->" sought, the next search starts at 98.
        from = std::max<qsizetype>(0, have.size() - what.size() + 1);
        if (!more()) fail(Error::Malformed);
    }
}

qsizetype XmlScanner::tagEnd()
{
    // Starts just after the '<' and keeps i across reads, since more() leaves pos_ at that '<'. A
    // '>' inside a quoted attribute value does not end the tag, and an unquoted '<' is refused.
    qsizetype i = 1;
    char quote = 0;
    for (;;) {
        const char* b = buf_.data() + pos_;
        const qsizetype n = end_ - pos_;
        for (; i < n; ++i) {
            const char c = b[i];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                return i;
            } else if (c == '<') {
                fail(Error::Malformed);
            }
        }
        if (!more()) fail(Error::Malformed);
    }
}

XmlScanner::Token XmlScanner::next()
{
    // The End of an empty element comes on the call after its Start, and depth_ is lowered only
    // then.
    if (pendingEnd_) {
        pendingEnd_ = false;
        --depth_;
        return Token::End;
    }
    for (;;) {
        // End of input is accepted only with every element closed and a root seen, so an empty
        // document is Malformed.
        if (pos_ >= end_ && !more()) {
            if (depth_ != 0 || !sawRoot_) fail(Error::Malformed);
            return Token::Eof;
        }
        const char* b = buf_.data();
        if (b[pos_] != '<') {
            // Text runs to the next '<' or to the end of the buffer, which is why long text
            // arrives as several Text tokens.
            const void* lt = std::memchr(b + pos_, '<', size_t(end_ - pos_));
            const qsizetype stop = lt ? static_cast<const char*>(lt) - b : end_;
            text_ = QByteArrayView(b + pos_, stop - pos_);
            pos_ = stop;
            cdata_ = false;
            if (depth_ > 0) return Token::Text;
            // Outside the root only whitespace may stand between markup.
            for (char c : text_)
                if (!isSpace(c)) fail(Error::Malformed);
            continue;
        }
        // Reads on so that the longest prefix tested, "<![CDATA[" (9 bytes), is in the buffer when
        // the input has it.
        if (end_ - pos_ < 9) more();  // room to tell the kinds of markup apart
        const QByteArrayView head(buf_.data() + pos_, end_ - pos_);
        if (head.size() < 2) fail(Error::Malformed);
        // End tag: trailing whitespace in "</row >" is trimmed from the name, and an End below
        // depth 0 is Malformed.
        if (head[1] == '/') {
            const qsizetype gt = find(2, ">");
            QByteArrayView n(buf_.data() + pos_ + 2, gt - 2);
            while (!n.isEmpty() && isSpace(n.back())) n.chop(1);
            name_ = localName(n);
            pos_ += gt + 1;
            if (--depth_ < 0) fail(Error::Malformed);
            return Token::End;
        }
        if (head[1] == '?') {
            // Processing instructions, the XML declaration among them, are skipped.
            pos_ += find(2, "?>") + 2;
            continue;
        }
        if (head[1] == '!') {
            if (head.startsWith("<!--")) {
                pos_ += find(4, "-->") + 3;
                continue;
            }
            if (head.startsWith("<![CDATA[")) {
                const qsizetype close = find(9, "]]>");
                if (depth_ == 0) fail(Error::Malformed);
                text_ = QByteArrayView(buf_.data() + pos_ + 9, close - 9);
                pos_ += close + 3;
                cdata_ = true;
                return Token::Text;
            }
            fail(head.startsWith("<!DOCTYPE") ? Error::Doctype : Error::Malformed);
        }
        // Start tag. For "<a/>" gt is 3 and t[2] is '/', so stop is 2, the name is "a", attributes
        // are empty, and pendingEnd_ makes the next call give End.
        const qsizetype gt = tagEnd();
        const char* t = buf_.data() + pos_;
        qsizetype stop = gt;
        const bool empty = t[gt - 1] == '/';
        if (empty) --stop;
        qsizetype n = 1;
        while (n < stop && !isSpace(t[n])) ++n;
        if (n == 1) fail(Error::Malformed);
        if (depth_ == 0 && sawRoot_) fail(Error::Malformed);  // a second root element
        name_ = localName(QByteArrayView(t + 1, n - 1));
        attrs_ = QByteArrayView(t + n, stop - n);
        pos_ += gt + 1;
        sawRoot_ = true;
        ++depth_;
        pendingEnd_ = empty;
        return Token::Start;
    }
}

void XmlScanner::appendText(QByteArray& raw) const
{
    // Plain text stays raw for decode later; CDATA characters are literal, so '&' and '<' are
    // escaped to make decode give them back unchanged.
    if (!cdata_) {
        raw.append(text_.data(), text_.size());
        return;
    }
    for (char c : text_) {
        if (c == '&') raw.append("&amp;");
        else if (c == '<') raw.append("&lt;");
        else raw.append(c);
    }
}

QString XmlScanner::decode(QByteArrayView raw)
{
    // Fast path when nothing needs resolving.
    if (!raw.contains('&') && !raw.contains('\r')) return QString::fromUtf8(raw);
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\r') {
            // XML reads every line end as a line feed.
            out.append('\n');
            // "\r\n" and a lone "\r" both become one "\n": "a\r\nb" gives "a\nb".
            if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
            continue;
        }
        if (c != '&') {
            out.append(c);
            continue;
        }
        const qsizetype semi = raw.indexOf(';', i + 1);
        // An entity needs its ';' within 12 bytes of the '&'; longer or unterminated ones are
        // refused.
        if (semi < 0 || semi - i > 12) fail(Error::Malformed);
        const QByteArrayView e = raw.sliced(i + 1, semi - i - 1);
        i = semi;
        if (e == "lt") out.append('<');
        else if (e == "gt") out.append('>');
        else if (e == "amp") out.append('&');
        else if (e == "quot") out.append('"');
        else if (e == "apos") out.append('\'');
        else if (e.startsWith('#')) {
            bool ok = false;
            // "#x41" is read as hexadecimal 0x41 and "#65" as decimal, both giving 'A'; zero,
            // values past 0x10FFFF and surrogates are refused.
            const uint code = e.size() > 1 && (e[1] == 'x' || e[1] == 'X') ? QByteArray(e.sliced(2).data(), e.size() - 2).toUInt(&ok, 16)
                                                                             : QByteArray(e.sliced(1).data(), e.size() - 1).toUInt(&ok, 10);
            if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) fail(Error::Malformed);
            appendUtf8(out, char32_t(code));
        } else {
            fail(Error::Malformed);
        }
    }
    return QString::fromUtf8(out);
}

}  // namespace oa::sheets
