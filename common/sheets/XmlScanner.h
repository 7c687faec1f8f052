#pragma once
// A small pull scanner for the large parts of an .xlsx (the worksheet and the shared strings): UTF-8 XML fed
// piece by piece, elements and text handed out as views into its buffer, no copy and no tree. It is several
// times faster than QXmlStreamReader and keeps only one piece in memory, so neither a large sheet nor a
// gigabyte of blanks costs more than the buffer. It knows what package parts contain: elements, attributes,
// text, the five predefined entities and character references, CDATA, comments and processing
// instructions. A document type declaration is refused: no package part has one, and its entities are the
// way to make a small part cost minutes of work.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstring>
#include <functional>
#include <vector>

namespace oa::sheets {

class XmlScanner {
public:
    // Fills dst with up to n bytes: the count, 0 at the end, -1 when the data is damaged.
    using Source = std::function<qsizetype(char* dst, qsizetype n)>;
    enum class Token { Start, End, Text, Eof };
    struct Error {
        enum Kind { Malformed, Damaged, Doctype, TooLarge } kind;
    };

    explicit XmlScanner(Source source);

    // The next token; throws Error. An empty element (<x/>) gives Start, then End.
    Token next();

    // Start and End: the element's name without its namespace prefix.
    QByteArrayView name() const { return name_; }
    // Start: each attribute as (name without prefix, raw value); stop early by returning false.
    template <class F>
    void eachAttribute(F f) const;
    // Text: the raw text (entities not yet resolved; see decode). Long text comes in several pieces.
    QByteArrayView text() const { return text_; }
    // The text is from a CDATA section: its characters stand as they are.
    bool isCData() const { return cdata_; }

    // Raw text or attribute value to characters: entities and character references resolved, line ends
    // made "\n". Throws Error for an unknown entity.
    static QString decode(QByteArrayView raw);
    // Appends a Text token's raw bytes to collected raw text, CDATA escaped so decode reads it back.
    void appendText(QByteArray& raw) const;

private:
    bool more();                               // reads more input; false at its end
    qsizetype find(qsizetype from, QByteArrayView what);  // offset from pos_, reading more as needed
    qsizetype tagEnd();                        // offset of the '>' ending a start tag
    [[noreturn]] static void fail(Error::Kind k) { throw Error{k}; }

    Source source_;
    std::vector<char> buf_;
    qsizetype pos_ = 0, end_ = 0;
    bool eof_ = false;
    int depth_ = 0;
    bool sawRoot_ = false, pendingEnd_ = false;
    QByteArrayView name_, text_, attrs_;
    bool cdata_ = false;
};

template <class F>
void XmlScanner::eachAttribute(F f) const
{
    const char* p = attrs_.data();
    const char* const e = p + attrs_.size();
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (p < e) {
        while (p < e && space(*p)) ++p;
        if (p >= e) return;
        const char* n = p;
        while (p < e && *p != '=' && !space(*p)) ++p;
        QByteArrayView name(n, p - n);
        while (p < e && space(*p)) ++p;
        if (p >= e || *p != '=') fail(Error::Malformed);
        ++p;
        while (p < e && space(*p)) ++p;
        if (p >= e || (*p != '"' && *p != '\'')) fail(Error::Malformed);
        const char q = *p++;
        const char* v = p;
        while (p < e && *p != q) ++p;
        if (p >= e) fail(Error::Malformed);
        const QByteArrayView value(v, p - v);
        ++p;
        qsizetype colon = -1;
        for (qsizetype k = 0; k < name.size(); ++k)
            if (name[k] == ':') colon = k;
        if (colon >= 0) {
            // Namespace declarations are not attributes of the element.
            if (colon == 5 && std::memcmp(name.data(), "xmlns", 5) == 0) continue;
            name = name.sliced(colon + 1);
        } else if (name.size() == 5 && std::memcmp(name.data(), "xmlns", 5) == 0) {
            continue;
        }
        if (!f(name, value)) return;
    }
}

}  // namespace oa::sheets
