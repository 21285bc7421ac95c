/*
 * Fills a ten by ten grid with a constant 2000 under "Velocity", interpolates that volume into a
 * model's "Slowness" and reads back nodes inside it and at a corner.
 */
#include "VnsFixture.h"

#include "Seismic/SimpleVolume.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

TEST(SimpleVolumeImport, VnsModelTakesTheVolumeVelocityAsSlowness)
{
    auto grid = std::make_shared<Grid3D>();
    for (int il = 0; il < 10; ++il)
        for (int xl = 0; xl < 10; ++xl)
            grid->addToHasher(il, xl, 0, 0, 10.0 * il, 10.0 * xl, 0, 0);
    grid->finishedAddingHasher();
    grid->arrayBool2D_put("Valid", Array_Bool_2D::instance(10, 10));
    auto volume = std::make_shared<SimpleVolume>(grid, 200.0, 51, 10.0);
    for (int il = 0; il < 10; ++il)
        for (int xl = 0; xl < 10; ++xl) {
            auto column = Array_Float_1D::instance(51);
            // A constant input makes interpolation weights irrelevant: each checked node must hold
            // 1000 / 2000 = 0.5.
            column->clear(2000);
            volume->insert(il, xl, column, "Velocity");
        }
    auto model = vnsModel("", 6, 5, {0, 10, 30});
    auto c = capture([&] { volume->interpolate(model, "Slowness", 1.0f); });
    EXPECT_EQ(c.reports, 0) << c.out;
    auto slowness = model->threeD_Get("Slowness");
    EXPECT_FLOAT_EQ(slowness->get(2, 2, 0), 0.5f);
    EXPECT_FLOAT_EQ(slowness->get(4, 3, 2), 0.5f);
    // Interpolation must leave the model's corner column invalid.
    EXPECT_FALSE(slowness->valid(0, 0));
}
