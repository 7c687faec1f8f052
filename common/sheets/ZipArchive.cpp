/*
 * Reads a zip archive held wholly in memory. The constructor checks the leading signature and
 * indexes the central directory; contents are then taken either whole with read() or piece by
 * piece through Reader. readDirectory finds the end record, follows the Zip64 records when the
 * narrow fields are saturated, and fills entries_ with each entry's flags, method, sizes, checksum
 * and local header offset, and order_ with the names in directory order. Both read paths locate
 * the data after the local header, refuse encrypted, oversized or unknown-method entries, and
 * accept contents only when size and CRC-32 match the directory. A Reader points into the
 * archive's bytes, so the archive must outlive it.
 */
#include "common/sheets/ZipArchive.h"

#include <QtEndian>
#include <cstring>
#include <new>
#include <zlib.h>

namespace oa::sheets {

namespace {

quint16 u16(const char* p) { return qFromLittleEndian<quint16>(p); }
quint32 u32(const char* p) { return qFromLittleEndian<quint32>(p); }
quint64 u64(const char* p) { return qFromLittleEndian<quint64>(p); }

constexpr quint32 kLocal = 0x04034b50, kCentral = 0x02014b50, kEnd = 0x06054b50;
constexpr quint32 kEnd64 = 0x06064b50, kEnd64Locator = 0x07064b50;

}  // namespace

ZipArchive::ZipArchive(const QByteArray& bytes) : bytes_(bytes)
{
    // Input that does not begin with a local header signature is rejected as NotZip before any
    // directory search.
    if (bytes_.size() < 4 || u32(bytes_.constData()) != kLocal) {
        fault_ = Fault::NotZip;
        return;
    }
    readDirectory();
}

bool ZipArchive::readDirectory()
{
    const qint64 n = bytes_.size();
    const char* b = bytes_.constData();
    // The end record sits in the last 22 bytes plus an optional comment of up to 64 KiB.
    qint64 end = -1;
    // Scans backward from the last possible position, so the record nearest the end wins; the
    // lower bound allows a comment of up to 65535 bytes after the 22-byte record.
    for (qint64 at = n - 22; at >= 0 && at >= n - 22 - 65535; --at)
        if (u32(b + at) == kEnd) {
            end = at;
            break;
        }
    if (end < 0) {
        fault_ = Fault::Truncated;
        return false;
    }
    // From the end record: entry count at +10, directory size at +12 and directory offset at +16.
    quint64 count = u16(b + end + 10);
    quint64 dirSize = u32(b + end + 12);
    quint64 dirOffset = u32(b + end + 16);
    // A saturated count or offset means the real values are in the Zip64 end record, whose
    // position the locator, 20 bytes before the end record, gives at its offset 8.
    if ((count == 0xFFFF || dirOffset == 0xFFFFFFFFu) && end >= 20 && u32(b + end - 20) == kEnd64Locator) {
        const quint64 at = u64(b + end - 20 + 8);
        if (at + 56 > quint64(n) || u32(b + at) != kEnd64) {
            fault_ = Fault::Corrupt;
            return false;
        }
        count = u64(b + at + 32);
        dirSize = u64(b + at + 40);
        dirOffset = u64(b + at + 48);
    }
    if (dirOffset + dirSize > quint64(n)) {
        fault_ = Fault::Truncated;
        return false;
    }
    quint64 at = dirOffset;
    // Each central record has 46 fixed bytes followed by name, extra field and comment; a bad
    // signature or a record running past the data marks the archive Corrupt.
    for (quint64 i = 0; i < count; ++i) {
        if (at + 46 > quint64(n) || u32(b + at) != kCentral) {
            fault_ = Fault::Corrupt;
            return false;
        }
        Entry e;
        e.flags = u16(b + at + 8);
        e.method = u16(b + at + 10);
        e.crc = u32(b + at + 16);
        e.compressed = u32(b + at + 20);
        e.size = u32(b + at + 24);
        const quint16 nameLen = u16(b + at + 28), extraLen = u16(b + at + 30), commentLen = u16(b + at + 32);
        e.localOffset = u32(b + at + 42);
        if (at + 46 + nameLen + extraLen + commentLen > quint64(n)) {
            fault_ = Fault::Corrupt;
            return false;
        }
        // Zip64 sizes and offset, in the order of the fields that overflowed.
        for (quint64 x = at + 46 + nameLen; x + 4 <= at + 46 + nameLen + extraLen;) {
            const quint16 id = u16(b + x), len = u16(b + x + 2);
            if (id == 0x0001) {
                quint64 y = x + 4;
                const quint64 stop = x + 4 + len;
                auto take = [&](quint64& field, quint64 marker) {
                    if (field == marker && y + 8 <= stop) {
                        field = u64(b + y);
                        y += 8;
                    }
                };
                take(e.size, 0xFFFFFFFFu);
                take(e.compressed, 0xFFFFFFFFu);
                take(e.localOffset, 0xFFFFFFFFu);
            }
            x += 4 + len;
        }
        // Bit 0x0800 selects UTF-8 for the name; otherwise it is read as Latin-1.
        QString name = (e.flags & 0x0800) ? QString::fromUtf8(b + at + 46, nameLen)
                                          : QString::fromLatin1(b + at + 46, nameLen);
        // An encrypted entry is still indexed, but this fault makes readDirectory report failure;
        // both read paths refuse such an entry on their own as well.
        if (e.flags & 0x0001) fault_ = Fault::Encrypted;
        // A repeated name keeps its first place in order_ while entries_ holds the last record
        // given for it.
        if (!entries_.contains(name)) order_ << name;
        entries_.insert(name, e);
        at += 46 + nameLen + extraLen + commentLen;
    }
    return fault_ == Fault::None;
}

QStringList ZipArchive::names() const { return order_; }

quint64 ZipArchive::size(const QString& name) const
{
    const auto it = entries_.constFind(name);
    return it == entries_.constEnd() ? 0 : it->size;
}

struct ZipArchive::Reader::State {
    // bad starts true, so any early return from the constructor leaves a Reader whose read() gives
    // -1. left counts input not yet handed on; produced and crc track output for the final check.
    bool bad = true, done = false, inflating = false;
    const char* in = nullptr;
    quint64 left = 0;      // compressed bytes not yet given to zlib (stored: bytes not yet copied)
    quint64 size = 0, produced = 0;
    quint32 crc = 0, expected = 0;
    z_stream z{};
};

ZipArchive::Reader::Reader(const ZipArchive& zip, const QString& name) : st_(new State)
{
    const auto it = zip.entries_.constFind(name);
    if (it == zip.entries_.constEnd()) return;
    const Entry& e = *it;
    const qint64 n = zip.bytes_.size();
    const char* b = zip.bytes_.constData();
    if (e.localOffset + 30 > quint64(n) || u32(b + e.localOffset) != kLocal) return;
    // Data begins after the 30-byte local header plus its own name and extra lengths, which can
    // differ from those in the central directory.
    const quint64 data = e.localOffset + 30 + u16(b + e.localOffset + 26) + u16(b + e.localOffset + 28);
    if (data + e.compressed > quint64(n) || e.size > kMaxEntry || (e.flags & 0x0001)) return;
    // Stored data must be exactly as long as the content; only stored (0) and deflate (8) are
    // read.
    if (e.method == 0 && e.compressed != e.size) return;
    if (e.method != 0 && e.method != 8) return;
    st_->in = b + data;
    st_->left = e.compressed;
    st_->size = e.size;
    st_->expected = e.crc;
    st_->crc = crc32(0L, Z_NULL, 0);
    if (e.method == 8) {
        // Negative window bits select raw deflate without a zlib header, the form zip entries
        // carry. inflating is set only after init succeeds, so the destructor ends only a stream
        // that was started.
        if (inflateInit2(&st_->z, -MAX_WBITS) != Z_OK) return;
        st_->inflating = true;
    }
    st_->bad = false;
}

ZipArchive::Reader::~Reader()
{
    if (st_->inflating) inflateEnd(&st_->z);
    delete st_;
}

qsizetype ZipArchive::Reader::read(char* dst, qsizetype n)
{
    State& s = *st_;
    if (s.bad) return -1;
    // After the end, or for n of zero or less, it returns 0 and leaves the state alone.
    if (s.done || n <= 0) return 0;
    qsizetype got = 0;
    if (!s.inflating) {
        // Stored: copies what is asked, limited by what remains.
        got = qsizetype(std::min<quint64>(quint64(n), s.left));
        memcpy(dst, s.in, size_t(got));
        s.in += got;
        s.left -= quint64(got);
    } else {
        z_stream& z = s.z;
        z.next_out = reinterpret_cast<Bytef*>(dst);
        // Output per call is capped at 1 GiB and input is fed in slices of at most 1 MiB, both to
        // fit zlib's unsigned int counters.
        z.avail_out = uInt(std::min<qsizetype>(n, 1 << 30));
        while (z.avail_out > 0) {
            if (z.avail_in == 0 && s.left > 0) {
                const uInt chunk = uInt(std::min<quint64>(s.left, 1u << 20));
                z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.in));
                z.avail_in = chunk;
                s.in += chunk;
                s.left -= chunk;
            }
            const uInt before = z.avail_out;
            const int rc = inflate(&z, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                s.done = true;
                break;
            }
            // Z_BUF_ERROR is tolerated only once all input is consumed; the check below then
            // decides whether the stream was cut short.
            if (rc != Z_OK && !(rc == Z_BUF_ERROR && z.avail_in == 0 && s.left == 0)) {
                s.bad = true;
                return -1;
            }
            if (z.avail_out == before && z.avail_in == 0 && s.left == 0) {
                s.bad = true;  // the compressed data ends before the stream does
                return -1;
            }
        }
        got = qsizetype(n - qsizetype(z.avail_out));
    }
    // The CRC covers every byte handed out, and output beyond the directory size is refused at
    // once.
    s.produced += quint64(got);
    s.crc = crc32(s.crc, reinterpret_cast<const Bytef*>(dst), uInt(got));
    if (s.produced > s.size) {
        s.bad = true;
        return -1;
    }
    if (!s.inflating && s.left == 0) s.done = true;
    // On the call that reaches the end, a size or checksum mismatch returns -1 in place of the
    // count.
    if (s.done && (s.produced != s.size || s.crc != s.expected)) {
        s.bad = true;
        return -1;
    }
    return got;
}

QByteArray ZipArchive::read(const QString& name, bool* ok) const
{
    *ok = false;
    const auto it = entries_.constFind(name);
    if (it == entries_.constEnd()) return {};
    const Entry& e = *it;
    const qint64 n = bytes_.size();
    const char* b = bytes_.constData();
    if (e.localOffset + 30 > quint64(n) || u32(b + e.localOffset) != kLocal) return {};
    const quint64 data = e.localOffset + 30 + u16(b + e.localOffset + 26) + u16(b + e.localOffset + 28);
    // The same checks as the Reader constructor; the kMaxEntry bound also keeps e.size within uInt
    // for the single inflate below.
    if (data + e.compressed > quint64(n) || e.size > kMaxEntry || (e.flags & 0x0001)) return {};

    QByteArray out;
    if (e.method == 0) {
        if (e.compressed != e.size) return {};
        out = bytes_.mid(qsizetype(data), qsizetype(e.size));
    } else if (e.method == 8) {
        try {
            // A size that cannot be allocated fails this entry rather than throwing out of read().
            out.resize(qsizetype(e.size));
        } catch (const std::bad_alloc&) {
            return {};
        }
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return {};
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(b + data));
        z.avail_in = uInt(std::min<quint64>(e.compressed, 0xFFFFFFFFu));
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(e.size);
        // One Z_FINISH call inflates the whole entry into the presized buffer; anything but a
        // complete stream of exactly e.size bytes is rejected.
        const int rc = inflate(&z, Z_FINISH);
        const quint64 produced = z.total_out;
        inflateEnd(&z);
        if (rc != Z_STREAM_END || produced != e.size) return {};
    } else {
        return {};
    }
    // The checksum is verified for both methods before ok is set.
    if (crc32(0L, reinterpret_cast<const Bytef*>(out.constData()), uInt(out.size())) != e.crc) return {};
    *ok = true;
    return out;
}

}  // namespace oa::sheets
