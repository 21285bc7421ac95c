/*
 * Builds a model from three parts: a four-row point table, a coverage grid and a depth list.
 * vnsModel joins them, calling flatTable once for the shots and once for the stations, so both
 * tables hold the same positions and differ in name and ID column. The TomoVNS constructor runs
 * inside capture.
 */
#pragma once

// Small VNS models for the tests: a grid of spacing 10 at the origin, shots and stations all at
// elevation 100 (so the "Elevation" grid is flat at 100), the corner nodes (0, 0) and
// (nx − 1, ny − 1) left uncovered.

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"
#include "VNS/TomoVNS.h"

#include "Capture.h"
#include "TestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace QuandorTest {

inline std::shared_ptr<Velmora::Table> flatTable(const std::string& name, double z, double water = 0)
{
    auto t = Velmora::Table::instance(name, 4);
    const auto id = t->column_index(name + "ID", Velmora::DataType::Int64);
    const auto e = t->column_index("Easting", Velmora::DataType::Float64);
    const auto n = t->column_index("Northing", Velmora::DataType::Float64);
    const auto el = t->column_index("Elevation", Velmora::DataType::Float64);
    const auto w = t->column_index("WaterDepth", Velmora::DataType::Float64);
    // The points lie off the grid nodes, and the default 6 by 5 grid, spanning 0 to 50 by 0 to 40,
    // encloses them all; with nx = 4 it ends at 30, leaving out the points at 31 and 41.
    const double xy[4][2] = {{11, 11}, {31, 21}, {21, 31}, {41, 35}};
    for (size_t r = 0; r < 4; ++r) {
        t->putInt64(r, id, 1000 + static_cast<int64_t>(r));
        t->putDouble(r, e, xy[r][0]);
        t->putDouble(r, n, xy[r][1]);
        t->putDouble(r, el, z);
        t->putDouble(r, w, water);
    }
    return t;
}

inline std::shared_ptr<Velmora::ModelGrid> coveredGrid(int nx, int ny, bool cover = true)
{
    auto grid = std::make_shared<Velmora::ModelGrid>();
    grid->set(0, 0, 10, 0, nx, ny);
    // With cover false no node is written here. Otherwise a 6 by 5 grid gets 28 of its 30 nodes
    // covered, all but (0, 0) and (5, 4).
    auto c = grid->arrayBool2D_get("RayPath_Coverage", false);
    if (cover)
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < ny; ++j)
                c->put(i, j, !((i == 0 && j == 0) || (i == nx - 1 && j == ny - 1)));
    return grid;
}

inline std::shared_ptr<Velmora::Array_Float_1D> list(const std::vector<float>& values)
{
    auto a = Velmora::Array_Float_1D::instance(values.size());
    a->confirm_length(values.size());
    for (size_t k = 0; k < values.size(); ++k)
        a->put(k, values[k]);
    return a;
}

// A model from a depth list; path "" keeps it off the disk.
inline std::shared_ptr<Velmora::TomoVNS> vnsModel(const std::string& path, int nx = 6, int ny = 5,
                                                  const std::vector<float>& depths = {0, 10, 30},
                                                  bool cover = true, double water = 0)
{
    // Declared outside the lambda, which assigns it by reference, so the model outlives the
    // captured call.
    std::shared_ptr<Velmora::TomoVNS> model;
    capture([&] {
        model = std::make_shared<Velmora::TomoVNS>(path, "V", flatTable("Shot", 100, water),
                                                   flatTable("Station", 100, water), coveredGrid(nx, ny, cover),
                                                   list(depths));
    });
    return model;
}

} // namespace QuandorTest
