#pragma once

// The synthetic VNS survey the VNS benchmarks share: shot and station tables of four flat
// points, a grid whose nodes are all covered, level depths at a fixed step, and the model with
// v = 1000 + depth below the surface.

#include "Shared/Array_Bool_2D.h"
#include "Shared/Array_Float_1D.h"
#include "Shared/ModelGrid.h"
#include "Shared/Partial3D_Float.h"
#include "Shared/Table.h"
#include "VNS/TomoVNS.h"

#include <cstdint>
#include <memory>
#include <string>

namespace QuandorBench {

// A table of four points at elevation 0 on the corners of a 7.2 km square.
inline std::shared_ptr<Velmora::Table> vnsFlatTable(const std::string& name)
{
    auto t = Velmora::Table::instance(name, 4);
    const auto id = t->column_index(name + "ID", 3);
    const auto e = t->column_index("Easting", 6);
    const auto n = t->column_index("Northing", 6);
    const auto z = t->column_index("Elevation", 6);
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

} // namespace QuandorBench
