// The cell index of velocity locations gives what PickCollection::location_get gives.

#include "Velocity/PickCollection.h"
#include "Velocity/PickLocationIndex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace Velmora;

namespace {

// The position of a location in its collection.
size_t positionOf(const PickCollection& c, const std::shared_ptr<PickLocation>& l)
{
    // The match is by pointer. The two collections hold separate objects, so the tests compare
    // positions and not the locations themselves.
    for (size_t i = 0; i < c.m_locations.size(); ++i)
        if (c.m_locations[i] == l)
            return i;
    // A location that is not in the collection gives the size, which is no valid position.
    return c.m_locations.size();
}

} // namespace

TEST(PickLocationIndex, SameLocationsAsTheScanOnRandomAndTiedPoints)
{
    for (double radius : {200.0, 20.0, 1.0}) {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> spread(-10 * radius, 10 * radius);
        std::uniform_int_distribution<int> lattice(-8, 8);
        PickCollection scanned(0, 4, 100), indexed(0, 4, 100);
        // Both start from the same locations, so the index also sorts existing ones.
        for (auto* c : {&scanned, &indexed})
            c->location_get(0, 0, radius);
        // The index is built on a collection that already has one location; from here on, indexed
        // gets new locations through the index.
        PickLocationIndex index(indexed, radius);
        for (int k = 0; k < 4000; ++k) {
            // Half the points on a lattice of half the radius: many equal distances.
            const bool tied = k % 2 == 0;
            // With radius 200 the lattice points are 100 apart, so (100, 0) is equally far from
            // locations at (0, 0) and (200, 0), and both searches must settle the tie alike.
            const double x = tied ? lattice(random) * radius / 2 : spread(random);
            const double y = tied ? lattice(random) * radius / 2 : spread(random);
            const auto a = scanned.location_get(x, y, radius);
            const auto b = index.location_get(x, y);
            // A lookup may add a location, so position and count are compared after each point; a
            // first difference would otherwise spread to later lookups.
            ASSERT_EQ(positionOf(scanned, a), positionOf(indexed, b)) << radius << " " << x << " " << y;
            ASSERT_EQ(scanned.m_locations.size(), indexed.m_locations.size());
        }
        EXPECT_GT(scanned.m_locations.size(), 10u);
    }
}

TEST(PickLocationIndex, PointsThatAreNotFiniteAndBadRadii)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // A radius of 0 or below gives no usable cell width, yet the results must still match the
    // scan.
    for (double radius : {200.0, 0.0, -5.0}) {
        PickCollection scanned(0, 4, 100), indexed(0, 4, 100);
        PickLocationIndex index(indexed, radius);
        // The NaN point comes first, so later points are measured against a location whose
        // distances are NaN. Squaring 1e300 overflows to infinity, and that point is repeated to
        // see whether both searches treat the second visit alike.
        for (const auto& [x, y] : std::vector<std::pair<double, double>>{
                 {nan, 0}, {0, 0}, {inf, 1}, {1e300, -1e300}, {1e300, -1e300}, {0.5, 0.5}}) {
            const auto a = scanned.location_get(x, y, radius);
            const auto b = index.location_get(x, y);
            EXPECT_EQ(positionOf(scanned, a), positionOf(indexed, b)) << radius << " " << x;
        }
        EXPECT_EQ(scanned.m_locations.size(), indexed.m_locations.size()) << radius;
    }
}
