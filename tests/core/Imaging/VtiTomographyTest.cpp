// The VTI tomography workspace over an imported velocity volume, and the ray tracing of an image
// gather through its profiles: block loading, depth weights, the profile pool, headers for any
// number of workers, and the residual test's selection of picks.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Imaging/Gather_VTI.h"
#include "Imaging/Image_Gather_Tools.h"
#include "Imaging/Image_Math.h"
#include "Imaging/Image_Tomography_Layer_VTI.h"
#include "Imaging/Image_Tomography_VTI.h"
#include "Imaging/Image_Velocity_Manager.h"
#include "Imaging/Profile_VTI.h"
#include "Imaging/Project_Image.h"
#include "Imaging/Trace_VTI.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Disk/Partial3D_Disk.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include "Capture.h"
#include "ImagingFixtures.h"
#include "TestSupport.h"
#include "VtiSource.h"
#include "ThreadOverride.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace Velmora;
using namespace ImagingTest;
using QuandorTest::capture;
using QuandorTest::TempDir;

namespace {

// This shortened value falls about 5.9e-10 below pi. At 10 degrees that is 3.3e-11 radians, more
// than the 1e-12 allowed by the angle check further down, so that check holds only while the code
// converts degrees with the same constant.
constexpr double kPi = 3.141592653;

// A grid (120 × 120 unless given) of 25 m bins with a velocity volume of 40 samples every 10 m (2000 + 10 k m/s).
struct VelocityProject {
    // Declared first and so destroyed last: the project and the velocity manager are released
    // before the directory that holds their files.
    TempDir root;
    GridSpec grid;
    std::shared_ptr<Project_Image> project;
    std::shared_ptr<Image_Velocity_Manager> velocity;

    // Writes the traces and the column map to disk, imports them as depth volume "V" and keeps the
    // manager opened for it. The pointer is assigned inside the capture, so a test should assert
    // it before use.
    explicit VelocityProject(int ni = 120, int nc = 120)
    {
        grid.ni = ni;
        grid.nc = nc;
        grid.binI = 25;
        grid.binC = 25;
        project = makeProject(root.str(), "P", grid);
        auto traces = fullGrid(grid);
        for (auto& t : traces)
            t.velocity = 2000;
        writeSegy(root.str() + "/v.sgy", 40, traces);
        const std::string map = writeMap(root.str() + "/map.csv", false);
        capture([&] {
            project->velocity_import_segy(root.str() + "/v.sgy", map, "Depth", "V", 0, 10, 1);
            velocity = project->velocity("V");
        });
    }
};

// A gather of traces at (angle, azimuth) in degrees with 40 samples every 10 m.
std::shared_ptr<Gather> imageGather(const std::vector<std::pair<double, double>>& rays, float interval = 10)
{
    auto gather = Gather::instance();
    gather->m_sampleCount = 40;
    gather->m_sampleInterval = interval;
    // The two column indices are looked up once and then used to write the headers of each trace.
    const int32_t sa = gather->m_dictionary->index("Trace", "Angle", DataType::Float64);
    const int32_t sz = gather->m_dictionary->index("Trace", "Azimuth", DataType::Float64);
    for (auto [angle, azimuth] : rays) {
        auto t = gather->appendTrace();
        t->m_sampleInterval = interval;
        t->putHeader_Double(sa, angle);
        t->putHeader_Double(sz, azimuth);
    }
    return gather;
}

// Returns one value per trace in trace order, so the columns of two runs can be compared as whole
// vectors.
std::vector<double> headerColumn(const std::shared_ptr<Gather>& g, const char* column)
{
    std::vector<double> values;
    for (int t = 0; t < g->traceCount(); ++t)
        values.push_back(g->headerDouble(t, "Trace", column));
    return values;
}

} // namespace

TEST(ImageTomographyVti, WorkspaceBlocksAndWeights)
{
    // Long enough along the inlines for blocks that do not cover the grid.
    VelocityProject v(260, 30);
    ASSERT_TRUE(v.velocity);
    std::shared_ptr<Image_Tomography_VTI> tomo;
    capture([&] { tomo = std::make_shared<Image_Tomography_VTI>(v.velocity, 0); });
    EXPECT_EQ(tomo->m_inlines, 260);
    EXPECT_EQ(tomo->m_depth, 40);
    // The anisotropy volumes are made from the velocity template, holding 0.
    for (const char* name : {"VTI_Epsilon", "VTI_Delta"}) {
        EXPECT_TRUE(std::filesystem::is_directory(v.velocity->m_folder + "/Arrays/" + name)) << name;
        // The block spans 10 to 12 on both axes, so 11 is an index in the volume and not an offset
        // into the block. Sample 39 is the last of the 40.
        auto block = v.velocity->data_disk(name)->chunk(10, 12, 10, 12);
        ASSERT_TRUE(block);
        EXPECT_TRUE(block->valid(11, 11));
        EXPECT_EQ(block->get(11, 11, 39), 0.0f);
    }

    // Profiles along the inlines, 59 steps of 10 m: 23.6 bins each way.
    Gather_VTI rays(0, 10, 40, 60, tomo->m_grid);
    rays.prep_gather(imageGather({{20, 0}, {30, 0}}));
    auto out = capture([&] { tomo->profile_populate(230, 215, rays.m_profiles); });
    EXPECT_TRUE(out.printed("Image_Tomography_VTI::prep_arrays (m_slowness.get() == nullptr) 5")) << out.out;
    // Locations are grid numbers: inline 230 is index 130 and crossline 215 is index 15. The reach
    // of 23.6 bins is rounded up to 24 and a margin of 50 is added, giving inlines 80 - 24 = 56 to
    // 204. On the crosslines the margin alone passes both edges, so the block is clamped to 0 and
    // 29.
    EXPECT_EQ(tomo->m_slowness->m_block_i0, 130 - 24 - 50);
    EXPECT_EQ(tomo->m_slowness->m_block_i1, 130 + 24 + 50);
    EXPECT_EQ(tomo->m_slowness->m_block_j0, 0);
    EXPECT_EQ(tomo->m_slowness->m_block_j1, 29);
    // Slowness in ms/m.
    EXPECT_NEAR(tomo->m_slowness->get(130, 15, 0), 0.5, 1e-6);
    ASSERT_TRUE(rays.m_profiles[0]->m_connectors[3]->m_usable);
    // Step 3, depth sample 5: 2000 + 10 · 5 = 2050 m/s. The volume holds slowness, so the value
    // has been through a reciprocal in floats, hence the loose tolerance.
    EXPECT_NEAR(rays.m_profiles[0]->array_get("Velocity")->get(3, 5), 2050, 1e-2);

    // A location whose profiles stay within the block loads nothing.
    const auto loaded = tomo->m_slowness;
    // Inline 240 is index 140, whose profiles reach 116 to 164, inside the loaded 56 to 204. The
    // margin of 50 is what makes such a move free.
    out = capture([&] { tomo->profile_populate(240, 215, rays.m_profiles); });
    EXPECT_TRUE(out.printed("Image_Tomography_VTI::prep_arrays need_new_chunks 0"));
    EXPECT_FALSE(out.printed("Image_Tomography_VTI::prep_arrays need_new_chunks 1"));
    EXPECT_EQ(tomo->m_slowness, loaded);

    // The grid's first inline: a new block, clamped at 0.
    out = capture([&] { tomo->profile_populate(100, 215, rays.m_profiles); });
    // Index 0 lies before the loaded block's first inline, 56, which forces the reload.
    EXPECT_TRUE(out.printed("Image_Tomography_VTI::prep_arrays need_new_chunks 1"));
    EXPECT_EQ(tomo->m_slowness->m_block_i0, 0);
    EXPECT_EQ(tomo->m_slowness->m_block_i1, 24 + 50);

    // A null profile is reported and passed over.
    std::vector<std::shared_ptr<Profile_VTI>> withNull = rays.m_profiles;
    // The null goes into a copy of the list, so the profiles in the pool stay usable for the calls
    // that follow.
    withNull.push_back(nullptr);
    out = capture([&] { tomo->profile_populate_prep(230, 215, withNull); });
    EXPECT_TRUE(out.has("bad p"));
    std::vector<std::shared_ptr<Profile_VTI>> none;
    capture([&] { EXPECT_FALSE(tomo->prep_arrays(230, 215, none)); });

    capture([&] { tomo->generate_weight_delta_index_z(); });
    // Two weights per depth sample. The weight at index k is exp(-(10k / 500)²) with a floor of
    // 1e-4: index 10 is 100 m and gives exp(-0.04), while index 79 gives about 0.082, still well
    // above the floor.
    EXPECT_EQ(tomo->m_weights->m_length, 80u);
    EXPECT_DOUBLE_EQ(tomo->m_weights->get(0), 1.0);
    EXPECT_NEAR(tomo->m_weights->get(10), std::exp(-0.04), 1e-15);
    EXPECT_EQ(tomo->m_weights->get(79), std::max(1e-4, std::exp(-std::pow(79 * 10 / 500.0, 2))));
    // Nothing is checked after these two calls; the test needs them only to return.
    tomo->update_statistics(rays.m_profiles[0], 1, 2, true);
    tomo->update_statistics_depth(1, 2, 3, 4, 5);
}

TEST(ImageTomographyVti, DepthWeightsForATenMetreStep)
{
    // Enough depth samples for k = 152: the workspace of a 10 m volume, given 100 samples.
    VelocityProject v(10, 10);
    Image_Tomography_VTI tomo(v.velocity, 0);
    tomo.m_depth = 100;
    capture([&] { tomo.generate_weight_delta_index_z(); });
    // The floor takes over between these neighbours: 1520 m gives exp(-9.2416), about 9.7e-5,
    // which is raised to 1e-4, while 1510 m gives about 1.09e-4 and is kept.
    EXPECT_EQ(tomo.m_weights->get(152), 1e-4);
    EXPECT_EQ(tomo.m_weights->get(199), 1e-4);
    EXPECT_NEAR(tomo.m_weights->get(151), std::exp(-std::pow(1510 / 500.0, 2)), 1e-12);
}

TEST(GatherVti, PoolAzimuthsAndHeaders)
{
    Gather_VTI rays(0, 10, 40, 60, axisGrid(25));
    auto gather = imageGather({{10, 200}, {20, 200}, {30, 45}});
    rays.prep_gather(gather);
    ASSERT_EQ(rays.m_traces.size(), 3u);
    // The opposite azimuth is wrapped into one turn: 200 + 180 = 380, which becomes 20 degrees.
    EXPECT_NEAR(rays.m_traces[0]->m_azimuthOpposite, 20 * kPi / 180, 1e-9);
    EXPECT_NEAR(rays.m_traces[0]->m_angle, 10 * kPi / 180, 1e-12);
    // Two traces of one azimuth get two profiles.
    EXPECT_NE(rays.m_traces[0]->m_profile, rays.m_traces[1]->m_profile);
    // Each trace takes a pair of profiles, one along its azimuth and one the opposite way, so
    // three traces need six.
    EXPECT_EQ(rays.m_profiles.size(), 6u);
    const auto pool = rays.m_profiles;

    // The next gather of the same geometry reuses the pool.
    rays.prep_gather(imageGather({{5, 200}, {15, 200}, {25, 45}}));
    EXPECT_EQ(rays.m_profiles, pool);
    // The pairs lie in trace order, so trace 1 starts at entry 2.
    EXPECT_EQ(rays.m_traces[1]->m_profile, pool[2]);
    // An interval differing by 0.005 m keeps the pool, and one differing by 0.02 m replaces it.
    // The saved copy of the list keeps the old profiles alive, so the pointer comparisons are
    // reliable.
    rays.prep_gather(imageGather({{5, 200}, {15, 200}}, 10.005f));
    EXPECT_EQ(rays.m_profiles[0], pool[0]);
    rays.prep_gather(imageGather({{5, 200}, {15, 200}}, 10.02f));
    EXPECT_NE(rays.m_profiles[0], pool[0]);
    EXPECT_EQ(rays.m_nx, 60);
    EXPECT_FLOAT_EQ(static_cast<float>(rays.m_cellSize), 10.02f);

    // One trace: no records.
    rays.prep_gather(imageGather({{5, 200}}));
    EXPECT_TRUE(rays.m_traces.empty());
}

TEST(GatherVti, FireOnBoundedWorkersAndResidualTest)
{
    VelocityProject v;
    std::shared_ptr<Image_Tomography_VTI> tomo;
    capture([&] { tomo = std::make_shared<Image_Tomography_VTI>(v.velocity, 0); });
    Gather_VTI rays(0, 10, 40, 60, tomo->m_grid);
    std::vector<std::pair<double, double>> angles;
    // Thirty azimuths 12 degrees apart, each with ten angles from 0 to 40.5 degrees. Traces 0 to 9
    // share azimuth 0.
    for (int t = 0; t < 300; ++t)
        angles.push_back({(t % 10) * 4.5, (t / 10) * 12.0});
    auto gather = imageGather(angles);
    rays.prep_gather(gather);
    // Near the first inline: rays towards it leave the section early, so the two rays of a trace
    // reach different steps.
    capture([&] { tomo->profile_populate(104, 260, rays.m_profiles); });

    rays.fire(0, false);
    for (double value : headerColumn(gather, "RayPath_TravelTime"))
        EXPECT_EQ(value, 0);
    for (double value : headerColumn(gather, "RayPath_PathLength"))
        EXPECT_EQ(value, 0);

    rays.fire(25, false);
    const auto time = headerColumn(gather, "RayPath_TravelTime");
    const auto length = headerColumn(gather, "RayPath_PathLength");
    const auto reach = headerColumn(gather, "RayPath_MaxIndex");
    // The header holds half the sum of the last steps of the two rays, in integer division. At
    // least one odd sum is required, as even sums alone would not show the rounding down.
    bool odd = false;
    for (size_t t = 0; t < rays.m_traces.size(); ++t) {
        const auto& r = *rays.m_traces[t];
        const int sum = r.m_profile->m_maxStep + r.m_profileOpposite->m_maxStep;
        odd = odd || sum % 2 == 1;
        EXPECT_EQ(reach[t], sum / 2);
    }
    EXPECT_TRUE(odd);
    // Same azimuth, at 22.5 degrees against vertical: the slanted ray takes longer.
    EXPECT_GT(time[5], time[0]);
    {
        CapOverride override;
        for (int cap : {1, 3, 15}) {
            override.set(cap);
            // Clears the totals of the earlier run, so that they cannot pass for freshly traced
            // ones.
            for (const auto& r : rays.m_traces)
                r->m_profile->m_totalTime = r->m_profileOpposite->m_totalTime = -1;
            rays.fire(25, true);
            // Compared without tolerance: neither the number of workers nor the second argument of
            // fire may change a single bit of the results.
            EXPECT_EQ(headerColumn(gather, "RayPath_TravelTime"), time) << cap;
            EXPECT_EQ(headerColumn(gather, "RayPath_PathLength"), length) << cap;
            EXPECT_EQ(headerColumn(gather, "RayPath_MaxIndex"), reach) << cap;
        }
    }
    EXPECT_GT(rays.memory(), 0u);

    // The residual test takes the picks that are usable, kept and weighted above 0.01.
    auto tools = std::make_shared<Image_Gather_Tools>();
    for (size_t t = 0; t < rays.m_traces.size(); ++t) {
        auto record = std::make_shared<IGT_Trace>(rays.m_traces[t]->m_trace, angles[t].first, angles[t].second,
                                                  static_cast<int32_t>(t));
        // The three patterns overlap, so some picks fail on several grounds at once. A weight of
        // exactly 0.01 is refused. Of the 300 picks 154 remain.
        record->m_usable = t % 4 != 0;
        record->m_rejected = t % 7 == 0;
        record->m_inversionWeight = t % 5 == 0 ? 0.01 : 0.5;
        record->m_parabola = 250;
        tools->m_traces.push_back(record);
    }
    int eligible = 0;
    for (size_t t = 0; t < 300; ++t)
        eligible += (t % 4 != 0 && t % 7 != 0 && t % 5 != 0) ? 1 : 0;
    // With true, the given velocity stands for the whole path, so all eligible picks count and the
    // slowness is exactly 1 / 2000.
    rays.test_residual(tools, true, 2000);
    EXPECT_EQ(rays.m_math->m_count, eligible);
    EXPECT_NEAR(rays.m_math->m_slowness->get(0), 1 / 2000.0, 1e-15);
    rays.test_residual(tools, false, 0);
    // With false the traced rays are used, and picks may drop out, but more than 77 of the 154
    // must remain.
    EXPECT_LE(rays.m_math->m_count, eligible);
    EXPECT_GT(rays.m_math->m_count, eligible / 2);
    // Seconds per metre through 2000 to 2250 m/s.
    EXPECT_GT(rays.m_math->m_slowness->get(1), 1 / 2250.0);
    EXPECT_LT(rays.m_math->m_slowness->get(1), 1 / 2000.0);
}

TEST(ImageTomographyLayerVti, BoundariesAndOneStepRays)
{
    // Built without a workspace, so the grid, main volume, thickness and bottom depth are all set
    // by hand before prep derives the rest from them.
    Image_Tomography_Layer_VTI layer(nullptr);
    auto grid = std::make_shared<Grid3D>();
    std::ofstream(QuandorTest::processRoot().string() + "/layer.csv") << "1,1,0,0\n4,1,30,0\n1,3,0,20\n4,3,30,20\n";
    capture([&] { grid->importCSV(QuandorTest::processRoot().string() + "/layer.csv", true); });
    layer.m_grid = grid;
    layer.m_main = Partial3D_Float::instance(4, 3, 5);
    std::vector<float> column(5, 1.0f);
    // Only this column is filled. Index (1, 1) is inline 2, crossline 2 in the grid's numbering,
    // which starts at 1.
    layer.m_main->insert(1, 1, column.data());
    layer.m_thickness = 10;
    layer.m_bottomDepth = 100;
    layer.prep();
    // Five samples 10 apart, the last at 100, put the top at 60. Boundary 2 at 75 lies midway
    // between the samples at 70 and 80.
    EXPECT_EQ(layer.m_boundaries.size(), 6u);
    EXPECT_DOUBLE_EQ(layer.m_topDepth, 60);
    EXPECT_DOUBLE_EQ(layer.m_boundaries[2]->m_depth, 75);
    EXPECT_DOUBLE_EQ(layer.m_boundaries[2]->m_fromBottom, 25);
    // The companion volume takes its coverage from the main one.
    EXPECT_TRUE(layer.m_companionA->valid(1, 1));
    EXPECT_FALSE(layer.m_companionA->valid(0, 0));
    EXPECT_TRUE(layer.m_coverage->get(1, 1));

    // Depth indices 0 and 5 are both refused for a column of five samples.
    EXPECT_FALSE(layer.shoot_ray_back_to_surface(2, 2, 0, 0.3, 0));
    EXPECT_FALSE(layer.shoot_ray_back_to_surface(2, 2, 5, 0.3, 0));
    EXPECT_TRUE(layer.shoot_ray_back_to_surface(2, 2, 3, 0.3, 0.5));
    const auto& b = *layer.m_boundaries[2];
    EXPECT_TRUE(b.m_used);
    EXPECT_EQ(b.m_startInline, 2);
    EXPECT_DOUBLE_EQ(b.m_x, grid->worldX(2, 2));
    // Index 3 fills boundary 2. The ray climbs half a cell, 5 vertically, which at 0.3 radians is
    // a path of about 5.23.
    EXPECT_NEAR(b.m_pathLength, 5 / std::cos(0.3), 1e-9);
    EXPECT_FALSE(layer.shoot_ray_back_to_surface(1, 1, 3, 0.3, 0.5)); // not covered
}
