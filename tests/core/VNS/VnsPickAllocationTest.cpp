#include "CountingAllocator.h"
#include "VnsLevels.h"
#include "VnsPickPass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace Velmora;
using namespace QuandorTest;

// Once its profile has reached its size, a worker's pick (population, column scheme, ray path,
// sums and error) allocates nothing: the profile's arrays and weight tables are reused and the
// sums write straight into the copy's columns.
TEST(VnsPickPass, APickAllocatesNothingOnceTheProfileHasItsSize)
{
    auto master = vnsModel("", 20, 20, levelDepths(15));
    fillArray(*master, "Slowness", [](int, int, int k) { return static_cast<float>(1000.0 / (1000.0 + 10.0 * k)); });
    auto copy = master->clone(true);
    copy->analysis_ClearSums(false);
    auto profile = copy->profile_VNS_Create(2);

    std::mt19937 random(3);
    std::uniform_real_distribution<double> at(20, 170);
    std::vector<VnsPick> picks;
    for (int i = 0; i < 100; ++i) {
        const double sx = at(random), sy = at(random), rx = at(random), ry = at(random);
        picks.push_back({sx, sy, rx, ry, std::hypot(rx - sx, ry - sy) * 0.9 + 1});
    }
    for (const auto& pick : picks)
        vnsPick(*copy, profile, pick, true);
    const double before = copy->m_errorCount;

    allocationCountStart();
    for (const auto& pick : picks)
        vnsPick(*copy, profile, pick, true);
    const AllocationCount counted = allocationCountStop();
    EXPECT_GT(copy->m_errorCount - before, 50) << "the picks must reach the sums";
    EXPECT_EQ(counted.large, 0) << "largest " << counted.largest;
    EXPECT_EQ(counted.count, 0) << "largest " << counted.largest;
}
