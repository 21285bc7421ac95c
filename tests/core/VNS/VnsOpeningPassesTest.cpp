// The passes every model opening runs (vertical times, depth labels, velocity increases) against
// the plain loops they replace, on columns with the awkward values: slowness at and below the
// conversion threshold, ±0, negative, NaN and infinity, missing columns, arrays of other sizes.
#include "VnsFixture.h"

#include "Shared/Base/Bounds.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/Tools_VNS.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The awkward inputs for fill and the label cases. NaN compares unequal even to itself, so results
// holding it are compared by their bytes in sameBytes.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The vertical times as they were made: from a converted copy of the whole slowness volume.
std::shared_ptr<Partial3D_Float> referenceTimes(TomoVNS& model, const std::shared_ptr<Partial3D_Float>& timeIn)
{
    // Converts a clone, since the model's own slowness must still be unconverted when the tested
    // pass runs on it afterwards.
    auto velocity = model.threeD_Get("Slowness")->clone();
    velocity->conversion_SlownessVel();
    // Starting from a clone of the input keeps the old values in each column and sample skipped
    // below, so the byte comparison also catches a pass that writes where it should not.
    auto time = timeIn->clone();
    const auto nodeZ = model.threeD_Get("NodeZ");
    for (int32_t ix = 0; ix < velocity->m_length1; ++ix)
        for (int32_t iy = 0; iy < velocity->m_length2; ++iy) {
            const float* v = velocity->m_pData[ix][iy];
            // The size tests stand before any indexing of time and nodeZ, whose grids may be
            // smaller than the velocity's. A skipped column keeps its incoming times.
            if (!v || ix >= time->m_length1 || iy >= time->m_length2 || ix >= nodeZ->m_length1 ||
                iy >= nodeZ->m_length2)
                continue;
            float* t = time->m_pData[ix][iy];
            const float* z = nodeZ->m_pData[ix][iy];
            if (!t || !z)
                continue;
            // The shortest array sets the depth reached. With 5 model levels and a time volume of
            // 3, the loop stops at 3; with 2 model levels and 5 time samples, samples 2 to 4 keep
            // their incoming values.
            const int32_t levels =
                std::min({model.m_nodeCountZ, velocity->m_length3, time->m_length3, nodeZ->m_length3});
            t[0] = 0;
            for (int32_t k = 1; k < levels; ++k) {
                const float dz = std::fabs(z[k] - z[k - 1]);
                // The mean and the step are worked in double and rounded to float once per level,
                // and the next level starts from that rounded time. Velocities 1000 and 3000 over
                // 10 of elevation give a mean of 2000 and add 1000 * 10 / 2000 = 5. Another order
                // of operations or another precision could change the last bits and fail the
                // comparison.
                const double mean = (static_cast<double>(v[k - 1]) + v[k]) * 0.5;
                t[k] = static_cast<float>(t[k - 1] + 1000.0 * dz / mean);
            }
        }
    return time;
}

// The depth labels as they were made: one Bounds per level.
std::vector<std::string> referenceLabels(TomoVNS& model)
{
    const auto nodeZ = model.threeD_Get("NodeZ");
    // NodeZ may hold fewer samples than the model has levels, so only the shared ones are read.
    const int32_t levels = std::min(model.m_nodeCountZ, nodeZ->m_length3);
    std::vector<Bounds> ranges(static_cast<size_t>(levels));
    // Each level collects its depth below the top of its own column: a column of 100, 90, 70 gives
    // 0, 10 and 30. Missing columns add nothing.
    for (int32_t i = 0; i < nodeZ->m_length1; ++i)
        for (int32_t j = 0; j < nodeZ->m_length2; ++j)
            if (const float* column = nodeZ->m_pData[i][j])
                for (int32_t k = 0; k < levels; ++k)
                    ranges[static_cast<size_t>(k)].expand(static_cast<double>(column[0]) - column[k]);
    std::vector<std::string> labels;
    // Runs over all the model's levels, not just those NodeZ holds. With 5 levels and a NodeZ of
    // 2, the third label is still made, as "3-(0 to 0)".
    for (int32_t k = 0; k < model.m_nodeCountZ; ++k) {
        const Bounds range = k < levels ? ranges[static_cast<size_t>(k)] : Bounds();
        // Adding 0.5 and then truncating toward zero rounds positive depths to the nearest whole
        // number, but not negative ones: 2.7 becomes 3, while -2.7 becomes -2.2 and then -2. A
        // range that no column expanded is not valid and reads as 0.
        const int lo = range.m_valid ? static_cast<int>(0.5 + range.m_min) : 0;
        const int hi = range.m_valid ? static_cast<int>(0.5 + range.m_max) : 0;
        char text[96];
        std::snprintf(text, sizeof(text), "%d-(%d to %d)", k + 1, lo, hi);
        labels.emplace_back(text);
    }
    return labels;
}

// Compares bytes rather than values, because == would fail on equal NaNs and would let 0 pass for
// -0.
bool sameBytes(const std::shared_ptr<Partial3D_Float>& a, const std::shared_ptr<Partial3D_Float>& b)
{
    // Equal sizes are settled first, since the loops index both arrays by the lengths of a.
    if (a->m_length1 != b->m_length1 || a->m_length2 != b->m_length2 || a->m_length3 != b->m_length3)
        return false;
    for (int32_t i = 0; i < a->m_length1; ++i)
        for (int32_t j = 0; j < a->m_length2; ++j) {
            const float* x = a->m_pData[i][j];
            const float* y = b->m_pData[i][j];
            // A column present in only one array is a difference; one missing from both is a
            // match.
            if ((x == nullptr) != (y == nullptr))
                return false;
            if (x && std::memcmp(x, y, sizeof(float) * static_cast<size_t>(a->m_length3)) != 0)
                return false;
        }
    return true;
}

// Every covered column of `name` filled from the generator, the awkward values mixed in.
void fill(TomoVNS& model, const std::string& name, std::mt19937& random, float lo, float hi)
{
    // The values lie at, just below and just above the 1e-5 threshold, along with signed zeros, a
    // negative and the non-finite ones. The index p < 9 below must match the nine entries here.
    const float odd[] = {0.0f, -0.0f, 1e-5f, 9.99e-6f, -3.0f, kNaN, kInf, -kInf, 1e-5f * 1.0000001f};
    std::uniform_real_distribution<float> value(lo, hi);
    // Twelve outcomes for nine odd values: in a column where i + j is a multiple of 3, about three
    // samples in four are odd and the rest ordinary. The other columns stay wholly ordinary, so
    // plain arithmetic is tested too.
    std::uniform_int_distribution<int> pick(0, 11);
    auto array = model.threeD_Get(name);
    for (int32_t i = 0; i < array->m_length1; ++i)
        for (int32_t j = 0; j < array->m_length2; ++j)
            if (float* c = array->m_pData[i][j])
                for (int32_t k = 0; k < array->m_length3; ++k) {
                    const int p = pick(random);
                    c[k] = p < 9 && (i + j) % 3 == 0 ? odd[p] : value(random);
                }
}

} // namespace

TEST(VnsOpeningPasses, VerticalTimesMatchTheConvertedCopyByteForByte)
{
    struct Case {
        int nx, ny;
        std::vector<float> depths;
        bool cover;
        bool nodeZOdd;
        int timeLevels;  // 0: the model's own "VerticalTime"
    };
    const Case cases[] = {
        {6, 5, {0, 10, 30}, true, false, 0},    {7, 3, {0, 5, 12, 40, 41, 90}, true, true, 0},
        {9, 8, {0, 10, 30, 70}, false, false, 0}, {5, 4, {0}, true, false, 0},
        {6, 6, {0, 10, 30, 60, 100}, true, true, 3}, {4, 5, {0, 10}, true, false, 5},
    };
    // One generator with a fixed seed runs through all the cases, so failures repeat, but adding
    // or reordering cases changes the values the later ones get.
    std::mt19937 random(41);
    for (const Case& c : cases) {
        SCOPED_TRACE("grid " + std::to_string(c.nx) + "x" + std::to_string(c.ny) + " levels " +
                     std::to_string(c.depths.size()) + " time levels " + std::to_string(c.timeLevels));
        auto model = vnsModel("", c.nx, c.ny, c.depths, c.cover);
        fill(*model, "Slowness", random, 1e-4f, 2.0f);
        if (c.nodeZOdd)
            fill(*model, "NodeZ", random, -200.0f, 200.0f);
        // A column missing from one array only, and a time volume of other levels.
        model->threeD_Get("NodeZ")->remove(1, 1);
        // A new volume has no columns until get(i, j) makes them. The loop below makes those with
        // i + j even, leaving the others missing from the time array alone.
        if (c.timeLevels > 0)
            model->m_threeD["VerticalTime"] = Partial3D_Float::instance(c.nx, c.ny, c.timeLevels);
        auto time = model->threeD_Get("VerticalTime");
        if (c.timeLevels > 0)
            for (int32_t i = 0; i < c.nx; ++i)
                for (int32_t j = 0; j < c.ny; ++j)
                    if ((i + j) % 2 == 0)
                        time->get(i, j);
        // Leftover times are put in before the pass, so a sample it should leave alone, or one it
        // fails to write, shows up in the comparison.
        fill(*model, "VerticalTime", random, -5.0f, 5.0f);
        // Must come before vertical_time, which overwrites the very array the reference starts
        // from.
        const auto expected = referenceTimes(*model, time);
        capture([&] { Tools_VNS::vertical_time(model.get()); });
        EXPECT_TRUE(sameBytes(model->threeD_Get("VerticalTime"), expected));
    }
}

TEST(VnsOpeningPasses, VerticalTimesIntoTheSlownessArrayItselfReadTheSlownessBeforeTheWrites)
{
    std::mt19937 random(7);
    auto model = vnsModel("", 5, 4, {0, 10, 30, 70});
    fill(*model, "Slowness", random, 0.2f, 2.0f);
    const auto before = model->threeD_Get("Slowness")->clone();
    // The reference reads its own copy of the slowness, as the converted copy did.
    const auto expected = referenceTimes(*model, before);
    // Both names now share one array. Writing the time at level k destroys the slowness there,
    // which the step to k + 1 still needs for its mean, so the pass has to hold that value before
    // it writes.
    model->m_threeD["VerticalTime"] = model->threeD_Get("Slowness");
    capture([&] { Tools_VNS::vertical_time(model.get()); });
    EXPECT_TRUE(sameBytes(model->threeD_Get("Slowness"), expected));
}

TEST(VnsOpeningPasses, DepthLabelsMatchOneBoundsPerLevel)
{
    struct Case {
        int nx, ny;
        std::vector<float> depths;
        bool cover;
        int nodeZLevels;  // 0: the model's own "NodeZ"
        bool firstColumnNaN;
    };
    const Case cases[] = {
        {6, 5, {0, 10, 30}, true, 0, false},       {8, 7, {0, 5, 12, 40, 41, 90}, true, 0, true},
        {9, 8, {0, 10, 30, 70}, false, 0, false},  {5, 4, {0}, true, 0, false},
        {6, 6, {0, 10, 30, 60, 100}, true, 2, true}, {4, 5, {0, 10}, true, 6, false},
        {3, 3, {0, 10, 20}, false, 0, true},
    };
    std::mt19937 random(1234);
    for (const Case& c : cases) {
        SCOPED_TRACE("grid " + std::to_string(c.nx) + "x" + std::to_string(c.ny) + " levels " +
                     std::to_string(c.depths.size()));
        auto model = vnsModel("", c.nx, c.ny, c.depths, c.cover);
        if (c.nodeZLevels > 0) {
            auto other = Partial3D_Float::instance(c.nx, c.ny, c.nodeZLevels);
            // Leaves out the columns where i * 3 + j is 1 modulo 4, such as (0, 1) and (1, 2), so
            // that the ranges come from a grid with gaps.
            for (int32_t i = 0; i < c.nx; ++i)
                for (int32_t j = 0; j < c.ny; ++j)
                    if ((i * 3 + j) % 4 != 1)
                        other->get(i, j);
            model->m_threeD["NodeZ"] = other;
        }
        fill(*model, "NodeZ", random, -300.0f, 300.0f);
        auto nodeZ = model->threeD_Get("NodeZ");
        // The first column met sets both ends of every level, a NaN among them included.
        if (c.firstColumnNaN)
            for (int32_t i = 0; i < nodeZ->m_length1; ++i)
                for (int32_t j = 0; j < nodeZ->m_length2; ++j)
                    if (float* column = nodeZ->m_pData[i][j]) {
                        // The NaN goes in the deepest sample, so column[0] stays as filled and the
                        // other levels' depths do not take it.
                        column[nodeZ->m_length3 - 1] = kNaN;
                        // The break leaves only the inner loop; moving i to its limit ends the
                        // outer one too, so just the first existing column is changed.
                        i = nodeZ->m_length1;
                        break;
                    }
        const auto expected = referenceLabels(*model);
        // Emptied so that labels kept from before NodeZ was changed cannot be the ones compared.
        model->m_depthList.clear();
        EXPECT_EQ(model->depth_List(), expected);
    }
    // No column at all: every level 0 to 0.
    auto bare = vnsModel("", 4, 4, {0, 10, 30}, false);
    bare->m_threeD["NodeZ"] = Partial3D_Float::instance(4, 4, 3);
    bare->m_depthList.clear();
    // With no column to expand them, the ranges stay invalid, yet there is still one label per
    // model level.
    EXPECT_EQ(bare->depth_List(), std::vector<std::string>({"1-(0 to 0)", "2-(0 to 0)", "3-(0 to 0)"}));
}

TEST(VnsOpeningPasses, VelocityIncreasesMatchThePlainLoopAtEveryColumnLength)
{
    // Lengths on both sides of every four-sample block, and awkward slownesses.
    std::mt19937 random(99);
    // Lengths 1 to 13 give 0 to 12 differences, as the top sample has none: up to three full
    // blocks of four, with every remainder from 0 to 3.
    for (int levels = 1; levels <= 13; ++levels) {
        SCOPED_TRACE("levels " + std::to_string(levels));
        std::vector<float> depths;
        for (int k = 0; k < levels; ++k)
            depths.push_back(10.0f * float(k));
        auto model = vnsModel("", 5, 4, depths);
        fill(*model, "Slowness", random, 1e-6f, 3.0f);
        const auto slowness = model->threeD_Get("Slowness");
        auto expected = Partial3D_Float::instance(5, 4, levels);
        // The test is strict, so a slowness of exactly 1e-5, a smaller or negative one, or a NaN
        // passes through unconverted, while infinity becomes 0. Slownesses 0.5 and then 0.25 give
        // 2000 and 4000, an increase of 2000.
        const auto velocity = [](float s) { return s > 1e-5f ? 1000 / s : s; };
        for (int32_t i = 0; i < 5; ++i)
            for (int32_t j = 0; j < 4; ++j)
                if (const float* s = slowness->m_pData[i][j]) {
                    // Makes the expected column only where the slowness has one, so the comparison
                    // covers which columns exist as well as their samples.
                    float* d = expected->get(i, j);
                    d[0] = 0;
                    for (int32_t k = 1; k < levels; ++k)
                        d[k] = velocity(s[k]) - velocity(s[k - 1]);
                }
        Tools_VNS::velocity_increase(model.get());
        EXPECT_TRUE(sameBytes(model->threeD_Get("VelocityIncrease"), expected));
    }
}

TEST(VnsOpeningPasses, VerticalTimesIntoTheNodeZArrayItselfReadEachTimeWrittenAbove)
{
    // With one array for both, each step's elevation above is the time just written there.
    for (int levels : {2, 3, 4, 7, 8}) {
        SCOPED_TRACE("levels " + std::to_string(levels));
        // Seeded by the level count, so each length has its own repeatable values whatever the
        // other lengths in the list.
        std::mt19937 random(static_cast<unsigned>(levels));
        std::vector<float> depths;
        for (int k = 0; k < levels; ++k)
            depths.push_back(12.0f * float(k));
        auto model = vnsModel("", 5, 4, depths);
        fill(*model, "Slowness", random, 0.2f, 2.0f);
        fill(*model, "NodeZ", random, -100.0f, 100.0f);
        // A plain clone is enough for the velocities, as the slowness is not the array written
        // here.
        auto velocity = model->threeD_Get("Slowness")->clone();
        velocity->conversion_SlownessVel();
        auto expected = model->threeD_Get("NodeZ")->clone();
        for (int32_t i = 0; i < 5; ++i)
            for (int32_t j = 0; j < 4; ++j) {
                const float* v = velocity->m_pData[i][j];
                float* t = expected->m_pData[i][j];
                if (!v || !t)
                    continue;
                // z and t are one column on purpose. With elevations 100, 90, 70 and a velocity of
                // 1000, t[0] = 0 replaces the 100, so the first step is |90 - 0| = 90 and writes
                // 90; the next is |70 - 90| = 20 and writes 110. Separate arrays would give 10 and
                // 30.
                const float* z = t;
                t[0] = 0;
                for (int32_t k = 1; k < levels; ++k) {
                    // z[k] is still an elevation here and z[k - 1] already a time, so the levels
                    // must be worked from the top down, one after another.
                    const float dz = std::fabs(z[k] - z[k - 1]);
                    const double mean = (static_cast<double>(v[k - 1]) + v[k]) * 0.5;
                    t[k] = static_cast<float>(t[k - 1] + 1000.0 * dz / mean);
                }
            }
        // Shared only after expected was cloned and worked out, so the reference starts from the
        // same elevations as the pass.
        model->m_threeD["VerticalTime"] = model->threeD_Get("NodeZ");
        capture([&] { Tools_VNS::vertical_time(model.get()); });
        EXPECT_TRUE(sameBytes(model->threeD_Get("NodeZ"), expected));
    }
}
