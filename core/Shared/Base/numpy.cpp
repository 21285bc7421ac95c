/*
 * Writes numeric arrays and text as NPY files or as uncompressed members of NPZ (ZIP) archives, on
 * disk or in memory, and reads NPZ archives from memory. Each writer builds an NPY header from
 * type and shape; the archive writers then checksum header and data, put the member where the old
 * directory began and write the directory and end records after it. Loading walks the members from
 * the front, inflating where needed, and parses each NPY header before copying the values. Writers
 * report a failure through Errors and return false, while the readers throw. The one shared state
 * is the atomic switch that forces ZIP64 records.
 */
#include "Shared/Base/numpy.h"

#include "Shared/Base/Errors.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Velmora {
namespace numpy {

namespace {

const char* const kSource = "Shared/numpy";

static_assert(std::endian::native == std::endian::little, "array bytes are written as they lie in memory");

// Max32 and Max16 are both the largest values the classic ZIP fields hold and the markers that
// send a reader to the ZIP64 fields. Hence the tests against them use >=: a true size of
// 0xFFFFFFFF would otherwise be read as a marker.
constexpr uint32_t Max32 = 0xFFFFFFFFu;
constexpr uint16_t Max16 = 0xFFFFu;
constexpr size_t EndRecordBytes = 22;
constexpr size_t Zip64EndRecordBytes = 56;
constexpr size_t Zip64LocatorBytes = 20;

// Atomic, so that one thread may switch it while another saves; saveMember reads it once per call,
// which keeps all records of one member in the same form.
std::atomic<bool> g_forceZip64{false};

// The put functions append the low byte first, as ZIP and NPY require: 0x1234 goes out as 34 12.
void put16(std::vector<char>& out, uint16_t v)
{
    out.push_back(char(v & 0xFF));
    out.push_back(char(v >> 8));
}

void put32(std::vector<char>& out, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        out.push_back(char((v >> (8 * k)) & 0xFF));
}

void put64(std::vector<char>& out, uint64_t v)
{
    for (int k = 0; k < 8; ++k)
        out.push_back(char((v >> (8 * k)) & 0xFF));
}

void putText(std::vector<char>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}

uint16_t get16(const unsigned char* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

// Each byte is widened to uint32_t before its shift; as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit.
uint32_t get32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint64_t get64(const unsigned char* p)
{
    return uint64_t(get32(p)) | (uint64_t(get32(p + 4)) << 32);
}

// Members are stored uncompressed, so one size stands for both the compressed and the uncompressed
// field and one test covers the two.
bool sizesNeedZip64(const ZipMember& m, bool forced)
{
    return forced || m.size >= Max32;
}

bool offsetNeedsZip64(const ZipMember& m, bool forced)
{
    return forced || m.offset >= Max32;
}

// A short read counts as failure, so the caller never works on a partly filled buffer. fseeko
// takes an off_t, where fseek would be limited to a long.
bool readAt(FILE* file, uint64_t position, void* out, size_t n)
{
    if (fseeko(file, off_t(position), SEEK_SET) != 0)
        return false;
    return std::fread(out, 1, n, file) == n;
}

// Writes in pieces of at most 1 GiB; 2.5 GiB goes out as 1, 1 and 0.5. With n at 0 nothing is
// touched, so data may then be null.
bool writeAll(FILE* file, const void* data, uint64_t n)
{
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const size_t chunk = size_t(std::min<uint64_t>(n, uint64_t(1) << 30));
        if (std::fwrite(p, 1, chunk, file) != chunk)
            return false;
        p += chunk;
        n -= chunk;
    }
    return true;
}

bool writeAll(FILE* file, const std::vector<char>& bytes)
{
    return writeAll(file, bytes.data(), bytes.size());
}

// The archive's directory as found at its end, so that a new member can take its place.
struct Directory {
    // The zeros describe an archive without members, so a new file needs no case of its own: its
    // first member lands at offset 0 and entries + 1 gives 1.
    uint64_t entries = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
    std::vector<char> bytes; // the directory and the end records, as found
};

// Reads the end records and the central directory of an archive this writer wrote: one disk,
// no comment, the directory directly before the end records. Anything else is refused.
bool readDirectory(FILE* file, uint64_t fileLength, Directory& dir, std::string& why)
{
    unsigned char end[EndRecordBytes];
    // The length is tested first, because the subtraction in the next operand would wrap round for
    // a file shorter than the record.
    if (fileLength < EndRecordBytes || !readAt(file, fileLength - EndRecordBytes, end, EndRecordBytes) ||
        std::memcmp(end, "PK\x05\x06", 4) != 0) {
        why = "no end record";
        return false;
    }
    // In order: this disk, the directory's disk, entries on this disk against entries in total,
    // and the comment length. A comment would move the record away from the last 22 bytes, where
    // it is looked for.
    if (get16(end + 4) != 0 || get16(end + 6) != 0 || get16(end + 8) != get16(end + 10) || get16(end + 20) != 0) {
        why = "unsupported end record";
        return false;
    }
    uint64_t entries = get16(end + 10);
    uint64_t size = get32(end + 12);
    uint64_t offset = get32(end + 16);
    uint64_t directoryEnd = fileLength - EndRecordBytes;

    // With ZIP64 the file ends in record, locator and classic end record: 56 + 20 + 22 = 98 bytes.
    // A 1000 byte archive must therefore have its ZIP64 record at 902, and any other position in
    // the locator is refused.
    const uint64_t tail64 = EndRecordBytes + Zip64LocatorBytes + Zip64EndRecordBytes;
    unsigned char locator[Zip64LocatorBytes];
    if (fileLength >= tail64 &&
        readAt(file, fileLength - EndRecordBytes - Zip64LocatorBytes, locator, Zip64LocatorBytes) &&
        std::memcmp(locator, "PK\x06\x07", 4) == 0) {
        const uint64_t record64 = get64(locator + 8);
        unsigned char rec[Zip64EndRecordBytes];
        // The record's own length field leaves out its signature and the field itself, hence 56 -
        // 12 = 44. A longer record, with extensible data, does not pass.
        if (get32(locator + 4) != 0 || get32(locator + 16) != 1 ||
            record64 != fileLength - tail64 || !readAt(file, record64, rec, Zip64EndRecordBytes) ||
            std::memcmp(rec, "PK\x06\x06", 4) != 0 || get64(rec + 4) != Zip64EndRecordBytes - 12 ||
            get32(rec + 16) != 0 || get32(rec + 20) != 0 || get64(rec + 24) != get64(rec + 32)) {
            why = "unsupported ZIP64 end record";
            return false;
        }
        entries = get64(rec + 32);
        size = get64(rec + 40);
        offset = get64(rec + 48);
        // The directory now has to end where the ZIP64 record begins, not at the classic end
        // record.
        directoryEnd = record64;
    }

    // The offset is compared first so that the subtraction cannot wrap. The directory must fill
    // the gap up to the end records exactly, since extending overwrites everything from its offset
    // on, and it may be empty only when there are no entries.
    if (offset > directoryEnd || size != directoryEnd - offset || (entries == 0) != (size == 0)) {
        why = "directory not where the end record puts it";
        return false;
    }
    dir.entries = entries;
    dir.offset = offset;
    dir.size = size;
    // Reads to the end of the file, past the directory proper, so that a failed append can write
    // back these bytes unchanged. Only the first dir.size of them are directory records.
    dir.bytes.resize(size_t(fileLength - offset));
    if (!readAt(file, offset, dir.bytes.data(), dir.bytes.size()) ||
        (size > 0 && std::memcmp(dir.bytes.data(), "PK\x01\x02", 4) != 0)) {
        why = "unreadable central directory";
        return false;
    }
    return true;
}

// Gives the inside of a Python tuple: {} becomes nothing, {3} becomes "3," and {3, 4} becomes "3,
// 4". Without the comma, "(3)" would be a plain number to Python and not a tuple.
std::string shapeText(const std::vector<size_t>& shape)
{
    std::string text;
    for (size_t i = 0; i < shape.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += std::to_string(shape[i]);
    }
    if (shape.size() == 1)
        text += ",";
    return text;
}

void fail(const std::string& message)
{
    Errors::handle("numpy: " + message, __LINE__, kSource);
}

// Writes one member holding `header` followed by `dataBytes` bytes of `data`.
bool saveMember(const std::string& path, const std::string& name, const std::vector<char>& header,
                const void* data, uint64_t dataBytes, const std::string& mode)
{
    if (mode != "w" && mode != "a") {
        fail("bad mode \"" + mode + "\" for " + path);
        return false;
    }
    // The stored name gains ".npy" and its length goes into a 16 bit field, so a name may have at
    // most 65531 bytes.
    if (name.empty() || name.size() + 4 > Max16) {
        fail("bad array name for " + path);
        return false;
    }
    if (dataBytes > 0 && data == nullptr) {
        fail("no data for " + name + " in " + path);
        return false;
    }
    const bool forced = g_forceZip64.load();

    struct stat st;
    const bool present = ::stat(path.c_str(), &st) == 0;
    // Mode "a" on a path that does not exist falls through to creating the archive, just as "w"
    // does.
    const bool extend = mode == "a" && present;
    if (extend && !S_ISREG(st.st_mode)) {
        fail("not an archive: " + path);
        return false;
    }

    // "r+b" keeps the existing contents, which must be read before being partly overwritten; "wb"
    // empties the file at once.
    FILE* file = std::fopen(path.c_str(), extend ? "r+b" : "wb");
    if (!file) {
        fail("cannot open " + path + ": " + std::strerror(errno));
        return false;
    }

    // Every write is a whole record or array; unbuffered, a failed one leaves nothing pending.
    std::setvbuf(file, nullptr, _IONBF, 0);

    Directory dir;
    if (extend) {
        std::string why;
        if (!readDirectory(file, uint64_t(st.st_size), dir, why)) {
            std::fclose(file);
            fail("cannot extend " + path + " (" + why + ")");
            return false;
        }
    }

    // The member takes the place of the old directory. Its size and checksum cover the NPY header
    // and the data together, because to ZIP the two are one file.
    ZipMember member;
    member.name = name + ".npy";
    member.size = header.size() + dataBytes;
    member.offset = dir.offset;
    member.crc = crc32_update(crc32_update(0, header.data(), header.size()), data, dataBytes);

    // All records are built before the first write, as sizes and offsets are already known. For a
    // new archive with three floats named "a", the local header takes 35 bytes and the member 80 +
    // 12 = 92, so the directory starts at 127. Its record takes 51 bytes and the end record 22,
    // 200 in all.
    const std::vector<char> local = zip_local_header(member, forced);
    // Takes over the old directory records but not the old end records, which follow them in
    // dir.bytes and are replaced by new ones.
    std::vector<char> tail(dir.bytes.begin(), dir.bytes.begin() + std::ptrdiff_t(dir.size));
    const std::vector<char> record = zip_central_record(member, forced);
    tail.insert(tail.end(), record.begin(), record.end());
    const uint64_t directoryOffset = member.offset + local.size() + member.size;
    const std::vector<char> ends = zip_end_records(dir.entries + 1, tail.size(), directoryOffset, forced);
    tail.insert(tail.end(), ends.begin(), ends.end());

    // The && chain stops at the first failure, and the order is the file's layout: local header,
    // NPY header, data, then directory and end records.
    bool ok = fseeko(file, off_t(member.offset), SEEK_SET) == 0 && writeAll(file, local) &&
              writeAll(file, header) && writeAll(file, data, dataBytes) && writeAll(file, tail);
    ok = ok && std::fflush(file) == 0;
    // The new tail is never shorter than the old one; cutting keeps the end record last regardless.
    ok = ok && ::ftruncate(fileno(file), off_t(directoryOffset + tail.size())) == 0;
    // Saved now because the restore and the close below may change errno before the message is
    // made.
    const int error = errno;
    // A failed append puts the old directory back where it was, so the earlier members stay
    // readable; the blocks it occupies were the file's already.
    bool restored = false;
    if (!ok && extend) {
        // Clears the stream's error flag left by the failed write before the stream is used again.
        std::clearerr(file);
        restored = fseeko(file, off_t(dir.offset), SEEK_SET) == 0 && writeAll(file, dir.bytes) &&
                   std::fflush(file) == 0 && ::ftruncate(fileno(file), off_t(dir.offset + dir.bytes.size())) == 0;
    }
    // fclose stands on the left so that it runs even when ok is already false; its own failure
    // also makes the save fail.
    ok = (std::fclose(file) == 0) && ok;
    if (!ok) {
        fail("cannot write " + path + ": " + std::strerror(error) +
             (restored ? " (archive left as it was)" : ""));
        return false;
    }
    return true;
}

// Works out the byte count and refuses a shape whose product would overflow 64 bits. T and descr
// must agree in width, since the header tells readers the element size while sizeof(T) decides how
// much is written.
template <typename T>
bool saveArray(const std::string& path, const std::string& name, const T* data, const std::vector<size_t>& shape,
               const std::string& mode, const char* descr)
{
    uint64_t count = 1;
    for (size_t d : shape) {
        // Dividing instead of multiplying keeps the test itself from overflowing. A dimension of 0
        // skips the division and makes the count 0; an empty shape leaves it at 1, a single value.
        if (d != 0 && count > std::numeric_limits<uint64_t>::max() / sizeof(T) / d) {
            fail("array too large: " + name);
            return false;
        }
        count *= d;
    }
    return saveMember(path, name, npy_header(descr, shape), data, count * sizeof(T), mode);
}

// UTF-8 to code points; a byte that starts no valid sequence stands for itself.
std::vector<uint32_t> codePoints(const std::string& text)
{
    std::vector<uint32_t> out;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        // The lead byte gives the number of continuation bytes. 0x80 to 0xC1 and 0xF5 upwards
        // cannot start a sequence and give -1.
        const int extra = c < 0x80 ? 0 : (c >= 0xC2 && c < 0xE0) ? 1 : (c >= 0xE0 && c < 0xF0) ? 2
                        : (c >= 0xF0 && c < 0xF5) ? 3 : -1;
        // Takes ASCII, bytes that cannot lead, and sequences cut off by the end of the text. Each
        // passes through as one code point, and the last test keeps the loop below from reading
        // past the end.
        if (extra <= 0 || i + size_t(extra) >= n) {
            out.push_back(c);
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
        // three continuation bytes. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
        uint32_t cp = c & (0x3F >> extra);
        bool good = true;
        for (int k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                good = false;
                break;
            }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // The smallest value that needs this many bytes; anything below it is an overlong form.
        // Those, surrogates and values above 0x10FFFF are taken byte by byte, so ED A0 80 yields
        // the three code points 0xED, 0xA0 and 0x80.
        const uint32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        if (!good || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(c);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

// Header, then rows of `width` floats each, rows given by row(); short rows are padded with 0.
// A failed write removes the partial file.
bool writeNpy(const std::string& path, const std::vector<char>& header, const std::string& mode, size_t rows,
              size_t width, const std::function<const float*(size_t, size_t&)>& row)
{
    // A lone NPY file holds one array, so "a" is refused here, before the file is touched.
    if (mode != "w") {
        fail("bad mode \"" + mode + "\" for " + path);
        return false;
    }
    // An existing file is overwritten in place and cut to length at the end: freeing its blocks
    // first (as truncating on open does) costs more than the write itself for large arrays.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!file) {
        if (fd >= 0)
            ::close(fd);
        fail("cannot write " + path);
        return false;
    }
    // Rows go out through one large stream buffer: a system call per row costs far more than
    // copying the row.
    std::vector<char> streamBuffer(size_t(8) << 20);
    std::setvbuf(file, streamBuffer.data(), _IOFBF, streamBuffer.size());
    std::vector<char> zeros;
    bool ok = writeAll(file, header);
    for (size_t r = 0; ok && r < rows; ++r) {
        size_t count = 0;
        const float* values = row(r, count);
        // A null row counts as length 0 and is written wholly as zeros; a row longer than width is
        // cut. With width 5 and three values given, 12 bytes of data and 8 of zeros go out.
        count = values ? std::min(count, width) : 0;
        ok = writeAll(file, values, count * sizeof(float));
        if (ok && count < width) {
            // The zero block only grows, so later short rows reuse it.
            zeros.resize(std::max(zeros.size(), (width - count) * sizeof(float)), 0);
            ok = writeAll(file, zeros.data(), (width - count) * sizeof(float));
        }
    }
    // Must come before the cut below: only after the flush does the descriptor's position equal
    // the number of bytes written.
    ok = ok && std::fflush(file) == 0;
    struct stat st;
    // Cuts off what a longer earlier file left behind the new data. Only regular files are cut, as
    // a pipe or device has no length to set.
    if (ok && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        ok = ::ftruncate(fd, ::lseek(fd, 0, SEEK_CUR)) == 0;
    ok = (std::fclose(file) == 0) && ok;
    if (!ok) {
        std::remove(path.c_str());
        fail("cannot write " + path);
    }
    return ok;
}

} // namespace

// Builds a version 1.0 header: magic, version, a two byte dictionary length and the dictionary as
// Python text. Values are declared in C order, last index fastest, so callers must pass them that
// way.
std::vector<char> npy_header(const std::string& descr, const std::vector<size_t>& shape)
{
    std::string dict = "{'descr': '" + descr + "', 'fortran_order': False, 'shape': (" + shapeText(shape) + "), }";
    // Pads the header to a multiple of 16 bytes. For "<f4" and shape {3} the text has 57
    // characters; 10 + 57 = 67 needs 13 spaces, giving 80. A length that already fits gets 16
    // more, so there is always a space for the newline to replace.
    const size_t pad = 16 - ((10 + dict.size()) % 16);
    dict.append(pad, ' ');
    dict.back() = '\n';

    std::vector<char> header;
    header.reserve(10 + dict.size());
    header.push_back(char(0x93));
    putText(header, "NUMPY");
    header.push_back(char(1));
    header.push_back(char(0));
    put16(header, uint16_t(dict.size()));
    putText(header, dict);
    return header;
}

// Continues a running checksum: start with 0 and pass each result on to the next piece. Length 0
// returns crc unchanged, even for null data, for which zlib's own function would return its
// initial value.
uint32_t crc32_update(uint32_t crc, const void* data, uint64_t length)
{
    const auto* p = static_cast<const Bytef*>(data);
    uLong value = crc;
    while (length > 0) {
        // zlib takes the length as a uInt, so larger inputs go through in pieces of 1 GiB.
        const uInt chunk = uInt(std::min<uint64_t>(length, uint64_t(1) << 30));
        value = ::crc32(value, p, chunk);
        p += chunk;
        length -= chunk;
    }
    return uint32_t(value);
}

// The record that stands directly before a member's bytes. It must carry the same name, checksum
// and sizes as the central record, and be built with the same zip64 choice.
std::vector<char> zip_local_header(const ZipMember& member, bool zip64)
{
    const bool big = sizesNeedZip64(member, zip64);
    std::vector<char> out;
    putText(out, "PK\x03\x04");
    put16(out, big ? 45 : 20); // version needed to extract
    put16(out, 0);             // flags
    put16(out, 0);             // method: stored
    put16(out, 0);             // time
    put16(out, 0);             // date
    put32(out, member.crc);
    put32(out, big ? Max32 : uint32_t(member.size));
    put32(out, big ? Max32 : uint32_t(member.size));
    put16(out, uint16_t(member.name.size()));
    // The ZIP64 extra field takes 20 bytes: a two byte id, a two byte length and two sizes of
    // eight.
    put16(out, big ? 20 : 0);
    putText(out, member.name);
    if (big) {
        put16(out, 0x0001);
        put16(out, 16);
        put64(out, member.size); // uncompressed
        put64(out, member.size); // compressed
    }
    return out;
}

std::vector<char> zip_central_record(const ZipMember& member, bool zip64)
{
    const bool bigSizes = sizesNeedZip64(member, zip64);
    const bool bigOffset = offsetNeedsZip64(member, zip64);
    // Four bytes of id and length, plus 16 for the sizes and 8 for the offset where needed. A
    // small member lying beyond 4 GiB gets 12, one that is also too large itself gets 28.
    const uint16_t extra = uint16_t((bigSizes || bigOffset) ? 4 + (bigSizes ? 16 : 0) + (bigOffset ? 8 : 0) : 0);
    std::vector<char> out;
    putText(out, "PK\x01\x02");
    put16(out, extra ? 45 : 20); // version made by
    put16(out, extra ? 45 : 20); // version needed to extract
    // Flags, method (stored), time and date, with the same zeros as in the local header.
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put32(out, member.crc);
    put32(out, bigSizes ? Max32 : uint32_t(member.size));
    put32(out, bigSizes ? Max32 : uint32_t(member.size));
    put16(out, uint16_t(member.name.size()));
    put16(out, extra);
    put16(out, 0); // comment length
    put16(out, 0); // disk number start
    put16(out, 0); // internal attributes
    put32(out, 0); // external attributes
    put32(out, bigOffset ? Max32 : uint32_t(member.offset));
    putText(out, member.name);
    if (extra) {
        put16(out, 0x0001);
        put16(out, uint16_t(extra - 4));
        // The format fixes this order, sizes before offset, and each value appears only if its
        // field above holds the marker. A reader has no other way to tell which value is which.
        if (bigSizes) {
            put64(out, member.size);
            put64(out, member.size);
        }
        if (bigOffset)
            put64(out, member.offset);
    }
    return out;
}

// Builds the records that close the archive. directorySize must be the exact length of the central
// records written before them, as the ZIP64 locator's offset is computed from it.
std::vector<char> zip_end_records(uint64_t entries, uint64_t directorySize, uint64_t directoryOffset, bool zip64)
{
    // One value out of range is enough to bring in the ZIP64 pair. The classic record then carries
    // markers in all its counts, sizes and offsets, even those that would fit.
    const bool big = zip64 || entries >= Max16 || directorySize >= Max32 || directoryOffset >= Max32;
    std::vector<char> out;
    if (big) {
        putText(out, "PK\x06\x06");
        // The length of the rest of the record, without the four byte signature and this eight
        // byte field: 44.
        put64(out, Zip64EndRecordBytes - 12);
        put16(out, 45);
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(out, entries);
        put64(out, entries);
        put64(out, directorySize);
        put64(out, directoryOffset);

        putText(out, "PK\x06\x07");
        put32(out, 0);
        put64(out, directoryOffset + directorySize); // the ZIP64 end record
        // The total number of disks, which readDirectory requires to be 1.
        put32(out, 1);
    }
    putText(out, "PK\x05\x06");
    put16(out, 0);
    put16(out, 0);
    put16(out, big ? Max16 : uint16_t(entries));
    put16(out, big ? Max16 : uint16_t(entries));
    put32(out, big ? Max32 : uint32_t(directorySize));
    put32(out, big ? Max32 : uint32_t(directoryOffset));
    put16(out, 0);
    return out;
}

// Lets small archives be written with ZIP64 records. It affects the savers that write archives to
// disk; add_to_npz_raw passes false and does not look at it.
void force_zip64(bool on)
{
    g_forceZip64.store(on);
}

bool zip64_forced()
{
    return g_forceZip64.load();
}

bool npy_save(const std::string& path, const float* data, const std::vector<size_t>& shape, const std::string& mode)
{
    uint64_t count = 1;
    for (size_t d : shape)
        count *= d;
    if (count > 0 && data == nullptr) {
        fail("no data for " + path);
        return false;
    }
    // One row of everything: the shape is written as given.
    return writeNpy(path, npy_header("<f4", shape), mode, 1, count, [&](size_t, size_t& n) {
        n = count;
        return data;
    });
}

// For arrays that do not lie in memory as one block. row is called once for each index in rising
// order, and its pointer needs to stay valid only until the next call.
bool npy_save_rows(const std::string& path, size_t rows, size_t width,
                   const std::function<const float*(size_t row, size_t& count)>& row, const std::string& mode)
{
    return writeNpy(path, npy_header("<f4", {rows, width}), mode, rows, width, row);
}

bool npz_save(const std::string& path, const std::string& name, const int32_t* data,
              const std::vector<size_t>& shape, const std::string& mode)
{
    return saveArray(path, name, data, shape, mode, "<i4");
}

bool npz_save(const std::string& path, const std::string& name, const int64_t* data,
              const std::vector<size_t>& shape, const std::string& mode)
{
    return saveArray(path, name, data, shape, mode, "<i8");
}

bool npz_save(const std::string& path, const std::string& name, const float* data,
              const std::vector<size_t>& shape, const std::string& mode)
{
    return saveArray(path, name, data, shape, mode, "<f4");
}

bool npz_save(const std::string& path, const std::string& name, const double* data,
              const std::vector<size_t>& shape, const std::string& mode)
{
    return saveArray(path, name, data, shape, mode, "<f8");
}

// Stores the text as an array of shape (1,) whose one element is as wide as the text. The width
// counts code points, each written as four bytes, so "abc" becomes "<U3" with 12 bytes of data.
bool npz_save(const std::string& path, const std::string& name, const std::string& text, const std::string& mode)
{
    std::vector<uint32_t> units = codePoints(text);
    // numpy has no zero-width text type; an empty text is one NUL, which numpy shows as "".
    if (units.empty())
        units.push_back(0);
    const std::string descr = "<U" + std::to_string(units.size());
    return saveMember(path, name, npy_header(descr, {1}), units.data(), units.size() * 4, mode);
}

} // namespace numpy
} // namespace Velmora

// ---- in-memory archives ---------------------------------------------------------------------------

namespace Velmora {
namespace numpy {

namespace {

// Each byte goes through unsigned char; where char is signed, a byte of 0x80 or more would
// otherwise fill the upper bits with ones.
uint32_t le32(const std::vector<char>& v, size_t at)
{
    uint32_t x = 0;
    for (int i = 3; i >= 0; --i)
        x = (x << 8) | static_cast<unsigned char>(v[at + static_cast<size_t>(i)]);
    return x;
}

uint16_t le16(const std::vector<char>& v, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(v[at]) | (static_cast<unsigned char>(v[at + 1]) << 8));
}

} // namespace

// Appends one member to an archive held in npz; an empty vector starts a new one. elementBytes
// must match the width named in descr. data must not point into npz, which is resized and may move
// while the member is added.
bool add_to_npz_raw(std::vector<char>& npz, const std::string& name, const std::string& descr, const void* data,
                    size_t elementBytes, const std::vector<size_t>& shape)
{
    // An existing archive: its directory is set aside and the new member goes where it stood.
    uint64_t entries = 0, directoryOffset = 0;
    std::vector<char> directory;
    if (!npz.empty()) {
        const size_t n = npz.size();
        // The constant is the end record signature "PK\5\6" read as a little-endian number. It is
        // looked for only in the last 22 bytes, so an archive with a trailing comment is refused.
        if (n < 22 || le32(npz, n - 22) != 0x06054b50) {
            Errors::handle("numpy: add_to_npz not an archive", __LINE__, "Shared/numpy");
            return false;
        }
        entries = le16(npz, n - 22 + 10);
        const uint64_t size = le32(npz, n - 22 + 12);
        directoryOffset = le32(npz, n - 22 + 16);
        // ZIP64 markers would have to be followed to their own records; this appender never
        // reads them as offsets.
        if (entries == 0xFFFF || size == 0xFFFFFFFFu || directoryOffset == 0xFFFFFFFFu ||
            directoryOffset > n - 22 || size > n - 22 - directoryOffset) {
            Errors::handle("numpy: add_to_npz bad directory", __LINE__, "Shared/numpy");
            return false;
        }
        directory.assign(npz.begin() + static_cast<std::ptrdiff_t>(directoryOffset),
                         npz.begin() + static_cast<std::ptrdiff_t>(directoryOffset + size));
        // Drops the old directory and end record; the copy in directory is put back behind the new
        // member.
        npz.resize(static_cast<size_t>(directoryOffset));
    }
    uint64_t count = 1;
    for (const size_t d : shape)
        count *= d;
    const std::vector<char> header = npy_header(descr, shape);
    const uint64_t dataBytes = count * elementBytes;
    ZipMember member;
    member.name = name + ".npy";
    member.size = header.size() + dataBytes;
    member.offset = directoryOffset;
    member.crc = crc32_update(crc32_update(0, header.data(), header.size()), data, dataBytes);
    const std::vector<char> local = zip_local_header(member, false);
    const std::vector<char> central = zip_central_record(member, false);
    directory.insert(directory.end(), central.begin(), central.end());
    // The new directory starts after everything kept, the local header and the member. These three
    // lengths must match what is inserted below.
    const std::vector<char> end =
        zip_end_records(entries + 1, directory.size(), directoryOffset + local.size() + member.size, false);
    npz.insert(npz.end(), local.begin(), local.end());
    npz.insert(npz.end(), header.begin(), header.end());
    const auto* bytes = static_cast<const char*>(data);
    npz.insert(npz.end(), bytes, bytes + dataBytes);
    npz.insert(npz.end(), directory.begin(), directory.end());
    npz.insert(npz.end(), end.begin(), end.end());
    return true;
}

bool add_to_npz(std::vector<char>& npz, const std::string& name, const float* data, const std::vector<size_t>& shape)
{
    return add_to_npz_raw(npz, name, "<f4", data, sizeof(float), shape);
}

bool add_to_npz(std::vector<char>& npz, const std::string& name, const int64_t* data, const std::vector<size_t>& shape)
{
    return add_to_npz_raw(npz, name, "<i8", data, sizeof(int64_t), shape);
}

} // namespace numpy
} // namespace Velmora

// ---- reading in-memory archives -------------------------------------------------------------------

namespace Velmora {
namespace numpy {

namespace {

// Unlike the writers, which return false, reading fails by exception, so no caller gets a
// half-read result.
[[noreturn]] void readFailure(const std::string& what)
{
    throw std::runtime_error("numpy: " + what);
}

// Raised when a length or offset found in the input would lead past the end of the bytes at hand.
[[noreturn]] void unsafeAccess()
{
    readFailure("unsafe vec iter access attempt");
}

// Raw deflate (no zlib header) of exactly `expected` bytes, or a failure.
void inflateEntry(const char* in, size_t inBytes, std::vector<char>& out, size_t expected)
{
    out.assign(expected, 0);
    z_stream zs{};
    // Negative window bits select raw deflate, the form ZIP members use; 15 is the largest window.
    if (inflateInit2(&zs, -15) != Z_OK)
        readFailure("inflate failed");
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
    zs.avail_in = uInt(inBytes);
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(expected);
    // Z_FINISH inflates in a single call, which works only because out already has the full
    // expected size.
    const int rc = inflate(&zs, Z_FINISH);
    const uLong produced = zs.total_out;
    // Runs before the result is judged, so zlib's memory is released even when the failure below
    // throws.
    inflateEnd(&zs);
    if (rc != Z_STREAM_END || produced != expected)
        readFailure("inflate failed");
}

} // namespace

// Gives the kind letter of an NPY type: float, signed, unsigned or bool. long and long long are
// both listed so that int64_t is found whichever of them it is; other types give '?'.
char map_type(const std::type_info& t)
{
    if (t == typeid(float) || t == typeid(double) || t == typeid(long double))
        return 'f';
    if (t == typeid(int) || t == typeid(char) || t == typeid(short) || t == typeid(long) || t == typeid(long long))
        return 'i';
    if (t == typeid(unsigned char) || t == typeid(unsigned short) || t == typeid(unsigned long) ||
        t == typeid(unsigned long long) || t == typeid(unsigned int))
        return 'u';
    if (t == typeid(bool))
        return 'b';
    return '?';
}

// Yields "<i8", the same text that the int64_t savers spell out; the float form below yields
// "<f4".
template <>
std::vector<char> create_npy_header<int64_t>(const std::vector<size_t>& shape)
{
    return npy_header(std::string("<") + map_type(typeid(int64_t)) + std::to_string(sizeof(int64_t)), shape);
}

template <>
std::vector<char> create_npy_header<float>(const std::vector<size_t>& shape)
{
    return npy_header(std::string("<") + map_type(typeid(float)) + std::to_string(sizeof(float)), shape);
}

// Appends all of rhs, embedded NUL bytes included, whereas the overload for const char* stops at
// the first NUL.
std::vector<char>& operator+=(std::vector<char>& lhs, const std::string& rhs)
{
    lhs.insert(lhs.end(), rhs.begin(), rhs.end());
    return lhs;
}

std::vector<char>& operator+=(std::vector<char>& lhs, const char* rhs)
{
    lhs.insert(lhs.end(), rhs, rhs + std::strlen(rhs));
    return lhs;
}

// Allocates zeroed storage for the product of the dimensions. An empty shape means one value, a
// dimension of 0 none. The bytes sit behind a shared pointer.
NpyArray::NpyArray(const std::vector<size_t>& shape_, size_t wordSize, bool fortranOrder)
    : shape(shape_), word_size(wordSize), fortran_order(fortranOrder)
{
    num_vals = 1;
    for (const size_t d : shape)
        num_vals *= d;
    data_holder = std::make_shared<std::vector<char>>(num_vals * word_size, 0);
}

// Reads the classic end record from the last 22 bytes. Archives split over disks, with a comment,
// or with ZIP64 markers in these fields are refused by exception, and the outputs are set only on
// success.
void parse_zip_footer(const std::vector<char>& archive, uint16_t& nrecs, size_t& global_header_size,
                      size_t& global_header_offset)
{
    const size_t n = archive.size();
    if (n < EndRecordBytes)
        unsafeAccess();
    const size_t at = n - EndRecordBytes;
    const uint16_t disk = le16(archive, at + 4);
    const uint16_t directoryDisk = le16(archive, at + 6);
    const uint16_t here = le16(archive, at + 8);
    const uint16_t total = le16(archive, at + 10);
    const uint32_t size = le32(archive, at + 12);
    const uint32_t offset = le32(archive, at + 16);
    const uint16_t comment = le16(archive, at + 20);
    if (disk != 0 || directoryDisk != 0 || here != total || comment != 0 || total == Max16 || size == Max32 ||
        offset == Max32)
        readFailure("unsupported zip archive");
    nrecs = total;
    global_header_size = size;
    global_header_offset = offset;
}

// Reads the fields by searching the dictionary text, not by parsing Python. The fixed distances
// used below therefore assume the usual spacing, one blank after each colon, as npy_header writes
// it.
uint16_t parse_npy_header(const std::vector<char>& entry, size_t& word_size, std::vector<size_t>& shape,
                          bool& fortran_order)
{
    if (entry.size() < 10)
        unsafeAccess();
    if (static_cast<unsigned char>(entry[0]) != 0x93 || std::memcmp(entry.data() + 1, "NUMPY", 5) != 0)
        readFailure("bad npy magic: " + std::string(entry.data(), 6));
    const int major = static_cast<unsigned char>(entry[6]);
    if (major != 1)
        readFailure("bad npy major_version: " + std::to_string(major));
    const int minor = static_cast<unsigned char>(entry[7]);
    if (minor != 0)
        readFailure("bad npy minor_version: " + std::to_string(minor));
    // Version 1.0 keeps the dictionary length in two bytes at offset 8, which is why other
    // versions are refused above.
    const uint16_t length = le16(entry, 8);
    if (entry.size() < size_t(10) + length)
        unsafeAccess();
    const std::string dict(entry.data() + 10, length);

    const size_t fortran = dict.find("fortran_order");
    // The value starts 16 characters after the key's first letter: 13 for the key, then quote,
    // colon and blank. Anything but "True" there counts as C order.
    fortran_order = fortran != std::string::npos && fortran + 20 <= dict.size() && dict.compare(fortran + 16, 4, "True") == 0;

    const size_t open = dict.find('(');
    const size_t close = dict.find(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        readFailure("bad shape");
    shape.clear();
    uint64_t values = 1;
    // Collects each run of digits between the brackets and skips all else: "(3, 4)" gives 3 and 4,
    // "(3,)" gives 3, and "()" gives an empty shape.
    for (size_t i = open + 1; i < close;) {
        if (dict[i] < '0' || dict[i] > '9') {
            ++i;
            continue;
        }
        uint64_t d = 0;
        for (; i < close && dict[i] >= '0' && dict[i] <= '9'; ++i) {
            d = d * 10 + uint64_t(dict[i] - '0');
            // Checked after each digit, so that a long run of digits is refused long before d
            // could overflow.
            if (d > uint64_t(std::numeric_limits<int32_t>::max()))
                readFailure("bad shape");
        }
        if (d != 0 && values > std::numeric_limits<uint64_t>::max() / d)
            readFailure("bad shape");
        values *= d;
        shape.push_back(size_t(d));
    }

    const size_t descr = dict.find("descr");
    if (descr == std::string::npos || descr + 11 > dict.size())
        readFailure("bad descr");
    // Nine characters on from the key's first letter lies the byte order, then the type letter,
    // then the digits: in 'descr': '<f4' these are <, f and 4. '|' marks types for which byte
    // order has no meaning.
    const char order = dict[descr + 9];
    if (order != '<' && order != '|')
        readFailure("unsupported byte order");
    size_t size = 0;
    for (size_t i = descr + 11; i < dict.size() && dict[i] >= '0' && dict[i] <= '9'; ++i) {
        size = size * 10 + size_t(dict[i] - '0');
        if (size > 1024)
            readFailure("bad descr");
    }
    // Callers multiply the dimensions and word_size without a check of their own and rely on this
    // test.
    if (size != 0 && values > std::numeric_limits<uint64_t>::max() / size)
        readFailure("bad shape");
    word_size = size;
    return uint16_t(10 + length);
}

npz_t npz_load(const std::vector<char>& archive)
{
    uint16_t records = 0;
    size_t directorySize = 0, directoryOffset = 0;
    // Throws for archives of an unsupported kind. The loop below then finds the members by their
    // local headers, each starting where the last one's data ended.
    parse_zip_footer(archive, records, directorySize, directoryOffset);

    npz_t arrays;
    const size_t n = archive.size();
    size_t at = 0;
    std::vector<char> entry;
    for (;;) {
        // at never passes n, because every length is compared with what is left before it is
        // added. The subtractions here and below therefore cannot wrap.
        if (n - at < 30)
            unsafeAccess();
        // Local headers begin with PK 03 04; the first record with other bytes here ends the walk.
        if (archive[at + 2] != 0x03 || archive[at + 3] != 0x04)
            break; // the central directory
        const uint16_t method = le16(archive, at + 8);
        const uint32_t compressed = le32(archive, at + 18);
        const uint32_t uncompressed = le32(archive, at + 22);
        const size_t nameLength = le16(archive, at + 26);
        const size_t extraLength = le16(archive, at + 28);
        // The marker means the true size stands in a ZIP64 extra field, which is skipped, not
        // read.
        if (compressed == Max32 || uncompressed == Max32)
            readFailure("unsupported zip archive");
        size_t pos = at + 30;
        if (n - pos < nameLength)
            unsafeAccess();
        const std::string name(archive.data() + pos, nameLength);
        pos += nameLength;
        if (n - pos < extraLength)
            unsafeAccess();
        pos += extraLength;
        // Method 0 is stored and any other is taken as deflate. The bytes present in the archive
        // are the uncompressed size for the former and the compressed size for the latter.
        const size_t stored = method != 0 ? compressed : uncompressed;
        if (n - pos < stored)
            unsafeAccess();
        if (uncompressed > kMaxEntryBytes)
            readFailure("entry too large");
        if (method == 0) {
            entry.assign(archive.begin() + std::ptrdiff_t(pos), archive.begin() + std::ptrdiff_t(pos + stored));
        } else {
            // Compares the claimed growth with the limit before inflateEntry allocates the output,
            // so a tiny member cannot demand a huge buffer. The product is formed in 64 bits.
            if (uint64_t(uncompressed) > kMaxInflateRatio * uint64_t(compressed))
                readFailure("inflate failed");
            inflateEntry(archive.data() + pos, stored, entry, uncompressed);
        }
        at = pos + stored;

        size_t wordSize = 0;
        std::vector<size_t> shape;
        bool fortranOrder = false;
        const uint16_t dataOffset = parse_npy_header(entry, wordSize, shape, fortranOrder);
        uint64_t values = 1;
        for (const size_t d : shape)
            values *= d;
        // parse_npy_header has ruled out overflow of values * wordSize.
        if (uint64_t(entry.size() - dataOffset) < values * wordSize)
            unsafeAccess();
        NpyArray array(shape, wordSize, fortranOrder);
        std::memcpy(array.data_holder->data(), entry.data() + dataOffset, array.data_holder->size());
        // Cuts the last four characters, the ".npy" that the writers add, so "a.npy" is found
        // under "a". If a name occurs twice, the later member replaces the earlier.
        const std::string key = nameLength >= 4 ? name.substr(0, nameLength - 4) : name;
        arrays[key] = array;
    }
    return arrays;
}

} // namespace numpy
} // namespace Velmora
