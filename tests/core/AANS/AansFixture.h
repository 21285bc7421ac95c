#pragma once

// Small AANS models for the tests: a model grid with a chosen coverage, shot and station tables
// on a flat surface (so the "Elevation" grid is that constant), and a model made in a fresh
// folder of a temporary directory.

#include "AANS/AANS_Model.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "RecordBytes.h"
#include "TestSupport.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace QuandorTest {

// nx × ny nodes, every node covered except those listed.
inline std::shared_ptr<Velmora::ModelGrid> aansGrid(int nx, int ny, double spacing = 50, double angle = 0,
                                                    const std::vector<std::pair<int, int>>& uncovered = {},
                                                    double x0 = 0, double y0 = 0)
{
    auto grid = std::make_shared<Velmora::ModelGrid>();
    grid->set(x0, y0, spacing, angle, nx, ny);
    auto mask = grid->arrayBool2D_get("RayPath_Coverage", false);
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            mask->put(i, j, true);
    for (const auto& [i, j] : uncovered)
        mask->put(i, j, false);
    return grid;
}

// Rows on a flat surface at the given elevation, placed at the grid origin's corner.
inline std::shared_ptr<Velmora::Table> flatTable(const std::string& name, double elevation, double water = 0)
{
    auto t = Velmora::Table::instance(name, 3);
    const auto id = t->column_index(name + "ID", Velmora::DataType::Int64);
    const auto e = t->column_index("Easting", Velmora::DataType::Float64);
    const auto n = t->column_index("Northing", Velmora::DataType::Float64);
    const auto z = t->column_index("Elevation", Velmora::DataType::Float64);
    const auto w = t->column_index("WaterDepth", Velmora::DataType::Float64);
    for (size_t r = 0; r < 3; ++r) {
        t->putInt64(r, id, 1000 + static_cast<int64_t>(r));
        t->putDouble(r, e, 10.0 + 20.0 * r);
        t->putDouble(r, n, 10.0 + 15.0 * r);
        t->putDouble(r, z, elevation);
        t->putDouble(r, w, water);
    }
    return t;
}

// A new model "m1" of nodeCount levels from maximumZ at spacing, surface at elevation.
inline std::shared_ptr<Velmora::AANS_Model> newAans(const TempDir& dir, const std::shared_ptr<Velmora::ModelGrid>& grid,
                                                    int nodeCount = 10, double maximumZ = 500, double spacing = 20,
                                                    double elevation = 400, const std::string& folder = "m1",
                                                    double water = 0)
{
    const std::string path = (dir / folder).string();
    std::filesystem::create_directory(path);
    std::shared_ptr<Velmora::AANS_Model> model;
    capture([&] {
        model = std::make_shared<Velmora::AANS_Model>(path, "m1", flatTable("Shot", elevation, water),
                                                      flatTable("Station", elevation, water), grid, nodeCount,
                                                      maximumZ, spacing);
    });
    return model;
}

inline std::shared_ptr<Velmora::AANS_Model> openAans(const std::string& path)
{
    std::shared_ptr<Velmora::AANS_Model> model;
    capture([&] {
        model = Velmora::AANS_Model::instance(path, flatTable("Shot", 400), flatTable("Station", 400));
    });
    return model;
}

// Every allocated column of a set to f(i, j, k).
template <typename F>
void fillArray(const std::shared_ptr<Velmora::Partial3D_Float>& a, F f)
{
    for (int i = 0; i < a->m_length1; ++i)
        for (int j = 0; j < a->m_length2; ++j)
            if (float* c = a->m_pData[i][j])
                for (int k = 0; k < a->m_length3; ++k)
                    c[k] = static_cast<float>(f(i, j, k));
}

} // namespace QuandorTest
