#include "lantern/rtf/Rtf.h"
#include "lantern/rtf/RtfCodePages.h"
#include "lantern/rtf/RtfDib.h"

#include <QColor>
#include <QCryptographicHash>
#include <QHash>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>
#include <optional>
#include <vector>

namespace oa {

namespace {

using namespace oa::rtf;

// Beyond this depth pushGroup only counts overflow_, and popGroup spends that count before popping
// real states, so the braces still balance.
constexpr int kMaxDepth = 512; // deeper groups share the state of this depth
// Turns \picwgoal and \pichgoal twips into pixels: a goal of 1500 twips gives 100 pixels.
constexpr double kTwipsPerPixel = 15.0;

// Skip swallows everything up to the end of its group, because nested groups copy it.
enum class Dest { Text, FontTable, ColourTable, Pict, Skip };

// text() compares whole CharStates with ==, so any field that differs starts a new run.
struct CharState {
    int font = -1; // -1: the document's default font (\deff)
    // Half points as \fs gives them, so \fs24 is 12 pt; -1 means no \fs was seen, and qtFormat
    // then sets no size.
    int halfPoints = -1;
    // Index into colours_; -1, an index past the table or an entry with no components leaves the
    // foreground unset.
    int colour = -1;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    int vertical = 0; // 1 superscript, 2 subscript
    bool operator==(const CharState&) const = default;
};

// pushGroup copies the whole State on '{', so an inner group inherits everything and '}' restores
// the outer settings.
struct State {
    Dest dest = Dest::Text;
    CharState chr;
    int align = 0; // 0 left, 1 centre, 2 right, 3 justified
    int uc = 1;
};

// fontCodePage prefers codePage (\cpg) over the code page mapped from charset (\fcharset), and
// falls back to the document's page.
struct FontEntry {
    QString name;
    int charset = -1;
    int codePage = 0;
};

enum class PictKind { None, Dib, Ddb, Blip, Metafile };

// nibble holds the first hex digit of a byte whose second digit has not arrived yet, and is -1
// when none is pending.
struct Pict {
    PictKind kind = PictKind::None;
    int picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
    int bitsPixel = 1, widthBytes = 0;
    QByteArray data;
    int nibble = -1;
};

// Destinations whose content is never shown, also when a writer leaves out the \* in front of them.
bool isSkippedDestination(QStringView w)
{
    // Matched against the whole control word, so "headerl" needs its own entry; "header" does not
    // match it.
    static const QStringList words = {
        QStringLiteral("stylesheet"),  QStringLiteral("info"),        QStringLiteral("header"),
        QStringLiteral("headerl"),     QStringLiteral("headerr"),     QStringLiteral("headerf"),
        QStringLiteral("footer"),      QStringLiteral("footerl"),     QStringLiteral("footerr"),
        QStringLiteral("footerf"),     QStringLiteral("footnote"),    QStringLiteral("annotation"),
        QStringLiteral("nonshppict"),  QStringLiteral("fldinst"),     QStringLiteral("pn"),
        QStringLiteral("listtable"),   QStringLiteral("listoverridetable"), QStringLiteral("revtbl"),
        QStringLiteral("rsidtbl"),     QStringLiteral("generator"),   QStringLiteral("xe"),
        QStringLiteral("tc"),          QStringLiteral("txe"),         QStringLiteral("rxe"),
        QStringLiteral("template"),    QStringLiteral("author"),      QStringLiteral("operator"),
        QStringLiteral("title"),       QStringLiteral("subject"),     QStringLiteral("keywords"),
        QStringLiteral("comment"),     QStringLiteral("doccomm"),     QStringLiteral("company"),
        QStringLiteral("private"),     QStringLiteral("themedata"),   QStringLiteral("colorschememapping"),
        QStringLiteral("latentstyles"), QStringLiteral("datastore"),  QStringLiteral("xmlnstbl"),
        QStringLiteral("filetbl"),     QStringLiteral("objdata"),     QStringLiteral("objclass"),
        QStringLiteral("objname"),     QStringLiteral("ftnsep"),      QStringLiteral("ftnsepc"),
        QStringLiteral("ftncn"),       QStringLiteral("aftnsep"),     QStringLiteral("aftnsepc"),
        QStringLiteral("aftncn"),      QStringLiteral("bkmkstart"),   QStringLiteral("bkmkend"),
        QStringLiteral("atnid"),       QStringLiteral("atnauthor"),   QStringLiteral("atndate"),
        QStringLiteral("atnref"),      QStringLiteral("sp"),          QStringLiteral("sn"),
        QStringLiteral("sv"),          QStringLiteral("shpinst"),     QStringLiteral("pgdsctbl"),
        QStringLiteral("mmathPr"),     QStringLiteral("userprops"),   QStringLiteral("docvar"),
    };
    for (const QString& s : words)
        if (w == s) return true;
    return false;
}

// Returns -1 for anything that is not a hex digit, which ends a \' escape early and lets picture
// data ignore whitespace.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Reads its input once; src_ is held by reference, so the string must outlive the Reader.
class Reader {
public:
    Reader(const QString& src, QTextDocument* doc) : src_(src), doc_(doc), cursor_(doc) {}

    void read()
    {
        // The base state; popGroup never pops below it, so state() always has a back element.
        stack_.push_back(State());
        const qsizetype n = src_.size();
        while (pos_ < n) {
            const QChar c = src_[pos_];
            if (c == QLatin1Char('{')) {
                ++pos_;
                pushGroup();
            } else if (c == QLatin1Char('}')) {
                ++pos_;
                popGroup();
            } else if (c == QLatin1Char('\\')) {
                controlWord();
            } else {
                ++pos_;
                // Raw line breaks are layout only; only an escaped line break (backslash then
                // newline) means \par.
                if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) continue;
                if (skip_ > 0) {
                    --skip_;
                    continue;
                }
                character(c);
            }
        }
        // Input that ends inside groups (a cut-off message) still shows what it holds.
        flushBytes();
        if (pictOpen_) finishPict();
        flushRun();
        // A pending \par means the last block already ended, so it takes the alignment recorded at
        // that \par.
        setBlockAlignment(pendingPar_ ? pendingParAlign_ : state().align);
    }

private:
    State& state() { return stack_.back(); }

    // ---- groups ----

    void pushGroup()
    {
        // Pending bytes belong to the outer group's destination and code page, so they are decoded
        // before the state changes.
        flushBytes();
        skip_ = 0;
        star_ = false;
        if (stack_.size() >= kMaxDepth) {
            ++overflow_;
            return;
        }
        stack_.push_back(stack_.back());
    }

    void popGroup()
    {
        flushBytes();
        skip_ = 0;
        star_ = false;
        if (overflow_ > 0) {
            --overflow_;
            return;
        }
        // Ignoring extra closing braces keeps the base state, so the reader carries on with the
        // document's defaults.
        if (stack_.size() <= 1) return; // a stray closing brace
        const Dest leaving = stack_.back().dest;
        stack_.pop_back();
        const Dest back = stack_.back().dest;
        // A font entry whose name ends at '}' without ';' is still named; commitFont does nothing
        // when the name was already committed by ';'.
        if (leaving == Dest::FontTable) commitFont();
        // Red, green and blue values not closed by ';' are dropped, so they cannot mark the next
        // colour table's first entry as set.
        if (leaving == Dest::ColourTable && back != Dest::ColourTable) colourAny_ = false;
        // Nested groups inside \pict (back is still Pict) do not end the picture; only leaving the
        // picture destination does.
        if (leaving == Dest::Pict && back != Dest::Pict && pictOpen_) finishPict();
    }

    // ---- tokens ----

    void controlWord()
    {
        const qsizetype n = src_.size();
        ++pos_; // the backslash
        // A lone backslash at the end of the input is dropped.
        if (pos_ >= n) return;
        const QChar c = src_[pos_];
        if (isAsciiLetter(c)) {
            const qsizetype start = pos_;
            while (pos_ < n && isAsciiLetter(src_[pos_])) ++pos_;
            const QStringView word = QStringView(src_).mid(start, pos_ - start);
            bool hasParam = false;
            bool negative = false;
            qint64 value = 0;
            // A minus counts only when a digit follows, so "\fs-x" keeps "-x" as ordinary input.
            if (pos_ + 1 < n && src_[pos_] == QLatin1Char('-') && isDigit(src_[pos_ + 1])) {
                negative = true;
                ++pos_;
            }
            while (pos_ < n && isDigit(src_[pos_])) {
                hasParam = true;
                // Digits after the value passes 10^11 are ignored, so the number cannot overflow;
                // it is then clamped to the int range.
                if (value < 100000000000LL) value = value * 10 + (src_[pos_].unicode() - '0');
                ++pos_;
            }
            // One space after a control word is its delimiter and is consumed with it.
            if (pos_ < n && src_[pos_] == QLatin1Char(' ')) ++pos_;
            if (negative) value = -value;
            const int param = int(qBound<qint64>(-2147483647LL, value, 2147483647LL));
            // \bin runs before the fallback check because its raw bytes must be consumed either
            // way, or they would be parsed as RTF; binary() itself counts the fallback.
            if (word == u"bin") {
                binary(hasParam ? param : 0);
                return;
            }
            if (skip_ > 0) {
                --skip_;
                return;
            }
            dispatch(word, hasParam, param);
            return;
        }
        ++pos_;
        if (c == QLatin1Char('\'')) {
            int v = 0;
            int digits = 0;
            // At most two hex digits: "\'4g" reads the byte 0x04 and leaves "g" as text; no digits
            // at all gives no byte.
            while (digits < 2 && pos_ < n && hexValue(src_[pos_]) >= 0) {
                v = v * 16 + hexValue(src_[pos_]);
                ++pos_;
                ++digits;
            }
            if (skip_ > 0) {
                --skip_;
                return;
            }
            if (digits > 0) byte(uchar(v));
            return;
        }
        if (skip_ > 0) {
            --skip_;
            return;
        }
        switch (c.unicode()) {
        // The star marks the next control word, which dispatch reads as an optional destination.
        case u'*': star_ = true; return;
        case u'\\':
        case u'{':
        case u'}': character(c); return;
        case u'~': character(QChar(0x00A0)); return;
        case u'_': character(QChar(0x2011)); return;
        case u'\r':
        // A backslash before a line break acts like \par.
        case u'\n': dispatch(u"par", false, 0); return;
        case u'\t': character(QLatin1Char('\t')); return;
        // Every other control symbol is dropped.
        default: return; // \- optional hyphen, \| and \: formula and index marks
        }
    }

    void binary(int count)
    {
        // The count is clamped to what is left of the input; a missing or negative count takes
        // nothing.
        const qsizetype take = qBound(qsizetype(0), qsizetype(count), src_.size() - pos_);
        const QStringView raw = QStringView(src_).mid(pos_, take);
        pos_ += take;
        if (skip_ > 0) {
            --skip_;
            return;
        }
        // Binary data outside an open picture is consumed and discarded.
        if (state().dest != Dest::Pict || !pictOpen_) return;
        // A hex digit waiting for its partner is dropped so it cannot merge with the binary bytes.
        pict_.nibble = -1;
        QByteArray bytes(take, '\0');
        // Only the low 8 bits of each QChar are kept as the byte.
        for (qsizetype i = 0; i < take; ++i) bytes[i] = char(raw[i].unicode() & 0xFF);
        pict_.data += bytes;
    }

    void byte(uchar b)
    {
        // Bytes count only as text or font names; in other destinations they are discarded.
        switch (state().dest) {
        case Dest::Text:
            if (state().chr.hidden) return;
            addByte(b, textCodePage());
            return;
        case Dest::FontTable: addByte(b, fontCodePage(curFont_)); return;
        default: return;
        }
    }

    void addByte(uchar b, int codePage)
    {
        // Each batch of bytes must share one code page, so a change of page decodes what came
        // before.
        if (!bytes_.isEmpty() && bytesCodePage_ != codePage) flushBytes();
        bytesCodePage_ = codePage;
        bytes_.append(char(b));
    }

    void character(QChar c)
    {
        // The second byte of a two-byte character may be written as a plain character (0x40..0x7E).
        if (!bytes_.isEmpty() && c.unicode() >= 0x40 && c.unicode() <= 0x7E && endsWithLeadByte(bytes_, bytesCodePage_)) {
            bytes_.append(char(c.unicode()));
            return;
        }
        flushBytes();
        switch (state().dest) {
        case Dest::Text:
            // Control characters other than tab never reach the document.
            if (c.unicode() < 0x20 && c != QLatin1Char('\t')) return;
            text(QString(c));
            return;
        case Dest::FontTable:
            // ';' ends one font entry; control characters in the name are dropped.
            if (c == QLatin1Char(';')) commitFont();
            else if (c.unicode() >= 0x20) fontName_.append(c);
            return;
        case Dest::ColourTable:
            if (c == QLatin1Char(';')) {
                // The colour's index is its position in the table; an entry with no \red, \green
                // or \blue is stored empty, and qtFormat then sets no colour for it.
                colours_.push_back(colourAny_ ? std::optional<QColor>(QColor(red_, green_, blue_)) : std::nullopt);
                red_ = green_ = blue_ = 0;
                colourAny_ = false;
            }
            return;
        case Dest::Pict: {
            const int v = hexValue(c);
            if (v < 0 || !pictOpen_) return;
            // Hex digits pair up in order: "4" then "a" gives the byte 0x4A.
            if (pict_.nibble < 0) {
                pict_.nibble = v;
            } else {
                pict_.data.append(char(pict_.nibble * 16 + v));
                pict_.nibble = -1;
            }
            return;
        }
        case Dest::Skip: return;
        }
    }

    void flushBytes()
    {
        if (bytes_.isEmpty()) return;
        // Decoded with the code page recorded when the bytes were gathered, which may differ from
        // the current one.
        const QString s = decode(bytes_, bytesCodePage_);
        bytes_.clear();
        if (state().dest == Dest::FontTable) fontName_ += s;
        else if (state().dest == Dest::Text) text(s);
    }

    // A Unicode character of \uN.
    void unicode(int value)
    {
        flushBytes();
        const QChar c(char16_t(value < 0 ? value + 0x10000 : value));
        if (state().dest == Dest::FontTable) fontName_.append(c);
        else if (state().dest == Dest::Text && c.unicode() >= 0x20) text(QString(c));
    }

    // ---- control words ----

    void dispatch(QStringView w, bool hasParam, int param)
    {
        flushBytes();
        State& st = state();
        // A \* is used up by the first word after it, whatever that word is.
        if (star_) {
            star_ = false;
            // An optional destination this reader does not know is skipped with everything in it.
            if (w != u"shppict" && w != u"pict" && w != u"fonttbl" && w != u"colortbl") {
                st.dest = Dest::Skip;
                return;
            }
        }
        if (st.dest == Dest::Skip) return;

        if (w == u"u") {
            unicode(qBound(-32768, param, 65535));
            skip_ = st.uc;
            return;
        }
        if (w == u"uc") {
            st.uc = qBound(0, param, 16);
            return;
        }
        if (w == u"fonttbl") {
            st.dest = Dest::FontTable;
            // Font entries collected so far stay; a later table adds to them or replaces entries
            // with the same number.
            curFont_ = -1;
            fontName_.clear();
            return;
        }
        if (w == u"colortbl") {
            st.dest = Dest::ColourTable;
            // A second colour table replaces the first, so \cf indexes always refer to the newest
            // table.
            colours_.clear();
            red_ = green_ = blue_ = 0;
            colourAny_ = false;
            return;
        }
        if (w == u"pict") {
            // A picture met anywhere other than text (for example inside a font table) is skipped
            // with its contents.
            if (st.dest != Dest::Text) {
                st.dest = Dest::Skip;
                return;
            }
            st.dest = Dest::Pict;
            pict_ = Pict();
            pictOpen_ = true;
            return;
        }
        // Checked after the known destinations, so those are never sent to Skip by this list.
        if (isSkippedDestination(w)) {
            st.dest = Dest::Skip;
            return;
        }

        switch (st.dest) {
        case Dest::FontTable: fontTableWord(w, hasParam, param); return;
        case Dest::ColourTable:
            // The comma operator stores the clamped component and marks the entry as set in one
            // statement.
            if (w == u"red") red_ = qBound(0, param, 255), colourAny_ = true;
            else if (w == u"green") green_ = qBound(0, param, 255), colourAny_ = true;
            else if (w == u"blue") blue_ = qBound(0, param, 255), colourAny_ = true;
            return;
        case Dest::Pict: pictWord(w, param); return;
        case Dest::Text: textWord(w, hasParam, param); return;
        case Dest::Skip: return;
        }
    }

    void fontTableWord(QStringView w, bool hasParam, int param)
    {
        // \f starts a new entry, so the previous entry's name is committed first; repeating a
        // number replaces the older entry.
        if (w == u"f" && hasParam) {
            commitFont();
            curFont_ = param;
            fonts_[param] = FontEntry();
        } else if (w == u"fcharset" && curFont_ >= 0) {
            fonts_[curFont_].charset = param;
        } else if (w == u"cpg" && curFont_ >= 0) {
            fonts_[curFont_].codePage = param;
        }
    }

    void commitFont()
    {
        flushBytes();
        // Only the first name of an entry is kept; a later commit with the name already set
        // changes nothing.
        if (curFont_ >= 0 && !fontName_.trimmed().isEmpty()) {
            auto it = fonts_.find(curFont_);
            if (it != fonts_.end() && it->name.isEmpty()) it->name = fontName_.trimmed();
        }
        fontName_.clear();
    }

    void pictWord(QStringView w, int param)
    {
        if (!pictOpen_) return;
        if (w == u"dibitmap") pict_.kind = PictKind::Dib;
        else if (w == u"wbitmap") pict_.kind = PictKind::Ddb;
        else if (w == u"pngblip" || w == u"jpegblip") pict_.kind = PictKind::Blip;
        else if (w == u"emfblip" || w == u"wmetafile") pict_.kind = PictKind::Metafile;
        else if (w == u"macpict" || w == u"pmmetafile") pict_.kind = PictKind::None;
        else if (w == u"picw") pict_.picw = param;
        else if (w == u"pich") pict_.pich = param;
        else if (w == u"picwgoal") pict_.goalw = param;
        else if (w == u"pichgoal") pict_.goalh = param;
        else if (w == u"picscalex") pict_.scalex = param;
        else if (w == u"picscaley") pict_.scaley = param;
        else if (w == u"wbmbitspixel") pict_.bitsPixel = param;
        else if (w == u"wbmwidthbytes") pict_.widthBytes = param;
    }

    // Words that stand for one character of text.
    bool symbolWord(QStringView w)
    {
        struct Symbol {
            QStringView word;
            char16_t ch;
        };
        // \cell and \nestcell become tabs, so table cells read as tab-separated text.
        static constexpr Symbol kSymbols[] = {
            {u"line", 0x2028},     {u"tab", u'\t'},       {u"cell", u'\t'},      {u"nestcell", u'\t'},
            {u"emdash", 0x2014},   {u"endash", 0x2013},   {u"bullet", 0x2022},   {u"lquote", 0x2018},
            {u"rquote", 0x2019},   {u"ldblquote", 0x201C}, {u"rdblquote", 0x201D}, {u"emspace", 0x2003},
            {u"enspace", 0x2002},  {u"qmspace", 0x2005},
        };
        for (const Symbol& s : kSymbols)
            if (w == s.word) {
                text(QString(QChar(s.ch)));
                return true;
            }
        return false;
    }

    // Every underline style reads as plain underline.
    static bool underlineWord(QStringView w)
    {
        static constexpr QStringView kUnderlines[] = {
            u"ul",       u"uld",       u"uldb",       u"uldash",    u"uldashd",    u"uldashdd",
            u"ulhwave",  u"ulldash",   u"ulth",       u"ulthd",     u"ulthdash",   u"ulthdashd",
            u"ulthdashdd", u"ulthldash", u"ululdbwave", u"ulw",     u"ulwave",
        };
        for (QStringView u : kUnderlines)
            if (w == u) return true;
        return false;
    }

    // Character formatting: font, size, colour and the on/off styles.
    static bool charWord(CharState& ch, QStringView w, bool hasParam, int param)
    {
        // A word without a parameter or with a non-zero one turns a style on: \b and \b1 set bold,
        // \b0 clears it.
        const bool on = !hasParam || param != 0;
        if (w == u"f") ch.font = param;
        else if (w == u"fs") ch.halfPoints = hasParam && param > 0 ? qBound(2, param, 3276) : -1;
        else if (w == u"cf") ch.colour = param;
        else if (w == u"b") ch.bold = on;
        else if (w == u"i") ch.italic = on;
        else if (underlineWord(w)) ch.underline = on;
        else if (w == u"ulnone") ch.underline = false;
        else if (w == u"strike" || w == u"striked") ch.strike = on;
        else if (w == u"v") ch.hidden = on;
        else if (w == u"super") ch.vertical = 1;
        else if (w == u"sub") ch.vertical = 2;
        else if (w == u"nosupersub") ch.vertical = 0;
        else if (w == u"plain") ch = CharState();
        else return false;
        return true;
    }

    // Paragraph alignment, and the document's default font and code page.
    bool layoutWord(State& st, QStringView w, int param)
    {
        // \pard resets only the alignment; character formatting is left as it is.
        if (w == u"pard" || w == u"ql") st.align = 0;
        else if (w == u"qc") st.align = 1;
        else if (w == u"qr") st.align = 2;
        else if (w == u"qj" || w == u"qd") st.align = 3;
        else if (w == u"deff") defaultFont_ = param;
        else if (w == u"ansicpg") {
            // \ansicpg0 and negative values keep the current document code page.
            if (param > 0) docCodePage_ = param;
        } else if (w == u"ansi") docCodePage_ = 1252;
        else if (w == u"mac") docCodePage_ = 10000;
        else if (w == u"pc") docCodePage_ = 437;
        else if (w == u"pca") docCodePage_ = 850;
        else return false;
        return true;
    }

    void textWord(QStringView w, bool hasParam, int param)
    {
        State& st = state();
        // Section, page and row breaks all become plain paragraph breaks.
        if (w == u"par" || w == u"sect" || w == u"page" || w == u"row") {
            paragraph();
            return;
        }
        if (symbolWord(w) || charWord(st.chr, w, hasParam, param)) return;
        // Words no handler knows are ignored.
        layoutWord(st, w, param);
    }

    // ---- code pages ----

    int fontCodePage(int font) const
    {
        // \cpg wins, then the page mapped from \fcharset; an unknown font number or one with
        // neither uses the document's page.
        auto it = fonts_.constFind(font);
        if (it != fonts_.constEnd()) {
            if (it->codePage > 0) return it->codePage;
            const int cp = codePageOfCharset(it->charset);
            if (cp > 0) return cp;
        }
        return docCodePage_;
    }

    int textCodePage() const
    {
        // A group that never set \f uses the \deff font for its code page.
        const int font = stack_.back().chr.font >= 0 ? stack_.back().chr.font : defaultFont_;
        return fontCodePage(font);
    }

    // ---- document ----

    void text(const QString& s)
    {
        const CharState& ch = state().chr;
        // Hidden text and empty strings do not open a pending paragraph.
        if (ch.hidden || s.isEmpty()) return;
        if (pendingPar_) newBlock();
        // The stored run is written out only when the format changes, so text with the same format
        // goes in as one insertion.
        if (!run_.isEmpty() && !(runFormat_ == ch)) flushRun();
        runFormat_ = ch;
        run_ += s;
    }

    void paragraph()
    {
        // A \par ends its paragraph; a new one starts only when something follows it, so the closing \par
        // of a document adds no empty line.
        if (pendingPar_) newBlock();
        // The alignment is recorded now because a later \qc or \pard may change the state before
        // the block is closed.
        pendingPar_ = true;
        pendingParAlign_ = state().align;
    }

    void newBlock()
    {
        flushRun();
        // The recorded alignment goes to the block being closed; insertBlock then starts a new
        // block with a default block format and the current character format.
        setBlockAlignment(pendingParAlign_);
        cursor_.insertBlock(QTextBlockFormat(), qtFormat(state().chr));
        pendingPar_ = false;
    }

    void setBlockAlignment(int align)
    {
        // Left is the default block alignment, so 0 sets nothing; align is 1..3 here, indexing
        // kAlign.
        if (align == 0) return;
        static const Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
        QTextBlockFormat f = cursor_.blockFormat();
        f.setAlignment(kAlign[align]);
        cursor_.setBlockFormat(f);
    }

    void flushRun()
    {
        if (run_.isEmpty()) return;
        // Each run is inserted with the format it was collected under, not the current one.
        cursor_.insertText(run_, qtFormat(runFormat_));
        run_.clear();
    }

    QTextCharFormat qtFormat(const CharState& ch) const
    {
        QTextCharFormat f;
        const int font = ch.font >= 0 ? ch.font : defaultFont_;
        auto it = fonts_.constFind(font);
        // A font number missing from the table, or one without a name, leaves the family to the
        // document default.
        if (it != fonts_.constEnd() && !it->name.isEmpty()) f.setFontFamilies({it->name});
        // \fs21 gives 10.5 pt.
        if (ch.halfPoints > 0) f.setFontPointSize(ch.halfPoints / 2.0);
        if (ch.colour >= 0 && ch.colour < int(colours_.size()) && colours_[size_t(ch.colour)])
            f.setForeground(*colours_[size_t(ch.colour)]);
        if (ch.bold) f.setFontWeight(QFont::Bold);
        if (ch.italic) f.setFontItalic(true);
        if (ch.underline) f.setFontUnderline(true);
        if (ch.strike) f.setFontStrikeOut(true);
        if (ch.vertical == 1) f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (ch.vertical == 2) f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        return f;
    }

    void finishPict()
    {
        pictOpen_ = false;
        // An odd number of hex digits: the last one becomes the high half of a final byte, so
        // "abc" ends with 0xC0.
        if (pict_.nibble >= 0) pict_.data.append(char(pict_.nibble * 16)); // a cut-off last byte
        QImage img;
        switch (pict_.kind) {
        case PictKind::Dib: img = decodeDib(pict_.data); break;
        case PictKind::Ddb: img = decodeDdb(pict_.data, pict_.picw, pict_.pich, pict_.bitsPixel, pict_.widthBytes); break;
        case PictKind::Blip: img = QImage::fromData(pict_.data); break;
        case PictKind::Metafile: img = decodeMetafile(pict_.data); break;
        case PictKind::None: break;
        }
        // Named by content, so a picture keeps its name when messages are copied from one document to another.
        const QByteArray hash = QCryptographicHash::hash(pict_.data, QCryptographicHash::Sha1);
        pict_.data.clear();
        if (img.isNull()) return;
        const QUrl url(QStringLiteral("rtfimage:%1").arg(QString::fromLatin1(hash.toHex())));
        doc_->addResource(QTextDocument::ImageResource, url, img);

        QTextImageFormat f;
        f.setName(url.toString());
        // Size in pixels: the natural size times the scale percent, or the goal in twips when
        // given; goalw 1500 with scalex 50 gives 1500 / 15 * 50 / 100 = 50.
        double w = img.width() * pict_.scalex / 100.0;
        double h = img.height() * pict_.scaley / 100.0;
        if (pict_.goalw > 0) w = pict_.goalw / kTwipsPerPixel * pict_.scalex / 100.0;
        if (pict_.goalh > 0) h = pict_.goalh / kTwipsPerPixel * pict_.scaley / 100.0;
        // A size is set only when both sides are at least one pixel and one differs from the
        // natural size by a pixel or more.
        if (w >= 1 && h >= 1 && (qAbs(w - img.width()) >= 1 || qAbs(h - img.height()) >= 1)) {
            f.setWidth(w);
            f.setHeight(h);
        }
        // The picture opens a pending paragraph and follows the text gathered before it.
        if (pendingPar_) newBlock();
        flushRun();
        cursor_.insertImage(f);
    }

    const QString& src_;
    QTextDocument* doc_;
    QTextCursor cursor_;
    qsizetype pos_ = 0;
    std::vector<State> stack_;
    // Count of groups opened past kMaxDepth that have no State of their own.
    int overflow_ = 0;
    int skip_ = 0; // characters of a \uN fallback still to drop
    // Set by \* and cleared by the next control word or group boundary.
    bool star_ = false;

    // Code page for bytes when no font says otherwise; \ansi, \mac, \pc, \pca and \ansicpg change
    // it.
    int docCodePage_ = 1252;
    int defaultFont_ = -1;
    QHash<int, FontEntry> fonts_;
    int curFont_ = -1;
    QString fontName_;
    // Indexed by \cfN; an empty entry stands for a colour with no components given.
    std::vector<std::optional<QColor>> colours_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colourAny_ = false;

    // Bytes from \'hh escapes waiting to be decoded together, so two-byte characters split across
    // escapes decode whole.
    QByteArray bytes_;
    int bytesCodePage_ = 1252;

    Pict pict_;
    bool pictOpen_ = false;

    QString run_;
    CharState runFormat_;
    // True after \par until text, a picture or another \par opens the next block.
    bool pendingPar_ = false;
    int pendingParAlign_ = 0;
};

} // namespace

// Clears the document and reads the RTF into it inside one edit block; a null document is left
// alone, and anything thrown while reading is swallowed.
void fromRtf(const QString& rtf, QTextDocument* doc)
{
    if (!doc) return;
    try {
        doc->clear();
        QTextCursor edit(doc);
        edit.beginEditBlock();
        Reader(rtf, doc).read();
        edit.endEditBlock();
    } catch (...) {
        // Whatever was read stays; a message is never a reason to fail.
    }
}

} // namespace oa
