/*
 * Writes NPZ archives, the ZIP files of NPY arrays that NumPy loads, into temporary folders and
 * checks them in two ways. One is the text describeArchive gives for an archive, compared with a
 * fixed expectation; the other reads header fields at fixed byte offsets through the little-endian
 * helpers u16, u32 and u64. The sample writer and its expected description are a pair, shared by
 * the plain, ZIP64 and failed-append tests. Sizes and offsets past 32 bits are tested on the
 * header builders directly, so no huge file is needed. The ZIP64 switch is state shared by later
 * saves, so a scope guard turns it off again.
 */
#include "Shared/Base/numpy.h"

#include "Shared/Base/Errors.h"

#include "Capture.h"
#include "FileContents.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>

using namespace Velmora;

namespace {

using namespace QuandorTest;

// Reads two bytes, low byte first: 0x14 0x00 gives 20. The uint8_t casts matter because a plain
// char may be signed, and a byte such as 0x93 would otherwise spread its sign over the upper bits.
// Nothing checks the range, so the caller keeps at + 1 inside the string.
uint32_t u16(const std::string& b, size_t at)
{
    return uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8);
}

uint32_t u32(const std::string& b, size_t at)
{
    return u16(b, at) | (u16(b, at + 2) << 16);
}

// Both halves are widened before the shift, because shifting a 32-bit value by 32 is undefined.
uint64_t u64(const std::string& b, size_t at)
{
    return uint64_t(u32(b, at)) | (uint64_t(u32(b, at + 4)) << 32);
}

// Forces ZIP64 records for as long as the object lives. The destructor also runs when a failed
// assertion leaves the scope early, so later tests don't inherit the switch. It sets false rather
// than the earlier value, so these guards must not be nested.
struct ForceZip64 {
    ForceZip64() { numpy::force_zip64(true); }
    ~ForceZip64() { numpy::force_zip64(false); }
};

// The two extremes of the type show a wrong width or sign. The minimum is written as a subtraction
// because 2147483648 doesn't fit an int literal.
const int32_t kI32[6] = {1, -2, 3, 2147483647, -2147483647 - 1, 0};
// Both values lie beyond 32 bits (2^32 is 4294967296), so a cut to four bytes would show.
const int64_t kI64[2] = {-9000000000LL, 9000000000LL};
const float kF32[4] = {0.5f, -1.25f, 3.0f, 1e-3f};
const double kF64[3] = {0.1, -2.5, 1e300};

// The first save uses "w" to start afresh and the others append, so the members stand in the order
// the expected description names them. A failed ASSERT returns from this helper alone; the calling
// test goes on and fails at its own comparison.
void writeSample(const std::string& path)
{
    ASSERT_TRUE(numpy::npz_save(path, "i32", kI32, {6}, "w"));
    ASSERT_TRUE(numpy::npz_save(path, "i32_2d", kI32, {2, 3}, "a"));
    ASSERT_TRUE(numpy::npz_save(path, "i64", kI64, {2}, "a"));
    ASSERT_TRUE(numpy::npz_save(path, "f32", kF32, {2, 2}, "a"));
    ASSERT_TRUE(numpy::npz_save(path, "f64", kF64, {3, 1}, "a"));
    // A zero dimension makes the element count 0 x 4 = 0, so the member holds a header and no
    // values, whatever the pointer leads to.
    ASSERT_TRUE(numpy::npz_save(path, "empty", kF32, {0, 4}, "a"));
    // The text mixes a valid two-byte UTF-8 character with a lone 0xFF, which is not valid UTF-8.
    // The expected description shows that byte read back as the character U+00FF, giving seven
    // characters in all.
    ASSERT_TRUE(numpy::npz_save(path, "text", std::string("h\xC3\xA9llo \xFF"), "a"));
}

// Must change together with writeSample. The f32 value 1e-3 appears as 0.0010000000474974513
// because the nearest float is printed with double precision.
const char* const kSampleDescription =
    "testzip None\n"
    "names i32.npy,i32_2d.npy,i64.npy,f32.npy,f64.npy,empty.npy,text.npy\n"
    "i32 <i4 (6,) [1, -2, 3, 2147483647, -2147483648, 0]\n"
    "i32_2d <i4 (2, 3) [1, -2, 3, 2147483647, -2147483648, 0]\n"
    "i64 <i8 (2,) [-9000000000, 9000000000]\n"
    "f32 <f4 (2, 2) [0.5, -1.25, 3.0, 0.0010000000474974513]\n"
    "f64 <f8 (3, 1) [0.1, -2.5, 1e+300]\n"
    "empty <f4 (0, 4) []\n"
    "text <U7 (1,) ['h\xC3\xA9llo \xC3\xBF']\n";

} // namespace

TEST(NumpyTest, ArchivesLoadInNumpyWithTheirTypesShapesAndValues)
{
    QuandorTest::TempDir dir;
    const std::string path = (dir / "a.npz").string();
    writeSample(path);
    EXPECT_EQ(describeArchive(path), kSampleDescription);

    // Every NPY header is padded to 16 bytes and ends in a line feed.
    const std::string b = readFile(path);
    size_t at = 0;
    int members = 0;
    // Walks the local headers from the start of the file; the loop ends at the first other
    // signature, which is where the central directory begins.
    while (u32(b, at) == 0x04034b50) {
        // The 30 fixed bytes are followed by the name and the extra field, whose lengths stand at
        // offsets 26 and 28.
        const size_t data = at + 30 + u16(b, at + 26) + u16(b, at + 28);
        ASSERT_EQ(b.compare(data, 6, "\x93NUMPY"), 0);
        // Ten bytes come before the dictionary: six of magic, two of version and two holding the
        // length read here.
        const size_t headerLength = 10 + u16(b, data + 8);
        EXPECT_EQ(headerLength % 16, 0u);
        EXPECT_EQ(b[data + headerLength - 1], '\n');
        // The next member starts right behind this one's data. The step relies on the 32-bit size
        // field holding the real size, which a ZIP64 member's does not.
        at = data + u32(b, at + 18);
        ++members;
    }
    // Without this count, a walk that stopped early or never began would pass.
    EXPECT_EQ(members, 7);
}

TEST(NumpyTest, NpyHeaderLayout)
{
    struct Case {
        const char* descr;
        std::vector<size_t> shape;
        const char* dictionary; // without the padding
    };
    const std::vector<Case> cases = {
        {"<i8", {3}, "{'descr': '<i8', 'fortran_order': False, 'shape': (3,), }"},
        {"<f4", {2, 5}, "{'descr': '<f4', 'fortran_order': False, 'shape': (2, 5), }"},
        {"<f8", {4, 1, 7}, "{'descr': '<f8', 'fortran_order': False, 'shape': (4, 1, 7), }"},
        // 10 + 70 is a multiple of 16 already: a whole 16 bytes of padding.
        {"<i4", {100000, 1000000}, "{'descr': '<i4', 'fortran_order': False, 'shape': (100000, 1000000), }"},
        // One byte short of a multiple: the padding is the line feed alone.
        {"<i4", {100000, 100000}, "{'descr': '<i4', 'fortran_order': False, 'shape': (100000, 100000), }"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dictionary);
        const std::vector<char> h = numpy::npy_header(c.descr, c.shape);
        const std::string text(h.begin(), h.end());
        const std::string dict(c.dictionary);
        // The padding is 1 to 16 bytes, never 0, since the line feed needs a place. A dictionary
        // of 70 bytes gives 80 % 16 = 0 and so 16 bytes, 96 in total; one of 69 gives 79 % 16 = 15
        // and so 1 byte, 80 in total.
        const size_t pad = 16 - (10 + dict.size()) % 16;
        ASSERT_EQ(text.size(), 10 + dict.size() + pad);
        EXPECT_EQ(text.size() % 16, 0u);
        // The explicit length keeps the final zero byte, at which a plain C string would end.
        EXPECT_EQ(text.substr(0, 8), std::string("\x93NUMPY\x01\x00", 8));
        // The stored length leaves out the ten leading bytes: 70 + 16 = 86 for the 96-byte header.
        EXPECT_EQ(u16(text, 8), dict.size() + pad);
        EXPECT_EQ(text.substr(10, dict.size()), dict);
        EXPECT_EQ(text.substr(10 + dict.size()), std::string(pad - 1, ' ') + "\n");
    }
    EXPECT_EQ(numpy::npy_header("<i4", {100000, 1000000}).size(), 96u);
    EXPECT_EQ(numpy::npy_header("<i4", {100000, 100000}).size(), 80u);
}

TEST(NumpyTest, ZipRecordsByteForByte)
{
    QuandorTest::TempDir dir;
    const std::string path = (dir / "one.npz").string();
    ASSERT_TRUE(numpy::npz_save(path, "ab", kI64, {2}, "w"));
    const std::string b = readFile(path);
    const std::vector<char> header = numpy::npy_header("<i8", {2});
    const uint64_t size = header.size() + 16;
    const std::string name = "ab.npy";
    // With an 80-byte NPY header the member is 96 bytes, so the file is 30 + 6 + 96 + 46 + 6 + 22
    // = 206 bytes, leaving no room for gaps or extra fields.
    ASSERT_EQ(b.size(), 30 + name.size() + size + 46 + name.size() + 22);

    // Local header.
    EXPECT_EQ(u32(b, 0), 0x04034b50u);
    EXPECT_EQ(u16(b, 4), 20u);
    EXPECT_EQ(u16(b, 6), 0u);
    // Method 0 means stored without compression, which is why both size fields below hold the same
    // number.
    EXPECT_EQ(u16(b, 8), 0u);
    // Time and date are zero, so the same input gives the same bytes whenever it is saved.
    EXPECT_EQ(u32(b, 10), 0u);
    const std::string member = b.substr(30 + name.size(), size);
    // zlib serves as a reference independent of the library's own checksum. The sum covers the NPY
    // header and the values together.
    const uint32_t crc = uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(member.data()), uInt(member.size())));
    EXPECT_EQ(u32(b, 14), crc);
    EXPECT_EQ(u32(b, 18), size);
    EXPECT_EQ(u32(b, 22), size);
    EXPECT_EQ(u16(b, 26), name.size());
    EXPECT_EQ(u16(b, 28), 0u);
    EXPECT_EQ(b.substr(30, name.size()), name);
    EXPECT_EQ(member.substr(0, header.size()), std::string(header.begin(), header.end()));
    // Compares with the array as it lies in memory, which matches "<i8" on a little-endian host.
    EXPECT_EQ(member.substr(header.size()), std::string(reinterpret_cast<const char*>(kI64), 16));

    // Central directory record: bytes 4-29 of the local header behind "version made by".
    const size_t cd = 30 + name.size() + size;
    EXPECT_EQ(u32(b, cd), 0x02014b50u);
    EXPECT_EQ(u16(b, cd + 4), 20u);
    EXPECT_EQ(b.substr(cd + 6, 26), b.substr(4, 26));
    EXPECT_EQ(b.substr(cd + 32, 10), std::string(10, '\0'));
    EXPECT_EQ(u32(b, cd + 42), 0u);
    EXPECT_EQ(b.substr(cd + 46, name.size()), name);

    // End record.
    const size_t end = cd + 46 + name.size();
    EXPECT_EQ(u32(b, end), 0x06054b50u);
    EXPECT_EQ(u32(b, end + 4), 0u);
    EXPECT_EQ(u16(b, end + 8), 1u);
    EXPECT_EQ(u16(b, end + 10), 1u);
    EXPECT_EQ(u32(b, end + 12), 46 + name.size());
    EXPECT_EQ(u32(b, end + 16), cd);
    EXPECT_EQ(u16(b, end + 20), 0u);

    // Appending leaves every byte before the old directory as it was.
    ASSERT_TRUE(numpy::npz_save(path, "c", kF32, {4}, "a"));
    const std::string a = readFile(path);
    EXPECT_EQ(a.substr(0, cd), b.substr(0, cd));
    // The new member's local header takes the place where the old directory began, here offset
    // 132.
    EXPECT_EQ(u32(a, cd), 0x04034b50u);
    const size_t end2 = a.size() - 22;
    EXPECT_EQ(u16(a, end2 + 10), 2u);
    const size_t cd2 = u32(a, end2 + 16);
    // The first member's directory record moves to the new directory unchanged, since its offset
    // still holds; the second record follows it and points to the old directory's place.
    EXPECT_EQ(a.substr(cd2, 46 + name.size()), b.substr(cd, 46 + name.size()));
    EXPECT_EQ(u32(a, cd2 + 46 + name.size() + 42), cd);
}

TEST(NumpyTest, WriteReplacesAndAppendExtends)
{
    QuandorTest::TempDir dir;
    const std::string path = (dir / "m.npz").string();
    // "a" on a missing file creates the archive.
    ASSERT_TRUE(numpy::npz_save(path, "x", kI32, {2}, "a"));
    ASSERT_TRUE(numpy::npz_save(path, "y", kI32, {1}, "a"));
    EXPECT_EQ(describeArchive(path), "testzip None\nnames x.npy,y.npy\nx <i4 (2,) [1, -2]\ny <i4 (1,) [1]\n");
    ASSERT_TRUE(numpy::npz_save(path, "z", kF64, {1}, "w"));
    EXPECT_EQ(describeArchive(path), "testzip None\nnames z.npy\nz <f8 (1,) [0.1]\n");
}

TEST(NumpyTest, RefusalsReportOnceAndLeaveFilesAlone)
{
    QuandorTest::TempDir dir;
    const std::string text = (dir / "notes.txt").string();
    std::ofstream(text) << "not an archive at all, but long enough to hold an end record\n";
    const std::string textBefore = readFile(text);

    const std::string good = (dir / "good.npz").string();
    ASSERT_TRUE(numpy::npz_save(good, "x", kI32, {2}, "w"));
    const std::string commented = (dir / "commented.npz").string();
    {
        std::string bytes = readFile(good);
        // The comment length is the last two bytes of the end record, so this sets its low byte.
        // The result is a well-formed ZIP whose end record no longer fills the last 22 bytes, and
        // an append must refuse it.
        bytes[bytes.size() - 2] = 3; // comment length 3
        bytes += "abc";
        std::ofstream(commented, std::ios::binary) << bytes;
    }
    const std::string trailing = (dir / "trailing.npz").string();
    std::ofstream(trailing, std::ios::binary) << readFile(good) << "junk";

    struct Case {
        std::string path;
        std::string mode;
        std::string name;
    };
    const std::vector<Case> cases = {
        {(dir / "missing" / "x.npz").string(), "w", "x"},
        {(dir / "missing" / "x.npz").string(), "a", "x"},
        {dir.str(), "a", "x"},
        {text, "a", "x"},
        {commented, "a", "x"},
        {trailing, "a", "x"},
        {(dir / "new.npz").string(), "r", "x"},
        {(dir / "new.npz").string(), "w", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + c.mode);
        const std::string before = readFile(c.path);
        // Starts as true so that the false expected below can come from the call alone.
        bool ok = true;
        const auto reports = capture([&] { ok = numpy::npz_save(c.path, c.name, kI32, {2}, c.mode); }).messages();
        EXPECT_FALSE(ok);
        EXPECT_EQ(reports.size(), 1u);
        EXPECT_EQ(readFile(c.path), before);
    }
    EXPECT_EQ(readFile(text), textBefore);
    // Opening for reading creates nothing, so a failed open shows that neither the unknown mode
    // nor the empty name left a file behind.
    EXPECT_FALSE(std::ifstream((dir / "new.npz").string()).good());
}

TEST(NumpyTest, Zip64RecordsLoadInNumpy)
{
    QuandorTest::TempDir dir;
    const std::string path = (dir / "z64.npz").string();
    {
        ForceZip64 force;
        writeSample(path);
    }
    EXPECT_EQ(describeArchive(path), kSampleDescription);

    const std::string b = readFile(path);
    // Local header: sizes in the ZIP64 extra field.
    EXPECT_EQ(u16(b, 4), 45u);
    EXPECT_EQ(u32(b, 18), 0xFFFFFFFFu);
    EXPECT_EQ(u32(b, 22), 0xFFFFFFFFu);
    // The extra field is a 4-byte head, with id 1 and length 16, and two 8-byte sizes.
    EXPECT_EQ(u16(b, 28), 20u);
    const size_t extra = 30 + u16(b, 26);
    EXPECT_EQ(u16(b, extra), 1u);
    EXPECT_EQ(u16(b, extra + 2), 16u);
    const uint64_t size = u64(b, extra + 4);
    EXPECT_EQ(u64(b, extra + 12), size);
    // Six int32 values take 24 bytes behind the 80-byte header, so the size is 104.
    EXPECT_EQ(size, numpy::npy_header("<i4", {6}).size() + 24);

    // End: ZIP64 end record, locator, then the classic record holding only markers.
    const size_t end = b.size() - 22;
    EXPECT_EQ(u32(b, end), 0x06054b50u);
    EXPECT_EQ(u16(b, end + 8), 0xFFFFu);
    EXPECT_EQ(u32(b, end + 12), 0xFFFFFFFFu);
    EXPECT_EQ(u32(b, end + 16), 0xFFFFFFFFu);
    // The records are found backwards from the end of the file: 22 bytes of classic record, 20 of
    // locator, 56 of ZIP64 record.
    const size_t locator = end - 20;
    EXPECT_EQ(u32(b, locator), 0x07064b50u);
    const size_t record = locator - 56;
    EXPECT_EQ(u64(b, locator + 8), record);
    EXPECT_EQ(u32(b, record), 0x06064b50u);
    EXPECT_EQ(u64(b, record + 32), 7u);
    // Directory offset plus directory size must give the record's own position, so the directory
    // ends exactly where the record starts.
    EXPECT_EQ(u64(b, record + 48) + u64(b, record + 40), record);

    // A ZIP64 archive is extended like any other, also without the switch.
    ASSERT_TRUE(numpy::npz_save(path, "more", kI64, {1}, "a"));
    const std::string out = describeArchive(path);
    EXPECT_NE(out.find("testzip None\n"), std::string::npos);
    EXPECT_NE(out.find("more <i8 (1,) [-9000000000]\n"), std::string::npos);
    const size_t directory = size_t(u64(b, record + 48));
    EXPECT_EQ(readFile(path).substr(0, directory), b.substr(0, directory));
}

TEST(NumpyTest, Crc32ContinuesAcrossPieces)
{
    const std::string text = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(numpy::crc32_update(0, text.data(), text.size()), 0x414FA339u);
    // The result of one call is the seed of the next: 10 bytes, then the other 33, must give the
    // same sum as all 43 at once.
    const uint32_t first = numpy::crc32_update(0, text.data(), 10);
    EXPECT_EQ(numpy::crc32_update(first, text.data() + 10, text.size() - 10), 0x414FA339u);
}

TEST(NumpyTest, Zip64FieldsOnlyWhereThe32BitFieldsOverflow)
{
    // 5 x 2^30 is 5368709120, above the 32-bit limit of 4294967295.
    const uint64_t far = uint64_t(5) << 30;
    auto text = [](const std::vector<char>& v) { return std::string(v.begin(), v.end()); };
    struct Case {
        uint64_t size, offset;
        size_t localExtra, centralExtra;
    };
    // An extra field costs 4 bytes plus 8 for each value moved into it. A far offset alone gives
    // 12 in the central record and 0 in the local header, which has no offset field; two sizes
    // give 20, and sizes with offset 28. The value 0xFFFFFFFF is itself the marker, so it has to
    // move too, while 0xFFFFFFFE still fits.
    const std::vector<Case> cases = {
        {10, 1000, 0, 0},
        {10, far, 0, 12},
        {far, 0, 20, 20},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 20, 28},
        {0xFFFFFFFEu, 0xFFFFFFFEu, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " at " + std::to_string(c.offset));
        numpy::ZipMember m{"a.npy", 7, c.size, c.offset};
        const std::string local = text(numpy::zip_local_header(m, false));
        const std::string central = text(numpy::zip_central_record(m, false));
        // The fixed parts are 30 and 46 bytes, plus the five of "a.npy".
        ASSERT_EQ(local.size(), 35 + c.localExtra);
        ASSERT_EQ(central.size(), 51 + c.centralExtra);
        EXPECT_EQ(u32(local, 18), c.localExtra ? 0xFFFFFFFFu : uint32_t(c.size));
        EXPECT_EQ(u32(central, 20), c.centralExtra >= 20 ? 0xFFFFFFFFu : uint32_t(c.size));
        const bool farOffset = c.offset >= 0xFFFFFFFFu;
        EXPECT_EQ(u32(central, 42), farOffset ? 0xFFFFFFFFu : uint32_t(c.offset));
        if (c.centralExtra) {
            EXPECT_EQ(u16(central, 51), 1u);
            EXPECT_EQ(u16(central, 53), c.centralExtra - 4);
            // The offset comes after the sizes, so the last eight bytes hold it when it is far,
            // and a size otherwise.
            EXPECT_EQ(u64(central, 51 + c.centralExtra - 8), farOffset ? c.offset : c.size);
        }
    }
    EXPECT_EQ(numpy::zip_end_records(3, 100, 1000, false).size(), 22u);
    EXPECT_EQ(numpy::zip_end_records(3, 100, far, false).size(), 98u);
    // 70000 entries exceed the 16-bit count, which alone calls for the ZIP64 records: 56 + 20 + 22
    // = 98 bytes.
    EXPECT_EQ(numpy::zip_end_records(70000, 100, 1000, false).size(), 98u);
    const std::string end = text(numpy::zip_end_records(3, 100, far, false));
    EXPECT_EQ(u64(end, 48), far);
    // The locator follows the 56-byte record and gives that record's position: the directory's
    // offset plus its 100 bytes.
    EXPECT_EQ(u64(end, 56 + 8), far + 100);
}

// The append runs in the child process of EXPECT_EXIT, so the file-size limit and the ignored
// signal end with it. Ignoring SIGXFSZ turns a write past the limit into an error the save can
// handle instead of a killed process. The 800000 bytes of values can't fit in the 500 spare bytes.
// The child exits with 0 if the save returned false and said the archive was left as it was, and
// with 3 otherwise.
TEST(NumpyTest, AFailedAppendLeavesTheArchiveReadable)
{
    QuandorTest::TempDir dir;
    const std::string path = (dir / "full.npz").string();
    writeSample(path);
    const std::string before = readFile(path);
    // A file-size limit just above the archive makes the append run out of room half-way.
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit;
            limit.rlim_cur = limit.rlim_max = before.size() + 500;
            setrlimit(RLIMIT_FSIZE, &limit);
            std::vector<double> big(100000, 1.0);
            testing::internal::CaptureStdout();
            const bool ok = numpy::npz_save(path, "big", big.data(), {big.size()}, "a");
            const std::string out = testing::internal::GetCapturedStdout();
            std::exit(!ok && out.find("archive left as it was") != std::string::npos ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
    // Checked in the parent, on the file as the ended child left it.
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(describeArchive(path), kSampleDescription);
}
