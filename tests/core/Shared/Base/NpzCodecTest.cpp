// The in-memory NPY/NPZ codec: headers, archives byte for byte, interoperability with numpy and
// zipfile, and refusals of damaged archives from a peer.
#include "Shared/Base/numpy.h"

#include "Capture.h"
#include "FileContents.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

// Reads two bytes, low byte first, with no bounds check: at + 1 must lie inside the buffer. The
// uint8_t casts matter where char is signed, since a byte 0xFF would otherwise widen to -1 and set
// all the higher bits.
uint32_t u16(const std::vector<char>& b, size_t at)
{
    return uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8);
}

uint32_t u32(const std::vector<char>& b, size_t at)
{
    // u16 returns an unsigned 32-bit value, so the upper half can be shifted by 16 without
    // overflow.
    return u16(b, at) | (u16(b, at + 2) << 16);
}

// Overwrites in place, low byte first, so the archive keeps its length and the offsets of its
// other fields stay valid.
void put16(std::vector<char>& b, size_t at, uint16_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

void put32(std::vector<char>& b, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[at + size_t(k)] = char((v >> (8 * k)) & 0xFF);
}

std::string text(const std::vector<char>& b)
{
    return std::string(b.begin(), b.end());
}

std::vector<char> bytesOf(const std::string& s)
{
    return std::vector<char>(s.begin(), s.end());
}

void writeBytes(const std::filesystem::path& path, const std::vector<char>& b)
{
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before a script opens it.
    std::ofstream(path, std::ios::binary).write(b.data(), std::streamsize(b.size()));
}

std::vector<char> readBytes(const std::filesystem::path& path)
{
    return bytesOf(QuandorTest::readFile(path.string()));
}

// Runs the script in the system's Python, which needs numpy for these tests. A failing script
// marks the test as failed but does not stop it, and the script's output becomes the failure
// message.
std::string python(const std::string& script)
{
    int status = -1;
    const std::string out = QuandorTest::runProgram({"/usr/bin/python3", "-c", script}, &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// 4000000000 does not fit in 32 bits and 1e-3f has no exact binary form, so a narrowed integer or
// a changed precision shows in the comparisons.
const int64_t kFive[5] = {1, -2, 3, 4000000000LL, -5};
const float kSix[6] = {0.5f, -1.25f, 3.0f, 1e-3f, 7.0f, -8.5f};

} // namespace

TEST(NpzCodec, HeadersAndTypeLetters)
{
    const std::vector<char> h = numpy::create_npy_header<int64_t>({5});
    // Magic, version and length field take 10 bytes. The dictionary has 57 characters, and 12
    // spaces and a line feed bring it to 70; 10 + 70 = 80 is a multiple of 16.
    ASSERT_EQ(h.size(), 80u);
    // The explicit length 8 keeps the closing zero byte, at which a string built from the bare
    // literal would end.
    EXPECT_EQ(text(h).substr(0, 8), std::string("\x93NUMPY\x01\x00", 8));
    EXPECT_EQ(u16(h, 8), 70u);
    EXPECT_EQ(text(h).substr(10),
              "{'descr': '<i8', 'fortran_order': False, 'shape': (5,), }" + std::string(12, ' ') + "\n");

    const std::vector<char> f = numpy::create_npy_header<float>({48, 1000});
    ASSERT_EQ(f.size(), 80u);
    EXPECT_NE(text(f).find("'<f4'"), std::string::npos);
    EXPECT_NE(text(f).find("(48, 1000)"), std::string::npos);

    // The dictionary already fits 16 before padding: 15 spaces and the line feed.
    const std::vector<char> big = numpy::create_npy_header<int64_t>({1000000, 100000});
    // The longer shape makes the dictionary 70 characters, which with the 10 bytes before it gives
    // 80; a full 16 bytes of padding then make 96.
    ASSERT_EQ(big.size(), 96u);
    EXPECT_EQ(text(big).substr(big.size() - 16), std::string(15, ' ') + "\n");

    EXPECT_EQ(numpy::map_type(typeid(double)), 'f');
    EXPECT_EQ(numpy::map_type(typeid(long double)), 'f');
    EXPECT_EQ(numpy::map_type(typeid(short)), 'i');
    EXPECT_EQ(numpy::map_type(typeid(long long)), 'i');
    EXPECT_EQ(numpy::map_type(typeid(unsigned int)), 'u');
    EXPECT_EQ(numpy::map_type(typeid(unsigned char)), 'u');
    EXPECT_EQ(numpy::map_type(typeid(bool)), 'b');
    EXPECT_EQ(numpy::map_type(typeid(std::string)), '?');

    std::vector<char> v;
    // Called by its qualified name because the operands are standard and built-in types, for which
    // argument-dependent lookup would not search numpy. The result also shows that the literal's
    // terminating zero is not appended.
    numpy::operator+=(v, "PK");
    numpy::operator+=(v, std::string("ab"));
    EXPECT_EQ(text(v), "PKab");
}

TEST(NpzCodec, ArchiveBytesAppendAndInteroperability)
{
    std::vector<char> npz;
    ASSERT_TRUE(numpy::add_to_npz(npz, "x", kFive, {5}));
    // A 30-byte local header and the name "x.npy" take 35 bytes, the 80-byte NPY header and five
    // 8-byte values 120, the directory record 46 + 5 = 51, and the end record 22: 228 in all.
    ASSERT_EQ(npz.size(), 228u);
    // The entry signature and version 20, then zeros for flags, method (stored, not compressed),
    // time and date. With no clock value in them, the bytes are the same on every run.
    const char local[] = "\x50\x4b\x03\x04\x14\x00\x00\x00\x00\x00\x00\x00\x00\x00";
    EXPECT_EQ(std::memcmp(npz.data(), local, 14), 0);
    const uint32_t crc = uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(npz.data() + 35), 120));
    EXPECT_EQ(u32(npz, 14), crc);
    EXPECT_EQ(u32(npz, 18), 120u);
    EXPECT_EQ(u32(npz, 22), 120u);
    EXPECT_EQ(u16(npz, 26), 5u);
    // The end record has no comment behind it, so it is exactly the last 22 bytes. It points at a
    // directory of 51 bytes starting at 155, right after the first entry (35 + 120).
    const size_t end = npz.size() - 22;
    EXPECT_EQ(u32(npz, end), 0x06054b50u);
    EXPECT_EQ(u16(npz, end + 8), 1u);
    EXPECT_EQ(u16(npz, end + 10), 1u);
    EXPECT_EQ(u32(npz, end + 12), 51u);
    EXPECT_EQ(u32(npz, end + 16), 155u);

    // Appending may rewrite the directory and end record, but the first entry, header and data,
    // must keep its bytes, or its checksum and the offset 0 recorded for it would no longer hold.
    const std::vector<char> first(npz.begin(), npz.begin() + 155);
    ASSERT_TRUE(numpy::add_to_npz(npz, "y", kSix, {2, 3}));
    EXPECT_TRUE(std::equal(first.begin(), first.end(), npz.begin()));

    QuandorTest::TempDir dir;
    writeBytes(dir / "a.npz", npz);
    // An independent reading of the same bytes: testzip gives None when the checksum of every
    // entry matches, and the slice 35:155 is the first entry's data. The third float prints as
    // 0.0010000000474974513 because tolist widens it to double.
    const std::string out = python("import numpy as np, zipfile, zlib\n"
                                   "p='" +
                                   (dir / "a.npz").string() +
                                   "'\n"
                                   "b=open(p,'rb').read()\n"
                                   "print(zlib.crc32(b[35:155]) == int.from_bytes(b[14:18], 'little'))\n"
                                   "print(zipfile.ZipFile(p).testzip())\n"
                                   "a=np.load(p)\n"
                                   "print(a['x'].dtype, a['x'].tolist())\n"
                                   "print(a['y'].dtype, a['y'].shape, a['y'].tolist())\n");
    EXPECT_EQ(out,
              "True\nNone\nint64 [1, -2, 3, 4000000000, -5]\n"
              "float32 (2, 3) [[0.5, -1.25, 3.0], [0.0010000000474974513, 7.0, -8.5]]\n");

    // Our own reader gives the same arrays back.
    const numpy::npz_t arrays = numpy::npz_load(npz);
    ASSERT_EQ(arrays.size(), 2u);
    const numpy::NpyArray& x = arrays.at("x");
    EXPECT_EQ(x.shape, std::vector<size_t>({5}));
    EXPECT_EQ(x.word_size, 8u);
    EXPECT_EQ(x.num_vals, 5u);
    EXPECT_FALSE(x.fortran_order);
    EXPECT_EQ(std::memcmp(x.data<int64_t>(), kFive, sizeof kFive), 0);
    const numpy::NpyArray& y = arrays.at("y");
    EXPECT_EQ(y.shape, std::vector<size_t>({2, 3}));
    EXPECT_EQ(y.word_size, 4u);
    EXPECT_EQ(std::memcmp(y.data<float>(), kSix, sizeof kSix), 0);
}

TEST(NpzCodec, LoadsWhatNumpyWrites)
{
    QuandorTest::TempDir dir;
    const std::string d = dir.str();
    // Makes the same four arrays stored and deflated, the single files that supply their raw bytes
    // for comparison, and an archive holding two entries named k.
    python("import numpy as np, zipfile\n"
           "d='" +
           d +
           "'\n"
           "a=np.arange(12, dtype='<i8').reshape(3,4); b=np.linspace(-1,1,7).astype('<f4'); s=np.float64(2.5)\n"
           "np.savez(d+'/plain.npz', a=a, b=b, s=s, ab=np.array([7], dtype='<i2'))\n"
           "np.savez_compressed(d+'/deflated.npz', a=a, b=b, s=s, ab=np.array([7], dtype='<i2'))\n"
           "np.asfortranarray(a).tofile(d+'/ignored')\n"
           "np.save(d+'/a.npy', a); np.save(d+'/b.npy', b); np.save(d+'/s.npy', s)\n"
           "z=zipfile.ZipFile(d+'/twice.npz','w')\n"
           "z.writestr('k.npy', open(d+'/a.npy','rb').read())\n"
           "import warnings; warnings.simplefilter('ignore')\n"
           "z.writestr('k.npy', open(d+'/b.npy','rb').read()); z.close()\n");
    // The values are compared from byte 128 on, so the test relies on numpy writing a 128-byte
    // header for these arrays. Behind it lie 12 * 8 = 96 bytes of a and 7 * 4 = 28 bytes of b.
    const std::vector<char> npyA = readBytes(dir / "a.npy");
    const std::vector<char> npyB = readBytes(dir / "b.npy");
    for (const char* name : {"plain.npz", "deflated.npz"}) {
        SCOPED_TRACE(name);
        const numpy::npz_t arrays = numpy::npz_load(readBytes(dir / name));
        ASSERT_EQ(arrays.size(), 4u);
        const numpy::NpyArray& a = arrays.at("a");
        EXPECT_EQ(a.shape, std::vector<size_t>({3, 4}));
        EXPECT_EQ(a.word_size, 8u);
        EXPECT_EQ(std::memcmp(a.data<char>(), npyA.data() + 128, 96), 0);
        const numpy::NpyArray& b = arrays.at("b");
        EXPECT_EQ(b.shape, std::vector<size_t>({7}));
        EXPECT_EQ(std::memcmp(b.data<char>(), npyB.data() + 128, 28), 0);
        const numpy::NpyArray& s = arrays.at("s");
        EXPECT_TRUE(s.shape.empty());
        EXPECT_EQ(s.num_vals, 1u);
        EXPECT_EQ(*s.data<double>(), 2.5);
        EXPECT_EQ(arrays.at("ab").word_size, 2u);
    }
    const numpy::npz_t twice = numpy::npz_load(readBytes(dir / "twice.npz"));
    // Of two entries with one name the later wins: k has the seven values of b, not the 3 by 4
    // shape of a.
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_EQ(twice.at("k").shape, std::vector<size_t>({7}));
}

namespace {

// A one-entry archive whose NPY header dictionary is `dict` followed by `dataBytes` zero bytes;
// the header's version bytes can be overridden.
std::vector<char> archiveWithHeader(const std::string& dict, size_t dataBytes, const std::string& magic = "\x93NUMPY",
                                    char major = 1, char minor = 0)
{
    std::vector<char> npy = bytesOf(magic);
    npy.push_back(major);
    npy.push_back(minor);
    // The dictionary length goes in as two bytes, low byte first, so dict must stay below 65536
    // bytes. It is written as given, without the padding that create_npy_header adds.
    npy.push_back(char(dict.size() & 0xFF));
    npy.push_back(char(dict.size() >> 8));
    npy.insert(npy.end(), dict.begin(), dict.end());
    npy.resize(npy.size() + dataBytes, 0);
    // Build the ZIP records around it with the writer, then swap the entry's bytes in.
    std::vector<char> archive;
    numpy::ZipMember m;
    m.name = "a.npy";
    // Size and checksum are taken from the finished bytes, whatever dict or magic holds, so a bad
    // header sits inside an otherwise matching ZIP entry and is what the reader has to refuse.
    m.size = npy.size();
    m.crc = numpy::crc32_update(0, npy.data(), npy.size());
    const std::vector<char> local = numpy::zip_local_header(m, false);
    const std::vector<char> central = numpy::zip_central_record(m, false);
    archive.insert(archive.end(), local.begin(), local.end());
    archive.insert(archive.end(), npy.begin(), npy.end());
    // Taken before the directory is appended, since the end record must hold the place where the
    // directory starts.
    const size_t dirOffset = archive.size();
    archive.insert(archive.end(), central.begin(), central.end());
    const std::vector<char> end = numpy::zip_end_records(1, central.size(), dirOffset, false);
    archive.insert(archive.end(), end.begin(), end.end());
    return archive;
}

std::string dictFor(const std::string& descr, const std::string& shape)
{
    // The shape goes between the parentheses as it stands, so the caller writes the comma of a
    // one-element tuple: "5," gives (5,) and an empty text gives the scalar's ().
    return "{'descr': '" + descr + "', 'fortran_order': False, 'shape': (" + shape + "), }\n";
}

// Returns a one-entry archive "a.npy" with the five integers deflated. A declaredSize of 0 means
// the true size, 120 bytes; another value is written as the unpacked size though the stream does
// not give that many. With cut, only the first half of the packed bytes is kept.
std::vector<char> deflatedArchive(size_t declaredSize, bool cut)
{
    // A real deflated entry from zlib, then damaged as asked.
    std::vector<char> npy = numpy::create_npy_header<int64_t>({5});
    npy.insert(npy.end(), reinterpret_cast<const char*>(kFive), reinterpret_cast<const char*>(kFive) + 40);
    z_stream zs{};
    // The negative window size asks zlib for a raw deflate stream, the form a ZIP entry holds,
    // without zlib's own header and checksum.
    deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::vector<char> packed(256);
    zs.next_in = reinterpret_cast<Bytef*>(npy.data());
    zs.avail_in = uInt(npy.size());
    zs.next_out = reinterpret_cast<Bytef*>(packed.data());
    zs.avail_out = uInt(packed.size());
    // One call is enough: the 120 input bytes fit in the 256-byte buffer even if they do not
    // shrink, so Z_FINISH can end the stream here.
    deflate(&zs, Z_FINISH);
    packed.resize(zs.total_out);
    deflateEnd(&zs);
    if (cut)
        packed.resize(packed.size() / 2);
    if (declaredSize == 0)
        declaredSize = npy.size();
    // Serves as a frame only: its stored entry is 10 + 58 + 40 = 108 bytes long and is cut out
    // below, while the records around it are kept.
    std::vector<char> archive = archiveWithHeader(dictFor("<i8", "5,"), 40);
    // Replace the stored entry by the deflated bytes.
    const size_t entryStart = 35;
    // Read before anything is moved, because the old size tells where the directory begins: 35 +
    // 108 = 143. The tail from there on is copied before the resize drops it.
    const size_t entryBytes = u32(archive, 18);
    std::vector<char> tail(archive.begin() + std::ptrdiff_t(entryStart + entryBytes), archive.end());
    archive.resize(entryStart);
    archive.insert(archive.end(), packed.begin(), packed.end());
    const size_t dirOffset = archive.size();
    archive.insert(archive.end(), tail.begin(), tail.end());
    // The local header must now describe the new entry: method 8 is deflate, followed by the
    // packed and the declared size. The directory has moved with the change of length, so the end
    // record gets its new offset too.
    put16(archive, 8, 8);
    put32(archive, 18, uint32_t(packed.size()));
    put32(archive, 22, uint32_t(declaredSize));
    put32(archive, archive.size() - 22 + 16, uint32_t(dirOffset));
    return archive;
}

} // namespace

TEST(NpzCodec, DeflatedEntryOfOurOwnLoads)
{
    // 0 and false ask for an undamaged entry, which shows that the refusals expected of the other
    // deflated archives come from their damage and not from the way they are built.
    const numpy::npz_t arrays = numpy::npz_load(deflatedArchive(0, false));
    ASSERT_EQ(arrays.count("a"), 1u);
    EXPECT_EQ(std::memcmp(arrays.at("a").data<int64_t>(), kFive, sizeof kFive), 0);
}

TEST(NpzCodec, ReadFailuresThrowNumpyMessages)
{
    std::vector<char> good;
    numpy::add_to_npz(good, "x", kFive, {5});
    const std::vector<char> endOnly(good.end() - 22, good.end());
    std::vector<char> endOnlyZeroed = endOnly;
    // With both counts, the directory size and its offset at zero, the record describes an archive
    // without entries, so the refusal cannot come from a directory that is pointed at but absent.
    put16(endOnlyZeroed, 8, 0);
    put16(endOnlyZeroed, 10, 0);
    put32(endOnlyZeroed, 12, 0);
    put32(endOnlyZeroed, 16, 0);

    std::vector<char> comment = good;
    // The last two bytes of the end record are the comment length; it now claims 3 bytes, and none
    // follow.
    put16(comment, comment.size() - 2, 3);
    std::vector<char> unequal = good;
    // Makes the entry count for this disk 2 while the total stays 1.
    put16(unequal, unequal.size() - 22 + 8, 2);
    std::vector<char> zip64 = good;
    // Both counts get the same marker, so they still agree and it is the ZIP64 marker, not a
    // mismatch, that must be refused.
    put16(zip64, zip64.size() - 22 + 8, 0xFFFF);
    put16(zip64, zip64.size() - 22 + 10, 0xFFFF);
    std::vector<char> zip64Offset = good;
    put32(zip64Offset, zip64Offset.size() - 22 + 16, 0xFFFFFFFFu);
    std::vector<char> otherDisk = good;
    put16(otherDisk, otherDisk.size() - 22 + 4, 1);
    std::vector<char> entryMarkers = good;
    put32(entryMarkers, 18, 0xFFFFFFFFu);
    put32(entryMarkers, 22, 0xFFFFFFFFu);
    std::vector<char> fourGiB = deflatedArchive(0, false);
    // 0xFFFFFFF0 lies just below the marker 0xFFFFFFFF, so it reads as a real size of almost 4 GiB
    // and not as a sign of ZIP64.
    put32(fourGiB, 22, 0xFFFFFFF0u);
    put32(fourGiB, 18, 100);

    // Each row damages one thing, and an empty message means that only the prefix is checked. In
    // "data short" three 8-byte values need 24 bytes and 16 are there; in "product overflows" each
    // dimension is 2147483647, and the product of the three exceeds 64 bits; "longer than
    // deflated" declares 200 bytes for a stream that unpacks to 120.
    const struct {
        const char* what;
        std::vector<char> bytes;
        std::string message;
    } cases[] = {
        {"empty", {}, "numpy: unsafe vec iter access attempt"},
        {"end record only", endOnlyZeroed, "numpy: unsafe vec iter access attempt"},
        {"magic", archiveWithHeader(dictFor("<i8", "1,"), 8, "\x93NUMPZ"), "numpy: bad npy magic: \x93NUMPZ"},
        {"version 2.0", archiveWithHeader(dictFor("<i8", "1,"), 8, "\x93NUMPY", 2, 0),
         "numpy: bad npy major_version: 2"},
        {"version 1.1", archiveWithHeader(dictFor("<i8", "1,"), 8, "\x93NUMPY", 1, 1),
         "numpy: bad npy minor_version: 1"},
        {"cut deflate", deflatedArchive(0, true), "numpy: inflate failed"},
        {"longer than deflated", deflatedArchive(200, false), "numpy: inflate failed"},
        {"declared 4 GiB", fourGiB, ""},
        {"huge dimension", archiveWithHeader(dictFor("<i8", "99999999999,"), 8), "numpy: bad shape"},
        {"product overflows", archiveWithHeader(dictFor("<i8", "2147483647, 2147483647, 2147483647"), 8),
         "numpy: bad shape"},
        {"data short", archiveWithHeader(dictFor("<i8", "3,"), 16), "numpy: unsafe vec iter access attempt"},
        {"big endian", archiveWithHeader(dictFor(">i8", "1,"), 8), "numpy: unsupported byte order"},
        {"comment", comment, "numpy: unsupported zip archive"},
        {"unequal counts", unequal, "numpy: unsupported zip archive"},
        {"zip64 counts", zip64, "numpy: unsupported zip archive"},
        {"zip64 offset", zip64Offset, "numpy: unsupported zip archive"},
        {"other disk", otherDisk, "numpy: unsupported zip archive"},
        {"entry sizes 0xFFFFFFFF", entryMarkers, "numpy: unsupported zip archive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only std::runtime_error is caught: a std::bad_alloc from trying to reserve a declared
        // size is not one, and would fail the test.
        try {
            numpy::npz_load(c.bytes);
            ADD_FAILURE() << "no throw";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            // rfind with start 0 can match only at the beginning, so this tests the prefix.
            EXPECT_EQ(message.rfind("numpy: ", 0), 0u) << message;
            if (!c.message.empty()) {
                EXPECT_EQ(message, c.message);
            }
        }
    }
}

TEST(NpzCodec, NamesAndEmptyShapesAndTheAppendGuard)
{
    // "()" is a scalar: empty shape, one value; a two-character name keeps its whole name.
    std::vector<char> scalar = archiveWithHeader(dictFor("<f8", ""), 8);
    // The empty shape has a product of 1, so the entry carries one 8-byte value.
    numpy::npz_t arrays = numpy::npz_load(scalar);
    ASSERT_EQ(arrays.count("a"), 1u);
    EXPECT_TRUE(arrays.at("a").shape.empty());
    EXPECT_EQ(arrays.at("a").num_vals, 1u);

    // An end record carrying ZIP64 markers is not appended to.
    std::vector<char> npz;
    numpy::add_to_npz(npz, "x", kFive, {5});
    // Both counts are set, as a ZIP64 writer would leave them, while the length of the archive
    // stays the same.
    put16(npz, npz.size() - 22 + 8, 0xFFFF);
    put16(npz, npz.size() - 22 + 10, 0xFFFF);
    const std::vector<char> before = npz;
    // A refused append must return false, report the reason and leave the caller's buffer as it
    // was; the copy taken just before shows that nothing was cut off or added first.
    const QuandorTest::Captured c = QuandorTest::capture([&] { EXPECT_FALSE(numpy::add_to_npz(npz, "y", kSix, {6})); });
    EXPECT_TRUE(c.has("numpy: add_to_npz bad directory")) << c.out;
    EXPECT_EQ(npz, before);
}
