#pragma once

// Stack volumes for the tests: a new Stack_Old in its own folder on a small model grid.

#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Tables/Table.h"
#include "Stack/Stack_Old.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace QuandorTest {

inline std::shared_ptr<Velmora::ModelGrid> stackGrid(int nx, int ny, double spacing = 10)
{
    auto grid = std::make_shared<Velmora::ModelGrid>();
    grid->set(1000, 2000, spacing, 0, nx, ny);
    return grid;
}

// A new stack volume in folder/name (made first: a model writes only into an existing folder).
inline std::shared_ptr<Velmora::Stack_Old> newStack(const std::string& folder, int nx, int ny, int samples,
                                                    float time0 = 0, float digi = 4)
{
    std::filesystem::create_directories(folder);
    return std::make_shared<Velmora::Stack_Old>(folder, "S", Velmora::Table::instance("Shot"),
                                                Velmora::Table::instance("Station"), stackGrid(nx, ny), time0, digi,
                                                samples);
}

inline float rickerAt(float sample, float peakSample, float digi = 4, float frequency = 25)
{
    const double a = M_PI * frequency * (sample - peakSample) * digi * 1e-3;
    return static_cast<float>((1.0 - 2.0 * a * a) * std::exp(-a * a));
}

// Fills "Stack" with a Ricker reflector at sample peak0 + dip·ix on every node, fold 1.
inline void dippingReflector(Velmora::Stack_Old& stack, float peak0, float dip)
{
    auto volume = stack.threeD_Get("Stack");
    auto fold = stack.grid_get("Fold");
    for (int ix = 0; ix < volume->size1(); ++ix)
        for (int iy = 0; iy < volume->size2(); ++iy) {
            float* trace = volume->get(ix, iy);
            for (int k = 0; k < volume->size3(); ++k)
                trace[k] = rickerAt(static_cast<float>(k), peak0 + dip * static_cast<float>(ix));
            fold->put(ix, iy, 1);
        }
}

} // namespace QuandorTest
