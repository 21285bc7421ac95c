/*
 * Covers the gravity model with its files on disk, and the grids it holds. The model tests build a
 * small model in a temporary folder, change it through its volumes, grids and options, and then
 * either read the files directly or open the folder again as a second object. That second opening
 * tells what was really saved from what only lives in memory. The grid tests need no model: they
 * build grids from formulas or table rows and compare gridding, records and statistics with values
 * known in advance.
 */
#include "Gravity/GravityModel.h"
#include "Gravity/GravityModel_Grid.h"
#include "Gravity/GravityModel_PointEntry.h"
#include "Gravity/GravityProject.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Numerics/Interpolator3D.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "GravityFixture.h"
#include "FileContents.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>

using namespace Velmora;
using QuandorTest::capture;
using QuandorTest::TempDir;

namespace {

namespace fsys = std::filesystem;
using GravityTest::ModelFixture;
using GravityTest::ModelSetup;
using GravityTest::points;

// Writes a value on invalid nodes as well, so a test can tell whether an operation ignores them or
// leaves them alone. Without a predicate all nodes are valid. Statistics are not computed here.
std::shared_ptr<GravityModel_Grid> gridOf(int nx, int ny, const std::function<double(int, int)>& f,
                                          const std::function<bool(int, int)>& valid = nullptr)
{
    auto g = GravityModel_Grid::instance(nx, ny, "g");
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            g->m_values->m_data[i][j] = f(i, j);
            g->m_valid->m_data[i][j] = valid ? valid(i, j) : true;
        }
    return g;
}

} // namespace

TEST(GravityModel, PrismGeometry)
{
    {
        ModelFixture f;
        auto c = f.model->volume_get("PrismCenterZ");
        auto h = f.model->volume_get("PrismHeight");
        // Twenty layers between 1000 and 0 average 50, and they grow from 25 at the top to 75 at
        // the base. The top centre therefore lies at 1000 - 25 / 2 = 987.5.
        EXPECT_NEAR(h->get(2, 3, 0), 25.0, 1e-3);
        EXPECT_NEAR(c->get(2, 3, 0), 987.5, 1e-3);
        EXPECT_NEAR(h->get(2, 3, 19), 75.0, 1e-3);
        EXPECT_NEAR(c->get(2, 3, 19) - h->get(2, 3, 19) / 2, 0.0, 1e-3);
    }
    {
        ModelSetup s;
        // A ratio below 1 does not make the layers thinner downwards: they come out equal, 100
        // each.
        s.ratio = 0.5;
        s.numZ = 10;
        ModelFixture f(s);
        for (int k = 0; k < 10; ++k)
            EXPECT_NEAR(f.model->volume_get("PrismHeight")->get(0, 0, k), 100.0, 1e-3);
    }
    {
        ModelSetup s;
        // The surface is only 5 above the bottom, yet the ten layers add up to 10, so thin models
        // reach below the requested bottom.
        s.surface = 1005;
        s.bottom = 1000;
        s.numZ = 10;
        ModelFixture f(s);
        double total = 0;
        for (int k = 0; k < 10; ++k)
            total += f.model->volume_get("PrismHeight")->get(5, 5, k);
        EXPECT_NEAR(total, 10.0, 1e-4);
    }
    {
        ModelSetup s;
        // With fewer than ten layers the column is not filled: each takes a ninth of 1000, about
        // 111.1, and five of them end at 444.4 instead of 0.
        s.numZ = 5;
        s.ratio = 1;
        ModelFixture f(s);
        auto c = f.model->volume_get("PrismCenterZ");
        auto h = f.model->volume_get("PrismHeight");
        // Spread over the ten samples of the profile: the base stays at 1000 - 5 × 1000 / 9.
        EXPECT_NEAR(c->get(1, 1, 4) - h->get(1, 1, 4) / 2, 1000 - 5 * 1000.0 / 9, 1e-2);
    }
}

TEST(GravityModel, FolderAfterCreation)
{
    ModelSetup s;
    // One decimal more than the options file keeps: the value is stored as text with six decimals,
    // so a reopened model has the rounded origin.
    s.originX = 500000.1234567;
    ModelFixture f(s);
    auto options = QuandorFileSystem::singleton().dataStore_read(f.path + "/options.data");
    std::vector<std::string> keys = options->value_keys();
    // Sorted here so that the check does not depend on the order in which the store returns its
    // keys.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"m_bottomTopRatio", "m_modelBottomZ", "m_numBuffer", "m_numX", "m_numY",
                                              "m_numZ", "m_originX", "m_originY", "m_size"}));
    EXPECT_EQ(options->value_get("m_originX"), "500000.123457");
    EXPECT_EQ(options->value_get("m_numZ"), "20");

    // Two names that differ only in case must remain two grids. They also fix the sort order:
    // byte-wise, "B" comes before "Surface" and "b" after "Tzz".
    f.model->grid_get("b");
    f.model->grid_get("B");
    f.model->grid_get("Tzz");
    f.model->grid_save();
    const auto bytes = QuandorTest::readBytes(f.path + "/grids.data");
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 12),
              (std::vector<unsigned char>{0xf0, 0x1e, 0x96, 0x00, 0xe8, 0x03, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00}));
    // Keys in byte-wise order, each followed by its grid record.
    auto buffer = QuandorFileSystem::singleton().buffer_read_file(f.path + "/grids.data");
    // Skips the twelve bytes checked above. From here a key and a grid record alternate, and the
    // grid constructor moves the buffer position to the next key.
    buffer->m_position = 12;
    std::vector<std::string> stored;
    for (int k = 0; k < 4; ++k) {
        stored.push_back(buffer->getStdString());
        GravityModel_Grid grid(buffer);
        EXPECT_TRUE(grid.readOk());
        EXPECT_EQ(grid.m_name, stored.back());
    }
    EXPECT_EQ(stored, (std::vector<std::string>{"B", "Surface", "Tzz", "b"}));
    // Ending exactly at the file size shows that the records were read with their full length and
    // that nothing follows them.
    EXPECT_EQ(buffer->m_position, bytes.size());

    // One Array_Float_3D record per volume: magic 110099 and the three sizes first.
    const auto volumeBytes = QuandorTest::readBytes(f.path + "/Volumes/Density");
    // 16 bytes of header and 12 × 12 × 20 floats of 4 bytes give at least 11536 bytes.
    ASSERT_GE(volumeBytes.size(), 16u + 12 * 12 * 20 * 4);
    EXPECT_EQ(std::vector<unsigned char>(volumeBytes.begin(), volumeBytes.begin() + 16),
              (std::vector<unsigned char>{0x13, 0xae, 0x01, 0x00, 12, 0, 0, 0, 12, 0, 0, 0, 20, 0, 0, 0}));
    auto density = f.model->volume_get("Density");
    Array_Float_3D fromFile(QuandorFileSystem::singleton().buffer_read_file(f.path + "/Volumes/Density"));
    ASSERT_EQ(fromFile.m_length3, 20);
    for (int i = 0; i < 12; ++i)
        for (int k = 0; k < 20; ++k)
            EXPECT_EQ(fromFile.get(i, 3, k), 2.0f);
    // Creating a model does not start a history file.
    EXPECT_FALSE(fsys::exists(f.path + "/History.txt"));
    std::vector<std::string> volumes;
    const auto listed = capture([&] { volumes = f.model->volume_list(); });
    EXPECT_EQ(volumes, (std::vector<std::string>{"Density", "PrismCenterZ", "PrismHeight"}));
    EXPECT_TRUE(listed.printed("GravityModel::volume_list() " + f.path + "/Volumes   1   3"));
}

TEST(GravityModel, Reopening)
{
    ModelFixture f;
    // Missing keys take their defaults and are written back.
    auto options = QuandorFileSystem::singleton().dataStore_read(f.path + "/options.data");
    // Keeps only the three node counts, so the size of 100 and the buffer of 80 checked below have
    // to come from the defaults.
    auto trimmed = DataStore::instance();
    trimmed->value_put("m_numX", "12");
    trimmed->value_put("m_numY", "12");
    trimmed->value_put("m_numZ", "20");
    QuandorFileSystem::singleton().dataStore_save(f.path + "/options.data", trimmed);
    auto m = f.reopen();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->m_size, 100);
    EXPECT_EQ(m->m_numBuffer, 80);
    EXPECT_EQ(QuandorFileSystem::singleton().dataStore_read(f.path + "/options.data")->value_get("m_size"),
              "100.000000");
    EXPECT_EQ(m->grid_list(), std::vector<std::string>{"Surface"});
    // One label per layer is there directly after opening, without a call to generate them.
    EXPECT_EQ(m->m_layerLabelsDepth.size(), 20u);

    // The older single-file form is converted to one file per volume.
    auto old = Buffer::instance(1000);
    // 2.5 differs from the 2.0 that fills a new Density volume, so a converted volume cannot be
    // mistaken for a freshly created one.
    m->volume_get("Density")->put(1, 2, 3, 2.5f);
    m->volume_get("PrismHeight");
    m->volume_serialize(old);
    QuandorFileSystem::singleton().buffer_save(f.path + "/volumes.data", old, true);
    // Must come after the single file is saved. With the folder gone, volumes.data is the only
    // place the value can come from.
    fsys::remove_all(f.path + "/Volumes");
    auto converted = f.reopen();
    ASSERT_TRUE(converted);
    EXPECT_TRUE(fsys::is_regular_file(f.path + "/Volumes/Density"));
    EXPECT_TRUE(fsys::is_regular_file(f.path + "/Volumes/PrismHeight"));
    auto again = f.reopen();
    EXPECT_EQ(again->volume_get("Density")->get(1, 2, 3), 2.5f);

    // A zero-length volume file counts as missing.
    QuandorTest::writeText(f.path + "/Volumes/Empty", "");
    EXPECT_FALSE(again->volume_exists("Empty"));
    // Asking for the volume replaces the empty file with a complete one, which is why it exists
    // afterwards.
    again->volume_get("Empty");
    EXPECT_TRUE(again->volume_exists("Empty"));
    EXPECT_GT(fsys::file_size(f.path + "/Volumes/Empty"), 0u);
}

TEST(GravityModel, ModelGetRefusesWhatIsNoModel)
{
    ModelFixture f;
    // An unknown name is an ordinary answer: null, no report, and no folder left behind by the
    // question.
    const auto c = capture([&] { EXPECT_FALSE(f.project->model_get("Nothing")); });
    EXPECT_EQ(c.reports, 0);
    EXPECT_FALSE(fsys::exists(f.dir.str() + "/GravityProjects/P/Models/Nothing"));

    // A cut options file: null, one report, nothing rewritten.
    const std::string options = f.path + "/options.data";
    auto bytes = QuandorTest::readBytes(options);
    bytes.resize(60); // inside the third key
    QuandorTest::writeBytes(options, bytes);
    // Read after the cut, so the comparison is with the damaged file. Filling in defaults, as for
    // options that are merely incomplete, would overwrite what is left of it.
    const auto before = QuandorTest::readBytes(options);
    const auto grids = QuandorTest::readBytes(f.path + "/grids.data");
    const auto cut = capture([&] { EXPECT_FALSE(f.project->model_get("M")); });
    EXPECT_EQ(cut.reports, 1);
    EXPECT_EQ(QuandorTest::readBytes(options), before);
    EXPECT_EQ(QuandorTest::readBytes(f.path + "/grids.data"), grids);
}

TEST(GravityModel, Operations)
{
    ModelFixture f;
    auto& m = *f.model;

    // grid_delete_all_suffix
    for (const char* name : {"Txx_fwd", "Tzz_diff_1", "Txx", "Tzz_", "_x"})
        m.grid_get(name);
    capture([&] { m.grid_delete_all_suffix(); });
    EXPECT_EQ(m.grid_list(), (std::vector<std::string>{"Surface", "Txx", "Tzz_", "_x"}));
    // The reopened model has the same list, so the deletion reached the disk without a separate
    // save.
    EXPECT_EQ(f.reopen()->grid_list(), m.grid_list());

    // volume_put with wrong lengths
    const auto bad = capture([&] { m.volume_put("Other", std::make_shared<Array_Float_3D>(3, 3, 3)); });
    EXPECT_TRUE(bad.has("bad lengths"));
    EXPECT_FALSE(m.volume_exists("Other"));
    m.volume_put("Other", std::make_shared<Array_Float_3D>(12, 12, 20));
    EXPECT_TRUE(fsys::is_regular_file(f.path + "/Volumes/Other"));

    // A volume name that is no file name is served in memory only.
    capture([&] { m.volume_get("../x")->put(0, 0, 0, 4.0f); });
    EXPECT_EQ(m.volume_get("../x")->get(0, 0, 0), 4.0f);
    // Seen from the Volumes folder, "../x" would be this path, so this is where a wrongly written
    // file would appear.
    EXPECT_FALSE(fsys::exists(f.path + "/x"));

    // volume_convertToDensity
    auto v = m.volume_get("Other");
    v->put(0, 0, 0, 100.0f);
    v->put(1, 0, 0, 30000.0f);
    // Converts in place, so the pointer fetched before sees the results. The values are limited
    // before the power law: 100 counts as 500, giving 0.31 × 500^0.25 = 1.46590, and 30000 counts
    // as 25500, giving 3.91739.
    m.volume_convertToDensity("Other", 0.25, 0.31);
    EXPECT_NEAR(v->get(0, 0, 0), 1.46590, 1e-5);
    EXPECT_NEAR(v->get(1, 0, 0), 3.91739, 1e-5);

    // Layer labels
    auto centre = m.volume_get("PrismCenterZ");
    // The centres run from 950.4 to 950.4 + 37.5 = 987.9, as i * 12 + j ends at 143. The labels
    // cut off decimals instead of rounding: 987.9 becomes 987, and the depths below 1000, 12.1 and
    // 49.6, become 12 and 49.
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j)
            centre->put(i, j, 0, static_cast<float>(950.4 + (i * 12 + j) * (37.5 / 143)));
    m.generateLayerLabelLists();
    EXPECT_EQ(m.m_layerLabelsZ.at(0), "Layer 1, Z range 950 to 987");
    EXPECT_EQ(m.m_layerLabelsDepth.at(0), "Layer 1, Depth range 12 to 49");

    // path_prep_interpolation
    m.path_prep_interpolation(0, 0, 200, 0, 3);
    EXPECT_EQ(m.m_pathCount, 3);
    // The entry list can be longer than the path, so loops over it must stop at m_pathCount and
    // not at its size.
    EXPECT_GE(m.m_pathEntries.size(), 14u);
    for (int k = 0; k < 3; ++k) {
        // Three points over a length of 200 lie 100 apart and so fall on nodes 0, 1 and 2, where a
        // single node takes the whole weight.
        EXPECT_DOUBLE_EQ(m.m_pathEntries[k]->m_distance, 100.0 * k);
        EXPECT_EQ(m.m_pathEntries[k]->m_ix[0], k);
        EXPECT_DOUBLE_EQ(m.m_pathEntries[k]->m_weight[0], 1.0);
    }
    GravityModel_PointEntry outside;
    // A position outside the grid is moved to the nearest edge: x = -50 uses index 0, and y = 5000
    // uses index 11, the last of the twelve rows.
    outside.prep(&m, -50, 5000);
    EXPECT_EQ(outside.m_ix[0], 0);
    EXPECT_EQ(outside.m_iy[3], 11);
    EXPECT_DOUBLE_EQ(outside.m_weight[2], 1.0); // (ix0, iy1) takes the whole weight
    // A single point leaves no interval to divide the path into; its distance must still be 0.
    m.path_prep_interpolation(7, 8, 200, 0, 1);
    EXPECT_EQ(m.m_pathCount, 1);
    EXPECT_EQ(m.m_pathEntries[0]->m_distance, 0);

    // volume_getLayerGrid outside the layers: one report, -999999 everywhere, all valid
    std::shared_ptr<GravityModel_Grid> layer;
    const auto outsideLayer = capture([&] { layer = m.volume_getLayerGrid("Density", -1); });
    EXPECT_EQ(outsideLayer.reports, 1);
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j) {
            EXPECT_EQ(layer->m_values->get(i, j), -999999);
            EXPECT_TRUE(layer->valid(i, j));
        }
    EXPECT_EQ(m.volume_getLayerGrid("Density", 3)->m_values->get(4, 4), 2.0);

    // import with fewer than 10 valid "Tzz" nodes changes nothing; with enough it fills the layers
    auto field = std::make_shared<Interpolator3D>(100, 50, 10);
    // A constant field makes the expected result 2.4 wherever it is interpolated, which stands
    // apart from the 2.0 already in Density.
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j)
            field->add(i * 100, j * 100, 500, 2.4);
    auto tzz = m.grid_get("Tzz");
    // The mask is edited through the pointer and import sees it. Nine nodes are one short of the
    // limit; the tenth, set further down, is the only difference between the two imports.
    for (int k = 0; k < 9; ++k)
        tzz->m_valid->put(k, 0, true);
    m.import(field, "Density");
    EXPECT_EQ(m.volume_get("Density")->get(5, 5, 0), 2.0f);
    tzz->m_valid->put(9, 0, true);
    m.import(field, "Density");
    EXPECT_NEAR(m.volume_get("Density")->get(5, 5, 0), 2.4f, 1e-5);

    // history
    m.history_add("first", false, true);
    m.history_block("block");
    m.history_save();
    const auto lines = QuandorTest::fileLines(f.path + "/History.txt");
    // The file holds more lines than the two texts added, because entries and blocks bring blank
    // or separator lines with them; code that reads the history must expect these.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], " ");
    EXPECT_EQ(lines[1], "first");
    EXPECT_EQ(lines[3], std::string(73, '='));
    EXPECT_EQ(lines[4], "block");
    EXPECT_EQ(f.reopen()->history_read().size(), 8u);
}

TEST(GravityModelGrid, GriddingAndRecord)
{
    // The first row lies exactly on node (3, 4) and still marks the four corners of the cell that
    // starts there. The second lies just left of the origin and is dropped: its 9 neither marks a
    // node nor shifts the values from 6.5.
    auto grid = std::make_shared<GravityModel_Grid>(0, 0, 100, 12, 12, points({{300, 400, 6.5}, {-0.001, 100, 9}}),
                                                    "Tzz");
    EXPECT_TRUE(grid->valid(3, 4));
    EXPECT_TRUE(grid->valid(4, 4));
    EXPECT_TRUE(grid->valid(3, 5));
    EXPECT_TRUE(grid->valid(4, 5));
    int validCount = 0;
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j) {
            validCount += grid->valid(i, j) ? 1 : 0;
            // Values are filled in on every node, valid or not, so a number in m_values does not
            // show that data were near.
            EXPECT_NEAR(grid->m_values->get(i, j), 6.5, 1e-5);
        }
    EXPECT_EQ(validCount, 4);

    auto buffer = Buffer::instance(100);
    grid->serialize(buffer);
    const auto head = QuandorTest::written(buffer);
    EXPECT_EQ(std::vector<unsigned char>(head.begin(), head.begin() + 8),
              (std::vector<unsigned char>{0x7e, 0x02, 0x22, 0x00, 0xe8, 0x03, 0x00, 0x00}));
    // Reading starts at the current position, so the buffer has to be wound back after writing.
    buffer->m_position = 0;
    GravityModel_Grid back(buffer);
    EXPECT_EQ(back.m_name, "Tzz");
    EXPECT_EQ(back.m_values->get(7, 7), grid->m_values->get(7, 7));
    EXPECT_EQ(back.valid(4, 5), true);
    grid->computeStatistics();
    auto copy = grid->clone();
    // A clone carries name and data but not the statistics, although they were computed on the
    // original just before; call computeStatistics on the clone before using them.
    EXPECT_EQ(copy->m_validCount, 0);
    EXPECT_EQ(copy->m_average, 0);
    EXPECT_EQ(copy->m_name, "Tzz");

    // Damaged records are reported and give a grid without arrays.
    auto damaged = Buffer::instance(100);
    damaged->putInt32(2228862);
    // The leading number is accepted, so the report is about this second one.
    damaged->putInt32(999);
    damaged->m_position = 0;
    std::shared_ptr<GravityModel_Grid> broken;
    const auto c = capture([&] { broken = std::make_shared<GravityModel_Grid>(damaged); });
    EXPECT_TRUE(c.has("bad version"));
    EXPECT_FALSE(broken->readOk());

    // Small grids are gridded on at least 10 × 10 nodes; no row inside: zeros, nothing valid.
    auto small = std::make_shared<GravityModel_Grid>(0, 0, 100, 8, 8, points({{5000, 5000, 1}}), "s");
    // Asked for 8 × 8, the grid has 10 × 10 nodes: loops must take their limits from the arrays,
    // not from the requested size.
    EXPECT_EQ(small->m_values->m_length1, 10);
    EXPECT_EQ(small->m_valid->m_length2, 10);
    EXPECT_EQ(small->m_values->get(2, 2), 0);
    EXPECT_EQ(small->m_valid->percentTrue(), 0);
}

TEST(GravityModelGrid, Comparisons)
{
    auto mask = [](int i, int j) { return (i + j) % 5 != 0; };
    auto a = gridOf(12, 12, [](int i, int j) { return std::sin(i * 0.7) + j * j * 0.1; }, mask);
    // The three variants separate what each comparison ignores. An added 3 vanishes in the
    // weighted difference; factor 2 with offset 5 still correlates as 1 and has slope 2; a changed
    // sign gives -1.
    auto shifted = gridOf(12, 12, [](int i, int j) { return std::sin(i * 0.7) + j * j * 0.1 + 3.0; }, mask);
    auto scaled = gridOf(12, 12, [](int i, int j) { return 2 * (std::sin(i * 0.7) + j * j * 0.1) + 5; }, mask);
    auto negated = gridOf(12, 12, [](int i, int j) { return -(std::sin(i * 0.7) + j * j * 0.1); }, mask);

    auto d = GravityModel_Grid::difference(a, a);
    EXPECT_EQ(d->m_name, "WD");
    auto wd = GravityModel_Grid::weightedDifference(a, shifted);
    auto xc = GravityModel_Grid::crossCorr(a, scaled, 2);
    auto xn = GravityModel_Grid::crossCorr(a, negated, 2);
    auto lin = GravityModel_Grid::linear(a, scaled, 2);
    EXPECT_EQ(xc->m_name, "XCORR");
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j) {
            // Difference values are checked on invalid nodes too, where they must be 0;
            // correlation and slope are checked only where the mask holds.
            EXPECT_EQ(d->valid(i, j), mask(i, j));
            EXPECT_NEAR(d->m_values->get(i, j), 0, 1e-12);
            EXPECT_NEAR(wd->m_values->get(i, j), 0, 1e-9);
            if (!mask(i, j))
                continue;
            EXPECT_NEAR(xc->m_values->get(i, j), 1, 1e-6);
            EXPECT_NEAR(xn->m_values->get(i, j), -1, 1e-6);
            EXPECT_NEAR(lin->m_values->get(i, j), 2, 1e-9);
        }
    // Of the 144 nodes, 29 have i + j divisible by 5, which leaves 115.
    EXPECT_EQ(d->m_validCount, 115);

    // A flat window correlates 0; an isolated node has slope 0.
    auto flat = gridOf(12, 12, [](int, int) { return 4.0; });
    // Constant values have no variance, so the correlation would be 0 / 0; the result has to be 0.
    EXPECT_NEAR(GravityModel_Grid::crossCorr(flat, scaled, 2)->m_values->get(6, 6), 0, 1e-12);
    // The window around (6, 6) contains no second valid node to fit a line through. The node stays
    // valid, so a slope of 0 can also mean too few data.
    auto lonely = gridOf(12, 12, [](int i, int j) { return i + j; }, [](int i, int j) { return i == 6 && j == 6; });
    auto l = GravityModel_Grid::linear(lonely, lonely, 2);
    EXPECT_TRUE(l->valid(6, 6));
    EXPECT_EQ(l->m_values->get(6, 6), 0);

    // set_average and the mean absolute difference
    auto s = gridOf(12, 12, [](int i, int) { return 10.0 + i; }, mask);
    // At (0, 0) the sum is 0, which the mask excludes. The 77 must neither enter the average nor
    // be shifted with the valid nodes.
    s->m_values->m_data[0][0] = 77; // invalid, stays
    s->set_average(0);
    s->computeStatistics();
    EXPECT_NEAR(s->m_average, 0, 1e-9);
    EXPECT_EQ(s->m_values->get(0, 0), 77);
    auto one = gridOf(12, 12, [](int, int) { return 1.0; }, [](int i, int j) { return i == 2 && j == 2; });
    auto four = gridOf(12, 12, [](int, int) { return 4.0; }, [](int i, int j) { return i == 2 && j == 2; });
    // One shared node with |1 - 4| = 3, divided by the count plus 1e-5. The small term keeps the
    // division defined when no node is shared, and makes the result slightly less than the true
    // mean.
    EXPECT_DOUBLE_EQ(one->average_absolute_difference(four), 3 / (1 + 1e-5));
    EXPECT_EQ(one->average_absolute_difference(nullptr), 0);

    // A null input gives the unnamed 10 × 1 grid; no qualifying node gives zeros and no mask.
    auto none = GravityModel_Grid::difference(nullptr, a);
    // Callers get a grid object even for a null input, so testing the result for null does not
    // reveal the failure; the empty name and the 10 × 1 size do.
    EXPECT_EQ(none->m_name, "");
    EXPECT_EQ(none->m_values->m_length1, 10);
    EXPECT_EQ(none->m_values->m_length2, 1);
    // Here both inputs exist but no node is valid in both. The result differs from the null case:
    // it keeps usable arrays, with zeros and an empty mask.
    auto empty = gridOf(12, 12, [](int, int) { return 1.0; }, [](int, int) { return false; });
    auto nothing = GravityModel_Grid::difference(empty, a);
    EXPECT_EQ(nothing->m_validCount, 0);
    EXPECT_EQ(nothing->m_valid->percentTrue(), 0);
    EXPECT_EQ(nothing->m_values->get(3, 3), 0);
}
