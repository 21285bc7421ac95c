/*
 * Runs the Tools_VNS routines that carry velocities, blend factors and anisotropy from other
 * near-surface models into a tomography model. In most tests Slowness is first filled with 9, so a
 * node still at 9 afterwards was left alone. Slowness is 1000 divided by velocity: 500, 1000 and
 * 2000 become 2, 1 and 0.5. The helpers build sources with constant values, so the expected number
 * at a node depends just on its depth or elevation. The calls run inside capture, which lets
 * several tests also check messages and report counts.
 */
#include "Shared/Base/DataTypeTools.h"
#include "VNS/TomoVNS.h"
#include "VNS/Tools_VNS.h"
#include "SWI/SWI_Inversion_Results_Collection.h"
#include "SWI/SWI_Inversion_Results_Shot.h"
#include "SWI/SWI_Model.h"
#include "Shared/Arrays/Array_Double_1D.h"

#include "DelayTime/Model_DT.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Tables/Table.h"
#include "Uphole/UpholeSurvey.h"

#include "VnsLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Results of one model at a map point: 50 units of velocity base over a half-space of twice it.
std::shared_ptr<SWI_Inversion_Results_Collection> resultsAt(double x, double y, double base)
{
    auto m = SWI_Inversion_Results_Shot::instance();
    m->ShotID = 1;
    m->X = x;
    m->Y = y;
    m->N = 1;
    // One layer needs one thickness but two velocities, the second for the half-space under it. Vs
    // and Rho get the same length as Vp.
    m->H = Array_Double_1D::instance(1);
    m->H->m_data[0] = 50;
    m->Vp = Array_Double_1D::instance(2);
    m->Vp->m_data[0] = base;
    m->Vp->m_data[1] = 2 * base;
    m->Vs = Array_Double_1D::instance(2);
    m->Rho = Array_Double_1D::instance(2);
    auto c = std::make_shared<SWI_Inversion_Results_Collection>(1);
    // The same object goes into both the list and the map, keyed by its ShotID, so the two lookups
    // agree.
    c->Shots.push_back(m);
    c->ShotMap[m->ShotID] = m;
    return c;
}

// Gives the model a directory of its own, created before the model is built, so that a test can
// look for the files a blend saves there.
std::shared_ptr<TomoVNS> pathModel(const TempDir& dir, const std::vector<float>& depths)
{
    fs::create_directories(dir / "vns");
    return vnsModel((dir / "vns").string(), 6, 5, depths);
}

// Delay-time tables at the fixture positions with the given constant columns.
std::shared_ptr<Model_DT> dtModel(const std::map<std::string, double>& columns)
{
    // Each call builds a fresh table, and shots and stations receive equal values. Whatever is
    // gridded from them is then flat, apart from rounding.
    auto table = [&](const std::string& name) {
        auto t = flatTable(name, 100);
        for (const auto& [column, value] : columns) {
            const auto c = t->column_index(column, DataType::Float64);
            for (size_t r = 0; r < t->m_rowCount; ++r)
                t->putDouble(r, c, value);
        }
        return t;
    };
    std::shared_ptr<Model_DT> model;
    capture([&] { model = std::make_shared<Model_DT>(table("Shot"), table("Station"), coveredGrid(6, 5), nullptr); });
    return model;
}

} // namespace

TEST(VnsBlend, SurfaceWaveResultsDownToTheMaximumDepth)
{
    TempDir dir;
    auto m = pathModel(dir, {0, 100, 200, 300});
    // 9 matches neither slowness the results can give, 1 or 0.5, so it marks untouched nodes.
    fillArray(*m, "Slowness", [](int, int, int) { return 9.0f; });
    auto results = resultsAt(20, 20, 1000);
    fs::create_directories(dir / "swi");
    std::shared_ptr<SWI_Model> swi;
    capture([&] { swi = std::make_shared<SWI_Model>("swi", (dir / "swi").string()); });
    // With the file gone, finding it later proves that the blend saved the model, and not finding
    // it proves that an empty collection stops before the save.
    fs::remove(dir / "vns" / "threed.data");
    // Without results: the first line, nothing written.
    auto c = capture([&] { Tools_VNS::blend_SWI(m.get(), swi, std::make_shared<SWI_Inversion_Results_Collection>(1), 200); });
    // rfind with position 0 can match only at the start, so this tests for a prefix: the message
    // has to be the first output.
    EXPECT_EQ(c.out.rfind("Tools_VNS::blend_SWI max_depth 200\n", 0), 0u);
    EXPECT_FALSE(fs::exists(dir / "vns" / "threed.data"));
    // A missing SWI model is tolerated and changes nothing, even though usable results are passed.
    capture([&] { Tools_VNS::blend_SWI(m.get(), nullptr, results, 200); });
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 2, 2, 0), 9.0f);

    capture([&] { Tools_VNS::blend_SWI(m.get(), swi, results, 200); });
    // The node at depth 0 lies in the 50-thick layer, 1000 / 1000 = 1. The node at 100 lies in the
    // half-space, 1000 / 2000 = 0.5. The node at exactly 200 keeps its 9, so the maximum depth
    // itself is excluded.
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 2, 2, 0), 1.0f);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 2, 2, 1), 0.5f);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 2, 2, 2), 9.0f);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 2, 2, 3), 9.0f);
    EXPECT_TRUE(fs::exists(dir / "vns" / "threed.data"));
}

TEST(VnsBlend, UpholeSurveyNodesAndUnusableVelocities)
{
    TempDir dir;
    auto m = vnsModel("", 4, 4);
    fillArray(*m, "Slowness", [](int, int, int) { return 9.0f; });
    // Times of velocity 2000 everywhere.
    auto survey = std::make_shared<UpholeSurvey>(dir.str(), "Survey");
    auto location = survey->add(15, 15, 0, "U1", "UpholeType_DepthTime");
    // Time is half the depth, so 10 units take 5 and every interval has the same velocity. In
    // slowness that is 0.5, the value expected below.
    for (int d = 10; d <= 100; d += 10)
        location->add_depth_time(d, 0.5 * d, 0.5 * d);
    // A node above the surface is sampled at depth 0.1; one with an undefined elevation is left.
    m->threeD_Get("NodeZ")->m_pData[1][1][0] = 120;
    m->threeD_Get("NodeZ")->m_pData[1][2][1] = std::numeric_limits<float>::quiet_NaN();
    Captured c;
    c = capture([&] { Tools_VNS::blend_UpholeSurvey(m.get(), survey, 1, 0, 1, 1000); });
    // The expected value asks the survey itself at depth 0.1 and is narrowed to float, since the
    // model stores floats.
    const float above = static_cast<float>(1000.0 / survey->velocityAtDepth(10, 10, 0.1, 1000));
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 1, 1, 0), above);
    EXPECT_NEAR(at(*m, "Slowness", 2, 1, 0), 0.5f, 1e-3);
    EXPECT_NEAR(at(*m, "Slowness", 2, 1, 1), 0.5f, 1e-3);
    // This node keeps its 9 although its elevation is valid, so it is outside what the call
    // blends. The count of one unchanged node below shows that such nodes are not tallied as
    // unusable; the one counted is the node with the NaN elevation.
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 2, 1, 2), 9.0f);
    EXPECT_NE(c.out.find("Tools_VNS::blend_UpholeSurvey BAD depth nan"), std::string::npos);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 1, 2, 1), 9.0f);
    EXPECT_NE(c.out.find("Tools_VNS::blend_UpholeSurvey nodes left unchanged (unusable input) 1\n"),
              std::string::npos);

    // No location with a usable velocity: the survey gives 0 and every node stays.
    fillArray(*m, "Slowness", [](int, int, int) { return 9.0f; });
    auto none = std::make_shared<UpholeSurvey>(dir.str(), "Empty");
    // The location exists but gets no measurements, which is a different case from a survey
    // without locations.
    none->add(15, 15, 0, "U2", "UpholeType_DepthVint");
    c = capture([&] { Tools_VNS::blend_UpholeSurvey(m.get(), none, 1, 5, 1, 1000); });
    // Said once for the whole model, not once per node (which would reach the report limit).
    EXPECT_EQ(c.reports, 1);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 2, 1, 0), 9.0f);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 2, 1, 2), 9.0f);
}

// The refractor at 85 separates the nodes at 100 and 90 from the one at 70. Above it the slowness
// is 1000 / 500 = 2, below it 1000 / 2000 = 0.5.
TEST(VnsBlend, DelayTimeSlownessByMode)
{
    auto m = vnsModel(""); // nodes at 100, 90, 70
    auto dt = dtModel({{"Velocity_0", 500}, {"Velocity_1", 2000}, {"Elevation_1", 85}});
    struct Case {
        int mode;
        float expected[3];
    };
    // Mode 0 writes both sides of the refractor, mode 1 just the nodes above it, mode 2 just the
    // node below it, and mode 3 neither.
    for (const Case& t : {Case{0, {2, 2, 0.5f}}, Case{1, {2, 2, 9}}, Case{2, {9, 9, 0.5f}}, Case{3, {9, 9, 9}}}) {
        // Refilled for each mode; otherwise values written by mode 0 would still be there and hide
        // that a later mode skipped them.
        fillArray(*m, "Slowness", [](int, int, int) { return 9.0f; });
        capture([&] { Tools_VNS::computeSlownessUsingDT(m.get(), dt, 0, 0, t.mode); });
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(at(*m, "Slowness", 3, 2, k), t.expected[k], 1e-5) << "mode " << t.mode << " node " << k;
    }
    // A weathering velocity of 0 leaves the nodes above the refractor.
    auto zero = dtModel({{"Velocity_0", 0}, {"Velocity_1", 2000}, {"Elevation_1", 85}});
    fillArray(*m, "Slowness", [](int, int, int) { return 9.0f; });
    auto c = capture([&] { Tools_VNS::computeSlownessUsingDT(m.get(), zero, 0, 0, 0); });
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 3, 2, 0), 9.0f);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 3, 2, 2), 0.5f);
    // 56 is two nodes, at 100 and 90, in each of 28 columns. The node at 70 uses Velocity_1 and is
    // still written.
    EXPECT_NE(c.out.find("Tools_VNS::computeSlownessUsingDT nodes left unchanged (unusable input) 56\n"),
              std::string::npos);
}

TEST(VnsBlend, BlendFunctionFromDelayTimeLayers)
{
    // Refractor 2 at 64, a power of two, so that its gridded mean stays exactly 64 at every node.
    // Identical columns (the gridded surface varies in its last bits), so smoothing keeps them.
    auto m = vnsModel("", 6, 5, {5, 30, 36, 60});
    const float nodes[4] = {95, 70, 64, 40};
    // Elevations are written directly so that the third node is exactly 64, the same number as the
    // refractor.
    fillArray(*m, "NodeZ", [&](int, int, int k) { return nodes[k]; });
    auto dt = dtModel(
        {{"Velocity_0", 500}, {"Velocity_1", 1500}, {"Velocity_2", 2500}, {"Elevation_1", 90}, {"Elevation_2", 64}});
    capture([&] { Tools_VNS::blend_UseDT(m.get(), dt, {0, 0.5, 1}); });
    // 95 is above the first refractor and takes factor 0, 70 lies between the two and takes 0.5,
    // and 40 is below both and takes 1. The node at 64 sits on the second refractor and still
    // belongs to the layer above it, hence 0.5 again.
    const float expected[4] = {0, 0.5f, 0.5f, 1};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(at(*m, "BlendFunction", 2, 3, k), expected[k], 1e-6) << k;

    // Seven refractors and six factors: layers 6 and 7 take the last one.
    std::map<std::string, double> columns{{"Velocity_0", 500}};
    for (int r = 1; r <= 7; ++r) {
        columns["Velocity_" + std::to_string(r)] = 1000 + 100 * r;
        columns["Elevation_" + std::to_string(r)] = 100 - 5 * r; // 95, 90, … 65
    }
    auto seven = dtModel(columns);
    // The clamping checked below needs more layers than factors, so the test stops here if the
    // tables did not give seven refractors.
    ASSERT_EQ(seven->maxRefractorsModeled(), 7);
    auto deep = vnsModel("", 6, 5, {23, 33, 38}); // nodes at 77, 67, 62
    capture([&] { Tools_VNS::blend_UseDT(deep.get(), seven, {0.0, 0.1, 0.2, 0.3, 0.4, 0.5}); });
    // 77 lies between refractors 4 (80) and 5 (75), so it is in layer 4 and takes 0.4. 67 is in
    // layer 6 and 62 in layer 7; neither has a factor of its own.
    EXPECT_NEAR(at(*deep, "BlendFunction", 2, 3, 0), 0.4f, 1e-6);
    EXPECT_NEAR(at(*deep, "BlendFunction", 2, 3, 1), 0.5f, 1e-6);
    EXPECT_NEAR(at(*deep, "BlendFunction", 2, 3, 2), 0.5f, 1e-6);
}

TEST(VnsBlend, AnisotropyFromTheDelayTimeGrids)
{
    auto m = vnsModel("");
    auto dt = dtModel({{"Velocity_0", 500}});
    // A delay-time grid offset by half a node: VNS node (i, j) truncates to delay-time node (i, j).
    dt->m_modelGrid->set(-5, -5, 10, 0, 7, 6);
    auto percent = Array_Float_2D::instance(7, 6);
    auto azimuth = Array_Float_2D::instance(7, 6);
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 6; ++j) {
            // Each value spells its own indices, 32 for node (3, 2), so a shifted or transposed
            // lookup is visible at once. Azimuth adds 100 to tell the two grids apart.
            percent->m_data[i][j] = static_cast<float>(10 * i + j);
            azimuth->m_data[i][j] = static_cast<float>(100 + 10 * i + j);
        }
    dt->grid_put("Anisotropy_Percent_2", percent);
    capture([&] { Tools_VNS::anisotropy_import_from_delaytime(m.get(), dt, 2); });
    // Percent and azimuth are imported as a pair: with one grid absent, the other is not copied
    // either.
    EXPECT_FLOAT_EQ(at(*m, "Anisotropy_Percent", 3, 2, 0), 0.0f); // the azimuth grid is missing
    dt->grid_put("Anisotropy_Azimuth_2", azimuth);
    capture([&] { Tools_VNS::anisotropy_import_from_delaytime(m.get(), dt, 2); });
    // The source is a flat grid, so all three levels of a column must receive the same value.
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(at(*m, "Anisotropy_Percent", 3, 2, k), 32.0f);
        EXPECT_FLOAT_EQ(at(*m, "Anisotropy_Azimuth", 3, 2, k), 132.0f);
        EXPECT_FLOAT_EQ(at(*m, "Anisotropy_Percent", 5, 1, k), 51.0f);
    }
}
