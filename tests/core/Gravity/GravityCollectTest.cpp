// Node results taken side by side on several threads against the one-thread gathering: the same
// values and mask bit for bit, holes filled the same way, on sizes no row split divides evenly.

#include "Gravity/gravity_grids.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/BoundedRunner.h"

#include "ThreadOverride.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>

using namespace Velmora;

TEST(GravityCollect, SideBySideGivesTheOneThreadGrids)
{
    struct Case {
        int nx, ny, threads;
    };
    for (const Case k : {Case{1, 1, 4}, Case{7, 3, 2}, Case{61, 43, 8}, Case{120, 17, 15}, Case{0, 5, 4}}) {
        // A result at most nodes, none in a band and at scattered nodes (filled from the others).
        const auto nodeResult = [](int i, int j, double& r) {
            if ((i * 31 + j * 17) % 7 == 0 || (i > 2 && i < 6))
                return false;
            r = std::sin(0.37 * i) * std::exp(0.01 * j) + 1e-3 * i * j;
            return true;
        };
        std::shared_ptr<Array_Double_2D> serial, side;
        std::shared_ptr<Array_Bool_2D> serialMask, sideMask;
        gravity_collect(k.nx, k.ny, nodeResult, serial, serialMask);
        {
            ThreadOverride threads(k.threads);
            gravity_collectSideBySide(k.nx, k.ny, nodeResult, side, sideMask);
        }
        ASSERT_TRUE(serial && side && serialMask && sideMask);
        ASSERT_EQ(side->m_length1, serial->m_length1);
        ASSERT_EQ(side->m_length2, serial->m_length2);
        int differ = 0, masked = 0;
        for (int i = 0; i < serial->m_length1; ++i)
            for (int j = 0; j < serial->m_length2; ++j) {
                differ += std::bit_cast<uint64_t>(side->m_data[i][j]) != std::bit_cast<uint64_t>(serial->m_data[i][j]);
                differ += sideMask->get(i, j) != serialMask->get(i, j);
                masked += serialMask->get(i, j) ? 0 : 1;
            }
        EXPECT_EQ(differ, 0) << k.nx << " x " << k.ny << " on " << k.threads << " threads";
        if (k.nx > 6) {
            EXPECT_GT(masked, 0) << "the fixture leaves holes to fill";
        }
    }
}
