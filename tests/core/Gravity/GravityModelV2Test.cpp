/*
 * Builds layered gravity models in folders on disk and checks their geometry, their stored
 * records, how they reopen, and how grids are made and compared. Layer checks go from a fine
 * column (i, j) to a block of layer k by dividing by blockSize(k), then read the cell through
 * layerCell. Record checks serialise an object with recordBytes and compare it with bytes put
 * together by cat, so a changed field order shows even when writing and reading still agree with
 * each other. Opening checks change the files in the fixture's folder first and call reopen
 * afterwards. Reports are counted through capture, so a refusal has to be announced as well as
 * made.
 */
#include "Gravity/GravityModel_Grid.h"
#include "Gravity/GravityModelV2.h"
#include "Gravity/GravityModelV2_Grid.h"
#include "Gravity/GravityModelV2_Volume.h"
#include "Gravity/GravityModelV2_VolumeLayer.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Numerics/Interpolator3D.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "FileContents.h"
#include "GravityModelV2Fixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

using namespace Velmora;
using GravityTest::LayeredFixture;
using GravityTest::LayeredSetup;
using GravityTest::points;
using QuandorTest::capture;

namespace {

using Bytes = std::vector<unsigned char>;

// Copies up to m_position, the write cursor, and leaves out spare capacity behind it. The buffer
// must therefore still stand where its last write ended; a rewound one would give no bytes.
Bytes bytesOf(const std::shared_ptr<Buffer>& b)
{
    return Bytes(b->m_array, b->m_array + b->m_position);
}

// Copies the integer as it lies in memory, so the result is little-endian on a little-endian host,
// which the expected records below rely on.
Bytes le32(int32_t v)
{
    Bytes out(4);
    std::memcpy(out.data(), &v, 4);
    return out;
}

Bytes ledouble(double v)
{
    Bytes out(8);
    std::memcpy(out.data(), &v, 8);
    return out;
}

// Joins the parts in the order given, without padding or lengths between them, so the argument
// order spells out the record's field order.
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Works for a type with a serialize that takes a shared buffer. The 1000 is a starting size and no
// limit: ListsRoundTrip sends grids of 12 × 12 doubles through here, 1152 bytes before the mask.
template <class Record>
Bytes recordBytes(const Record& r)
{
    auto b = Buffer::instance(1000);
    r.serialize(b);
    return bytesOf(b);
}

Bytes stringBytes(const std::string& s)
{
    auto b = Buffer::instance(100);
    b->putStdString(s);
    return bytesOf(b);
}

// Here i and j count blocks of layer k, not fine columns, so callers divide by m.blockSize(k)
// first. The cell is indexed directly, without a range check.
double layerCell(GravityModelV2& m, const std::string& volume, int k, int i, int j)
{
    return m.volume_get(volume)->m_layers[static_cast<size_t>(k)]->m_data[i][j];
}

// Gives a grid with origin 0, spacing 100 and block factor 1. The callbacks are plain function
// pointers, so a lambda passed here must not capture anything. Values are set at invalid nodes
// too; validity lives in the mask alone.
std::shared_ptr<GravityModelV2_Grid> grid(int nx, int ny, double (*f)(int, int), bool (*valid)(int, int))
{
    auto g = GravityModelV2_Grid::instance(0, 0, 100, 1, nx, ny, "g");
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            g->m_values->m_data[i][j] = f(i, j);
            g->m_valid->put(i, j, valid(i, j));
        }
    return g;
}

} // namespace

// ---- creation and geometry ----------------------------------------------------------------------

TEST(GravityModelV2, SizesLayersAndOptions)
{
    // Sizes that are no multiple of 4 are rounded up, 37 to 40 and 22 to 24, so that the largest
    // blocks, 4 × 4 columns, fill the area exactly. Both block indices start at 0 to show their
    // lower limits: they become 1 and 2.
    LayeredSetup s;
    s.numX = 37;
    s.numY = 22;
    s.numZ = 10;
    s.index2 = 0;
    s.index4 = 0;
    LayeredFixture f(s);
    ASSERT_EQ(f.created.reports, 0) << f.created.out;
    auto& m = *f.model;
    EXPECT_EQ(m.m_numX, 40);
    EXPECT_EQ(m.m_numY, 24);
    EXPECT_EQ(m.m_indexBlockSize2, 1);
    EXPECT_EQ(m.m_indexBlockSize4, 2);
    EXPECT_EQ(m.m_numBlockSize1, 1);
    EXPECT_EQ(m.m_numBlockSize2, 1);
    EXPECT_EQ(m.m_numBlockSize4, 8);
    // Layers before m_indexBlockSize2 have block size 1, those before m_indexBlockSize4 size 2,
    // and the rest 4. With indices 1 and 2 that is one layer, one layer and eight layers.
    const std::vector<int> sizes = {1, 2, 4, 4, 4, 4, 4, 4, 4, 4};
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(m.blockSize(k), sizes[static_cast<size_t>(k)]);
        // Every layer is filled, the deep ones over 10 × 6 blocks.
        auto& h = *m.volume_get("PrismHeight")->m_layers[static_cast<size_t>(k)];
        EXPECT_EQ(h.m_length1, 40 / sizes[static_cast<size_t>(k)]);
        EXPECT_EQ(h.m_length2, 24 / sizes[static_cast<size_t>(k)]);
        for (int i = 0; i < h.m_length1; ++i)
            for (int j = 0; j < h.m_length2; ++j)
                ASSERT_GT(h.m_data[i][j], 0) << k;
        auto& d = *m.volume_get("Density")->m_layers[static_cast<size_t>(k)];
        EXPECT_DOUBLE_EQ(d.m_data[0][0], 1.7 + 0.8 * k / 10);
    }
    // The last cell of the deepest layer, in a 10 × 6 layer: 1.7 + 0.8 × 9 / 10 = 2.42. Together
    // with cell (0, 0) above it shows that the density is set out to the far corner.
    EXPECT_DOUBLE_EQ(layerCell(m, "Density", 9, 9, 5), 2.42);

    // The stored options: the fourteen values and the block sizes.
    auto store = QuandorFileSystem::singleton().dataStore_read(f.path + "/options.data");
    // Values are stored as text, the floating-point ones with six decimals and the counts without
    // any, so the strings must match to the character.
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"m_originX", "0.000000"}, {"m_originY", "0.000000"}, {"m_size", "100.000000"}, {"m_numX", "40"},
        {"m_numY", "24"}, {"m_numBuffer", "80"}, {"m_modelBottomZ", "0.000000"}, {"m_bottomTopRatio", "3.000000"},
        {"m_numZ", "10"}, {"m_indexBlockSize2", "1"}, {"m_indexBlockSize4", "2"}, {"m_numBlockSize1", "1"},
        {"m_numBlockSize2", "1"}, {"m_numBlockSize4", "8"}};
    for (const auto& [key, value] : keys)
        EXPECT_EQ(store->value_get(key, "missing"), value) << key;
    // The block sizes are kept as a binary array beside the text values, one entry per layer from
    // the top down.
    auto stored = store->buffer_IARR1_get("m_blockSize");
    ASSERT_TRUE(stored);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(stored->m_data[k], sizes[static_cast<size_t>(k)]);
    for (const char* file : {"options.data", "grids.data", "volumes.data"})
        EXPECT_TRUE(std::filesystem::exists(f.path + "/" + file)) << file;
    // Creating a model writes no history, and it leaves the layer labels empty; the Opening test
    // finds ten of them after a reopen.
    EXPECT_FALSE(std::filesystem::exists(f.path + "/History.txt"));
    EXPECT_TRUE(m.m_layerLabelsZ.empty());

    // Requested indices beyond the layers are clamped below them.
    s.index4 = 50;
    // With ten layers, 50 comes down to 9, the last layer, and index 2 must stay below index 4, so
    // 9 becomes 8. That leaves 10 - 9 = 1 layer of block size 4.
    s.index2 = 9;
    LayeredFixture g(s);
    EXPECT_EQ(g.model->m_indexBlockSize4, 9);
    EXPECT_EQ(g.model->m_indexBlockSize2, 8);
    EXPECT_EQ(g.model->m_numBlockSize4, 1);
}

TEST(GravityModelV2, FlatSurfaceKeepsTheMask)
{
    LayeredSetup s;
    s.numX = 12;
    s.numY = 12;
    LayeredFixture sloped(s);
    s.flat = true;
    LayeredFixture flat(s);
    // The two lookups differ in case on purpose: grid names are matched without regard to it.
    auto a = sloped.model->grid_get("Surface");
    auto b = flat.model->grid_get("surface");
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j) {
            // The flat surface is 1000 at invalid nodes as well, so exact equality holds over the
            // whole grid, while the mask must equal the sloped model's.
            EXPECT_EQ(b->m_values->get(i, j), 1000.0);
            EXPECT_EQ(b->m_valid->get(i, j), a->m_valid->get(i, j));
        }
}

TEST(GravityModelV2, GeometryFollowsTheSurface)
{
    LayeredFixture f;
    ASSERT_EQ(f.created.reports, 0) << f.created.out;
    auto& m = *f.model;
    auto surface = m.grid_get("surface");
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 24; ++j) {
            double sum = 0, topOfLayer0 = 0;
            double deepBase[12] = {};
            for (int k = 0; k < 12; ++k) {
                // Integer division finds the block over a fine column: column (7, 5) lies in block
                // (1, 1) at size 4 and in block (3, 2) at size 2.
                const int s = m.blockSize(k);
                const double h = layerCell(m, "PrismHeight", k, i / s, j / s);
                const double c = layerCell(m, "PrismCenterZ", k, i / s, j / s);
                ASSERT_GT(h, 0);
                sum += h;
                if (k == 0)
                    topOfLayer0 = c + h / 2;
                deepBase[k] = c - h / 2;
            }
            const double sv = surface->m_values->get(i, j);
            // The heights over one column must add up to the distance from the model bottom to the
            // surface. The tolerance is relative to that distance, as the sum gathers rounding
            // from twelve layers.
            EXPECT_NEAR(sum, sv - m.m_modelBottomZ, 1e-6 * (sv - m.m_modelBottomZ)) << i << " " << j;
            EXPECT_NEAR(topOfLayer0, sv, 1e-6 * sv);
            // Bases stack: each layer's base is the top of the one below it.
            double top = m.m_modelBottomZ;
            // Layer 0 is the topmost, so stacking upwards runs k from 11 down to 0. Each base is
            // compared before the layer's own height is added; the other order would compare a
            // base with its own top.
            for (int k = 11; k >= 0; --k) {
                EXPECT_NEAR(deepBase[k], top, 1e-6 * sv) << i << " " << j << " " << k;
                top += layerCell(m, "PrismHeight", k, i / m.blockSize(k), j / m.blockSize(k));
            }
            // Deep bases are shared within the 4 × 4 block.
            for (int k = 6; k < 12; ++k)
                EXPECT_EQ(deepBase[k], layerCell(m, "PrismCenterZ", k, i / 4, j / 4) -
                                           layerCell(m, "PrismHeight", k, i / 4, j / 4) / 2);
        }
}

TEST(GravityModelV2, DegenerateModelsAreRefused)
{
    struct Case {
        const char* what;
        LayeredSetup setup;
    };
    // Two layers are too few for a model, as the three block sizes need at least one layer each:
    // the indices would have to be 1 and 2, with a layer left behind them.
    LayeredSetup twoLayers;
    twoLayers.numX = twoLayers.numY = 8;
    twoLayers.numZ = 2;
    LayeredSetup low;
    low.numX = low.numY = 8;
    low.bottom = 600;
    // A single node is low, 605 over a bottom of 600, while the others have 100 to fill. One such
    // column is enough to refuse the whole model.
    low.surface = [](int i, int j) { return i == 5 && j == 6 ? 605.0 : 700.0; };
    for (const Case& c : {Case{"two layers", twoLayers}, Case{"low surface", low}}) {
        LayeredFixture f(c.setup);
        // One report for each refusal, and nothing half made stays behind: no grids, no volumes
        // and no file in the folder.
        EXPECT_EQ(f.created.reports, 1) << c.what << f.created.out;
        EXPECT_TRUE(f.model->m_grids.empty()) << c.what;
        EXPECT_TRUE(f.model->m_volumes.empty()) << c.what;
        EXPECT_TRUE(std::filesystem::is_empty(f.path)) << c.what;
        // Nor does a save asked for later (the New model dialog saves the grids it adds).
        f.model->grid_add("Tzz", points({{150, 150, 7}}), 1.0);
        // The grid just added gives this save something to write, so a folder that is still empty
        // shows that grid_save itself holds back for a refused model.
        capture([&] { f.model->grid_save(); });
        EXPECT_TRUE(std::filesystem::is_empty(f.path)) << c.what;
    }
}

// ---- names, records and opening -----------------------------------------------------------------

TEST(GravityModelV2, NamesAndLists)
{
    LayeredSetup s;
    s.numX = s.numY = 12;
    LayeredFixture f(s);
    auto& m = *f.model;
    // The last argument scales the values as they are gridded: 7 × 2 = 14. Grid names are folded
    // to lower case for the key and for m_name alike.
    auto txx = m.grid_add("Txx", points({{150, 150, 7}}), 2.0);
    EXPECT_EQ(m.m_grids.count("txx"), 1u);
    EXPECT_EQ(m.grid_get("TXX"), txx);
    EXPECT_EQ(txx->m_name, "txx");
    EXPECT_DOUBLE_EQ(txx->m_values->get(1, 1), 14.0);
    // Volume names keep their case, unlike grid names, so these two lookups give different
    // objects.
    EXPECT_NE(m.volume_get("Density"), m.volume_get("density"));

    m.m_grids.clear();
    for (const char* name : {"Tzz", "Surface", "AcquisitionElevation"})
        m.grid_add(name, points({{0, 0, 1}}), 1.0);
    // Names come back sorted, not in the order of adding, which was tzz, surface,
    // acquisitionelevation.
    EXPECT_EQ(m.grid_list(), (std::vector<std::string>{"acquisitionelevation", "surface", "tzz"}));
}

TEST(GravityModelV2, RecordBytes)
{
    // Grid: spacing before the origin, then the factor and the two arrays.
    GravityModelV2_Grid g(10.5, 20.25, 50, 3, 10, 10, "txx");
    g.m_values->put(2, 3, 4.5);
    g.m_valid->put(2, 3, true);
    auto values = Buffer::instance(1000);
    g.m_values->serialize(values);
    auto mask = Buffer::instance(1000);
    g.m_valid->serialize(mask);
    const Bytes grid = recordBytes(g);
    // The head is also spelled out byte by byte, which fixes the byte order on disk independently
    // of le32 and the host.
    EXPECT_EQ(Bytes(grid.begin(), grid.begin() + 8), (Bytes{0x7e, 0x02, 0x22, 0x00, 0xe8, 0x03, 0x00, 0x00}));
    EXPECT_EQ(grid, cat({le32(2228862), le32(1000), stringBytes("txx"), ledouble(50), ledouble(10.5),
                         ledouble(20.25), le32(3), bytesOf(values), bytesOf(mask)}));
    auto back = std::make_shared<Buffer>(grid);
    GravityModelV2_Grid read(back);
    // A record that can't be decoded is reported through readOk, not by an exception, so this is
    // asserted before any field is read.
    ASSERT_TRUE(read.readOk());
    EXPECT_EQ(read.m_name, "txx");
    EXPECT_EQ(read.m_size, 50);
    EXPECT_EQ(read.m_originX, 10.5);
    EXPECT_EQ(read.m_originY, 20.25);
    EXPECT_EQ(read.m_blockFactor, 3);
    EXPECT_EQ(read.m_values->get(2, 3), 4.5);
    EXPECT_TRUE(read.m_valid->get(2, 3));

    // Volume: name, layer count, layers.
    GravityModelV2_Volume v("Density");
    // A fresh 10 × 10 array; its bytes serve again below, where the volume layer's three arrays
    // must serialise to the same record.
    v.m_layers.push_back(Array_Double_2D::instance(10, 10));
    auto layer = Buffer::instance(1000);
    v.m_layers[0]->serialize(layer);
    const Bytes volume = recordBytes(v);
    EXPECT_EQ(Bytes(volume.begin(), volume.begin() + 8), (Bytes{0x35, 0x77, 0x81, 0x00, 0xe8, 0x03, 0x00, 0x00}));
    EXPECT_EQ(volume, cat({le32(8484661), le32(1000), stringBytes("Density"), le32(1), bytesOf(layer)}));

    // Volume layer: c, a, b as the constructor keeps them, the count, three arrays.
    GravityModelV2_VolumeLayer vl(10, 10, 1.5, 2.5, 3.5, 7);
    const Bytes layerRecord = recordBytes(vl);
    EXPECT_EQ(Bytes(layerRecord.begin(), layerRecord.begin() + 8),
              (Bytes{0x55, 0xaf, 0x4d, 0x00, 0xe8, 0x03, 0x00, 0x00}));
    EXPECT_EQ(layerRecord, cat({le32(5091157), le32(1000), ledouble(3.5), ledouble(1.5), ledouble(2.5), le32(7),
                                bytesOf(layer), bytesOf(layer), bytesOf(layer)}));
    auto lb = Buffer::instance(1000);
    vl.serialize(lb);
    // After writing, the position stands at the end of the record, so it has to go back to 0
    // before the same buffer can be read.
    lb->m_position = 0;
    GravityModelV2_VolumeLayer vlRead(lb);
    // The first double in the record is the constructor's last one, hence 3.5 and not 1.5.
    EXPECT_EQ(vlRead.m_value1, 3.5);
    EXPECT_EQ(vlRead.m_count, 7);
    ASSERT_TRUE(vlRead.m_array3);

    // A first-generation grid record has the same magic and version but not this layout.
    GravityModel_Grid first(10, 10, "txx");
    auto fb = Buffer::instance(2000);
    first.serialize(fb);
    fb->m_position = 0;
    std::shared_ptr<GravityModelV2_Grid> wrong;
    // The constructor finishes even on a foreign layout. It makes one report and leaves an object
    // whose readOk is false, which a caller must ask for.
    const auto c = capture([&] { wrong = std::make_shared<GravityModelV2_Grid>(fb); });
    EXPECT_EQ(c.reports, 1);
    EXPECT_FALSE(wrong->readOk());
}

TEST(GravityModelV2, ListsRoundTrip)
{
    LayeredSetup s;
    s.numX = s.numY = 12;
    LayeredFixture f(s);
    auto& m = *f.model;
    m.grid_add("Tzz", points({{250, 350, 3}}), 1.0);
    // A value at an uneven place, so that swapped indices or a skipped layer would change the
    // bytes compared after the reopen. The volume "Other" did not exist; volume_get makes it with
    // its layers.
    m.volume_get("Other")->m_layers[4]->put(1, 2, 9.5);

    auto grids = Buffer::instance(100);
    m.grid_serialize(grids);
    const Bytes gridBytes = bytesOf(grids);
    EXPECT_EQ(Bytes(gridBytes.begin(), gridBytes.begin() + 4), (Bytes{0xf0, 0x1e, 0x96, 0x00}));
    auto volumes = Buffer::instance(100);
    m.volume_serialize(volumes);
    const Bytes volumeBytes = bytesOf(volumes);
    EXPECT_EQ(Bytes(volumeBytes.begin(), volumeBytes.begin() + 4), (Bytes{0x98, 0xb3, 0x82, 0x00}));

    // Grids and volumes go to separate files, so both saves are needed before the reopen.
    m.grid_save();
    m.volume_save();
    auto r = f.reopen();
    // The lists are asserted equal first, because the at() calls below would throw on a missing
    // name.
    ASSERT_EQ(r->grid_list(), m.grid_list());
    for (const auto& name : m.grid_list())
        EXPECT_EQ(recordBytes(*r->m_grids.at(name)), recordBytes(*m.m_grids.at(name))) << name;
    ASSERT_EQ(r->volume_list(), m.volume_list());
    for (const auto& name : m.volume_list())
        EXPECT_EQ(recordBytes(*r->m_volumes.at(name)), recordBytes(*m.m_volumes.at(name))) << name;

    // A list of count 0 reads back empty, without a report.
    auto empty = Buffer::instance(100);
    for (int32_t v : {9838320, 1000, 0})
        empty->putInt32(v);
    const auto c = capture([&] { r->grid_deserialize(empty); });
    EXPECT_EQ(c.reports, 0);
    // The model r held the surface and tzz until now, so reading a list replaces the grids held
    // and does not add to them.
    EXPECT_TRUE(r->m_grids.empty());
}

TEST(GravityModelV2, Opening)
{
    LayeredSetup s;
    s.numX = s.numY = 12;
    s.numZ = 10;
    LayeredFixture f(s);
    auto& fs = QuandorFileSystem::singleton();

    QuandorTest::Captured c;
    // Each reopen fills c anew, so the counts checked below belong to the latest opening alone.
    auto m = f.reopen(&c);
    EXPECT_EQ(c.reports, 0) << c.out;
    EXPECT_EQ(m->m_numX, 12);
    EXPECT_EQ(m->m_numZ, 10);
    EXPECT_EQ(m->m_grids.count("surface"), 1u);
    EXPECT_EQ(m->m_volumes.size(), 3u);
    ASSERT_EQ(m->m_layerLabelsZ.size(), 10u);
    ASSERT_EQ(m->m_layerLabelsDepth.size(), 10u);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. Labels count from 1, so index 9 carries "Layer 10".
    EXPECT_EQ(m->m_layerLabelsZ[0].rfind("Layer 1, Z range ", 0), 0u);
    EXPECT_EQ(m->m_layerLabelsDepth[9].rfind("Layer 10, Depth range ", 0), 0u);

    // Stored values are taken as they are; a missing key ("m_numBuffer") takes its default, kept
    // in the options.
    auto store = fs.dataStore_read(f.path + "/options.data");
    // 37.25 is exact both in binary and in six decimals, so it can be compared with EXPECT_EQ
    // after the round trip.
    store->value_putDouble("m_size", 37.25);
    {
        auto fresh = DataStore::instance();
        // The store is rebuilt key by key because "m_numBuffer" has to be absent, not merely
        // empty.
        for (const char* key : {"m_originX", "m_originY", "m_size", "m_numX", "m_numY", "m_modelBottomZ",
                                "m_bottomTopRatio", "m_numZ", "m_indexBlockSize2", "m_indexBlockSize4",
                                "m_numBlockSize1", "m_numBlockSize2", "m_numBlockSize4"})
            fresh->value_put(key, store->value_get(key, ""));
        // A block-size array of the wrong length: rebuilt from the indices with one report.
        auto shortSizes = Array_I32_1D::instance(10);
        shortSizes->clear(0);
        fresh->buffer_IARR1_put("m_blockSize", shortSizes);
        fs.dataStore_save(f.path + "/options.data", fresh);
    }
    m = f.reopen(&c);
    EXPECT_EQ(c.reports, 1) << c.out;
    EXPECT_EQ(m->m_size, 37.25);
    EXPECT_EQ(m->m_numBuffer, 80);
    EXPECT_EQ(m->m_options->value_get("m_numBuffer", ""), "80");
    // Stored indices of 3 and 6 give size 1 to layers 0 to 2, size 2 to layers 3 to 5 and size 4
    // to the rest.
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(m->blockSize(k), k < 3 ? 1 : k < 6 ? 2 : 4);

    // No grid list: "bad magic", no grids.
    std::filesystem::remove(f.path + "/grids.data");
    m = f.reopen(&c);
    EXPECT_TRUE(c.has("bad magic"));
    // Only the empty surface that the layer labels ask for.
    ASSERT_LE(m->m_grids.size(), 1u);
    EXPECT_EQ(m->grid_get("surface")->m_valid->percentTrue(), 0.0);

    // No options, or cut ones: one report, nothing held, nothing written.
    const Bytes options = QuandorTest::readBytes(f.path + "/options.data");
    for (const Bytes& content : {Bytes{}, Bytes(options.begin(), options.begin() + options.size() / 2)}) {
        if (content.empty())
            std::filesystem::remove(f.path + "/options.data");
        else
            QuandorTest::writeBytes(f.path + "/options.data", content);
        // The volumes file is compared before and after, and "grids.data", removed above, must
        // stay away: a refused opening may not replace what is stored with its own empty lists.
        const auto before = QuandorTest::readBytes(f.path + "/volumes.data");
        m = f.reopen(&c);
        EXPECT_EQ(c.reports, 1) << c.out;
        EXPECT_TRUE(m->m_grids.empty());
        EXPECT_TRUE(m->m_volumes.empty());
        EXPECT_TRUE(m->m_layerLabelsZ.empty());
        EXPECT_EQ(std::filesystem::exists(f.path + "/options.data"), !content.empty());
        EXPECT_EQ(QuandorTest::readBytes(f.path + "/volumes.data"), before);
        EXPECT_FALSE(std::filesystem::exists(f.path + "/grids.data"));
    }
}

// ---- grids and comparisons ----------------------------------------------------------------------

TEST(GravityModelV2Grid, Gridding)
{
    // One row on node (3, 4): four shares, four valid nodes, the rest filled with its value.
    GravityModelV2_Grid g(0, 0, 100, 1, 12, 12, points({{300, 400, 5}}), "g");
    int valid = 0;
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j) {
            valid += g.m_valid->get(i, j) ? 1 : 0;
            // All 144 nodes hold the value although four are valid, so the fill writes values
            // without touching the mask.
            EXPECT_NEAR(g.m_values->get(i, j), 5.0, 1e-5);
        }
    EXPECT_EQ(valid, 4);
    for (auto [i, j] : {std::pair{3, 4}, {4, 4}, {3, 5}, {4, 5}})
        EXPECT_TRUE(g.m_valid->get(i, j));

    // The weights themselves, through a second row of value 1 on the neighbour (4, 4): the
    // shared nodes hold the weighted means 0.950625 / (0.950625 + 0.024375) at (4, 4) and
    // 0.024375 / (0.024375 + 0.000625) at (4, 5).
    GravityModelV2_Grid two(0, 0, 100, 1, 12, 12, points({{300, 400, 0}, {400, 400, 1}}), "g");
    // Node (3, 4) gets a share from the first row alone and keeps exactly 0.
    EXPECT_NEAR(two.m_values->get(3, 4), 0.0, 1e-12);
    // The shares are products of 0.975 and 0.025 along the two axes: 0.950625 = 0.975 × 0.975,
    // 0.024375 = 0.975 × 0.025 and 0.000625 = 0.025 × 0.025. Both quotients checked here therefore
    // come to 0.975.
    EXPECT_NEAR(two.m_values->get(4, 4), 0.950625 / 0.975, 1e-12);
    EXPECT_NEAR(two.m_values->get(4, 5), 0.024375 / 0.025, 1e-12);

    // A row on the last column spreads only along it.
    GravityModelV2_Grid edge(0, 0, 100, 1, 12, 12, points({{1100, 400, 5}}), "g");
    // x = 1100 is column 11, the last of twelve. The shares for column 12 have no node and are
    // dropped, which leaves (11, 4) and (11, 5).
    int edgeValid = 0;
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j)
            edgeValid += edge.m_valid->get(i, j) ? 1 : 0;
    EXPECT_EQ(edgeValid, 2);
    EXPECT_TRUE(edge.m_valid->get(11, 4) && edge.m_valid->get(11, 5));

    // Without "Value" the zeros of the new column are gridded.
    auto table = Table::instance("t", 0);
    const auto e = static_cast<size_t>(table->column_index("Easting", DataType::Float64));
    const auto n = static_cast<size_t>(table->column_index("Northing", DataType::Float64));
    const auto r = static_cast<size_t>(table->row_add());
    table->putDouble(r, e, 250);
    table->putDouble(r, n, 250);
    GravityModelV2_Grid zeros(0, 0, 100, 1, 12, 12, table, "g");
    // The point lies at 2.5 along both axes, so node (2, 2) takes a share of it and is valid with
    // value 0, as opposed to having no data.
    EXPECT_TRUE(zeros.m_valid->get(2, 2));
    EXPECT_EQ(zeros.m_values->get(2, 2), 0.0);
}

TEST(GravityModelV2Grid, Comparisons)
{
    using GridPtr = std::shared_ptr<GravityModelV2_Grid>;
    using Compare = std::function<GridPtr(const GridPtr&, const GridPtr&)>;
    // The line is the number printed with the first of the two messages; the second is expected
    // two lines further on.
    struct Case {
        const char* name;
        Compare run;
        int line;
    };
    // The name is the one the result grid carries, and linear gives its result the same name as
    // crossCorr.
    const std::vector<Case> cases = {
        {"WD", [](const GridPtr& a, const GridPtr& b) { return GravityModelV2_Grid::weightedDifference(a, b); }, 146},
        {"XCORR", [](const GridPtr& a, const GridPtr& b) { return GravityModelV2_Grid::crossCorr(a, b, 2); }, 273},
        {"XCORR", [](const GridPtr& a, const GridPtr& b) { return GravityModelV2_Grid::linear(a, b, 2); }, 201},
    };
    const auto all = [](int, int) { return true; };
    auto a = grid(12, 12, [](int i, int j) { return std::sin(i * 0.7) + j * 0.3; }, all);
    auto other = grid(12, 14, [](int i, int j) { return double(i + j); }, all);
    for (const Case& c : cases) {
        // A null grid: the fallback.
        const GridPtr fallback = c.run(a, nullptr);
        EXPECT_EQ(fallback->m_name, "");
        EXPECT_EQ(fallback->m_values->m_length1, 10);
        EXPECT_EQ(fallback->m_values->m_length2, 1);
        EXPECT_EQ(fallback->m_size, 100);
        EXPECT_EQ(fallback->m_blockFactor, 1);

        // Other sizes or factors: reported on the comparison's lines, then the fallback.
        GridPtr mismatched;
        // The other grid already differs in size, 12 × 14, and now in its factor too, so both
        // checks fail in one call and two reports are due.
        other->m_blockFactor = 2;
        const auto reports = capture([&] { mismatched = c.run(a, other); });
        EXPECT_EQ(reports.reports, 2) << c.line;
        for (int line : {c.line, c.line + 2})
            EXPECT_NE(reports.out.find("Gravity/gravitymodelv2 LINE: " + std::to_string(line) + " MESSAGE: badness"),
                      std::string::npos)
                << reports.out;
        // A length of 1 marks the fallback; a real result would have the 12 of the input.
        EXPECT_EQ(mismatched->m_values->m_length2, 1);

        const GridPtr self = c.run(a, a);
        EXPECT_EQ(self->m_name, c.name);
        EXPECT_EQ(self->m_values->m_length1, 12);
    }

    // Weighted difference of a grid with itself: 0 at every valid node.
    auto wd = GravityModelV2_Grid::weightedDifference(a, a);
    EXPECT_EQ(wd->m_validCount, 144);
    EXPECT_EQ(wd->m_averageAbs, 0);

    // b = 2a + 3: slope 2 wherever five joint nodes lie in the window.
    auto b = grid(12, 12, [](int i, int j) { return 2 * (std::sin(i * 0.7) + j * 0.3) + 3; }, all);
    auto slope = GravityModelV2_Grid::linear(a, b, 1);
    // The offset 3 drops out of the slope. The four corners, whose windows hold just 2 × 2 = 4
    // nodes, must show 2 as well.
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j)
            EXPECT_NEAR(slope->m_values->get(i, j), 2.0, 1e-9);
    // A lone pair of valid rows gives fewer than five joint nodes at the corner of a sparse mask.
    auto sparse = grid(12, 12, [](int i, int j) { return double(i * j); }, [](int i, int j) { return i < 2 && j < 2; });
    auto sparseB = grid(12, 12, [](int i, int j) { return double(i * j); }, [](int i, int j) { return i < 2 && j < 2; });
    // At most the four valid nodes can fall into one window, one short of the five a slope needs,
    // so no node is valid.
    EXPECT_EQ(GravityModelV2_Grid::linear(sparse, sparseB, 1)->m_validCount, 0);

    // Window 1 at a corner: a 2 × 2 window, all four joint.
    auto corr = GravityModelV2_Grid::crossCorr(sparse, sparseB, 1);
    // Four joint nodes are enough for a correlation, where a slope needs five. Of the values i * j
    // in this window only the one at (1, 1) is not 0, and it gives the correlation its spread.
    EXPECT_TRUE(corr->m_valid->get(0, 0));
    EXPECT_NEAR(corr->m_values->get(0, 0), 1.0, 1e-9);
    auto three = grid(12, 12, [](int i, int j) { return double(i * j); },
                      [](int i, int j) { return i < 2 && j < 2 && !(i == 1 && j == 1); });
    // A node counts as joint when both masks have it, so dropping (1, 1) from one grid leaves
    // three in the window.
    EXPECT_FALSE(GravityModelV2_Grid::crossCorr(three, sparseB, 1)->m_valid->get(0, 0));

    // Window 0: no value anywhere, an all-false mask of the grid's size.
    auto none = GravityModelV2_Grid::crossCorr(a, b, 0);
    EXPECT_EQ(none->m_validCount, 0);
    EXPECT_EQ(none->m_valid->m_length1, 12);
    EXPECT_EQ(none->m_valid->m_length2, 12);
}

TEST(GravityModelV2, ImportEndsAtTheFirstSmallLayer)
{
    // Layers 0 and 1 have 8 × 8 cells, layers 2 and 3 have 4 × 4, and layers 4 and 5 have 2 × 2.
    LayeredSetup s;
    s.numX = s.numY = 8;
    s.numZ = 6;
    s.index2 = 2;
    s.index4 = 4;
    s.surface = [](int, int) { return 1000.0; };
    LayeredFixture f(s);
    auto& m = *f.model;
    // The samples reach two columns past the model on each side and above its surface at 1000, and
    // the field is linear in z, so a cell's value can be foretold from its centre: 5.9 at a height
    // of 900.
    auto field = std::make_shared<Interpolator3D>(100, 50, 10);
    for (int i = -2; i < 10; ++i)
        for (int j = -2; j < 10; ++j)
            for (int z = 0; z <= 1100; z += 25)
                field->add(i * 100.0, j * 100.0, z, 5.0 + z * 0.001);
    auto target = m.volume_get("Field");
    // The samples are 5 or more, so a -1 found later can't have come from the import.
    for (int k = 4; k < 6; ++k)
        target->m_layers[static_cast<size_t>(k)]->clear(-1.0);
    const auto c = capture([&] { m.import(field, "Field"); });
    // Ending at a small layer is normal and goes unreported.
    EXPECT_EQ(c.reports, 0) << c.out;
    for (int k = 0; k < 4; ++k) {
        const double centre = layerCell(m, "PrismCenterZ", k, 1, 1);
        EXPECT_NEAR(layerCell(m, "Field", k, 1, 1), 5.0 + centre * 0.001, 0.05) << k;
    }
    // Layers of 2 × 2 = 4 cells keep what they held.
    for (int k = 4; k < 6; ++k)
        EXPECT_EQ(layerCell(m, "Field", k, 1, 1), -1.0) << k;
}
