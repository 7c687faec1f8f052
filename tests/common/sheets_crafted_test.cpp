// Crafted files too large to keep as fixtures, made here: each is read within bounded work and memory, or
// refused with one message naming the file.
#include "TestDb.h"

#include "common/sheets/SheetReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace oa;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// A zip whose entries are deflated from pieces a generator hands out (it returns false after the last).
using Pieces = std::function<bool(QByteArray& piece)>;

QByteArray deflated(const Pieces& next, quint32& crc, quint64& size)
{
    z_stream z{};
    deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out, piece, buf(1 << 16, Qt::Uninitialized);
    crc = crc32(0, nullptr, 0);
    size = 0;
    bool more = true;
    while (more) {
        piece.clear();
        more = next(piece);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(piece.constData()), uInt(piece.size()));
        size += quint64(piece.size());
        z.next_in = reinterpret_cast<Bytef*>(piece.data());
        z.avail_in = uInt(piece.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(buf.data());
            z.avail_out = uInt(buf.size());
            deflate(&z, more ? Z_NO_FLUSH : Z_FINISH);
            out.append(buf.constData(), buf.size() - qsizetype(z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

void le(QByteArray& b, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}

QByteArray zipOf(const QList<QPair<QByteArray, Pieces>>& entries)
{
    QByteArray file, dir;
    for (const auto& [name, pieces] : entries) {
        quint32 crc;
        quint64 size;
        const QByteArray data = deflated(pieces, crc, size);
        const quint32 offset = quint32(file.size());
        auto common = [&](QByteArray& b) {
            le(b, 20, 2), le(b, 0, 2), le(b, 8, 2), le(b, 0, 4);  // version, flags, deflate, time and date
            le(b, crc, 4), le(b, quint32(data.size()), 4), le(b, quint32(size), 4), le(b, quint32(name.size()), 2), le(b, 0, 2);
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

Pieces once(const QByteArray& text)
{
    return [text](QByteArray& piece) {
        piece = text;
        return false;
    };
}

// `count` pieces made by `make`, between a head and a tail.
Pieces repeated(const QByteArray& head, qint64 count, std::function<QByteArray(qint64)> make, const QByteArray& tail)
{
    auto i = std::make_shared<qint64>(-1);
    return [=](QByteArray& piece) {
        if (*i < 0) piece = head;
        else if (*i < count) piece = make(*i);
        else piece = tail;
        return ++*i <= count;
    };
}

QByteArray workbookWith(const Pieces& sheet, const Pieces& strings)
{
    const QByteArray r = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    return zipOf({
        {"[Content_Types].xml", once("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>")},
        {"_rels/.rels", once("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                             "<Relationship Id=\"rId1\" Type=\"" + r + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>")},
        {"xl/_rels/workbook.xml.rels",
         once("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"" + r + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
              "<Relationship Id=\"rId2\" Type=\"" + r + "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>")},
        {"xl/workbook.xml", once("<workbook xmlns:r=\"" + r + "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")},
        {"xl/sharedStrings.xml", strings},
        {"xl/worksheets/sheet1.xml", sheet},
    });
}

class CraftedSheetTest : public ::testing::Test {
protected:
    QString write(const char* name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(u(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // The message of the SheetError a read throws; empty when it reads.
    static QString failure(const QString& path)
    {
        try {
            SheetReader::read(path, u("yyyy-M-d"));
        } catch (const SheetError& e) {
            return e.message();
        }
        return QString();
    }
    QTemporaryDir dir;
};

}  // namespace

// More shared strings than any real workbook has (a few kilobytes of "<si/>" deflated): refused once the
// limit is passed, not stored by the tens of millions.
TEST_F(CraftedSheetTest, CountlessSharedStringsAreRefused)
{
    const QString path = write("字符串.xlsx", workbookWith(once("<worksheet><sheetData/></worksheet>"),
                                                           repeated("<sst>", 5000001 / 10000 + 1, [](qint64) {
                                                               return QByteArray("<si/>").repeated(10000);
                                                           }, "</sst>")));
    const QString m = failure(path);
    EXPECT_TRUE(m.contains(u("字符串.xlsx")) && m.contains(u("数据太多"))) << m.toStdString();
}

// A sheet padded with 64 MB of blanks between its rows reads like the same sheet without them; the blanks
// pass through one buffer, never the whole part at once.
TEST_F(CraftedSheetTest, AGreatDealOfBlanksReadsLikeNone)
{
    const QByteArray blanks(1 << 20, ' ');
    const QString path = write("空白.xlsx", workbookWith(
        repeated("<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>甲</t></is></c></row>", 64,
                 [&](qint64) { return blanks; }, "<row r=\"2\"><c r=\"B2\"><v>2</v></c></row></sheetData></worksheet>"),
        once("<sst/>")));
    const Sheet s = SheetReader::read(path, u("yyyy-M-d"));
    EXPECT_EQ(s.rowCount(), 2);
    EXPECT_EQ(s.cell(0, 0), u("甲"));
    EXPECT_EQ(s.cell(1, 1), u("2"));
}

// CSV beyond Excel's limits: a value past column 16384 and a cell longer than 32767 characters are said
// with their place; a line of 200,000 empty fields costs nothing.
TEST_F(CraftedSheetTest, CsvBeyondTheLimits)
{
    const QString wide = write("宽.csv", "a" + QByteArray(17000, ',') + "b\r\n");
    EXPECT_TRUE(failure(wide).contains(u("第 1 行超过 16384 列"))) << failure(wide).toStdString();
    const QString longCell = write("长.csv", "a,b\r\nc," + QByteArray(40000, 'x') + "\r\n");
    EXPECT_TRUE(failure(longCell).contains(u("B2 超过 32767 个字符"))) << failure(longCell).toStdString();
    const Sheet empty = SheetReader::read(write("空列.csv", "a" + QByteArray(200000, ',') + "\r\nb\r\n"), u("yyyy-M-d"));
    EXPECT_EQ(empty.columnCount(), 1);
    EXPECT_EQ(empty.cell(1, 0), u("b"));
}

// A cell of an .xlsx longer than Excel allows.
TEST_F(CraftedSheetTest, AnXlsxCellLongerThanExcelAllowsIsSaid)
{
    const QString path = write("长.xlsx", workbookWith(
        once("<worksheet><sheetData><row r=\"3\"><c r=\"C3\" t=\"inlineStr\"><is><t>" + QByteArray(33000, 'x')
             + "</t></is></c></row></sheetData></worksheet>"),
        once("<sst/>")));
    EXPECT_TRUE(failure(path).contains(u("C3 超过 32767 个字符"))) << failure(path).toStdString();
}

// One cell per row in column XFD: stored as the 40,000 cells they are, not as rows of 16,384.
TEST_F(CraftedSheetTest, OneCellPerRowInTheLastColumn)
{
    const QString path = write("XFD.xlsx", workbookWith(repeated("<worksheet><sheetData>", 40000, [](qint64 i) {
        return QByteArray("<row r=\"%1\"><c r=\"XFD%1\"><v>%1</v></c></row>").replace("%1", QByteArray::number(i + 1));
    }, "</sheetData></worksheet>"), once("<sst/>")));
    const Sheet s = SheetReader::read(path, u("yyyy-M-d"));
    EXPECT_EQ(s.rowCount(), 40000);
    EXPECT_EQ(s.columnCount(), 16384);
    EXPECT_EQ(s.cellCount(), 40000);
    EXPECT_EQ(s.cell(39999, 16383), u("40000"));
    EXPECT_EQ(s.cell(39999, 16382), QString());
    EXPECT_FALSE(s.isBlank());
}

// A compound file of 64 KiB sectors whose 32 FAT sectors are all the same one and whose directory chain
// points at itself: read as the loop it is, not followed through half a million sectors.
TEST_F(CraftedSheetTest, ASectorChainThatLoopsIsRefused)
{
    constexpr int kSector = 65536, kFatSectors = 32;
    QByteArray head = QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(16, '\0');
    le(head, 0x3E, 2), le(head, 4, 2), le(head, 0xFFFE, 2), le(head, 16, 2), le(head, 6, 2);
    head += QByteArray(6, '\0');
    le(head, 0, 4), le(head, kFatSectors, 4), le(head, 1, 4), le(head, 0, 4), le(head, 4096, 4);
    le(head, 0xFFFFFFFE, 4), le(head, 0, 4), le(head, 0xFFFFFFFE, 4), le(head, 0, 4);
    for (int i = 0; i < 109; ++i) le(head, i < kFatSectors ? 0 : 0xFFFFFFFF, 4);  // every FAT sector is sector 0
    head.resize(kSector, '\0');
    QByteArray fat;
    le(fat, 0xFFFFFFFD, 4), le(fat, 1, 4);  // sector 1, the directory, is followed by itself
    fat.resize(kSector, char(0xFF));
    const QString path = write("环.xls", head + fat + QByteArray(qsizetype(kSector) * kFatSectors, '\0'));
    const QString m = failure(path);
    EXPECT_TRUE(m.contains(u("环.xls")) && m.contains(u("已损坏"))) << m.toStdString();
}

// Numbers that need the full conversion (an exponent, more than 15 digits) in a workbook without a styles
// part, or with a style index past its last style, read as General numbers.
TEST_F(CraftedSheetTest, NumbersWithAStyleTheWorkbookDoesNotDefineReadAsGeneral)
{
    const QString path = write("无样式.xlsx", workbookWith(
        once("<worksheet><sheetData><row r=\"1\">"
             "<c r=\"A1\"><v>1.5E-6</v></c><c r=\"B1\" s=\"0\"><v>1E+15</v></c>"
             "<c r=\"C1\" s=\"7\"><v>123456789012345.6</v></c><c r=\"D1\" s=\"1073741823\"><v>-4.2E1</v></c>"
             "</row></sheetData></worksheet>"),
        once("<sst/>")));
    const Sheet s = SheetReader::read(path, u("yyyy-M-d"));
    EXPECT_EQ(s.cell(0, 0), u("1.5E-06"));
    EXPECT_EQ(s.cell(0, 1), u("1E+15"));
    EXPECT_EQ(s.cell(0, 2), u("123456789012346"));
    EXPECT_EQ(s.cell(0, 3), u("-42"));
}
