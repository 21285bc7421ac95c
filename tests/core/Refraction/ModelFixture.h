/*
 * Builds the grids, tables and models that the model tests share, and offers small helpers to read
 * and change table cells afterwards. The row lists of shots and stations go through makeTable, and
 * newModel and memoryModel pass fresh tables and a fresh grid to the model, so a test can change
 * its own without affecting another. Constructor output is swallowed by capture.
 */
#pragma once

// The small survey every model test starts from: a 10 × 10 model grid of spacing 10 at the
// origin, three shots (ShotID 1000–1002) and four stations (StationID 1000–1003) placed strictly
// inside the grid, with Easting, Northing, Elevation, WaterDepth and "Statics_Elevation".

#include "Refraction/Model_Base.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace QuandorTest {

// The angle is in radians and turns the grid about its origin (0, 0).
inline std::shared_ptr<Velmora::ModelGrid> makeGrid(double spacing = 10, int nx = 10, int ny = 10, double angle = 0)
{
    auto grid = std::make_shared<Velmora::ModelGrid>();
    grid->set(0, 0, spacing, angle, nx, ny);
    return grid;
}

// Rows as (Easting, Northing, Elevation, WaterDepth).
struct Row {
    double e, n, z, w;
};

inline std::shared_ptr<Velmora::Table> makeTable(const std::string& name, const std::vector<Row>& rows)
{
    auto t = Velmora::Table::instance(name, rows.size());
    // The ID column is named after the table, so "Shot" gives "ShotID". Column indexes are looked
    // up once, before the rows are filled.
    const auto id = t->column_index(name + "ID", Velmora::DataType::Int64);
    const auto e = t->column_index("Easting", Velmora::DataType::Float64);
    const auto n = t->column_index("Northing", Velmora::DataType::Float64);
    const auto z = t->column_index("Elevation", Velmora::DataType::Float64);
    const auto w = t->column_index("WaterDepth", Velmora::DataType::Float64);
    const auto s = t->column_index("Statics_Elevation", Velmora::DataType::Float64);
    for (size_t r = 0; r < rows.size(); ++r) {
        t->putInt64(r, id, 1000 + static_cast<int64_t>(r));
        t->putDouble(r, e, rows[r].e);
        t->putDouble(r, n, rows[r].n);
        t->putDouble(r, z, rows[r].z);
        t->putDouble(r, w, rows[r].w);
        // A statics column with values in it gives the tests something that creating a model has
        // to drop.
        t->putDouble(r, s, 1.5);
    }
    return t;
}

// The depth applies to the first shot alone, and it decides whether a new model gets a
// "WaterBottom" grid: 0.2 gives one, 0.1 does not.
inline std::shared_ptr<Velmora::Table> shots(double depth = 0)
{
    return makeTable("Shot", {{21, 21, 100, depth}, {41, 51, 110, 0}, {61, 31, 120, 0}});
}

inline std::shared_ptr<Velmora::Table> stations()
{
    return makeTable("Station", {{11, 11, 105, 0}, {31, 71, 115, 0}, {71, 61, 125, 0}, {81, 81, 130, 0}});
}

// A model created (silently) in a fresh folder "model" inside dir.
inline std::shared_ptr<Velmora::Model_Base> newModel(const TempDir& dir, double depth = 0,
                                                     const std::string& folder = "model")
{
    const std::string path = (dir / folder).string();
    // The folder has to exist before the constructor runs; a model made on a missing folder stays
    // without one and never writes.
    std::filesystem::create_directory(path);
    std::shared_ptr<Velmora::Model_Base> model;
    capture([&] { model = std::make_shared<Velmora::Model_Base>(path, "Test", shots(depth), stations(), makeGrid()); });
    return model;
}

// A model without a path, never touching the disk.
inline std::shared_ptr<Velmora::Model_Base> memoryModel(double spacing = 10)
{
    std::shared_ptr<Velmora::Model_Base> model;
    capture([&] { model = std::make_shared<Velmora::Model_Base>("", "Memory", shots(), stations(), makeGrid(spacing)); });
    return model;
}

// The column must exist: the fallback -1 turns into the largest size_t and is no usable index.
inline double cell(const std::shared_ptr<Velmora::Table>& t, const std::string& column, size_t row)
{
    return t->getDouble(row, static_cast<size_t>(t->column_indexIfValid(column, -1)));
}

inline void setColumn(const std::shared_ptr<Velmora::Table>& t, const std::string& column,
                      const std::vector<double>& values)
{
    // Values go to the rows from 0 on, and rows past the end of the list keep theirs. The list
    // must not be longer than the table.
    const auto c = t->column_index(column, Velmora::DataType::Float64);
    for (size_t r = 0; r < values.size(); ++r)
        t->putDouble(r, c, values[r]);
}

inline void setKilled(const std::shared_ptr<Velmora::Table>& t, size_t row, int value)
{
    t->putInt32(row, t->column_index("Killed", Velmora::DataType::Int32), value);
}

} // namespace QuandorTest
