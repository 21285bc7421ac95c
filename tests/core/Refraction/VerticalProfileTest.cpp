/*
 * Round-trips collections of vertical profiles through a file, comparing header bytes as well as
 * the values read back, and checks nearest-point lookup and the ranges taken from named arrays.
 * The collection's constructor does the reading, so load failures show up as captured reports plus
 * whatever the object still holds. The damage cases start from the bytes of one good file and
 * alter a copy, so they do not build on one another.
 */
#include "Refraction/VerticalProfile_Collection.h"
#include "Refraction/VerticalProfile_Location.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"

#include "Capture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

using namespace Velmora;

namespace {

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the caller reads it back.
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

TEST(VerticalProfile, SaveAndReadBack)
{
    QuandorTest::TempDir dir;
    const std::string path = (dir / "profiles").string();
    VerticalProfile_Collection c("Run1", path, 50, 2.5);
    auto a = c.add(10, 20, 100);
    // The first request creates the array at the collection's sample count, 50, and a repeat
    // returns the same object; index 49 is therefore the last valid one.
    auto velocity = a->array_get("Velocity");
    EXPECT_EQ(velocity->length(), 50u);
    EXPECT_EQ(a->array_get("Velocity"), velocity);
    velocity->put(49, 1500.0f);
    c.add(30, 40, 90);
    c.save();

    const std::string bytes = fileBytes(path);
    // Both integers are little-endian: c7 53 0f 00 is 0x000f53c7, or 1004487, and e8 03 00 00 is
    // 1000.
    const unsigned char head[] = {0xc7, 0x53, 0x0f, 0x00, 0xe8, 0x03, 0x00, 0x00};
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::memcmp(bytes.data(), head, 8), 0);
    const int32_t profileMagic = 100987;
    const size_t first = bytes.find(std::string(reinterpret_cast<const char*>(&profileMagic), 4));
    ASSERT_NE(first, std::string::npos);
    const unsigned char profileHead[] = {0x7b, 0x8a, 0x01, 0x00, 0xe8, 0x03, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(bytes.data() + first, profileHead, 8), 0);

    VerticalProfile_Collection read(path);
    EXPECT_EQ(read.m_name, "Run1");
    EXPECT_EQ(read.m_sampleCount, 50);
    EXPECT_EQ(read.m_sampleInterval, 2.5);
    ASSERT_EQ(read.m_locations.size(), 2u);
    EXPECT_EQ(read.m_locations[0]->m_z, 100);
    ASSERT_EQ(read.m_locations[0]->m_arrays.count("Velocity"), 1u);
    EXPECT_EQ(read.m_locations[0]->m_arrays["Velocity"]->get(49), 1500.0f);
    EXPECT_TRUE(read.m_locations[1]->m_arrays.empty());

    VerticalProfile_Collection empty("E", path, 7, 1.5);
    empty.save();
    VerticalProfile_Collection emptyRead(path);
    EXPECT_EQ(emptyRead.m_name, "E");
    EXPECT_EQ(emptyRead.m_sampleCount, 7);
    EXPECT_EQ(emptyRead.m_sampleInterval, 1.5);
    EXPECT_TRUE(emptyRead.m_locations.empty());
}

TEST(VerticalProfile, NearestAndRanges)
{
    VerticalProfile_Collection c("C", "", 3, 10);
    EXPECT_FALSE(c.nearest(0, 0));
    auto a = c.add(-3, 4, 100);
    auto b = c.add(3, -4, 100);
    auto n = c.nearest(0, 0);
    // Both points lie 5 from the origin, and the tie goes to the one added first. The lookup also
    // stores the distance in the location it returns.
    EXPECT_EQ(n, a);
    EXPECT_EQ(n->m_distance, 5);
    EXPECT_EQ(c.nearest(3, -3), b);
    EXPECT_EQ(b->m_distance, 1);

    auto range = Bounds::instance();
    // Asking for a range must not create the array, unlike array_get; the bounds stay invalid
    // instead.
    a->range_vert(range, true);
    EXPECT_FALSE(range->m_valid);
    EXPECT_EQ(a->m_arrays.count("Elevation"), 0u);
    auto e = a->array_get("Elevation");
    e->put(0, 100);
    e->put(1, 90);
    e->put(2, 80);
    // With true the values 100, 90, 80 become 0 to 20, measured downwards from 100; with false
    // they count as they are, 80 to 100.
    a->range_vert(range, true);
    EXPECT_EQ(range->m_min, 0);
    EXPECT_EQ(range->m_max, 20);
    auto heights = Bounds::instance();
    a->range_vert(heights, false);
    EXPECT_EQ(heights->m_min, 80);
    EXPECT_EQ(heights->m_max, 100);
    auto values = Bounds::instance();
    a->range_horz(values, "Missing");
    EXPECT_FALSE(values->m_valid);
    a->range_horz(values, "Elevation");
    EXPECT_EQ(values->m_max, 100);
}

TEST(VerticalProfile, DamagedFilesAreReported)
{
    QuandorTest::TempDir dir;
    const std::string path = (dir / "p").string();
    VerticalProfile_Collection c("C", path, 4, 1);
    for (int i = 0; i < 3; ++i)
        c.add(i, i, 0)->array_get("Velocity");
    c.save();
    const std::string good = fileBytes(path);

    std::string bad = good;
    bad[0] = 0;
    writeBytes(path, bad);
    std::shared_ptr<VerticalProfile_Collection> read;
    auto r = QuandorTest::capture([&] { read = std::make_shared<VerticalProfile_Collection>(path); });
    EXPECT_TRUE(r.reported("magic != 1004487"));
    EXPECT_TRUE(read->m_locations.empty());
    EXPECT_EQ(read->m_sampleCount, 0);

    // The second profile damaged: the first stays, reading stops.
    const int32_t profileMagic = 100987;
    const std::string m(reinterpret_cast<const char*>(&profileMagic), 4);
    const size_t second = good.find(m, good.find(m) + 4);
    ASSERT_NE(second, std::string::npos);
    bad = good;
    bad[second] = 1;
    writeBytes(path, bad);
    r = QuandorTest::capture([&] { read = std::make_shared<VerticalProfile_Collection>(path); });
    // One report, though an intact third profile follows: the reader does not search ahead for the
    // next marker.
    EXPECT_EQ(r.reports, 1);
    EXPECT_EQ(read->m_locations.size(), 1u);

    // A profile count beyond the bytes.
    bad = good;
    // The profile count is the 4-byte integer directly before the first profile's marker. Raised
    // to 1073741824, it makes loading keep none of the three profiles.
    const size_t countAt = good.find(m) - 4;
    const int32_t huge = 1 << 30;
    std::memcpy(bad.data() + countAt, &huge, 4);
    writeBytes(path, bad);
    r = QuandorTest::capture([&] { read = std::make_shared<VerticalProfile_Collection>(path); });
    EXPECT_EQ(r.reports, 1);
    EXPECT_TRUE(read->m_locations.empty());

    r = QuandorTest::capture([&] { read = std::make_shared<VerticalProfile_Collection>((dir / "none").string()); });
    EXPECT_GE(r.reports, 1);
    EXPECT_TRUE(read->m_locations.empty());

    // The braces matter: with empty parentheses this would declare a function and construct
    // nothing.
    r = QuandorTest::capture([&] { VerticalProfile_Location nothing(std::shared_ptr<Buffer>{}); });
    EXPECT_TRUE(r.reported("null"));
}
