/*
 * Parses an OLE compound file held in memory and returns the streams directly under the root
 * storage. The constructor works in a fixed order: header, FAT through its DIFAT chain, directory,
 * mini FAT, then the in-order list of root children. Each step needs the one before, since chain()
 * reads through fat_. Streams below the cutoff come from the mini stream, which miniChain loads on
 * first use into mutable members. Malformed input throws Error with a Fault.
 */
#include "common/sheets/CompoundFile.h"

#include <QtEndian>
#include <cstring>
#include <unordered_set>

namespace oa::sheets {

namespace {

// kEndOfChain ends a sector chain, and kNoStream is an empty link in the directory tree. Ids above
// kMaxRegular are refused by sector() as sector numbers.
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFree = 0xFFFFFFFF;
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr quint32 kMaxRegular = 0xFFFFFFFA;

quint16 u16(const char* p) { return qFromLittleEndian<quint16>(p); }
quint32 u32(const char* p) { return qFromLittleEndian<quint32>(p); }
quint64 u64(const char* p) { return qFromLittleEndian<quint64>(p); }

using Fault = CompoundFile::Fault;
[[noreturn]] void fail(Fault f, const char* what) { throw CompoundFile::Error(f, what); }

}  // namespace

bool CompoundFile::looksLikeOne(const QByteArray& bytes)
{
    // Only the eight-byte signature at offset 0 is checked; the constructor runs this same test
    // before parsing.
    return bytes.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"));
}

QByteArray CompoundFile::sector(quint32 id) const
{
    // Sector ids start after the header, which fills the first sector-sized slot. With 512-byte
    // sectors, sector 0 starts at byte 512 and sector 3 at 2048.
    const qint64 offset = (qint64(id) + 1) * sectorSize_;
    if (id > kMaxRegular || offset >= bytes_.size()) fail(Fault::Truncated, "sector beyond the end of the file");
    // The last sector may be short when a writer did not pad the file.
    return bytes_.mid(offset, sectorSize_);
}

CompoundFile::CompoundFile(const QByteArray& bytes) : bytes_(bytes)
{
    if (!looksLikeOne(bytes)) fail(Fault::NotCompound, "no compound file signature");
    if (bytes.size() < 512) fail(Fault::Truncated, "header cut short");
    const char* h = bytes.constData();
    const int shift = u16(h + 0x1E);
    const int miniShift = u16(h + 0x20);
    // Sizes are stored as powers of two: shift 9 gives 512-byte sectors and 12 gives 4096, while
    // mini shift 6 gives 64. The checks keep 1 << shift within an int and mini sectors smaller
    // than sectors.
    if (shift < 7 || shift > 16 || miniShift < 2 || miniShift >= shift) fail(Fault::Corrupt, "bad sector size");
    sectorSize_ = 1 << shift;
    miniSectorSize_ = 1 << miniShift;
    miniCutoff_ = u32(h + 0x38);
    if (bytes.size() < sectorSize_) fail(Fault::Truncated, "header cut short");
    // Every stream of a real file is at least 4096 bytes before it leaves the mini stream; another cutoff
    // would send streams of any size through the mini stream.
    if (miniCutoff_ != 4096) fail(Fault::Corrupt, "bad mini stream cutoff");
    // The count rounds up, so a short last sector still counts. It bounds the FAT size and the
    // length of every chain walk.
    sectorsInFile_ = quint64((bytes.size() + sectorSize_ - 1) / sectorSize_);
    readFat(h);
    readDirectory(u32(h + 0x30));
    const quint32 firstMiniFat = u32(h + 0x3C);
    // The mini FAT is read only when the header reports mini FAT sectors and a regular start id.
    // Otherwise miniFat_ stays empty, and any non-empty mini stream read fails its chain check.
    if (u32(h + 0x40) > 0 && firstMiniFat <= kMaxRegular) {
        const QByteArray mf = chain(firstMiniFat, 0);
        miniFat_.resize(mf.size() / 4);
        for (size_t i = 0; i < miniFat_.size(); ++i) miniFat_[i] = u32(mf.constData() + 4 * i);
    }
    walkRootChildren();
}

// The FAT: its sector ids are 109 in the header, the rest in a chain of DIFAT sectors.
void CompoundFile::readFat(const char* h)
{
    const quint32 fatSectors = u32(h + 0x2C);
    quint32 difat = u32(h + 0x44);
    const quint32 difatSectors = u32(h + 0x48);
    if (fatSectors > sectorsInFile_) fail(Fault::Corrupt, "impossible FAT size");
    std::vector<quint32> fatIds;
    for (int i = 0; i < 109 && fatIds.size() < fatSectors; ++i) fatIds.push_back(u32(h + 0x4C + 4 * i));
    // Each DIFAT sector holds sectorSize_/4 − 1 ids and ends with the id of the next DIFAT sector.
    // With 512-byte sectors that is 127 ids, with the link at byte 508.
    const int perDifat = sectorSize_ / 4 - 1;
    for (quint32 n = 0; fatIds.size() < fatSectors; ++n) {
        if (difat > kMaxRegular || n > difatSectors + 1) fail(Fault::Corrupt, "DIFAT chain ends early");
        const QByteArray s = sector(difat);
        if (s.size() < sectorSize_) fail(Fault::Truncated, "DIFAT sector cut short");
        for (int i = 0; i < perDifat && fatIds.size() < fatSectors; ++i) fatIds.push_back(u32(s.constData() + 4 * i));
        difat = u32(s.constData() + 4 * perDifat);
    }
    fat_.reserve(fatIds.size() * (sectorSize_ / 4));
    for (quint32 id : fatIds) {
        const QByteArray s = sector(id);
        if (s.size() < sectorSize_) fail(Fault::Truncated, "FAT sector cut short");
        for (int i = 0; i < sectorSize_ / 4; ++i) fat_.push_back(u32(s.constData() + 4 * i));
    }
}

// The directory: 128-byte entries in the chain from firstDir; the first is the root.
void CompoundFile::readDirectory(quint32 firstDir)
{
    const QByteArray dir = chain(firstDir, 0);
    for (qsizetype off = 0; off + 128 <= dir.size(); off += 128) {
        const char* e = dir.constData() + off;
        Entry entry;
        // The stored length counts bytes including the terminating null. Capping it at 64 keeps
        // the read inside the name field, and nameBytes/2 − 1 drops the null, so 10 bytes give
        // four characters.
        const int nameBytes = std::min<int>(u16(e + 0x40), 64);
        entry.name = QString::fromUtf16(reinterpret_cast<const char16_t*>(e), std::max(0, nameBytes / 2 - 1));
        entry.type = quint8(e[0x42]);
        entry.left = u32(e + 0x44);
        entry.right = u32(e + 0x48);
        entry.child = u32(e + 0x4C);
        entry.start = u32(e + 0x74);
        entry.size = u64(e + 0x78);
        // Version 3 files keep only 32 bits of size; some writers leave garbage in the high half.
        if (sectorSize_ == 512) entry.size &= 0xFFFFFFFFu;
        entries_.push_back(entry);
    }
    // Type 5 is the root storage; walkRootChildren and miniChain both read entries_[0] and rely on
    // this check.
    if (entries_.empty() || entries_[0].type != 5) fail(Fault::Corrupt, "no root entry");
}

// The root's children form a red-black tree; walk it in order, guarding against loops.
void CompoundFile::walkRootChildren()
{
    std::vector<quint32> stack;
    std::unordered_set<quint32> seen;
    // This is an iterative in-order walk: push the left spine, take the top, then go right. The
    // seen set turns a revisited node into a Corrupt fault instead of an endless loop.
    quint32 node = entries_[0].child;
    while (node != kNoStream || !stack.empty()) {
        while (node != kNoStream) {
            if (node >= entries_.size() || !seen.insert(node).second) fail(Fault::Corrupt, "directory tree broken");
            stack.push_back(node);
            node = entries_[node].left;
        }
        node = stack.back();
        stack.pop_back();
        rootChildren_.push_back(int(node));
        node = entries_[node].right;
    }
}

QByteArray CompoundFile::chain(quint32 start, quint64 size) const
{
    // size 0: follow the chain to its end (directory, mini FAT).
    QByteArray out;
    if (size > 0) {
        // The size is checked against the file length before reserving, so a bogus size cannot
        // reserve more memory than the file could fill.
        if (size > quint64(bytes_.size())) fail(Fault::Truncated, "stream longer than the file");
        out.reserve(qsizetype(size));
    }
    quint32 id = start;
    size_t steps = 0;
    while (size == 0 || quint64(out.size()) < size) {
        if (id == kEndOfChain) {
            if (size == 0) break;
            fail(Fault::Corrupt, "sector chain ends before the stream");
        }
        // No chain is longer than the file has sectors: a longer one loops.
        if (id >= fat_.size() || ++steps > sectorsInFile_) fail(Fault::Corrupt, "sector chain broken");
        const QByteArray s = sector(id);
        out += s;
        if (s.size() < sectorSize_ && size > 0 && quint64(out.size()) < size) fail(Fault::Truncated, "stream cut short");
        id = fat_[id];
    }
    if (size > 0) {
        if (quint64(out.size()) < size) fail(Fault::Truncated, "stream cut short");
        // Whole sectors overshoot the stream, so the tail is cut. A 1000-byte stream in 512-byte
        // sectors reads 1024 bytes and keeps 1000.
        out.truncate(qsizetype(size));
    }
    return out;
}

QByteArray CompoundFile::miniChain(quint32 start, quint64 size) const
{
    if (!miniLoaded_) {
        // The mini stream is the root entry's own regular chain, read once and cached. This method
        // is const, hence the mutable members.
        miniStream_ = entries_[0].start == kEndOfChain ? QByteArray() : chain(entries_[0].start, entries_[0].size);
        miniLoaded_ = true;
    }
    if (size > quint64(miniStream_.size())) fail(Fault::Corrupt, "stream longer than the mini stream");
    QByteArray out;
    out.reserve(qsizetype(size));
    quint32 id = start;
    size_t steps = 0;
    while (quint64(out.size()) < size) {
        if (id >= miniFat_.size() || ++steps > miniFat_.size()) fail(Fault::Corrupt, "mini sector chain broken");
        // Mini sector ids are offsets into the mini stream: id 5 with 64-byte mini sectors starts
        // at byte 320.
        const qint64 off = qint64(id) * miniSectorSize_;
        if (off + miniSectorSize_ > miniStream_.size()) fail(Fault::Truncated, "mini stream cut short");
        out.append(miniStream_.constData() + off, miniSectorSize_);
        id = miniFat_[id];
    }
    out.truncate(qsizetype(size));
    return out;
}

const CompoundFile::Entry* CompoundFile::findRoot(const QString& name) const
{
    for (int i : rootChildren_)
        if (entries_[i].type == 2 && entries_[i].name.compare(name, Qt::CaseInsensitive) == 0) return &entries_[i];
    return nullptr;
}

QStringList CompoundFile::rootStreams() const
{
    QStringList names;
    for (int i : rootChildren_)
        if (entries_[i].type == 2) names << entries_[i].name;
    return names;
}

bool CompoundFile::hasRootStream(const QString& name) const { return findRoot(name) != nullptr; }

QByteArray CompoundFile::rootStream(const QString& name) const
{
    const Entry* e = findRoot(name);
    if (!e || e->size == 0) return QByteArray();
    // The directory size alone picks the store. A 100-byte stream comes from the mini stream, and
    // one of 4096 bytes or more from regular sectors. A missing or empty stream returns an empty
    // array without reading either.
    return e->size < miniCutoff_ ? miniChain(e->start, e->size) : chain(e->start, e->size);
}

}  // namespace oa::sheets
