/*
 * Fills volumes on a grid of 10 × 10 bins with columns of known values, then checks what comes
 * back through queries by coordinate, interpolation into a model and a saved file. TestModel
 * stands in for the model: it hands out arrays by name, so a test reads the result from the same
 * array that interpolate() wrote. The file tests rebuild the expected bytes from the parts' own
 * serialize() calls and use the sizes of those parts to place damage. A damaged file must give an
 * empty volume that can still be called.
 */
#include "Seismic/SimpleVolume.h"
#include "Seismic/SimpleVolumeModel.h"

#include "Capture.h"
#include "FileContents.h"
#include "TestSupport.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Bins of 10 m: inline n at x = 10·n, crossline m at y = 10·m, for n, m in 0 … 9.
std::shared_ptr<Grid3D> binGrid()
{
    auto grid = std::make_shared<Grid3D>();
    for (int il = 0; il < 10; ++il)
        for (int xl = 0; xl < 10; ++xl)
            grid->addToHasher(il, xl, 0, 0, 10.0 * il, 10.0 * xl, 0, 0);
    grid->finishedAddingHasher();
    // Only the bins given columns are marked.
    grid->arrayBool2D_put("Valid", Array_Bool_2D::instance(10, 10));
    return grid;
}

std::shared_ptr<Array_Float_1D> column(int n, const std::function<float(int)>& value)
{
    auto a = Array_Float_1D::instance(static_cast<uint64_t>(n));
    for (int k = 0; k < n; ++k)
        a->m_data[k] = value(k);
    return a;
}

// A volume of top 0, interval 10 and 51 samples whose "Velocity" column in every bin is value(k).
std::shared_ptr<SimpleVolume> velocityVolume(const std::function<float(int)>& value)
{
    auto volume = std::make_shared<SimpleVolume>(binGrid(), 0.0, 51, 10.0);
    for (int il = 0; il < 10; ++il)
        for (int xl = 0; xl < 10; ++xl)
            volume->insert(il, xl, column(51, value), "Velocity");
    return volume;
}

// A model of 12 × 5 nodes of 10 m (inlines 10 and 11 lie beyond the volume) with three levels at
// elevations −25, 20 and −600.
class TestModel : public SimpleVolumeModel {
public:
    // The members' initialisers run before this body, so the grid and the map already exist here,
    // and the virtual call to threeD_Get() resolves to this class's own version.
    TestModel()
    {
        m_grid->set(0, 0, 10, 0, 12, 5);
        auto z = threeD_Get("NodeZ");
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 5; ++j) {
                z->put(i, j, 0, -25);
                z->put(i, j, 1, 20);
                z->put(i, j, 2, -600);
            }
    }
    std::shared_ptr<ModelGrid> modelGrid() override { return m_grid; }
    std::shared_ptr<Partial3D_Float> threeD_Get(const std::string& name) override
    {
        // The reference refers to the map's own slot, so an array made on first request is stored
        // and later calls with that name return the same one. Each node gets a column of zeros at
        // once, so put() and get() work for every node.
        auto& p = m_arrays[name];
        if (!p) {
            p = Partial3D_Float::instance(12, 5, 3);
            const float zeros[3] = {0, 0, 0};
            for (int i = 0; i < 12; ++i)
                for (int j = 0; j < 5; ++j)
                    p->insert(i, j, zeros);
        }
        return p;
    }
    std::shared_ptr<ModelGrid> m_grid = std::make_shared<ModelGrid>();
    std::map<std::string, std::shared_ptr<Partial3D_Float>> m_arrays;
};

} // namespace

TEST(SimpleVolume, ImportIntoModelLevelsNamesAndGaps)
{
    auto volume = velocityVolume([](int k) { return 2000.0f + 2.0f * k; });
    auto model = std::make_shared<TestModel>();
    const auto got = capture([&] { volume->interpolate(model, "Velocity_Copy", 1.0f); });
    EXPECT_EQ(got.reports, 0);
    EXPECT_TRUE(got.printed("SimpleVolume::interpolate() scalar 1"));
    // The model has 60 nodes and the volume covers inlines 0 to 9 of them: 10 × 5 = 50 have a
    // column of their own, and the other 10 are filled.
    EXPECT_TRUE(got.printed("SimpleVolume::interpolate() numValidArrays 50")) << got.out;
    // Elevation −25 is depth 25, halfway between samples 2 (2004) and 3 (2006), hence 2005.
    // Elevation 20 lies above the top and takes the first sample, 2000; −600 lies below the last
    // sample at depth 500 and takes that one, 2100.
    auto p = model->threeD_Get("Velocity_Copy");
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 5; ++j) {
            // Nodes beyond the volume take the filled value of their neighbours: all equal here.
            EXPECT_FLOAT_EQ(p->get(i, j, 0), 0.5f * 2004 + 0.5f * 2006) << i << " " << j;
            EXPECT_FLOAT_EQ(p->get(i, j, 1), 2000.0f);
            EXPECT_FLOAT_EQ(p->get(i, j, 2), 2100.0f);
        }

    // A constant velocity makes the level irrelevant, so only the effect of the target's name and
    // the scalar shows.
    auto flat = velocityVolume([](int) { return 2000.0f; });
    capture([&] { flat->interpolate(model, "Slowness", 1.0f); });
    capture([&] { flat->interpolate(model, "Shear_Velocity", 0.5f); });
    for (int k = 0; k < 3; ++k) {
        // 1000 / 2000 = 0.5 for slowness, whereas the shear velocity is 2000 times the scalar 0.5.
        EXPECT_FLOAT_EQ(model->threeD_Get("Slowness")->get(3, 2, k), 0.5f);
        EXPECT_FLOAT_EQ(model->threeD_Get("Shear_Velocity")->get(4, 1, k), 1000.0f);
    }
}

TEST(SimpleVolume, ZeroVelocityNeverWritesInf)
{
    auto volume = std::make_shared<SimpleVolume>(binGrid(), 0.0, 51, 10.0);
    // Bin (5, 2) alone gets a column of zeros, whose reciprocal would be infinite.
    for (int il = 0; il < 10; ++il)
        for (int xl = 0; xl < 10; ++xl)
            volume->insert(il, xl, column(51, [&](int) { return il == 5 && xl == 2 ? 0.0f : 2000.0f; }), "Velocity");
    // A bin marked valid whose column threeD_Get made zero-filled.
    auto model = std::make_shared<TestModel>();
    const auto got = capture([&] { volume->interpolate(model, "Slowness", 1.0f); });
    EXPECT_EQ(got.reports, 1);
    // The zero column does not count as valid, which leaves 49 of the 50 covered nodes. Its node
    // is then filled like a gap, and as all its neighbours hold 0.5, so does it.
    EXPECT_TRUE(got.printed("SimpleVolume::interpolate() numValidArrays 49"));
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(model->threeD_Get("Slowness")->get(5, 2, k), 0.5f);
}

TEST(SimpleVolume, ColumnsAndQueries)
{
    SimpleVolume volume(binGrid(), 0.0, 12, 10.0);
    struct Case {
        const char* message;
        int il, xl;
        std::shared_ptr<Array_Float_1D> samples;
    };
    // Each row breaks one rule: a null array, 13 samples for a volume of 12, and an inline or
    // crossline of 10 where the last is 9.
    const Case cases[] = {
        {"Bad array", 1, 1, nullptr},
        {"Bad len", 1, 1, column(13, [](int) { return 1.0f; })},
        {"Bad inline", 10, 1, column(12, [](int) { return 1.0f; })},
        {"Bad xline", 1, 10, column(12, [](int) { return 1.0f; })},
    };
    for (const auto& c : cases) {
        const auto got = capture([&] { volume.insert(c.il, c.xl, c.samples, "Velocity"); });
        EXPECT_EQ(got.messages(), std::vector<std::string>{c.message});
    }
    // A refused insert must not leave an empty "Velocity" property behind.
    EXPECT_TRUE(volume.threeD_List().empty());
    // The value spells out its place: bin (3, 4) at sample 3 holds 300 + 40 + 3 = 343, so a mix-up
    // of bins or samples shows at once.
    for (auto [il, xl] : {std::pair{0, 0}, {3, 4}, {9, 9}})
        volume.insert(il, xl, column(12, [&](int k) { return float(il * 100 + xl * 10 + k); }), "Velocity");
    // Asking for an unknown name creates it, with zero-filled columns in just the three bins that
    // already hold data.
    auto fresh = volume.threeD_Get("Density");
    EXPECT_EQ(fresh->validCount(), 3);
    EXPECT_EQ(fresh->get(3, 4, 2), 0.0f);
    volume.threeD_Get("Alpha");
    EXPECT_EQ(volume.threeD_List(), (std::vector<std::string>{"Alpha", "Density", "Velocity"}));
    volume.threeD_Remove("Alpha");
    EXPECT_EQ(volume.threeD_List().size(), 2u);

    // (31, 42) is not a bin centre; the nearest is (30, 40), which is bin (3, 4).
    auto c = volume.interpolate(31, 42, "Velocity");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->m_length, 12u);
    EXPECT_EQ(c->m_data[3], 343.0f);
    EXPECT_FALSE(volume.interpolate(-100, 40, "Velocity"));  // outside the grid
    EXPECT_FALSE(volume.interpolate(20, 20, "Velocity"));    // unmarked bin
    EXPECT_FALSE(volume.interpolate(30, 40, "Missing"));
}

namespace {

// Serializes one part alone into a fresh buffer, which gives its exact bytes and so its length
// within a larger file.
Bytes recordOf(const std::function<void(const std::shared_ptr<Buffer>&)>& write)
{
    auto b = Buffer::instance(0);
    write(b);
    return written(b);
}

} // namespace

TEST(SimpleVolume, RecordBytesAndRoundTrip)
{
    TempDir dir;
    auto volume = velocityVolume([](int k) { return 1500.0f + k; });
    // Created after "Velocity" but sorted before it, so the file's order shows whether properties
    // go by name or by creation.
    volume->threeD_Get("Density");
    const std::string path = (dir / "v.vol").string();
    volume->save(path);
    const Bytes file = readBytes(path);
    ASSERT_GE(file.size(), 100000u);

    const Bytes head = {0x0a, 0x5a, 0x96, 0x00, 0x01, 0x00, 0x00, 0x00};
    ASSERT_TRUE(std::equal(head.begin(), head.end(), file.begin()));
    // The options store, then the grid record, then the count and the properties in name order.
    auto reread = Buffer::instance(0);
    reread->putBytes(file.data(), file.size());
    // Skips the four bytes of magic and the four of version.
    reread->m_position = 8;
    auto options = DataStore::instance(reread, true);
    // Values are kept as text: the count as a whole number, the doubles with six decimals.
    EXPECT_EQ(options->value_get("m_sampleCount"), "51");
    EXPECT_EQ(options->value_get("m_topCoord"), "0.000000");
    EXPECT_EQ(options->value_get("m_sampleInterval"), "10.000000");
    Bytes expected(head);
    for (const Bytes& part :
         {recordOf([&](auto b) { volume->m_options->serialize(b); }), recordOf([&](auto b) { volume->m_grid->serialize(b); }),
          recordOf([](auto b) { b->putInt32(2); }), recordOf([](auto b) { b->putStdString("Density"); }),
          recordOf([&](auto b) { volume->m_properties.at("Density")->serialize(b); }),
          recordOf([](auto b) { b->putStdString("Velocity"); }),
          recordOf([&](auto b) { volume->m_properties.at("Velocity")->serialize(b); })})
        expected.insert(expected.end(), part.begin(), part.end());
    // Needed before the comparison, which walks the whole length of expected and would run past
    // the end of a shorter file.
    ASSERT_LE(expected.size(), file.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin()));
    // The file may be longer than its records, but whatever follows them must be zero bytes.
    EXPECT_TRUE(std::all_of(file.begin() + long(expected.size()), file.end(), [](unsigned char b) { return b == 0; }));

    SimpleVolume back(path);
    EXPECT_EQ(back.threeD_List(), (std::vector<std::string>{"Density", "Velocity"}));
    EXPECT_EQ(back.m_sampleCount, 51);
    EXPECT_EQ(back.m_sampleInterval, 10.0);
    auto c = back.interpolate(40, 70, "Velocity");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->m_data[50], 1550.0f);
    EXPECT_EQ(back.m_properties.at("Density")->validCount(), 100);
    // Only a volume built from a grid accepts columns; one read from a file refuses even a valid
    // one.
    const auto got = capture([&] { back.insert(1, 1, column(51, [](int) { return 1.0f; }), "Velocity"); });
    EXPECT_EQ(got.messages(), std::vector<std::string>{"m_creatingNewVolume false"});
}

TEST(SimpleVolume, DamagedFilesGiveAnEmptyVolume)
{
    TempDir dir;
    auto volume = velocityVolume([](int k) { return 1500.0f + k; });
    const std::string path = (dir / "v.vol").string();
    volume->save(path);
    const Bytes good = readBytes(path);
    const size_t storeBytes = recordOf([&](auto b) { volume->m_options->serialize(b); }).size();
    const size_t gridBytes = recordOf([&](auto b) { volume->m_grid->serialize(b); }).size();
    // Offset of the property count: the 8 head bytes, then the two parts that come before it.
    const size_t countAt = 8 + storeBytes + gridBytes;

    struct Case {
        const char* name;
        // Edits a copy of the good bytes in place; leaving it empty means that no file is written.
        std::function<void(Bytes&)> damage;
        const char* message; // nullptr: any one report
    };
    // The count is 1 here, and 0x7f in its high byte turns it into 2130706433. The property case
    // keeps 60 bytes after the count, far too few for 100 columns of 51 floats.
    const Case cases[] = {
        {"magic", [](Bytes& b) { b[0] = 0x0b; }, "bad magic"},
        {"version", [](Bytes& b) { b[4] = 2; }, "bad version"},
        {"options store", [](Bytes& b) { b[8] ^= 0xff; }, nullptr},
        {"property count", [&](Bytes& b) { b[countAt + 3] = 0x7f; }, nullptr},
        {"property record", [&](Bytes& b) { b.resize(countAt + 4 + 20 + 40); }, nullptr},
        {"missing file", [](Bytes& b) { b.clear(); }, nullptr},
    };
    for (const auto& c : cases) {
        Bytes bytes = good;
        c.damage(bytes);
        const std::string damaged = (dir / "damaged.vol").string();
        // Takes away the previous case's file, which the last case would otherwise open in place
        // of finding none.
        std::filesystem::remove(damaged);
        if (!bytes.empty())
            writeBytes(damaged, bytes);
        std::shared_ptr<SimpleVolume> v;
        const auto got = capture([&] { v = std::make_shared<SimpleVolume>(damaged); });
        EXPECT_EQ(got.reports, 1) << c.name << got.out;
        if (c.message) {
            EXPECT_EQ(got.messages(), std::vector<std::string>{c.message}) << c.name;
        }
        EXPECT_TRUE(v->threeD_List().empty()) << c.name;
        // A volume in use would create the property here; an empty one has no grid to build it on
        // and returns null.
        EXPECT_FALSE(v->threeD_Get("Velocity")) << c.name;
        EXPECT_FALSE(v->interpolate(40, 40, "Velocity")) << c.name;
        EXPECT_EQ(v->m_sampleCount, 0) << c.name;
        auto model = std::make_shared<TestModel>();
        // Nothing is expected of the result: the call only has to return on a volume without data.
        capture([&] { v->interpolate(model, "Slowness", 1.0f); });
    }
}
