#pragma once

// Shot and station tables for the delay-time window benchmarks.

#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string>

namespace QuandorBench {

// A shot or station table of `rows` positions in the same square (fixed seed), elevation rising
// gently with easting, none killed.
inline std::shared_ptr<Velmora::Table> delayTimeGeometry(const std::string& name, int64_t rows, unsigned seed)
{
    using namespace Velmora;
    auto t = std::make_shared<Table>(name, 0);
    const auto id = static_cast<uint64_t>(t->column_index(name + "ID", DataType::Int32));
    const auto e = static_cast<uint64_t>(t->column_index("Easting", DataType::Float64));
    const auto n = static_cast<uint64_t>(t->column_index("Northing", DataType::Float64));
    const auto z = static_cast<uint64_t>(t->column_index("Elevation", DataType::Float64));
    t->column_index("Killed", DataType::Int32);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> pos(0, 12500);
    for (int64_t r = 0; r < rows; ++r) {
        const auto row = static_cast<uint64_t>(t->row_add());
        t->putDouble(row, id, double(r + 1));
        const double x = pos(rng), y = pos(rng);
        t->putDouble(row, e, x);
        t->putDouble(row, n, y);
        t->putDouble(row, z, 100 + 0.01 * x);
    }
    return t;
}

} // namespace QuandorBench
