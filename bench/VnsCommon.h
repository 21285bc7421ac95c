#pragma once

// The synthetic VNS survey the VNS benchmarks share: shot and station tables of four flat
// points, a grid whose nodes are all covered, level depths at a fixed step, the model with
// v = 1000 + depth below the surface, and its picks.

#include "../tests/core/VNS/VnsPickPass.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Tables/Table.h"
#include "VNS/TomoVNS.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace QuandorBench {

// A table of four points at elevation 0 on the corners of a 7.2 km square.
inline std::shared_ptr<Velmora::Table> vnsFlatTable(const std::string& name)
{
    auto t = Velmora::Table::instance(name, 4);
    const auto id = t->column_index(name + "ID", Velmora::DataType::Int64);
    const auto e = t->column_index("Easting", Velmora::DataType::Float64);
    const auto n = t->column_index("Northing", Velmora::DataType::Float64);
    const auto z = t->column_index("Elevation", Velmora::DataType::Float64);
    const double at[4][2] = {{100, 100}, {7300, 100}, {100, 7300}, {7300, 7300}};
    for (size_t r = 0; r < 4; ++r) {
        t->putInt64(r, id, static_cast<int64_t>(r));
        t->putDouble(r, e, at[r][0]);
        t->putDouble(r, n, at[r][1]);
        t->putDouble(r, z, 0);
    }
    return t;
}

// nodes × nodes at `spacing`, every node covered by rays.
inline std::shared_ptr<Velmora::ModelGrid> vnsCoveredGrid(int nodes, double spacing)
{
    auto grid = std::make_shared<Velmora::ModelGrid>();
    grid->set(0, 0, spacing, 0, nodes, nodes);
    grid->arrayBool2D_get("RayPath_Coverage", false)->clear(true);
    return grid;
}

// Level k at depth k × step.
inline std::shared_ptr<Velmora::Array_Float_1D> vnsDepths(int levels, float step)
{
    auto depths = Velmora::Array_Float_1D::instance(static_cast<uint64_t>(levels));
    depths->confirm_length(static_cast<uint64_t>(levels));
    for (int k = 0; k < levels; ++k)
        depths->put(static_cast<uint64_t>(k), step * static_cast<float>(k));
    return depths;
}

// A model without a folder on vnsCoveredGrid with levels every 25, v = 1000 + depth.
inline std::shared_ptr<Velmora::TomoVNS> vnsLinearModel(int nodes, double spacing, int levels)
{
    auto m = std::make_shared<Velmora::TomoVNS>("", "Bench", vnsFlatTable("Shot"), vnsFlatTable("Station"),
                                                vnsCoveredGrid(nodes, spacing), vnsDepths(levels, 25.0f));
    auto s = m->threeD_Get("Slowness");
    auto z = m->threeD_Get("NodeZ");
    for (int i = 0; i < nodes; ++i)
        for (int j = 0; j < nodes; ++j)
            for (int k = 0; k < levels; ++k)
                s->put(i, j, k, static_cast<float>(1000.0 / (1000.0 + (z->get(i, j, 0) - z->get(i, j, k)))));
    return m;
}

// QUANDOR_VNS_PICKS, else 30000.
inline int vnsPickCount()
{
    const char* env = std::getenv("QUANDOR_VNS_PICKS");
    return env ? std::max(1, std::atoi(env)) : 30000;
}

// Picks from shots in the middle of the model (3200 … 4200 on both axes) at random directions,
// with offsets 100 … 3000 or all at `fixedOffset` when it is positive, and the times of
// v = 1000 + depth.
inline std::vector<QuandorTest::VnsPick> vnsPicks(int count, unsigned seed, double fixedOffset)
{
    std::vector<QuandorTest::VnsPick> list;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> at(3200, 4200);
    std::uniform_real_distribution<double> offset(100, 3000);
    std::uniform_real_distribution<double> angle(0, 2 * M_PI);
    for (int i = 0; i < count; ++i) {
        const double sx = at(random), sy = at(random);
        const double x = fixedOffset > 0 ? fixedOffset : offset(random);
        const double a = angle(random);
        list.push_back({sx, sy, sx + x * std::cos(a), sy + x * std::sin(a), 2000.0 * std::asinh(x / 2000.0)});
    }
    return list;
}

} // namespace QuandorBench
