#pragma once

// The geometry of the small delay-time models the model tests save and reopen: three shots or
// stations (IDs 1 to 3) 100 m apart along the easting, and a grid of 10 x 5 nodes 50 m apart.

#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include <cstdint>
#include <memory>
#include <string>

namespace QuandorTest {

inline std::shared_ptr<Velmora::Table> threeRowGeometry(const std::string& name)
{
    namespace DataType = Velmora::DataType;
    auto t = Velmora::Table::instance(name, 3);
    const auto ce = static_cast<size_t>(t->column_index("Easting", DataType::Float64));
    t->column_index("Northing", DataType::Float64);
    const auto cid = static_cast<size_t>(t->column_index(name + "ID", DataType::Int64));
    for (size_t r = 0; r < 3; ++r) {
        t->putDouble(r, ce, 100.0 * static_cast<double>(r));
        t->putInt64(r, cid, static_cast<int64_t>(r) + 1);
    }
    return t;
}

inline std::shared_ptr<Velmora::ModelGrid> smallModelGrid()
{
    auto g = std::make_shared<Velmora::ModelGrid>();
    g->set(-100, -100, 50, 0, 10, 5);
    return g;
}

} // namespace QuandorTest
