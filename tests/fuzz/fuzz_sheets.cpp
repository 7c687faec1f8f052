// One libFuzzer target per reader, chosen at build time (FUZZ_KIND_xlsx, _xls, _csv). A reader may read
// the input or throw SheetError; anything else (a crash, another exception, a leak, memory past the
// -rss_limit_mb) is a finding.
//
// The .xlsx target also puts the input inside a valid package, so the XML scanner and the cell reader see
// the mutations directly rather than through deflate: the first byte chooses the whole file (0), the
// worksheet part (1) or the shared strings part (2).
#include "common/sheets/SheetParts.h"

#include <QByteArray>
#include <QString>
#include <zlib.h>

using namespace oa;

namespace {

void le(QByteArray& b, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}

// A zip of stored entries.
QByteArray zipOf(const QList<QPair<QByteArray, QByteArray>>& entries)
{
    QByteArray file, dir;
    for (const auto& e : entries) {
        const QByteArray& name = e.first;
        const QByteArray& data = e.second;
        const quint32 crc = crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()));
        const quint32 offset = quint32(file.size());
        auto common = [&](QByteArray& b) {
            le(b, 20, 2), le(b, 0, 2), le(b, 0, 2), le(b, 0, 4);
            le(b, crc, 4), le(b, quint32(data.size()), 4), le(b, quint32(data.size()), 4), le(b, quint32(name.size()), 2), le(b, 0, 2);
        };
        le(file, 0x04034b50, 4);
        common(file);
        file += name + data;
        le(dir, 0x02014b50, 4);
        le(dir, 20, 2);
        common(dir);
        le(dir, 0, 2), le(dir, 0, 2), le(dir, 0, 2), le(dir, 0, 4), le(dir, offset, 4);
        dir += name;
    }
    const quint32 at = quint32(file.size());
    file += dir;
    le(file, 0x06054b50, 4), le(file, 0, 4), le(file, quint32(entries.size()), 2), le(file, quint32(entries.size()), 2);
    le(file, quint32(dir.size()), 4), le(file, at, 4), le(file, 0, 2);
    return file;
}

[[maybe_unused]] QByteArray package(const QByteArray& sheet, const QByteArray& strings)
{
    const QByteArray r = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    return zipOf({
        {"[Content_Types].xml", "<Types/>"},
        {"_rels/.rels", "<Relationships><Relationship Id=\"rId1\" Type=\"" + r + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Type=\"" + r + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                                       "<Relationship Id=\"rId2\" Type=\"" + r + "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                                       "<Relationship Id=\"rId3\" Type=\"" + r + "/styles\" Target=\"styles.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns:r=\"" + r + "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/styles.xml", "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"[h]:mm:ss\"/></numFmts>"
                          "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"46\"/></cellXfs></styleSheet>"},
        {"xl/sharedStrings.xml", strings},
        {"xl/worksheets/sheet1.xml", sheet},
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = QStringLiteral("fuzz");
    const QString fmt = QStringLiteral("yyyy-M-d");
    QByteArray in(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
#if defined(FUZZ_KIND_xlsx)
        if (in.isEmpty()) return 0;
        const char mode = in[0] % 3;
        in.remove(0, 1);
        if (mode == 0) sheets::readXlsx(path, in, fmt);
        else if (mode == 1) sheets::readXlsx(path, package(in, "<sst><si><t>a</t></si><si><t>b</t></si></sst>"), fmt);
        else sheets::readXlsx(path, package("<worksheet><sheetData><row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c></row></sheetData></worksheet>", in), fmt);
#elif defined(FUZZ_KIND_xls)
        sheets::readXls(path, in, fmt);
#else
        sheets::readCsv(path, in);
#endif
    } catch (const SheetError& e) {
        if (!e.message().contains(path)) __builtin_trap();  // every message names the file
    }
    return 0;
}
