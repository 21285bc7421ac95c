/*
 * Pins down the byte format of Location records and lists, and how their readers treat damaged
 * input. Points built by small helpers are serialized, compared with hand-built bytes or read
 * back, and compared field by field. The rejection tests overwrite single integers at fixed
 * offsets in a valid buffer, then check the captured messages and what is left in the result.
 * Readers start at the buffer's current position, so it is set to 0 between writing and reading.
 * The last test repeats the list round trip through files.
 */
#include "Shared/Geometry/Location.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/QuandorFileSystem.h"

#include "Capture.h"
#include "RecordBytes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;
using List = std::vector<std::shared_ptr<Location>>;

// Attributes and arrays stay empty, so a one-character name gives a 49-byte record: 8 bytes of
// magic and version, 24 of coordinates, 9 of name and 8 for two zero counts. The offsets in the
// rejection tests depend on this.
std::shared_ptr<Location> point(const std::string& name, double x, double y, double z)
{
    auto l = std::make_shared<Location>();
    l->m_name = name;
    l->m_x = x;
    l->m_y = y;
    l->m_z = z;
    return l;
}

// A location with two attributes and a 12-sample array.
std::shared_ptr<Location> richPoint()
{
    auto l = point("Well 7", 512345.5, 6712345.25, 88.125);
    l->m_attributes["depth"] = 41.5f;
    l->m_attributes["velocity"] = 1800.25f;
    auto profile = Array_Float_1D::instance(12);
    for (int k = 0; k < 12; ++k)
        profile->m_data[k] = 300.0f + 25.0f * k;
    profile->m_name = "Vz";
    l->m_arrays["profile"] = profile;
    return l;
}

// Compares exactly, without tolerance, because a round trip must keep every bit.
// m_attributesLoaded is left out on purpose of the comparison: it may differ between source and
// copy, and callers check it themselves.
void expectSame(const Location& a, const Location& b)
{
    EXPECT_EQ(a.m_x, b.m_x);
    EXPECT_EQ(a.m_y, b.m_y);
    EXPECT_EQ(a.m_z, b.m_z);
    EXPECT_EQ(a.m_name, b.m_name);
    EXPECT_EQ(a.m_attributes, b.m_attributes);
    // The loop below walks only a's arrays, so equal sizes are needed to rule out extra entries in
    // b.
    ASSERT_EQ(a.m_arrays.size(), b.m_arrays.size());
    for (const auto& [name, array] : a.m_arrays) {
        ASSERT_TRUE(b.m_arrays.count(name));
        const auto& other = b.m_arrays.at(name);
        // Must stop here on a mismatch, or memcmp would read past the end of the shorter array.
        ASSERT_EQ(array->m_length, other->m_length);
        EXPECT_EQ(std::memcmp(array->m_data, other->m_data, 4 * array->m_length), 0);
        EXPECT_EQ(array->m_name, other->m_name);
    }
}

} // namespace

TEST(Location, RecordBytesWithAttributesInKeyOrder)
{
    Location l;
    l.m_x = 1;
    l.m_y = 2;
    l.m_z = 3;
    l.m_name = "P";
    // Inserted as c, a, b while the expected bytes list a, b, c, so insertion order must not reach
    // the record.
    l.m_attributes["c"] = 3;
    l.m_attributes["a"] = 1;
    l.m_attributes["b"] = 2;
    // The record takes 88 bytes, so serializing has to grow this buffer.
    auto buffer = Buffer::instance(10);
    l.serialize(buffer);

    Bytes expected = le<int32_t>(1099822);
    put<int32_t>(expected, 1000);
    put<double>(expected, 1);
    put<double>(expected, 2);
    put<double>(expected, 3);
    str(expected, "P");
    put<int32_t>(expected, 3);
    for (const char* name : {"a", "b", "c"}) {
        str(expected, name);
        // Maps the name to the value set above: "a" gives 1, "b" 2 and "c" 3. The float type makes
        // put append four bytes.
        const float v = static_cast<float>(name[0] - 'a' + 1);
        put(expected, v);
    }
    put<int32_t>(expected, 0);
    // Checked first because the next line reads expected.size() bytes from the raw array.
    ASSERT_EQ(buffer->m_position, expected.size());
    EXPECT_EQ(Bytes(buffer->m_array, buffer->m_array + expected.size()), expected);
}

TEST(Location, RoundTripAndClone)
{
    auto source = richPoint();
    // Set so that the false values checked below prove that neither the record nor the clone
    // carries the flag.
    source->m_attributesLoaded = true;
    auto buffer = Buffer::instance(100);
    source->serialize(buffer);
    const uint64_t end = buffer->m_position;
    point("next", 0, 0, 0)->serialize(buffer); // the reader stops at the end of its record

    buffer->m_position = 0;
    Location read(buffer);
    EXPECT_EQ(buffer->m_position, end);
    expectSame(*source, read);
    EXPECT_FALSE(read.m_attributesLoaded);
    // Reads on from where the first record ended, so it also fails if that read stopped short or
    // ran over.
    EXPECT_EQ(Location(buffer).m_name, "next");

    auto copy = source->clone();
    expectSame(*source, *copy);
    EXPECT_FALSE(copy->m_attributesLoaded);
    // Changing the clone must not reach the source. Sample 3 of the source stays 300 + 25 * 3 =
    // 375, which would read -1 if both shared one array.
    copy->m_arrays["profile"]->m_data[3] = -1;
    copy->m_attributes["depth"] = 0;
    EXPECT_EQ(source->m_arrays["profile"]->m_data[3], 375.0f);
    EXPECT_EQ(source->m_attributes["depth"], 41.5f);

    // An entry without an array is left out of the record.
    source->m_arrays["empty"] = nullptr;
    copy = source->clone();
    EXPECT_EQ(copy->m_arrays.size(), 1u);
    EXPECT_EQ(copy->m_arrays.count("profile"), 1u);
}

TEST(Location, ListBufferBytes)
{
    auto buffer = Location::list_toBuffer({point("L", 10.5, -20.25, 3)});
    ASSERT_EQ(buffer->m_arrayLength, 1000u);
    // The list header is three integers: marker, version 1000 and entry count 1. The record's own
    // magic and version follow at offset 12.
    Bytes expected = {0x32, 0x63, 0x04, 0x00, 0xe8, 0x03, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                      0x2e, 0xc8, 0x10, 0x00, 0xe8, 0x03, 0x00, 0x00};
    put<double>(expected, 10.5);
    put<double>(expected, -20.25);
    put<double>(expected, 3);
    append(expected, Bytes{0x49, 0xc7, 0x0c, 0x00, 0x01, 0x00, 0x00, 0x00, 0x4c});
    put<int32_t>(expected, 0);
    put<int32_t>(expected, 0);
    // Only 12 + 49 = 61 bytes carry data; the other 939 of the allocation must be zero.
    expected.resize(1000, 0);
    EXPECT_EQ(Bytes(buffer->m_array, buffer->m_array + 1000), expected);

    // A list that outgrows the first allocation still reads back whole.
    List many;
    // Every seventh entry, from k = 0 to 35, is a rich one, so record sizes vary and an error in
    // one record's length would misplace those after it.
    for (int k = 0; k < 40; ++k)
        many.push_back(k % 7 == 0 ? richPoint() : point("p" + std::to_string(k), k, -k, 0.5 * k));
    buffer = Location::list_toBuffer(many);
    EXPECT_GT(buffer->m_arrayLength, 1000u);
    buffer->m_position = 0;
    List back;
    Location::list_fromBuffer(buffer, back);
    ASSERT_EQ(back.size(), many.size());
    for (size_t k = 0; k < many.size(); ++k)
        expectSame(*many[k], *back[k]);
}

TEST(Location, ListRoundTripAndNullEntries)
{
    List list = {point("a", 1, 2, 3), nullptr, richPoint(), point("c", 7, 8, 9)};
    std::shared_ptr<Buffer> buffer;
    const Captured out = capture([&] { buffer = Location::list_toBuffer(list); });
    EXPECT_EQ(out.messages(), std::vector<std::string>{"nullptr"});
    // The count at offset 8 leaves out the null entry: 3, not 4.
    EXPECT_EQ(buffer->getInt32(8), 3);

    buffer->m_position = 0;
    // The stale entry must be gone afterwards, since reading replaces the list instead of
    // appending to it.
    List back = {point("stale", 0, 0, 0)};
    Location::list_fromBuffer(buffer, back);
    ASSERT_EQ(back.size(), 3u);
    expectSame(*list[0], *back[0]);
    // Entries after the null move up by one, so list[2] comes back as back[1].
    expectSame(*list[2], *back[1]);
    expectSame(*list[3], *back[2]);

    buffer = Location::list_toBuffer({});
    EXPECT_EQ(buffer->m_arrayLength, 1000u);
    buffer->m_position = 0;
    // back still holds three entries from the previous read, so this shows that an empty list
    // clears it.
    Location::list_fromBuffer(buffer, back);
    EXPECT_TRUE(back.empty());
}

TEST(Location, RejectedRecords)
{
    // Single records: magic, version, and counts beyond the bytes left.
    struct RecordCase {
        const char* name;
        // Receives the buffer at position 0 and must leave it there, because the constructor reads
        // from the current position.
        std::function<void(Buffer&)> damage;
        std::string report;
    };
    // Record of point("L", ...): name marker at 32, its length at 36, attribute count at 41,
    // array count at 45.
    const std::vector<RecordCase> records = {
        {"magic", [](Buffer& b) { poke(b, 0, 1099823); }, "magic"},
        {"version", [](Buffer& b) { poke(b, 4, 1001); }, "version"},
        {"name marker", [](Buffer& b) { poke(b, 32, 7); }, "bad string"},
        {"name length", [](Buffer& b) { poke(b, 36, 5000); }, "bad length"},
        {"attribute count", [](Buffer& b) { poke(b, 41, INT32_MAX); }, "bad length"},
        {"array count", [](Buffer& b) { poke(b, 45, 3); }, "bad string"},
        {"array record", [](Buffer& b) {
             // Announces one array and writes its name and first two integers from offset 49,
             // where the intact record ended. The rest of the array record is never written.
             poke(b, 45, 1);
             b.m_position = 49;
             b.putStdString("a");
             b.putInt32(6533099);
             b.putInt32(1000);
             // The put calls moved the position, so it goes back to the start of the record.
             b.m_position = 0;
         }, "bad length"},
    };
    for (const auto& c : records) {
        auto buffer = Buffer::instance(100);
        point("L", 1, 2, 3)->serialize(buffer);
        buffer->m_position = 0;
        c.damage(*buffer);
        std::shared_ptr<Location> read;
        // A rejected record does not throw: construction completes and leaves an object whose
        // fields can be inspected.
        const Captured out = capture([&] { read = std::make_shared<Location>(buffer); });
        EXPECT_EQ(out.messages(), std::vector<std::string>{c.report}) << c.name;
        EXPECT_TRUE(read->m_name.empty()) << c.name;
        // The record holds x = 1 ahead of the name, so damage at offset 32 or later must also
        // leave no coordinate behind.
        EXPECT_EQ(read->m_x, 0) << c.name;
        EXPECT_TRUE(read->m_attributes.empty()) << c.name;
        if (c.report == "magic" || c.report == "version") {
            // Both leading integers are consumed before the record is given up, whichever of them
            // is wrong.
            EXPECT_EQ(buffer->m_position, 8u) << c.name;
        }
    }
}

TEST(Location, RecordCutInsideAStringHeaderIsRejectedWithoutGrowing)
{
    // The record ends two bytes into the name's 8-byte header (marker at 32): the check must look
    // at the bytes left before reading the header, which would grow the buffer.
    auto whole = Buffer::instance(100);
    point("L", 1, 2, 3)->serialize(whole);
    auto cut = std::make_shared<Buffer>(whole->m_array, 34);
    std::shared_ptr<Location> read;
    const Captured out = capture([&] { read = std::make_shared<Location>(cut); });
    EXPECT_EQ(out.messages(), std::vector<std::string>{"bad length"});
    EXPECT_TRUE(read->m_name.empty());
    // Still 34 bytes: the failed read did not enlarge the buffer.
    EXPECT_EQ(cut->m_arrayLength, 34u);
}

TEST(Location, RejectedLists)
{
    List three = {point("a", 1, 0, 0), point("b", 2, 0, 0), point("c", 3, 0, 0)};
    // entries is the list size expected after reading and reports the exact messages. A wrong list
    // marker or a negative count gives an empty list silently.
    struct Case {
        const char* name;
        std::function<void(Buffer&)> damage;
        size_t entries;
        std::vector<std::string> reports;
    };
    // Offsets 0, 4 and 8 are the list header and 12 is the first record's magic. With a count of
    // 6, the fourth record would start at 12 + 3 * 49 = 159, in the zero bytes after the data, so
    // its magic fails. Damaged records still take up an entry, hence sizes 3 and 6.
    const std::vector<Case> cases = {
        {"not a list", [](Buffer& b) { poke(b, 0, 287539); }, 0, {}},
        {"version", [](Buffer& b) { poke(b, 4, 999); }, 0, {"Version"}},
        {"count", [](Buffer& b) { poke(b, 8, INT32_MAX); }, 0, {"bad length"}},
        {"negative count", [](Buffer& b) { poke(b, 8, -4); }, 0, {}},
        // Every record after the first damaged one is misplaced: still one report.
        {"record magic", [](Buffer& b) { poke(b, 12, 5); }, 3, {"magic"}},
        {"more than written", [](Buffer& b) { poke(b, 8, 6); }, 6, {"magic"}},
    };
    for (const auto& c : cases) {
        auto buffer = Location::list_toBuffer(three);
        c.damage(*buffer);
        buffer->m_position = 0;
        // Starts with two entries, a size no case expects, so a list left untouched fails every
        // case.
        List list = {point("held", 0, 0, 0), point("held", 0, 0, 0)};
        const Captured out = capture([&] { Location::list_fromBuffer(buffer, list); });
        EXPECT_EQ(list.size(), c.entries) << c.name;
        EXPECT_EQ(out.messages(), c.reports) << c.name;
    }
}

TEST(LocationDeathTest, HugeCountsAllocateNothingLarge)
{
    // The statement runs in a child process, so the address space limit and the redirected stdout
    // do not affect other tests. Exit code 2 means the list kept entries, 3 that a record kept
    // data, and 0 success; a crash or failed allocation does not end in 0 either.
    EXPECT_EXIT(
        {
            limitAddressSpace(512);
            std::freopen("/dev/null", "w", stdout);
            auto list = Buffer::instance(100);
            list->putInt32(287538);
            list->putInt32(1000);
            list->putInt32(INT32_MAX);
            list->m_position = 0;
            List out = {point("held", 0, 0, 0)};
            Location::list_fromBuffer(list, out);
            if (!out.empty())
                std::_Exit(2);

            for (int field : {0, 1}) { // attribute count, then array count
                auto record = Buffer::instance(100);
                point("L", 1, 2, 3)->serialize(record);
                // Field 0 hits the attribute count at 41 and field 1 the array count at 45.
                poke(*record, 41 + 4 * field, INT32_MAX);
                record->m_position = 0;
                Location l(record);
                if (!l.m_attributes.empty() || !l.m_arrays.empty() || !l.m_name.empty())
                    std::_Exit(3);
            }
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Location, ListFileRoundTrip)
{
    QuandorTest::TempDir dir;
    const std::string path = (dir / "locations.bin").string();
    // Reads the raw file without going through Location, so the saved bytes are checked
    // independently of the reader.
    auto readBytes = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };

    // One short location: the whole 1000-byte allocation reaches the file.
    Location::save(path, {point("L", 10.5, -20.25, 3)});
    const Bytes file = readBytes(path);
    ASSERT_EQ(file.size(), 1000u);
    auto expected = Location::list_toBuffer({point("L", 10.5, -20.25, 3)});
    EXPECT_EQ(file, Bytes(expected->m_array, expected->m_array + 1000));

    // Several locations, some outgrowing the first allocation, come back in order.
    List many = {point("a", 1, 2, 3), richPoint(), point("c", 7, 8, 9)};
    for (int k = 0; k < 30; ++k)
        many.push_back(richPoint());
    Location::save(path, many);
    EXPECT_GT(readBytes(path).size(), 1000u);
    List back = {point("stale", 0, 0, 0)};
    Location::read(path, back);
    ASSERT_EQ(back.size(), many.size());
    for (size_t k = 0; k < many.size(); ++k) {
        expectSame(*many[k], *back[k]);
        EXPECT_FALSE(back[k]->m_attributesLoaded);
    }

    // An empty list round-trips; a missing or empty file empties the list without a report.
    Location::save(path, {});
    // Refilled so that the empty result must come from this read.
    back = {point("stale", 0, 0, 0)};
    Location::read(path, back);
    EXPECT_TRUE(back.empty());
    // Each save replaced the file whole: no temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);

    // Created only after the directory was counted, since that check expects a single file.
    const std::string emptyFile = (dir / "empty.bin").string();
    std::ofstream(emptyFile).close();
    for (const std::string& p : {emptyFile, (dir / "missing.bin").string()}) {
        // Reset for each path, otherwise the second pass would start from an already empty list.
        back = {point("stale", 0, 0, 0)};
        const Captured out = capture([&] { Location::read(p, back); });
        EXPECT_TRUE(back.empty()) << p;
        EXPECT_TRUE(out.out.empty()) << p << out.out;
    }
}
