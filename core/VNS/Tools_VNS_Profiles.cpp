// Tools_VNS: the model sampled on a regular horizontal lattice over the survey area, as synthetic
// uphole surveys and as vertical-profile collections.

#include "VNS/Tools_VNS.h"

#include "Refraction/VerticalProfile_Collection.h"
#include "Refraction/VerticalProfile_Location.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Errors.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "VNS/TomoVNS.h"
#include "VNS/VNS_Columns.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace Velmora {

namespace {

const char* const kSource = "VNS/tools_vns";

// Lattice indices one beyond the survey area on each side; empty (first > last) when neither
// table has a live row.
struct Lattice {
    int64_t i0 = 0;
    int64_t i1 = -1;
    int64_t j0 = 0;
    int64_t j1 = -1;
};

// Both tables are run through the same pair of bounds, so the lattice spans shots and stations
// together. The extra index on each side makes up for the truncation: with spacing 100 and x from
// -250 to 980, the quotients -2.5 and 9.8 become -2 and 9, giving i from -3 to 10, that is -300 to
// 1000. The spacing is a divisor here, so callers must have checked it first.
Lattice surveyLattice(TomoVNS* model, double spacing)
{
    auto bx = std::make_shared<Bounds>();
    auto by = std::make_shared<Bounds>();
    Table::ranges(model->m_shotTable, bx, by);
    Table::ranges(model->m_stationTable, bx, by);
    Lattice l;
    if (!bx->m_valid || !by->m_valid)
        return l;
    // Truncation toward zero, as the lattice is defined.
    l.i0 = static_cast<int64_t>(bx->m_min / spacing) - 1;
    l.i1 = static_cast<int64_t>(bx->m_max / spacing) + 1;
    l.j0 = static_cast<int64_t>(by->m_min / spacing) - 1;
    l.j1 = static_cast<int64_t>(by->m_max / spacing) + 1;
    return l;
}

// Fixed notation with six decimals, so pair(1.5, -20) gives "1.500000,-20.000000".
std::string pair(double a, double b)
{
    char text[128];
    std::snprintf(text, sizeof(text), "%f,%f", a, b);
    return text;
}


} // namespace

bool Tools_VNS::generateSyntheticUphole(TomoVNS* model, const std::string& path, double spacing, double startDepth,
                                        double finalDepth, double depthStep, double noise,
                                        std::optional<uint32_t> seed)
{
    if (!model || !model->m_modelGrid)
        return false;
    // A step of 0 would never advance the depth loop.
    if (!vns_positive(spacing, "Tools_VNS::generateSyntheticUphole spacing must be above 0", __LINE__, kSource) ||
        !vns_positive(depthStep, "Tools_VNS::generateSyntheticUphole depth step must be above 0", __LINE__, kSource))
        return false;
    // Must follow the spacing check above, since the lattice divides by it. Without live rows the
    // loops below don't run and an empty list goes to the save.
    const Lattice l = surveyLattice(model, spacing);
    // One generator per purpose keeps the random streams apart: with a fixed seed, a change of
    // depth range or depth step alters the number of vertical draws but leaves the uphole
    // positions where they were.
    std::mt19937 horizontal;
    std::mt19937 vertical;
    std::mt19937 jitter;
    if (seed) {
        // Unsigned arithmetic wraps, so the largest seed is valid too and its neighbours become 0
        // and 1.
        horizontal.seed(*seed);
        vertical.seed(*seed + 1u);
        jitter.seed(*seed + 2u);
    } else {
        std::random_device device("default");
        horizontal.seed(device());
        vertical.seed(device());
        jitter.seed(device());
    }
    // Uniform in [0, 1) with 53 random bits, a double's full precision.
    const auto u = [](std::mt19937& g) { return std::generate_canonical<double, 53>(g); };
    std::vector<std::string> lines;
    for (int64_t i = l.i0; i <= l.i1; ++i) {
        for (int64_t j = l.j0; j <= l.j1; ++j) {
            // Shifts the point by up to a quarter of the spacing either way: with spacing 100 and
            // i = 3, x lies between 275 and 325. Neighbouring upholes thus stay about half a
            // spacing apart or more. x is drawn before y from the same generator, so swapping the
            // two lines changes the output for a given seed.
            const double x = static_cast<double>(i) * spacing + (u(horizontal) * 0.5 - 0.25) * spacing;
            const double y = static_cast<double>(j) * spacing + (u(horizontal) * 0.5 - 0.25) * spacing;
            bool any = false;
            if (finalDepth >= startDepth) {
                double d = startDepth;
                while (d <= finalDepth) {
                    // Moves the sample by up to a fifth of a step, so successive samples are 0.8
                    // to 1.2 steps apart and the last may lie slightly below finalDepth. With step
                    // 10, d = 0 and a draw of 0.9, z is 1.6 and the next nominal depth 11.6.
                    const double z = d + (u(vertical) * 0.4 - 0.2) * depthStep;
                    float t = 0;
                    if (model->computeTimeToDepth(x, y, z, t)) {
                        // The position line is written only with the first depth that yields a
                        // time, so an uphole without any leaves no trace in the file.
                        if (!any)
                            lines.push_back(pair(x, y));
                        any = true;
                        const auto noisy = static_cast<float>(t + (2 * u(jitter) - 1.5) * noise);
                        lines.push_back(pair(z, noisy));
                    }
                    // The jitter accumulates: the next nominal depth starts from this sample.
                    d = z + depthStep;
                }
            }
            // A blank line closes each uphole's block of one position line and its depth,time
            // lines.
            if (any)
                lines.emplace_back();
        }
    }
    return QuandorFileSystem::singleton().ascii_save(path, lines);
}

// Builds one location for each lattice point, unjittered, where all four node arrays can be
// interpolated, and saves the collection once at the end.
bool Tools_VNS::verticalProfile_Create(TomoVNS* model, const std::string& name, double spacing)
{
    if (!model || !model->m_modelGrid)
        return false;
    // The name becomes part of a path.
    if (!QuandorFileSystem::name_valid(name)) {
        Errors::handle("Tools_VNS::verticalProfile_Create bad collection name \"" + name + "\"", __LINE__, kSource);
        return false;
    }
    if (!vns_positive(spacing, "Tools_VNS::verticalProfile_Create spacing must be above 0", __LINE__, kSource))
        return false;
    const std::string folder = model->path_sub("VerticalProfiles");
    if (folder.empty())
        return false;
    const int32_t nz = model->m_nodeCountZ;
    VerticalProfile_Collection collection(name, folder + "/" + name, nz, spacing);
    const Lattice l = surveyLattice(model, spacing);
    const auto slownessArray = model->threeD_Get("Slowness");
    const auto nodeZArray = model->threeD_Get("NodeZ");
    const auto countArray = model->threeD_Get("Count");
    const auto weightArray = model->threeD_Get("Weight");
    const auto n = static_cast<uint64_t>(nz);
    // Scratch columns of one value per node level, refilled for each lattice point.
    auto slowness = vns_exactList(n);
    auto nodeZ = vns_exactList(n);
    auto count = vns_exactList(n);
    auto weight = vns_exactList(n);
    ModelGrid& grid = *model->m_modelGrid;
    for (int64_t i = l.i0; i <= l.i1; ++i) {
        for (int64_t j = l.j0; j <= l.j1; ++j) {
            const double x = static_cast<double>(i) * spacing;
            const double y = static_cast<double>(j) * spacing;
            const float e = model->grid_value("Elevation", x, y);
            // Sets the grid's current position, which the interpolateArray calls below rely on
            // because they are given no coordinates. It has to stay ahead of them and be repeated
            // for each point.
            if (!grid.setWorldCoords(x, y))
                continue;
            // All four arrays must succeed before the location is added; otherwise the collection
            // would hold a location with unfilled columns.
            if (!model->interpolateArray(nodeZArray, nodeZ->m_data, true) ||
                !model->interpolateArray(slownessArray, slowness->m_data, true) ||
                !model->interpolateArray(countArray, count->m_data, true) ||
                !model->interpolateArray(weightArray, weight->m_data, true))
                continue;
            auto location = collection.add(x, y, e);
            auto velocity = location->array_get("Velocity");
            auto elevation = location->array_get("Elevation");
            auto counts = location->array_get("Count");
            auto weights = location->array_get("Weight");
            for (uint64_t k = 0; k < n; ++k) {
                // Slowness is stored as 1000 / velocity, so 0.5 becomes a velocity of 2000.
                velocity->put(k, 1000.0f / slowness->m_data[k]);
                elevation->put(k, nodeZ->m_data[k]);
                counts->put(k, count->m_data[k]);
                weights->put(k, weight->m_data[k]);
            }
        }
    }
    collection.save();
    return true;
}

} // namespace Velmora
