// TomoVNS: dense, regular forms of a model array (node volumes, regular elevations, bin grids,
// planes) and its scattered-point interpolator.

#include "VNS/TomoVNS.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Numerics/Interpolator3D.h"
#include "Shared/Grids/Interpolator_EmptyGrid.h"
#include "Shared/Volumes/Interpolator_FullArray_ModelGrid_To_Grid3D.h"
#include "Shared/Numerics/Interpolator_Nodes.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Base/Tools_Strings.h"

#include <algorithm>
#include <iostream>

namespace Velmora {

namespace {

const char* const kSource = "VNS/tomovns";

// Whether the node elevations fall strictly downwards (NaN fails).
bool strictlyDecreasing(const float* z, int32_t n)
{
    // The negated test also refuses equal neighbours: 100, 90, 90 fails at k = 2. Two nodes at one
    // elevation would leave no distance to weight a sample between them.
    for (int32_t k = 1; k < n; ++k)
        if (!(z[k] < z[k - 1]))
            return false;
    // A column without nodes is refused, so none reaches insertNodes; a single node passes because
    // the loop has no pair to compare.
    return n > 0;
}

} // namespace

// Works level by level: the columns the array holds go into a 2D gridder with weight 1, the
// gridder fills the nodes without a column, and the finished plane becomes level k of the dense
// volume. The result has the model's extents, and levels beyond the array's own length are not
// written here.
std::shared_ptr<Array_Float_3D> TomoVNS::threeD_FullArray(const std::string& name)
{
    ElapsedTimer timer;
    const auto array = threeD_Get(name);
    const int32_t countX = nx();
    const int32_t countY = ny();
    const int32_t nz = m_nodeCountZ;
    auto result = std::make_shared<Array_Float_3D>(countX, countY, nz);
    // The array may have other extents than the model, so reading stops at the smaller of the two
    // on each axis.
    const int32_t holdX = std::min(countX, array->m_length1);
    const int32_t holdY = std::min(countY, array->m_length2);
    const int32_t levels = std::min(nz, array->m_length3);
    Interpolator_EmptyGrid fill(countX, countY);
    for (int32_t k = 0; k < levels; ++k) {
        // One gridder serves all levels; without this the samples of level k - 1 would mix into
        // level k.
        fill.clear();
        for (int32_t i = 0; i < holdX; ++i)
            for (int32_t j = 0; j < holdY; ++j)
                if (const float* column = array->m_pData[i][j])
                    fill.add(i, j, column[k], 1.0f);
        const auto plane = fill.finish(4, false);
        // Bounded by the model's counts, not the plane's, because the gridder can return a plane
        // larger than a grid of one row or column.
        for (int32_t i = 0; i < countX; ++i)
            for (int32_t j = 0; j < countY; ++j)
                result->m_data[i][j][k] = plane->m_data[i][j];
    }
    timer.sec("TomoVNS::threeD_FullArray " + name);
    return result;
}

// Makes both the values and the node elevations dense first, so that each (i, j) has a full
// column, then samples each column at falling elevations by weighting two of its nodes. With start
// 1000, spacing 50 and count 3 the samples lie at 1000, 950 and 900.
std::shared_ptr<Array_Float_3D> TomoVNS::threeD_FullArray(const std::string& name, double start, double spacing,
                                                          int count)
{
    std::cout << "TomoVNS::threeD_FullArray enter " << std::endl;
    const auto V = threeD_FullArray(name);
    std::cout << "TomoVNS::threeD_FullArray raw " << std::endl;
    const auto Z = threeD_FullArray("NodeZ");
    std::cout << "TomoVNS::threeD_FullArray nodeZ " << std::endl;
    const int32_t countX = V->m_length1;
    const int32_t countY = V->m_length2;
    const int32_t nz = V->m_length3;
    std::cout << "TomoVNS::threeD_FullArray total "
              << Tools_Strings::toStrI64(static_cast<int64_t>(countX) * countY * nz) << std::endl;
    ElapsedTimer timer;
    // A count of 0 or less still gives one sample, at the start elevation.
    const int32_t samples = std::max(count, 1);
    auto result = std::make_shared<Array_Float_3D>(countX, countY, samples);
    std::vector<float> elevations(static_cast<size_t>(samples));
    for (int32_t k = 0; k < samples; ++k)
        elevations[static_cast<size_t>(k)] = static_cast<float>(start - k * spacing);
    // Carries state from call to call: insertNodes sets the column, then prepWeights leaves two
    // indices and two weights in its members. The order matters, and threads could not share this
    // object.
    Interpolator_Nodes nodes;
    int64_t refused = 0;
    for (int32_t i = 0; i < countX; ++i) {
        if (i % 20 == 0)
            std::cout << "TomoVNS::threeD_FullArray " << 100.0 * i / countX << std::endl;
        for (int32_t j = 0; j < countY; ++j) {
            const float* z = Z->m_data[i][j];
            const float* v = V->m_data[i][j];
            float* out = result->m_data[i][j];
            // Tested here so that a bad column is one count, not a report per sample.
            if (!strictlyDecreasing(z, nz)) {
                std::fill(out, out + samples, -9999.0f);
                ++refused;
                continue;
            }
            nodes.insertNodes(z, nz);
            for (int32_t k = 0; k < samples; ++k) {
                nodes.prepWeights(elevations[static_cast<size_t>(k)]);
                // The indices are found in the elevation column and used in the value column,
                // which fits because both dense volumes have the model's own level count.
                out[k] = nodes.m_weightA * v[nodes.m_indexA] + nodes.m_weightB * v[nodes.m_indexB];
            }
        }
    }
    if (refused > 0)
        Errors::handle("TomoVNS::threeD_FullArray NodeZ does not decrease in " + std::to_string(refused) +
                           " columns; their samples are -9999",
                       __LINE__, kSource);
    timer.sec("TomoVNS::threeD_FullArray(with z) " + name);
    return result;
}

// Resamples in two stages: first to regular elevations on the model's nodes, then sideways from
// the nodes to the bins of the grid. Returns null without a grid.
std::shared_ptr<Array_Float_3D> TomoVNS::threeD_FullArray_Grid3D(const std::string& name, std::shared_ptr<Grid3D> grid,
                                                                 double start, double spacing, int count)
{
    if (!grid)
        return nullptr;
    ElapsedTimer timer;
    const auto regular = threeD_FullArray(name, start, spacing, count);
    // A grid without bins gets one bin; the resampler then refuses it with its report.
    const auto ni = static_cast<int32_t>(
        std::clamp<int64_t>(static_cast<int64_t>(grid->m_inlineMax) - grid->m_inlineMin + 1, 1, INT32_MAX));
    // The range includes both ends, so crosslines 100 to 199 give 100 bins. The subtraction is
    // done in 64 bits because the ends of a wide int32 range can lie further apart than an int32
    // holds.
    const auto nj = static_cast<int32_t>(
        std::clamp<int64_t>(static_cast<int64_t>(grid->m_crosslineMax) - grid->m_crosslineMin + 1, 1, INT32_MAX));
    // Taken from the volume and not from count, which may have been raised to 1.
    const int32_t samples = regular->m_length3;
    const std::string total = Tools_Strings::toStrI64(static_cast<int64_t>(ni) * nj * samples);
    std::cout << "TomoVNS::threeD_FullArray_Grid3D total " << total << std::endl;
    std::cout << "TomoVNS::threeD_FullArray_Grid3D output " << total << std::endl;
    auto result = std::make_shared<Array_Float_3D>(ni, nj, samples);
    Interpolator_FullArray_ModelGrid_To_Grid3D resample;
    // The resampler gets its input through these fields, so all four are set before compute; it
    // fills the target, the same object that is returned here.
    resample.m_modelGrid = m_modelGrid;
    resample.m_grid3D = grid;
    resample.m_source = regular;
    resample.m_target = result;
    resample.compute();
    timer.sec("TomoVNS::threeD_FullArray_Grid3D");
    return result;
}

// Gives one level as a 2D grid with the nodes lacking a column filled in.
std::shared_ptr<Array_Float_2D> TomoVNS::threeD_Plane(const std::string& name, int layer)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto array = threeD_Get(name);
    // A layer outside the array gives the nearest one: layer 500 of 100 levels reads level 99.
    const int32_t k = std::clamp(layer, 0, array->m_length3 - 1);
    Interpolator_EmptyGrid fill(array->m_length1, array->m_length2);
    for (int32_t i = 0; i < array->m_length1; ++i)
        for (int32_t j = 0; j < array->m_length2; ++j)
            if (const float* column = array->m_pData[i][j])
                fill.add(i, j, column[k], 1.0f);
    const auto filled = fill.finish(10, true);
    // The fill is at least 2 × 2; the plane has the array's own extents.
    if (filled->m_length1 == array->m_length1 && filled->m_length2 == array->m_length2)
        return filled;
    auto plane = Array_Float_2D::instance(array->m_length1, array->m_length2);
    for (int32_t i = 0; i < array->m_length1; ++i)
        for (int32_t j = 0; j < array->m_length2; ++j)
            plane->m_data[i][j] = filled->m_data[i][j];
    return plane;
}

// Turns each covered node at each level into a scattered point at its world x, y and elevation.
// Without coverage the interpolator comes back without points rather than null.
std::shared_ptr<Interpolator3D> TomoVNS::interpolator_3D(const std::string& name)
{
    const double s = m_modelGrid ? m_modelGrid->m_nodeSpacingH : 1.0;
    // The distances scale with the node spacing: 50 gives 50, 25 and 10.
    auto interpolator = std::make_shared<Interpolator3D>(s, 0.5 * s, 0.2 * s);
    const auto values = threeD_Get(name);
    const auto nodeZ = threeD_Get("NodeZ");
    const auto cover = coverage();
    if (!cover)
        return interpolator;
    // The smallest of the three counts, since the loop below indexes both columns with the same k.
    const int32_t levels = std::min({m_nodeCountZ, values->m_length3, nodeZ->m_length3});
    for (int32_t i = 0; i < std::min(values->m_length1, nodeZ->m_length1); ++i)
        for (int32_t j = 0; j < std::min(values->m_length2, nodeZ->m_length2); ++j) {
            const float* v = values->m_pData[i][j];
            const float* z = nodeZ->m_pData[i][j];
            if (!cover->get(i, j) || !v || !z)
                continue;
            const double x = m_modelGrid->nodeX(i, j);
            const double y = m_modelGrid->nodeY(i, j);
            for (int32_t k = 0; k < levels; ++k)
                interpolator->add(x, y, z[k], v[k]);
        }
    return interpolator;
}

} // namespace Velmora
