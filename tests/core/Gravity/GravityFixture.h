#pragma once

// A gravity project with one first-generation model in a temporary data root, for the model,
// forward and inversion tests.

#include "Gravity/GravityModel.h"
#include "Gravity/GravityModel_Grid.h"
#include "Gravity/GravityProject.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Numerics/Interpolator3D.h"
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

// Scattered points over the model, values that change with x, y and z, so that every layer
// differs.
inline std::shared_ptr<Interpolator3D> field(const GravityModel& m, int across)
{
    auto points = std::make_shared<Interpolator3D>(m.m_size, m.m_size / 2, m.m_size / 10);
    for (int i = 0; i < across; ++i)
        for (int j = 0; j < across; ++j)
            for (int k = 0; k < 5; ++k) {
                const double x = m.m_originX + (i + 0.37 * (k % 2)) * m.m_size * m.m_numX / across;
                const double y = m.m_originY + (j + 0.21 * k) * m.m_size * m.m_numY / across;
                const double z = 1000 - 150.0 * k - 7.0 * i;
                points->add(x, y, z, 2.0 + 0.01 * i + 0.02 * j + 0.001 * z);
            }
    return points;
}

// "Tzz" valid on every node but one corner: the nodes the import takes.
inline void maskForImport(GravityModel& m)
{
    auto tzz = m.grid_get("Tzz");
    tzz->m_valid->clear(true);
    tzz->m_valid->put(0, 0, false);
}

inline std::vector<float> cells(const Array_Float_3D& v)
{
    std::vector<float> out;
    for (int i = 0; i < v.m_length1; ++i)
        for (int j = 0; j < v.m_length2; ++j)
            for (int k = 0; k < v.m_length3; ++k)
                out.push_back(v.m_data[i][j][k]);
    return out;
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

    // The project under root, when given, in place of the fixture's own folder (another disk).
    explicit ModelFixture(const ModelSetup& s = ModelSetup(), const std::string& root = {})
    {
        QuandorTest::capture([&] {
            project = std::make_shared<GravityProject>(root.empty() ? dir.str() : root, "P");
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
