// .xlsx workbooks: a zip of XML parts, found by following the relationships, so absolute part names and
// unusual folder layouts read the same. The small parts (relationships, workbook, styles) go through
// QXmlStreamReader; the worksheet and the shared strings, which grow with the data, are inflated piece by
// piece through our own scanner, which is several times faster and holds one piece at a time.
#include "common/sheets/SheetParts.h"
#include "common/sheets/XmlScanner.h"
#include "common/sheets/ZipArchive.h"

#include <QStringDecoder>
#include <charconv>
#include <cstring>
#include <string>

#include <QBuffer>
#include <QHash>
#include <QUrl>
#include <QXmlStreamReader>
#include <memory>

namespace oa::sheets {

namespace {

// True when the bytes of v equal the literal exactly. N - 1 leaves out the literal's terminating
// zero, so is(v, "t") matches a one-byte "t" and not "tr" or an empty view.
template <size_t N>
bool is(QByteArrayView v, const char (&lit)[N])
{
    return v.size() == qsizetype(N - 1) && std::memcmp(v.data(), lit, N - 1) == 0;
}

// The small parts are read whole; none of a real workbook comes near this.
constexpr quint64 kMaxSmallPart = 64u << 20;

// One entry of a .rels part. By the time one is built, target has already gone through resolve,
// and entries with an external target mode are left out.
struct Relationship {
    QString id, type, target;
};

// Zip entries are looked up by part name without regard to case or slash direction, as Excel does.
class Package {
public:
    // The zip's fault is checked before anything else, so a truncated, encrypted or otherwise
    // unreadable file fails with its own message instead of as a missing part. Each entry is then
    // indexed under a key with backslashes turned to slashes, one leading slash dropped and
    // letters lowered: "\XL\Workbook.xml" becomes "xl/workbook.xml". When two entries fold to the
    // same key, the later one replaces the earlier.
    Package(const QString& path, const QByteArray& bytes) : path_(path), zip_(bytes)
    {
        switch (zip_.fault()) {
        case ZipArchive::Fault::None: break;
        // Without the zip's central directory at the end, nothing can be found: the file was cut short.
        case ZipArchive::Fault::Truncated: throw SheetError(msg::truncated(path));
        case ZipArchive::Fault::Encrypted: throw SheetError(msg::encrypted(path));
        default: throw SheetError(msg::corrupt(path));
        }
        for (const QString& name : zip_.names()) {
            QString key = name;
            key.replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (key.startsWith(QLatin1Char('/'))) key.remove(0, 1);
            names_.insert(key.toLower(), name);
        }
    }

    // Only case is folded here, so a part name must already use forward slashes and have no
    // leading slash, as resolve and the literal names in this file do.
    bool has(const QString& part) const { return names_.contains(part.toLower()); }

    // The whole part, inflated and checked, behind a device for the XML reader.
    std::unique_ptr<QBuffer> open(const QString& part)
    {
        // An unknown part gives an empty name, which is reported as missing.
        const QString actual = names_.value(part.toLower());
        if (actual.isEmpty()) throw SheetError(msg::corrupt(path_, QStringLiteral("缺少“%1”").arg(part)));
        // The zip's recorded uncompressed size is compared before read is called. 64u << 20 is
        // 67,108,864 bytes.
        if (zip_.size(actual) > kMaxSmallPart) throw SheetError(msg::corrupt(path_, QStringLiteral("“%1”大得不正常").arg(part)));
        bool ok = false;
        auto f = std::make_unique<QBuffer>();
        f->setData(zip_.read(actual, &ok));
        if (!ok) throw SheetError(msg::corrupt(path_, QStringLiteral("“%1”的压缩数据有误").arg(part)));
        // Any "<!DOCTYPE" in the inflated bytes is refused here, before the XML reader sees it.
        // next also refuses the declaration token while parsing.
        if (f->data().contains("<!DOCTYPE")) throw SheetError(doctype(part));
        f->open(QIODevice::ReadOnly);
        return f;
    }

    // Goes through the same checks as open. The bytes are returned and the buffer is discarded.
    QByteArray readAll(const QString& part)
    {
        auto f = open(part);
        return f->data();
    }

    // After a part was parsed: malformed XML is reported with its line.
    void finish(QBuffer& f, const QString& part, const QXmlStreamReader* xml)
    {
        // The buffer is closed on both paths. xml may be null when the part was not parsed as XML.
        f.close();
        if (xml && xml->hasError())
            throw SheetError(msg::corrupt(path_, QStringLiteral("“%1”第 %2 行不是有效的 XML").arg(part).arg(xml->lineNumber())));
    }

    // The next token of a small part; a document type declaration (and with it any entity) is refused.
    QXmlStreamReader::TokenType next(QXmlStreamReader& x, const QString& part)
    {
        const QXmlStreamReader::TokenType t = x.readNext();
        if (t == QXmlStreamReader::DTD) throw SheetError(doctype(part));
        return t;
    }

    // Only builds the message; each caller throws it.
    QString doctype(const QString& part) const
    {
        return msg::corrupt(path_, QStringLiteral("“%1”含有文档类型声明（DOCTYPE），表格文件中不应有").arg(part));
    }

    // A large part for the scanner: inflated piece by piece. A byte-order mark is dropped, and the rare
    // part in another encoding than UTF-8 is converted whole first.
    class Stream {
    public:
        // The first 1024 inflated bytes are read ahead into head_ so the byte-order mark and XML
        // declaration can be examined; read later serves head_ before continuing from the zip
        // reader. The loop is needed because the reader may return fewer bytes than asked, and a
        // short part just leaves head_ smaller.
        Stream(Package& pkg, const QString& part) : pkg_(pkg), part_(part)
        {
            const QString actual = pkg.names_.value(part.toLower());
            if (actual.isEmpty()) throw SheetError(msg::corrupt(pkg.path_, QStringLiteral("缺少“%1”").arg(part)));
            if (pkg.zip_.size(actual) > ZipArchive::kMaxEntry)
                throw SheetError(msg::corrupt(pkg.path_, QStringLiteral("“%1”大得不正常（解压后超过 1 GB）").arg(part)));
            reader_ = std::make_unique<ZipArchive::Reader>(pkg.zip_, actual);
            head_.resize(1024);
            qsizetype n = 0;
            while (n < head_.size()) {
                const qsizetype got = reader_->read(head_.data() + n, head_.size() - n);
                if (got < 0) throw damaged();
                if (got == 0) break;
                n += got;
            }
            head_.truncate(n);
            QByteArray encoding;
            // A UTF-8 byte-order mark is removed so the scanner starts at the markup. A UTF-16
            // mark in either byte order sends the whole part through convert.
            if (head_.startsWith("\xEF\xBB\xBF")) {
                head_.remove(0, 3);
            } else if (head_.startsWith("\xFF\xFE") || head_.startsWith("\xFE\xFF")) {
                encoding = "UTF-16";
            } else if (head_.startsWith("<?xml")) {
                const qsizetype close = head_.indexOf("?>");
                const QByteArray decl = head_.left(close < 0 ? 0 : close);
                const qsizetype at = decl.indexOf("encoding");
                if (at >= 0) {
                    const qsizetype q = decl.indexOf('"', at) >= 0 ? decl.indexOf('"', at) : decl.indexOf('\'', at);
                    const qsizetype q2 = q < 0 ? -1 : decl.indexOf(decl[q], q + 1);
                    if (q2 > q) encoding = decl.mid(q + 1, q2 - q - 1).toLower();
                    if (encoding == "utf-8" || encoding == "utf8" || encoding == "us-ascii" || encoding == "ascii")
                        encoding.clear();
                }
            }
            if (!encoding.isEmpty()) convert(encoding);
        }

        // Bytes held in head_ come first, over as many calls as the caller's buffer needs. After a
        // conversion head_ holds the whole part, so the zip reader is not touched again and 0
        // marks the end. Otherwise the zip reader's count, negative included, is passed on
        // unchanged.
        qsizetype read(char* dst, qsizetype n)
        {
            if (at_ < head_.size()) {
                const qsizetype k = std::min(n, head_.size() - at_);
                std::memcpy(dst, head_.constData() + at_, size_t(k));
                at_ += k;
                return k;
            }
            if (converted_) return 0;
            return reader_->read(dst, n);
        }

        // Turns a scanner failure into a SheetError naming the part. Malformed falls out of the
        // switch to the generic invalid-XML message.
        SheetError error(const XmlScanner::Error& e) const
        {
            switch (e.kind) {
            case XmlScanner::Error::Damaged: return damaged();
            case XmlScanner::Error::Doctype: return SheetError(pkg_.doctype(part_));
            case XmlScanner::Error::TooLarge:
                return SheetError(msg::corrupt(pkg_.path_, QStringLiteral("“%1”中有大得不正常的 XML 结构").arg(part_)));
            case XmlScanner::Error::Malformed: break;
            }
            return SheetError(msg::corrupt(pkg_.path_, QStringLiteral("“%1”不是有效的 XML").arg(part_)));
        }

    private:
        SheetError damaged() const
        {
            return SheetError(msg::corrupt(pkg_.path_, QStringLiteral("“%1”的压缩数据有误").arg(part_)));
        }
        // Inflates the rest of the part in 64 KiB pieces after what head_ already holds. The
        // stateless decoder then decodes all of it at once, and the UTF-8 result replaces head_.
        // An encoding name the decoder does not know fails only after the whole part has been
        // inflated.
        void convert(const QByteArray& encoding)
        {
            QByteArray all = head_;
            QByteArray piece(1 << 16, Qt::Uninitialized);
            for (;;) {
                const qsizetype got = reader_->read(piece.data(), piece.size());
                if (got < 0) throw damaged();
                if (got == 0) break;
                all.append(piece.constData(), got);
            }
            QStringDecoder d(encoding.constData(), QStringDecoder::Flag::Stateless);
            if (!d.isValid()) throw SheetError(msg::corrupt(pkg_.path_, QStringLiteral("“%1”的编码不认识").arg(part_)));
            const QString text = d.decode(all);
            head_ = text.toUtf8();
            at_ = 0;
            converted_ = true;
        }

        // pkg_ is a reference, so a Stream must not outlive its Package. Both uses in this file
        // keep it on the stack of a method of the object that owns the Package.
        Package& pkg_;
        QString part_;
        std::unique_ptr<ZipArchive::Reader> reader_;
        QByteArray head_;
        qsizetype at_ = 0;
        bool converted_ = false;
    };

private:
    QString path_;
    ZipArchive zip_;
    QHash<QString, QString> names_;
};

// "xl/worksheets/sheet1.xml" gives "xl/worksheets"; a name without a slash gives an empty folder.
QString folderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash);
}

// A relationship target to a part name: relative to the source part's folder, or absolute from the root.
QString resolve(const QString& folder, QString target)
{
    // From folder "xl", "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml",
    // "/xl/styles.xml" becomes "xl/styles.xml", and "../docProps/app.xml" becomes
    // "docProps/app.xml". A ".." at the root is dropped rather than climbing out, and percent
    // escapes such as "%20" are decoded before anything else.
    if (target.contains(QLatin1Char('%'))) target = QUrl::fromPercentEncoding(target.toUtf8());
    target.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString joined = target.startsWith(QLatin1Char('/')) || folder.isEmpty() ? target : folder + QLatin1Char('/') + target;
    QStringList out;
    for (const QString& seg : joined.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (seg == QLatin1String(".")) continue;
        if (seg == QLatin1String("..")) {
            if (!out.isEmpty()) out.removeLast();
            continue;
        }
        out << seg;
    }
    return out.join(QLatin1Char('/'));
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; a part at the root, "workbook.xml", gives
// "_rels/workbook.xml.rels".
QString relsOf(const QString& part)
{
    const QString folder = folderOf(part);
    const QString file = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("_rels/") + file + QStringLiteral(".rels");
}

// Only the last segment of the type URI is compared, so a type ending in "/worksheet" matches
// "worksheet", while one ending in "/chartsheet" does not.
bool typeIs(const QString& type, QLatin1String kind) { return type.endsWith(QLatin1Char('/') + kind); }

// Text of an OOXML string: "_x000D_" and the like stand for characters XML cannot carry.
QString unescape(const QString& s)
{
    // Strings without "_x" come back unchanged without a copy. For "_x000D_", the '_' at i, the
    // 'x' at i+1, four hex digits and the '_' at i+6 give U+000D, and i moves past all seven
    // characters. When the four characters do not parse as hex, the text is copied as it stands.
    if (!s.contains(QLatin1String("_x"))) return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('_') && i + 6 < s.size() && s[i + 1] == QLatin1Char('x') && s[i + 6] == QLatin1Char('_')) {
            bool ok = false;
            const uint code = QStringView(s).mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out.append(QChar(char16_t(code)));
                i += 6;
                continue;
            }
        }
        out.append(s[i]);
    }
    return out;
}

// The raw text of a shared or inline string, called after its start tag: plain <t>, or rich-text runs
// <r><t>; phonetic guides (<rPh>) are not part of what the cell shows.
void richText(XmlScanner& x, QByteArray& raw)
{
    // depth counts open elements from the caller's start tag, so the loop ends at its matching end
    // tag. phonetic remembers the depth of the outermost <rPh>, and text is taken only from <t>
    // elements opened outside it. Several runs of <t> are concatenated into raw.
    int depth = 1, phonetic = 0;
    bool inText = false;
    while (depth > 0) {
        switch (x.next()) {
        case XmlScanner::Token::Start:
            ++depth;
            if (is(x.name(), "rPh") && !phonetic) phonetic = depth;
            else if (is(x.name(), "t") && !phonetic) inText = true;
            break;
        case XmlScanner::Token::End:
            // Compared before depth is lowered, which is the same depth the <rPh> start tag
            // recorded.
            if (phonetic == depth) phonetic = 0;
            if (is(x.name(), "t")) inText = false;
            --depth;
            break;
        case XmlScanner::Token::Text:
            if (inText) {
                // Past Excel's longest cell the text cannot be real; stop collecting.
                if (raw.size() > qsizetype(kMaxCellLength) * 12) throw XmlScanner::Error{XmlScanner::Error::TooLarge};
                x.appendText(raw);
            }
            break;
        case XmlScanner::Token::Eof:
            throw XmlScanner::Error{XmlScanner::Error::Malformed};
        }
    }
}

// Skips the rest of an element whose start tag was just read.
void skipElement(XmlScanner& x)
{
    // Depth starts at 1 for the start tag already read, and text tokens are ignored. Reaching the
    // end of input inside the element is malformed.
    for (int depth = 1; depth > 0;) {
        const XmlScanner::Token t = x.next();
        if (t == XmlScanner::Token::Start) ++depth;
        else if (t == XmlScanner::Token::End) --depth;
        else if (t == XmlScanner::Token::Eof) throw XmlScanner::Error{XmlScanner::Error::Malformed};
    }
}

// Whitespace is trimmed at both ends, and the rest must parse whole. " 42\n" gives 42, while "",
// "4x", "+4" or a value beyond qint64 leave ok false.
qint64 parseInt(QByteArrayView v, bool* ok)
{
    while (!v.isEmpty() && (v.front() == ' ' || v.front() == '\t' || v.front() == '\n' || v.front() == '\r')) v = v.sliced(1);
    while (!v.isEmpty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\n' || v.back() == '\r')) v.chop(1);
    qint64 out = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), out);
    *ok = !v.isEmpty() && r.ec == std::errc() && r.ptr == v.data() + v.size();
    return out;
}

// A number as Excel writes it into <v> ("88.5", "-3", "0.30000000000000004") already is the text General
// shows when it has at most 15 significant digits, no exponent and is not below 1e-5: then only leading
// and trailing zeros go. Anything else takes the long way through a double.
bool fastGeneral(QByteArrayView v, char (&buf)[48], qsizetype& n)
{
    // For "-088.50", the sign is noted, leading zeros leave "88" and trailing zeros leave "5".
    // That is 3 significant digits, so buf gets "-88.5". "0.0000123" has four zeros before its
    // first digit and passes unchanged, while "0.00000123" has five and goes the long way. An
    // exponent, a '+' or a space stops the digit scan early and fails at p != e.
    const char* p = v.data();
    const char* const e = p + v.size();
    bool negative = false;
    if (p < e && *p == '-') {
        negative = true;
        ++p;
    }
    const char* intStart = p;
    while (p < e && *p >= '0' && *p <= '9') ++p;
    const char* intEnd = p;
    const char* fracStart = p;
    const char* fracEnd = p;
    if (p < e && *p == '.') {
        fracStart = ++p;
        while (p < e && *p >= '0' && *p <= '9') ++p;
        fracEnd = p;
    }
    // A value of only "-" or "." has no digits and is refused. "5." keeps only "5", since an empty
    // fraction adds no point.
    if (p != e || (intStart == intEnd && fracStart == fracEnd)) return false;
    while (intStart < intEnd - 1 && *intStart == '0') ++intStart;
    while (fracEnd > fracStart && fracEnd[-1] == '0') --fracEnd;
    const bool intZero = intEnd - intStart == 0 || (intEnd - intStart == 1 && *intStart == '0');
    int significant;
    if (!intZero) {
        significant = int((intEnd - intStart) + (fracEnd - fracStart));
    } else {
        const char* first = fracStart;
        while (first < fracEnd && *first == '0') ++first;
        // All digits zero, as in "-0.000", gives plain "0" without the sign.
        if (first == fracEnd) {
            buf[0] = '0';
            n = 1;
            return true;
        }
        if (first - fracStart >= 5) return false;  // below 1e-5: scientific
        significant = int(fracEnd - first);
    }
    // With both counts bounded, the output is at most 22 characters: sign, "0.", four zeros and 15
    // digits.
    if (significant > 15 || intEnd - intStart > 15) return false;
    n = 0;
    if (negative) buf[n++] = '-';
    if (intZero) {
        buf[n++] = '0';
    } else {
        std::memcpy(buf + n, intStart, size_t(intEnd - intStart));
        n += int(intEnd - intStart);
    }
    if (fracEnd > fracStart) {
        buf[n++] = '.';
        std::memcpy(buf + n, fracStart, size_t(fracEnd - fracStart));
        n += int(fracEnd - fracStart);
    }
    return true;
}

// "BC12" to 0-based (row 11, column 54); false when it is no cell reference. Rows and columns past Excel's
// limits parse, so the sheet can say where it is too large.
bool parseRef(QByteArrayView ref, int& row, int& col)
{
    // Letters accumulate in base 26 with A as 1, so "BC" is 2*26+3 = 55, column 54 once made
    // 0-based. Lower-case letters count the same. Column and row are each held at one past Excel's
    // limit once they pass it, so a long reference cannot overflow and still lands outside the
    // sheet. No letters, no digits, any other character after the digits, or row 0 is refused.
    qint64 c = 0, r = 0;
    qsizetype i = 0;
    for (; i < ref.size(); ++i) {
        const char ch = ref[i];
        if (ch >= 'A' && ch <= 'Z') c = c * 26 + (ch - 'A' + 1);
        else if (ch >= 'a' && ch <= 'z') c = c * 26 + (ch - 'a' + 1);
        else break;
        if (c > kMaxColumns + 1) c = kMaxColumns + 1;
    }
    if (i == 0 || i == ref.size()) return false;
    for (; i < ref.size(); ++i) {
        const char ch = ref[i];
        if (ch < '0' || ch > '9') return false;
        r = r * 10 + (ch - '0');
        if (r > kMaxRows + 1) r = kMaxRows + 1;
    }
    if (r == 0) return false;
    row = int(r - 1);
    col = int(c - 1);
    return true;
}

// Reads only the first worksheet of an .xlsx into a SheetBuilder. The style table and date system
// gathered from the other parts decide how its numbers become text.
class XlsxWorkbook {
public:
    // pkg_ checks the zip in its constructor, so a damaged file fails as soon as the object is
    // built.
    XlsxWorkbook(const QString& path, const QByteArray& bytes, const QString& fmt)
        : path_(path), fmt_(fmt), pkg_(path, bytes), cells_(path)
    {
    }

    Sheet read()
    {
        // A zip with a "mimetype" entry and no content-types part is not OOXML. It is refused
        // before any relationship is read: OpenDocument spreadsheets get their own message, and
        // anything else is an unknown format.
        if (pkg_.has(QStringLiteral("mimetype")) && !pkg_.has(QStringLiteral("[Content_Types].xml"))) {
            if (pkg_.readAll(QStringLiteral("mimetype")).startsWith("application/vnd.oasis.opendocument.spreadsheet"))
                throw SheetError(msg::openDocument(path_));
            throw SheetError(msg::unknownFormat(path_));
        }
        QString workbook;
        // With several officeDocument relationships the last one listed wins. Without the package
        // relationships, or without a match, "xl/workbook.xml" is tried.
        if (pkg_.has(QStringLiteral("_rels/.rels")))
            for (const Relationship& r : rels(QStringLiteral("_rels/.rels"), QString()))
                if (typeIs(r.type, QLatin1String("officeDocument"))) workbook = r.target;
        if (workbook.isEmpty() && pkg_.has(QStringLiteral("xl/workbook.xml"))) workbook = QStringLiteral("xl/workbook.xml");
        if (workbook.isEmpty() || !pkg_.has(workbook)) {
            if (pkg_.has(QStringLiteral("xl/workbook.bin"))) throw SheetError(msg::binaryWorkbook(path_));
            throw SheetError(msg::unknownFormat(path_));
        }
        // A workbook part ending in ".bin" is the binary form, which is refused with its own
        // message.
        if (workbook.endsWith(QLatin1String(".bin"), Qt::CaseInsensitive)) throw SheetError(msg::binaryWorkbook(path_));

        // firstWorksheet must run first, because it sets the shared strings and styles part names
        // and date1904_. Both parts are read before the sheet: its shared-string cells are checked
        // against the count read, and its numbers are formatted with the style table.
        const QString sheet = firstWorksheet(workbook);
        if (!sharedStringsPart_.isEmpty() && pkg_.has(sharedStringsPart_)) readSharedStrings(sharedStringsPart_);
        if (!stylesPart_.isEmpty() && pkg_.has(stylesPart_)) readStyles(stylesPart_);
        readSheet(sheet);
        if (cells_.isEmpty()) throw SheetError(msg::emptySheet(path_));
        return cells_.take();
    }

private:
    // Returns relationships in document order. Those marked TargetMode="External" are left out,
    // and the rest are resolved against folder, the folder of the part the .rels describes.
    QList<Relationship> rels(const QString& relsPart, const QString& folder)
    {
        QList<Relationship> out;
        auto f = pkg_.open(relsPart);
        QXmlStreamReader x(f.get());
        while (!x.atEnd()) {
            if (pkg_.next(x, relsPart) != QXmlStreamReader::StartElement || x.name() != u"Relationship") continue;
            const QXmlStreamAttributes a = x.attributes();
            if (a.value(QLatin1String("TargetMode")) == u"External") continue;
            out << Relationship{a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Type")).toString(),
                                resolve(folder, a.value(QLatin1String("Target")).toString())};
        }
        pkg_.finish(*f, relsPart, &x);
        return out;
    }

    // The part of the first worksheet in the workbook's own order (chart sheets do not count); also finds
    // the shared strings, the styles and the date system.
    QString firstWorksheet(const QString& workbook)
    {
        const QString folder = folderOf(workbook);
        QHash<QString, Relationship> byId;
        const QString relsPart = relsOf(workbook);
        if (!pkg_.has(relsPart)) throw SheetError(msg::corrupt(path_, QStringLiteral("缺少“%1”").arg(relsPart)));
        for (const Relationship& r : rels(relsPart, folder)) {
            // If several relationships of a kind match, the last one wins. Without one, the
            // conventional file names in the workbook's folder are tried.
            if (typeIs(r.type, QLatin1String("sharedStrings"))) sharedStringsPart_ = r.target;
            if (typeIs(r.type, QLatin1String("styles"))) stylesPart_ = r.target;
            byId.insert(r.id, r);
        }
        if (sharedStringsPart_.isEmpty() && pkg_.has(folder + QStringLiteral("/sharedStrings.xml")))
            sharedStringsPart_ = folder + QStringLiteral("/sharedStrings.xml");
        if (stylesPart_.isEmpty() && pkg_.has(folder + QStringLiteral("/styles.xml")))
            stylesPart_ = folder + QStringLiteral("/styles.xml");

        QString first;
        auto f = pkg_.open(workbook);
        QXmlStreamReader x(f.get());
        // The reader descends only into <workbook>, <sheets> and <bookViews>. Any other element
        // apart from <workbookPr> and <sheet> is skipped whole, so nothing nested in it is
        // mistaken for a sheet.
        while (!x.atEnd()) {
            if (pkg_.next(x, workbook) != QXmlStreamReader::StartElement) continue;
            if (x.name() == u"workbookPr") {
                const QStringView v = x.attributes().value(QLatin1String("date1904"));
                date1904_ = v == u"1" || v == u"true";
            } else if (x.name() == u"sheet" && first.isEmpty()) {
                QString id;
                // The relationship id is the attribute with local name "id" in some namespace. An
                // unprefixed "id" attribute has no namespace and is not taken.
                for (const QXmlStreamAttribute& a : x.attributes())
                    if (a.name() == u"id" && !a.namespaceUri().isEmpty()) id = a.value().toString();
                const Relationship r = byId.value(id);
                // A <sheet> whose relationship is not a worksheet, such as a chart sheet, leaves
                // first empty, so the next <sheet> is tried.
                if (typeIs(r.type, QLatin1String("worksheet"))) first = r.target;
            } else if (x.name() == u"sheets" || x.name() == u"workbook" || x.name() == u"bookViews") {
                continue;
            } else {
                x.skipCurrentElement();
            }
        }
        pkg_.finish(*f, workbook, &x);
        if (first.isEmpty()) throw SheetError(msg::noWorksheet(path_));
        if (!pkg_.has(first)) throw SheetError(msg::corrupt(path_, QStringLiteral("缺少“%1”").arg(first)));
        return first;
    }

    void readSharedStrings(const QString& part)
    {
        // Each <si> becomes the next shared string, so its index is its position in the part.
        // Elements other than <sst> and <si> are skipped with their content. Scanner errors,
        // including those thrown from richText, become SheetErrors naming the part.
        Package::Stream in(pkg_, part);
        XmlScanner x([&](char* d, qsizetype n) { return in.read(d, n); });
        QByteArray raw;
        try {
            for (XmlScanner::Token t; (t = x.next()) != XmlScanner::Token::Eof;) {
                if (t != XmlScanner::Token::Start) continue;
                if (is(x.name(), "si")) {
                    // resize(0) keeps raw's memory for the next string.
                    raw.resize(0);
                    richText(x, raw);
                    cells_.addShared(unescape(XmlScanner::decode(raw)));
                } else if (!is(x.name(), "sst")) {
                    skipElement(x);
                }
            }
        } catch (const XmlScanner::Error& e) {
            throw in.error(e);
        }
    }

    void readStyles(const QString& part)
    {
        // custom maps a numFmtId to the kind and code of its <numFmt>. xfFormats holds the
        // numFmtId of each <xf> in <cellXfs>, in order, because a cell's s attribute is an index
        // into that list.
        QHash<int, std::pair<text::NumberKind, QString>> custom;
        std::vector<int> xfFormats;
        auto f = pkg_.open(part);
        QXmlStreamReader x(f.get());
        while (!x.atEnd()) {
            if (pkg_.next(x, part) != QXmlStreamReader::StartElement) continue;
            if (x.name() == u"numFmt") {
                const QXmlStreamAttributes a = x.attributes();
                const QString code = a.value(QLatin1String("formatCode")).toString();
                // A missing or non-numeric numFmtId reads as 0. A later <numFmt> with the same id
                // replaces an earlier one.
                custom.insert(a.value(QLatin1String("numFmtId")).toInt(), {text::formatKind(code), code});
            } else if (x.name() == u"cellXfs") {
                // readNextStartElement walks only the direct children of <cellXfs>, and
                // skipCurrentElement leaves the rest of each <xf> unread. A missing numFmtId again
                // counts as 0.
                while (x.readNextStartElement()) {
                    if (x.name() == u"xf") xfFormats.push_back(x.attributes().value(QLatin1String("numFmtId")).toInt());
                    x.skipCurrentElement();
                }
            } else if (x.name() == u"cellStyleXfs" || x.name() == u"fonts" || x.name() == u"fills" || x.name() == u"borders"
                       || x.name() == u"dxfs" || x.name() == u"cellStyles" || x.name() == u"extLst") {
                x.skipCurrentElement();
            }
        }
        pkg_.finish(*f, part, &x);
        xfKind_.reserve(xfFormats.size());
        for (int id : xfFormats) {
            const auto it = custom.constFind(id);
            // A custom format wins over a built-in one with the same id; any other id takes the
            // built-in kind and code.
            xfKind_.push_back(it != custom.constEnd() ? it->first : text::builtInKind(id));
            xfCode_.push_back(it != custom.constEnd() ? it->second : text::builtInCode(id));
        }
    }

    void readSheet(const QString& part)
    {
        Package::Stream in(pkg_, part);
        XmlScanner x([&](char* d, qsizetype n) { return in.read(d, n); });
        // row and col hold the place of the last cell. row starts at -1 so that a <row> without r
        // becomes row 0, and col is reset to -1 at each row so a <c> without r lands in column 0.
        int row = -1, col = -1;
        try {
            for (XmlScanner::Token t; (t = x.next()) != XmlScanner::Token::Eof;) {
                if (t != XmlScanner::Token::Start) continue;
                const QByteArrayView name = x.name();
                if (is(name, "c")) {
                    readCell(x, row, col);
                } else if (is(name, "row")) {
                    int r = 0;
                    x.eachAttribute([&](QByteArrayView n, QByteArrayView v) {
                        if (!is(n, "r")) return true;
                        bool ok = false;
                        const qint64 k = parseInt(v, &ok);
                        // r="5" gives row 4. A missing, unparsable or zero r gives the row after
                        // the previous one.
                        if (ok && k >= 1) r = int(std::min<qint64>(k, kMaxRows + 1));
                        return false;
                    });
                    row = r >= 1 ? r - 1 : row + 1;
                    col = -1;
                } else if (!is(name, "sheetData") && !is(name, "worksheet")) {
                    // Everything other than rows and cells is skipped with its content.
                    skipElement(x);
                }
            }
        } catch (const XmlScanner::Error& e) {
            throw in.error(e);
        }
    }

    // The t attribute of a cell. Number is also what a missing, empty or unknown t gives.
    enum class CellType { Number, Shared, Inline, Text, Bool, Error, Date };

    // What a <c> element's attributes say: its place (r), type (t) and style (s).
    struct CellHead {
        CellType type = CellType::Number;
        int row = 0, col = 0, style = 0;
        bool badRef = false;
    };

    // The defaults put the cell just after the previous one in the same row, and an r attribute
    // overrides both. An empty r keeps the defaults, while one parseRef refuses marks the cell to
    // be dropped. A style that does not parse, or lies outside 0 to 2^30 - 1, becomes 0.
    static CellHead readCellHead(XmlScanner& x, int row, int col)
    {
        CellHead h;
        h.row = row;
        h.col = col + 1;
        x.eachAttribute([&](QByteArrayView n, QByteArrayView v) {
            if (is(n, "r")) {
                if (!v.isEmpty() && !parseRef(v, h.row, h.col)) h.badRef = true;
            } else if (is(n, "t")) {
                if (v.isEmpty() || is(v, "n")) h.type = CellType::Number;
                else if (is(v, "s")) h.type = CellType::Shared;
                else if (is(v, "inlineStr")) h.type = CellType::Inline;
                else if (is(v, "str")) h.type = CellType::Text;
                else if (is(v, "b")) h.type = CellType::Bool;
                else if (is(v, "e")) h.type = CellType::Error;
                else if (is(v, "d")) h.type = CellType::Date;
            } else if (is(n, "s")) {
                bool ok = false;
                const qint64 k = parseInt(v, &ok);
                h.style = ok && k >= 0 && k < (1 << 30) ? int(k) : 0;
            }
            return true;
        });
        return h;
    }

    // The cell's content up to its </c>: the raw text of <v> into v_, an inline string's text into inline_.
    // True when the cell has an inline string.
    bool readCellContent(XmlScanner& x)
    {
        // Both buffers are emptied first, so a cell without <v> leaves v_ empty, which every case
        // in readCell treats as no value except the string types. Text directly inside <c> is
        // ignored.
        v_.resize(0);
        inline_.resize(0);
        bool hasInline = false;
        // depth only ever drops, since every start tag inside is consumed whole by readValueText,
        // richText or skipElement. The first End seen is therefore </c>.
        for (int depth = 1; depth > 0;) {
            switch (x.next()) {
            case XmlScanner::Token::Start:
                if (depth == 1 && is(x.name(), "v")) {
                    readValueText(x);
                } else if (depth == 1 && is(x.name(), "is")) {
                    hasInline = true;
                    richText(x, inline_);
                } else {
                    skipElement(x);
                }
                break;
            case XmlScanner::Token::End:
                --depth;
                break;
            case XmlScanner::Token::Text:
                break;
            case XmlScanner::Token::Eof:
                throw XmlScanner::Error{XmlScanner::Error::Malformed};
            }
        }
        return hasInline;
    }

    void readValueText(XmlScanner& x)
    {
        // Collects text up to </v>. A nested element is skipped, and the end of input is
        // malformed.
        for (XmlScanner::Token t; (t = x.next()) != XmlScanner::Token::End;) {
            if (t == XmlScanner::Token::Text) {
                if (v_.size() > qsizetype(kMaxCellLength) * 12) throw XmlScanner::Error{XmlScanner::Error::TooLarge};
                x.appendText(v_);
            } else if (t == XmlScanner::Token::Start) {
                skipElement(x);
            } else {
                throw XmlScanner::Error{XmlScanner::Error::Malformed};
            }
        }
    }

    void readCell(XmlScanner& x, int& row, int& col)
    {
        const CellHead h = readCellHead(x, row, col);
        const bool hasInline = readCellContent(x);
        // The content was already read, so the scanner is past </c> either way. A refused
        // reference drops the cell without changing row or col, so a following cell without r
        // still comes after the last good one.
        if (h.badRef || h.row < 0 || h.col < 0) return;
        row = h.row;
        col = h.col;
        switch (h.type) {
        case CellType::Shared: return putShared(row, col);
        case CellType::Inline: return cells_.set(row, col, unescape(XmlScanner::decode(hasInline ? inline_ : v_)));
        case CellType::Text:
        case CellType::Error: return cells_.set(row, col, unescape(XmlScanner::decode(v_)));
        case CellType::Bool: {
            const QString b = XmlScanner::decode(v_).trimmed();
            // An empty <v> leaves the cell unset. "1" or "true", with any surrounding whitespace,
            // gives TRUE; any other value gives FALSE.
            if (!v_.isEmpty()) cells_.set(row, col, b == u"1" || b == u"true" ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
            return;
        }
        case CellType::Date: {
            const QString v = XmlScanner::decode(v_);
            // When isoDate returns nothing, the raw text of the value is kept.
            const QString text = text::isoDate(v, fmt_);
            return cells_.set(row, col, text.isEmpty() ? v : text);
        }
        case CellType::Number: return putNumber(row, col, h.style);
        }
    }

    void putShared(int row, int col)
    {
        // An empty <v> leaves the cell unset. The index must parse and be below the count of
        // strings read, so "7" with seven strings (0 to 6) is an error.
        if (v_.isEmpty()) return;
        bool ok = false;
        const qint64 i = parseInt(v_, &ok);
        // A string that is not there is a damaged file, not an empty cell.
        if (!ok || i < 0 || i >= cells_.sharedCount())
            throw SheetError(msg::corrupt(path_, QStringLiteral("单元格 %1 引用的共享字符串不存在").arg(msg::cellName(row, col))));
        cells_.setShared(row, col, i);
    }

    // A number in v_, shown in its style's format; a style the workbook does not define is General.
    void putNumber(int row, int col, int style)
    {
        if (v_.isEmpty()) return;
        // style is never negative, since readCellHead keeps it at 0 or above. With three <xf>
        // entries, s="5" is unknown and read as General with an empty code.
        const bool known = size_t(style) < xfKind_.size();
        const text::NumberKind kind = known ? xfKind_[size_t(style)] : text::NumberKind::Number;
        char digits[48];
        qsizetype n = 0;
        // Only General-kind numbers try the fast path, and it gets v_ untrimmed. Whatever it
        // refuses goes through from_chars below.
        if (kind == text::NumberKind::Number && fastGeneral(v_, digits, n)) {
            cells_.setLatin1(row, col, digits, n);
            return;
        }
        QByteArrayView v = v_;
        while (!v.isEmpty() && (v.front() == ' ' || v.front() == '+')) v = v.sliced(1);
        while (!v.isEmpty() && v.back() == ' ') v.chop(1);
        double d = 0;
        const auto res = std::from_chars(v.data(), v.data() + v.size(), d);
        if (v.isEmpty() || res.ec != std::errc() || res.ptr != v.data() + v.size()) {
            cells_.set(row, col, XmlScanner::decode(v_));
            return;
        }
        // The parsed double goes to numberText with the style's kind and code (empty for an
        // unknown style), the date system and the date format.
        cells_.set(row, col, numberText(d, kind, known ? xfCode_[size_t(style)] : QString(), date1904_, fmt_));
    }

    const QString path_;
    const QString fmt_;
    Package pkg_;
    // Set by firstWorksheet; empty when neither a relationship nor the conventional file names
    // one.
    QString sharedStringsPart_, stylesPart_;
    bool date1904_ = false;
    // xfKind_ and xfCode_ are filled together by readStyles and indexed by a cell's style number.
    std::vector<text::NumberKind> xfKind_;
    std::vector<QString> xfCode_;
    SheetBuilder cells_;
    QByteArray v_, inline_;  // the raw text of the cell being read, kept to reuse their memory
};

}  // namespace

// shortDateFormat becomes fmt_, which is handed to isoDate and numberText. The whole read happens
// in book.read.
Sheet readXlsx(const QString& path, const QByteArray& bytes, const QString& shortDateFormat)
{
    XlsxWorkbook book(path, bytes, shortDateFormat);
    return book.read();
}

}  // namespace oa::sheets
