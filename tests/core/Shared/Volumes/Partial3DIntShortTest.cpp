/*
 * Checks two volumes that hold a run of values for some (i, j) cells only: one stores int32 values
 * as they are, the other packs floats into 16-bit codes scaled by a minimum and maximum kept for
 * each cell. The tests insert cells, read them back through extract or m_pData, and compare saved
 * records byte by byte, so a change to the record layout shows up here. Damaged records must yield
 * a 1 x 1 x 1 volume with no valid cell. Messages are gathered by running the call inside capture.
 */
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Volumes/Partial3D_Int32.h"
#include "Shared/Volumes/Partial3D_Short.h"
#include "Capture.h"
#include "RecordBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Both volumes are expected to report this exact text; fileMessages() gives it with a source
// prefix, messages() without one.
const char* const kRange = "index1 < 0 || index1 >= m_length1 || index2 < 0 || index2 >= m_length2";

std::shared_ptr<Buffer> bufferOf(const Bytes& bytes)
{
    auto b = std::make_shared<Buffer>(bytes.data(), bytes.size());
    // Reading starts at m_position, so it has to stand on the first byte of the record.
    b->m_position = 0;
    return b;
}

// ---------------------------------------------------------------------------------------------
// Integer volume

TEST(Partial3DInt32, SizesClearAndAccess)
{
    // Sizes below 1 are raised to 1, so 0 and -3 both become 1 while 5 stays.
    Partial3D_Int32 small(0, -3, 5);
    EXPECT_EQ(small.size1(), 1);
    EXPECT_EQ(small.size2(), 1);
    EXPECT_EQ(small.size3(), 5);
    // Filling changes only cells that are already present, so this volume still has none
    // afterwards.
    small.clear(7);
    EXPECT_FALSE(small.valid(0, 0));

    Partial3D_Int32 v(4, 4, 2);
    // The three-argument form creates the cell and fills its whole depth with 0; the one-argument
    // form below then overwrites it with 5.
    v.clear(2, 3, 0);
    EXPECT_TRUE(v.valid(2, 3));
    EXPECT_EQ(v.m_pData[2][3][1], 0);
    v.clear(5);
    EXPECT_EQ(v.m_pData[2][3][0], 5);
    EXPECT_FALSE(v.valid(0, 0));

    int32_t out[2] = {9, 9};
    // An index outside the volume fails without a report and leaves out at 9, whereas a missing
    // cell inside it fails but sets out to 0.
    EXPECT_EQ(capture([&] { EXPECT_FALSE(v.extract(4, 0, out)); }).reports, 0);
    EXPECT_EQ(out[0], 9);
    EXPECT_FALSE(v.extract(0, 0, out));
    EXPECT_EQ(out[0], 0);
    EXPECT_TRUE(v.extract(2, 3, out));
    EXPECT_EQ(out[1], 5);

    const int32_t values[2] = {1, 2};
    const auto refused = capture([&] { v.insert(-1, 0, values); });
    EXPECT_EQ(refused.fileMessages(), std::vector<std::string>{std::string("Shared/partial3d_int32: ") + kRange});
}

TEST(Partial3DInt32, RecordBytesAndRoundTrip)
{
    auto v = Partial3D_Int32::instance(4, 4, 2);
    const int32_t a[2] = {-1, 70000};
    const int32_t b[2] = {3, 4};
    // The cells go in as (1, 0) then (0, 1), but the record lists them by index, so the expected
    // head ends with position 0, 1.
    v->insert(1, 0, a);
    v->insert(0, 1, b);
    const Bytes record = recordOf(*v);
    const Bytes head = {0x14, 0xab, 0x1e, 0x00, 0xe8, 0x03, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
                        0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
    // Six int32 header fields take 24 bytes: magic, version, three sizes and the cell count. Each
    // cell adds 8 bytes of position and 2 * 4 bytes of values, which makes 16.
    ASSERT_EQ(record.size(), 24u + 2 * 16);
    EXPECT_EQ(Bytes(record.begin(), record.begin() + 32), head);

    Partial3D_Int32 back(bufferOf(record));
    EXPECT_EQ(recordOf(back), record);
    EXPECT_EQ(back.m_pData[1][0][1], 70000);
    EXPECT_EQ(recordOf(*v->clone()), record);
}

TEST(Partial3DInt32, RejectedRecords)
{
    Bytes good;
    // Fields 0 to 8 are magic, version, sizes 2, 2, 1, cell count 1, position 1, 1 and the value
    // 42. The position numbers in the cases below index this list.
    for (int32_t x : {2009876, 1000, 2, 2, 1, 1, 1, 1, 42})
        put<int32_t>(good, x);
    struct Case {
        const char* name;
        int position; // int32 field to change
        int32_t value;
        std::vector<std::string> messages;
    };
    // An unknown version is refused silently, unlike the other cases. Position 2 fails because the
    // second size is 2, and a count of 1000 exceeds the 2 * 2 cells.
    const std::vector<Case> cases = {
        {"magic", 0, 7, {"Bad magic"}},     {"version", 1, 1001, {}},       {"size", 2, 0, {"Bad record"}},
        {"negative", 4, -2, {"Bad record"}}, {"count", 5, 1000, {"Bad record"}}, {"position", 7, 2, {"Bad record"}},
    };
    for (const auto& c : cases) {
        // A fresh buffer for each case keeps one case's change out of the next.
        auto buffer = bufferOf(good);
        poke(*buffer, 4 * c.position, c.value);
        std::shared_ptr<Partial3D_Int32> v;
        const auto out = capture([&] { v = Partial3D_Int32::instance(buffer); });
        EXPECT_EQ(out.messages(), c.messages) << c.name;
        EXPECT_EQ(v->size1(), 1) << c.name;
        EXPECT_EQ(v->size2(), 1) << c.name;
        EXPECT_EQ(v->size3(), 1) << c.name;
        EXPECT_FALSE(v->valid(0, 0)) << c.name;
    }
    std::shared_ptr<Partial3D_Int32> v;
    EXPECT_EQ(capture([&] { v = Partial3D_Int32::instance(nullptr); }).reports, 0);
    EXPECT_EQ(v->size3(), 1);
    // The unchanged record loads, so each refusal above comes from its one altered field.
    Partial3D_Int32 fine(bufferOf(good));
    EXPECT_EQ(fine.m_pData[1][1][0], 42);
}

// ---------------------------------------------------------------------------------------------
// Short volume

std::vector<uint16_t> codes(const Partial3D_Short& v, int i, int j)
{
    // The cell must be present, because its pointer is read here without a check.
    return std::vector<uint16_t>(v.m_pData[i][j], v.m_pData[i][j] + v.size3());
}

std::vector<float> decoded(Partial3D_Short& v, int i, int j)
{
    // The vector starts at zero, so a refused extract, whose result is ignored here, shows up as
    // zeros.
    std::vector<float> out(static_cast<size_t>(v.size3()));
    v.extract(i, j, out.data());
    return out;
}

TEST(Partial3DShort, CodesRunFromOneToSixtyFiveThousand)
{
    Partial3D_Short v(3, 2, 3);
    const float ramp[3] = {0, 50, 100};
    const float flat[3] = {3.5f, 3.5f, 3.5f};
    v.insert(0, 1, ramp);
    v.insert(2, 0, flat);
    // Codes span 1 to 65000 between the cell's minimum and maximum: 50 in 0..100 gives 32500. Code
    // 1 decodes to 100 / 65000, about 0.0015, so the minimum does not come back exactly.
    EXPECT_EQ(codes(v, 0, 1), std::vector<uint16_t>({1, 32500, 65000}));
    const auto r = decoded(v, 0, 1);
    EXPECT_NEAR(r[0], 0.0015f, 1e-4);
    EXPECT_NEAR(r[1], 50, 1e-3);
    EXPECT_FLOAT_EQ(r[2], 100);
    // A flat cell has no span between minimum and maximum, yet 3.5 must still come back exactly.
    EXPECT_EQ(codes(v, 2, 0), std::vector<uint16_t>({3, 3, 3}));
    EXPECT_EQ(decoded(v, 2, 0), std::vector<float>({3.5f, 3.5f, 3.5f}));
    EXPECT_EQ(v.m_min->m_data[0][1], 0.0f);
    EXPECT_EQ(v.m_max->m_data[0][1], 100.0f);

    // NaN takes the lowest code instead of an undefined conversion.
    const float odd[3] = {1, std::nanf(""), 2};
    v.insert(1, 1, odd);
    EXPECT_EQ(v.m_pData[1][1][1], 0);

    float out[3] = {7, 7, 7};
    // Cell (1, 0) is inside the volume but was never inserted. Here that is reported and out keeps
    // its 7, while the integer volume zeroes the output.
    const auto refused = capture([&] { EXPECT_FALSE(v.extract(1, 0, out)); });
    EXPECT_EQ(refused.fileMessages(), std::vector<std::string>{std::string("Shared/partial3d_short: ") + kRange});
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_EQ(capture([&] { v.insert(3, 0, ramp); }).messages(), std::vector<std::string>{kRange});
}

TEST(Partial3DShort, RecordRoundTripAndVersionThousand)
{
    Partial3D_Short v(2, 3, 3);
    const float a[3] = {-4, 2.5f, 9};
    const float b[3] = {100, 200, 150};
    v.insert(1, 2, a);
    v.insert(0, 1, b);
    const Bytes record = recordOf(v);
    Partial3D_Short back(bufferOf(record));
    EXPECT_EQ(back.size1(), 2);
    EXPECT_EQ(back.size2(), 3);
    EXPECT_EQ(back.size3(), 3);
    EXPECT_EQ(codes(back, 1, 2), codes(v, 1, 2));
    EXPECT_EQ(codes(back, 0, 1), codes(v, 0, 1));
    EXPECT_EQ(back.m_min->m_data[1][2], -4.0f);
    EXPECT_EQ(back.m_max->m_data[0][1], 200.0f);
    EXPECT_FALSE(back.valid(0, 0));
    EXPECT_EQ(recordOf(back), record);
    EXPECT_EQ(recordOf(*v.clone()), record);

    // The same content with every code written through the buffer, as version 1000 has it.
    auto older = Buffer::instance(16);
    older->putInt32(892442);
    older->putInt32(1000);
    v.m_min->serialize(older);
    v.m_max->serialize(older);
    // Sizes 2, 3, 3 and then the number of cells, 2, follow the two range arrays.
    for (int32_t x : {2, 3, 3, 2})
        older->putInt32(x);
    for (auto [i, j] : std::vector<std::pair<int, int>>{{0, 1}, {1, 2}}) {
        older->putInt32(i);
        older->putInt32(j);
        for (int k = 0; k < 3; ++k)
            older->putUnsignedInt16(v.m_pData[i][j][k]);
    }
    older->m_position = 0;
    Partial3D_Short fromOlder(older);
    // The older form loads to the same content, and saving it again gives the same bytes as the
    // record made above.
    EXPECT_EQ(recordOf(fromOlder), record);
}

TEST(Partial3DShort, BadRecordsGiveAnEmptyVolume)
{
    // Builds a record with one cell at (i, 0), depth 2 and codes 5 and 6. It is valid only if i is
    // below n1 and the range arrays have n1 rows, as in write(2, 2, 1, 2).
    auto write = [](int32_t n1, int32_t n2, int32_t i, int32_t rangeRows) {
        auto b = Buffer::instance(16);
        b->putInt32(892442);
        b->putInt32(1001);
        Array_Float_2D(rangeRows, n2).serialize(b);
        Array_Float_2D(rangeRows, n2).serialize(b);
        for (int32_t x : {n1, n2, 2, 1, i, 0})
            b->putInt32(x);
        b->putInt16(5);
        b->putInt16(6);
        b->m_position = 0;
        return b;
    };
    struct Case {
        const char* name;
        std::shared_ptr<Buffer> buffer;
        std::vector<std::string> messages;
    };
    auto wrongMagic = write(2, 2, 1, 2);
    poke(*wrongMagic, 0, 892443);
    auto unknownVersion = write(2, 2, 1, 2);
    poke(*unknownVersion, 4, 1002);
    const std::vector<Case> cases = {
        {"position", write(2, 2, 2, 2), {"Bad record"}},
        {"size", write(0, 2, 0, 1), {"Bad record"}},
        {"ranges", write(2, 2, 1, 3), {"Bad record"}},
        {"magic", wrongMagic, {"Bad magic"}},
        {"version", unknownVersion, {}},
        {"null", nullptr, {}},
    };
    for (const auto& c : cases) {
        std::shared_ptr<Partial3D_Short> v;
        const auto out = capture([&] { v = Partial3D_Short::instance(c.buffer); });
        EXPECT_EQ(out.messages(), c.messages) << c.name;
        EXPECT_EQ(v->size1(), 1) << c.name;
        EXPECT_EQ(v->size2(), 1) << c.name;
        EXPECT_EQ(v->size3(), 1) << c.name;
        EXPECT_FALSE(v->valid(0, 0)) << c.name;
        // The range arrays must exist at size 1 even in the empty volume.
        EXPECT_EQ(v->m_min->m_length1, 1) << c.name;
    }
    Partial3D_Short fine(write(2, 2, 1, 2));
    EXPECT_TRUE(fine.valid(1, 0));
    EXPECT_EQ(codes(fine, 1, 0), std::vector<uint16_t>({5, 6}));
}

} // namespace
