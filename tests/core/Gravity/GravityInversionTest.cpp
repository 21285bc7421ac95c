/*
 * Checks the density inversion against fields that the model itself produced. The model tests put
 * a denser block into the volume, store its forward response as the measured grids, reset the
 * volume to 2.0 and let the inversion work back from there. The inversion forms its shares of the
 * nodes while it is constructed, so a thread override must be in force at that moment. After that,
 * computeForwardModel has to run before update_XC_CG, which otherwise gives one report and changes
 * nothing.
 */
#include "Gravity/GMI_Thread.h"
#include "Gravity/GravityModel.h"
#include "Gravity/GravityModel_Grid.h"
#include "Gravity/GravityModel_Inversion.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Double_3D.h"
#include "Shared/Arrays/Array_Float_3D.h"

#include "Capture.h"
#include "GravityFixture.h"
#include "TestSupport.h"
#include "ThreadOverride.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

using namespace Velmora;
using GravityTest::ModelFixture;
using GravityTest::ModelSetup;
using QuandorTest::capture;

namespace {

ModelSetup layered(int n, int numZ, int numBuffer)
{
    ModelSetup s;
    s.numX = s.numY = n;
    s.numZ = numZ;
    s.ratio = 1;
    s.numBuffer = numBuffer;
    return s;
}

// The six measured grids as the forward response of the model's present density, on every node
// (or on the nodes of the given mask), under a flat acquisition surface at 1000.
void measure(GravityModel& m, int radius, const std::function<bool(int, int)>& valid = nullptr)
{
    m.grid_get("AcquisitionElevation")->m_values->clear(1000.0);
    auto mask = m.grid_get("Txx")->m_valid;
    for (int i = 0; i < m.m_numX; ++i)
        for (int j = 0; j < m.m_numY; ++j)
            mask->put(i, j, valid ? valid(i, j) : true);
    // Uses whatever Density holds at this moment, so callers put the block in first and reset the
    // volume only afterwards. Reset too early, measured and modelled fields would agree and leave
    // nothing to invert.
    capture([&] { m.computeForward_Integration("", radius, "Density", false); });
}

std::shared_ptr<GravityModel_Inversion> inversion(ModelFixture& f)
{
    std::shared_ptr<GravityModel_Inversion> inv;
    capture([&] { inv = std::make_shared<GravityModel_Inversion>(f.project, f.model, 0); });
    return inv;
}

} // namespace

TEST(GravityInversion, ChangeFromThreeMisfits)
{
    struct Case {
        double fm, f0, fp, change;
        bool parabola;
    };
    const double step = 0.01;
    // With misfits 5, 4, 7 the middle one is lowest and the parabola's lowest point is taken: (5 -
    // 7) / (2 × (5 - 2 × 4 + 7)) = -0.25 steps. In the other cases the change is a whole step
    // towards the smaller end, and three equal misfits give -step.
    for (const Case& k : std::vector<Case>{{5, 4, 7, -0.25 * step, true},
                                           {3, 3, 3, -step, false},
                                           {5, 6, 4, step, false},
                                           {4, 6, 5, -step, false}}) {
        // Starts as the opposite of the expected flag, so a call that leaves it unset fails.
        bool parabola = !k.parabola;
        EXPECT_DOUBLE_EQ(GMI_Thread::misfitChange(k.fm, k.f0, k.fp, step, parabola), k.change) << k.fm << k.f0 << k.fp;
        EXPECT_EQ(parabola, k.parabola);
    }
}

TEST(GravityInversion, LayersClippingAndShares)
{
    ModelFixture f(layered(10, 20, 4));
    auto& m = *f.model;
    m.volume_get("Density")->clear(2.0f);
    for (int i = 3; i < 6; ++i)
        for (int j = 3; j < 6; ++j)
            m.volume_get("Density")->put(i, j, 1, 2.3f);
    measure(m, 4);
    m.volume_get("Density")->clear(2.0f);

    // Declared outside the block because the inversion is used on after the override has ended.
    std::shared_ptr<GravityModel_Inversion> inv;
    {
        ThreadOverride two(2);
        inv = inversion(f);
    }
    ASSERT_EQ(inv->m_numValid, 100);
    ASSERT_EQ(inv->m_shares.size(), 1u);
    EXPECT_EQ(inv->m_shares[0]->m_nodes.size(), 100u);

    // Before any forward computation: one report, nothing changed.
    const auto early = capture([&] { inv->update_XC_CG(3, 0, 19, 0, 0.01, "Density", "Density"); });
    EXPECT_EQ(early.reports, 1);
    EXPECT_FALSE(m.volume_exists("CG_Change"));
    EXPECT_EQ(m.volume_get("Density")->get(4, 4, 1), 2.0f);

    const auto forward = capture([&] { inv->computeForwardModel(4, "Density"); });
    const char* const labels[12] = {"txx_error", "txy_error", "txz_error", "tyy_error", "tyz_error", "tzz_error",
                                    "txx_xc",    "txy_xc",    "txz_xc",    "tyy_xc",    "tyz_xc",    "tzz_xc"};
    // Each search starts behind the previous hit, so the twelve labels must be printed in this
    // order, not merely be present.
    size_t at = 0;
    for (const char* label : labels) {
        const std::string line = std::string("GravityModel_Inversion::computeForwardModel m_") + label + "  ";
        const size_t found = forward.out.find(line, at);
        ASSERT_NE(found, std::string::npos) << label;
        at = found + line.size();
    }
    auto reopened = f.reopen();
    for (const char* c : GravityModel_Inversion::Components)
        EXPECT_EQ(reopened->m_grids.count(std::string(c) + "_Inversion"), 1u) << c;

    // lastLayer beyond the model ends at its last layer; a first layer above the last updates
    // only the last.
    capture([&] { inv->update_XC_CG(3, 0, 99, 0, 0.01, "Density", "Out"); });
    for (int k = 0; k < 20; ++k)
        EXPECT_NE(inv->m_update->get(4, 4, k), 0.0) << k;
    capture([&] { inv->update_XC_CG(3, 12, 5, 0, 0.01, "Density", "Out2"); });
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ(inv->m_update->get(4, 4, k) != 0.0, k == 5) << k;
    EXPECT_EQ(m.volume_get("Out2")->get(4, 4, 4), 0.0f); // outside the update: untouched

    // Sums are limited to 1.61 .. 2.7.
    m.volume_get("Low")->clear(1.0f);
    m.volume_get("High")->clear(3.0f);
    capture([&] {
        inv->update_XC_CG(3, 0, 19, 0, 0.01, "Low", "Low");
        inv->update_XC_CG(3, 0, 19, 0, 0.01, "High", "High");
    });
    EXPECT_EQ(m.volume_get("Low")->get(2, 7, 10), 1.61f);
    EXPECT_EQ(m.volume_get("High")->get(2, 7, 10), 2.7f);
}

TEST(GravityInversion, UpdateDoesNotDependOnTheShares)
{
    ModelFixture f(layered(12, 6, 4));
    auto& m = *f.model;
    m.volume_get("Density")->clear(2.0f);
    m.volume_get("Density")->put(6, 6, 2, 2.4f);
    // The mask leaves scattered gaps, for example (1, 3), where 1 + 2 × 3 = 7, so the shares are
    // formed from an irregular set of nodes.
    measure(m, 4, [](int i, int j) { return (i + 2 * j) % 7 != 0; });
    m.volume_get("Density")->clear(2.0f);

    std::shared_ptr<GravityModel_Inversion> one, many;
    std::shared_ptr<Array_Double_3D> first;
    {
        ThreadOverride two(2);
        one = inversion(f);
        // Each run writes to its own volume, A or B. Density stays at 2.0, so the second run
        // starts from the same model as the first.
        capture([&] {
            one->computeForwardModel(4, "Density");
            one->update_XC_CG(4, 0, 5, 0, 0.01, "Density", "A");
        });
    }
    {
        ThreadOverride fifteen(15);
        many = inversion(f);
        EXPECT_GT(many->m_shares.size(), 5u);
        capture([&] {
            many->computeForwardModel(4, "Density");
            many->update_XC_CG(4, 0, 5, 0, 0.01, "Density", "B");
        });
    }
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j)
            for (int k = 0; k < 6; ++k) {
                // Compared without a tolerance: a change that adds the contributions in an order
                // depending on the shares could fail here through rounding alone.
                ASSERT_EQ(one->m_update->get(i, j, k), many->m_update->get(i, j, k)) << i << " " << j << " " << k;
                ASSERT_EQ(m.volume_get("A")->get(i, j, k), m.volume_get("B")->get(i, j, k));
            }
}

TEST(GravityInversion, StepsRecoverABlock)
{
    ModelFixture f(layered(30, 10, 15));
    auto& m = *f.model;
    auto density = m.volume_get("Density");
    density->clear(2.0f);
    for (int i = 10; i < 20; ++i)
        for (int j = 10; j < 20; ++j)
            density->put(i, j, 3, 2.2f);
    measure(m, 15);
    density->clear(2.0f);

    auto inv = inversion(f);
    // Sums the mean absolute differences over the grids in m_difference; it is read straight after
    // a forward computation so that it describes the current density.
    auto error = [&] {
        double sum = 0;
        for (const auto& grid : inv->m_difference)
            sum += grid->m_averageAbs;
        return sum;
    };
    std::vector<double> errors;
    capture([&] {
        // Input and output are the same volume, so the steps build on each other, and the forward
        // model is computed again before each update. The extra run after the loop only supplies
        // the fourth error value.
        for (int step = 0; step < 3; ++step) {
            inv->computeForwardModel(15, "Density");
            errors.push_back(error());
            inv->update_XC_CG(10, 0, 9, 0, 0.01, "Density", "Density");
        }
        inv->computeForwardModel(15, "Density");
        errors.push_back(error());
    });
    // Only the last error is compared with the first; a single step may raise it. The density
    // check below likewise asks for the right direction, not for the full 2.2.
    EXPECT_LT(errors.back(), errors.front()) << errors[0] << " " << errors[1] << " " << errors[2] << " " << errors[3];
    EXPECT_GT(m.volume_get("Density")->get(15, 15, 3), 2.0f);
}
