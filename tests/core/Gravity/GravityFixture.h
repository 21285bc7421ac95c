#pragma once

// A gravity project with one first-generation model in a temporary data root, for the model,
// forward and inversion tests.

#include "Gravity/GravityModel.h"
#include "Gravity/GravityProject.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "TestSupport.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace GravityTest {

using namespace Velmora;

// Whether every cell of a volume holds `value`.
inline bool allCells(const Array_Float_3D& v, float value)
{
    for (int i = 0; i < v.m_length1; ++i)
        for (int j = 0; j < v.m_length2; ++j)
            for (int k = 0; k < v.m_length3; ++k)
                if (v.m_data[i][j][k] != value)
                    return false;
    return true;
}

// A table of "Easting", "Northing" and "Value" rows.
inline std::shared_ptr<Table> points(const std::vector<std::array<double, 3>>& rows)
{
    auto table = Table::instance("t", 0);
    const auto e = static_cast<size_t>(table->column_index("Easting", DataType::Float64));
    const auto n = static_cast<size_t>(table->column_index("Northing", DataType::Float64));
    const auto v = static_cast<size_t>(table->column_index("Value", DataType::Float64));
    for (const auto& p : rows) {
        const auto r = static_cast<size_t>(table->row_add());
        table->putDouble(r, e, p[0]);
        table->putDouble(r, n, p[1]);
        table->putDouble(r, v, p[2]);
    }
    return table;
}

struct ModelSetup {
    double surface = 1000;
    double bottom = 0;
    double ratio = 3;
    int numZ = 20;
    int numBuffer = 4;
    int numX = 12;
    int numY = 12;
    double originX = 0;
};

// A project and a model "M" in it whose surface lies flat at setup.surface.
struct ModelFixture {
    QuandorTest::TempDir dir;
    std::shared_ptr<GravityProject> project;
    std::shared_ptr<GravityModel> model;
    std::string path;

    explicit ModelFixture(const ModelSetup& s = ModelSetup())
    {
        QuandorTest::capture([&] {
            project = std::make_shared<GravityProject>(dir.str(), "P");
            path = project->model_path("M");
            model = std::make_shared<GravityModel>("M", path, s.originX, 0, 100, s.numX, s.numY, s.numBuffer, s.bottom, s.ratio,
                                                   s.numZ, points({{s.originX + 150, 150, s.surface}}), 1.0, false);
        });
    }

    std::shared_ptr<GravityModel> reopen()
    {
        std::shared_ptr<GravityModel> m;
        QuandorTest::capture([&] { m = project->model_get("M"); });
        return m;
    }
};

} // namespace GravityTest
