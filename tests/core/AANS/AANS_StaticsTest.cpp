/*
 * Checks the static corrections computed from a slowness model, and the vertical profiles sampled
 * from it and written to disk. A static is made of the time from the start elevation to the
 * intermediate datum, taken with a minus sign, plus the step from there to the final datum at the
 * replacement velocity. Small tables of shots and stations are built by hand so that the expected
 * values can be worked out on paper. The value -9999 marks a row without a static. The two-table
 * form also fills such rows from their neighbours and can shift both tables to a common zero mean.
 */
#include "AansFixture.h"
#include "FileContents.h"

#include "AANS/Tools_AANS.h"
#include "Refraction/VerticalProfile_Collection.h"
#include "Refraction/VerticalProfile_Location.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Rows are written as bare lists of values, so the order of these fields must not change. The
// start elevation of a row is elevation minus depth.
struct StaticsRow {
    double x, y, elevation, depth, finalDatum, intermediate;
    int64_t killed;
    double residual;
};

// A table of the given rows with the columns the statics read.
std::shared_ptr<Table> staticsTable(const std::vector<StaticsRow>& rows, bool withResidual)
{
    auto t = Table::instance("Shot", rows.size());
    const auto x = t->column_index("Easting", DataType::Float64), y = t->column_index("Northing", DataType::Float64);
    const auto e = t->column_index("Elevation", DataType::Float64), d = t->column_index("Depth", DataType::Float64);
    const auto f = t->column_index("Datum_Final", DataType::Float64), i = t->column_index("Datum_Intermediate", DataType::Float64);
    const auto k = t->column_index("Killed", DataType::Int64);
    // -1 means that the table has no residual column at all, which is a different case from a
    // column full of zeros.
    const auto r = withResidual ? t->column_index("AANS_Residual", DataType::Float64) : -1;
    for (size_t n = 0; n < rows.size(); ++n) {
        t->putDouble(n, x, rows[n].x);
        t->putDouble(n, y, rows[n].y);
        t->putDouble(n, e, rows[n].elevation);
        t->putDouble(n, d, rows[n].depth);
        t->putDouble(n, f, rows[n].finalDatum);
        t->putDouble(n, i, rows[n].intermediate);
        t->putInt64(n, k, rows[n].killed);
        if (r >= 0)
            t->putDouble(n, r, rows[n].residual);
    }
    return t;
}

double value(const std::shared_ptr<Table>& t, size_t row, const std::string& column)
{
    return t->getDouble(row, t->column_index(column, DataType::Float64));
}

} // namespace

TEST(AansStatics, OneTableRows)
{
    TempDir dir;
    auto m = newAans(dir, aansGrid(5, 5), 10, 500, 20, 400);
    // 0.5 ms per unit length is a velocity of 2000, so 100 units of height cost 50 ms.
    fillArray(m->threeD_Get("Slowness"), [](int, int, int) { return 0.5; });
    struct Case {
        StaticsRow row;
        double expected;
        const char* what;
    };
    // First row: 400 down to 300 at 0.5 gives -50. Second: no path in the model, and (450 - 350) *
    // 1000 / 10000 gives 10. Third: the depth is cut to 10000, so the start is -9600, which is 100
    // from the datum and again gives -50. In the sixth, the residual adds 0.5 * 8 to -50 only if
    // the row is taken as the fifth case, giving -46.
    const Case cases[] = {
        {{60, 60, 400, 0, 300, 300, 0, 0}, -50, "start 100 above I, F = I"},
        {{60, 60, 350, 0, 450, 350, 0, 0}, 10, "start at I: (F - I) * 1000 / Vr"},
        {{60, 60, 400, 15000, -9500, -9500, 0, 0}, -50, "depth 15000 counts as 10000"},
        {{60, 60, 400, -5, 300, 300, 0, 0}, -50, "a negative depth starts at the surface"},
        {{60, 60, 400, 0, 300, 300, 0, 8}, -46, "residual 8 at scalar 0.5"},
        {{60, 60, 400, 0, 300, 300, 1, 0}, -9999, "killed"},
        {{5000, 60, 400, 0, 300, 300, 0, 0}, -9999, "outside the model"},
    };
    std::vector<StaticsRow> rows;
    for (const auto& c : cases)
        rows.push_back(c.row);
    auto t = staticsTable(rows, true);
    bool ok = false;
    auto r = capture([&] { ok = Tools_AANS::computeStatics(m.get(), t, "Static_A", true, 0.5, 10000); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(r.reports, 0);
    for (size_t n = 0; n < std::size(cases); ++n)
        EXPECT_NEAR(value(t, n, "Static_A"), cases[n].expected, 1e-3) << cases[n].what;

    // Without the residual column the flag adds nothing.
    auto plain = staticsTable({cases[4].row}, false);
    capture([&] { Tools_AANS::computeStatics(m.get(), plain, "Static_A", true, 0.5, 10000); });
    EXPECT_NEAR(value(plain, 0, "Static_A"), -50, 1e-3);

    // A replacement velocity of 0 would divide by zero: refused, nothing written.
    r = capture([&] { ok = Tools_AANS::computeStatics(m.get(), plain, "Static_B", false, 1, 0); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(r.reports, 1);
    EXPECT_FALSE(plain->column_exists("Static_B"));
}

TEST(AansStatics, GradientModelAgreesWithTheTrapezoidSum)
{
    TempDir dir;
    // The 20 nodes run from 500 down to 120, so the datums reached through the model lie within
    // it.
    auto m = newAans(dir, aansGrid(5, 5), 20, 500, 20, 400);
    // Slowness linear in elevation: the trapezoid sum is then the exact integral.
    const auto s = [](double z) { return 0.3 + 0.001 * (500 - z); };
    fillArray(m->threeD_Get("Slowness"), [&](int, int, int k) { return s(500 - 20.0 * k); });
    // The second row starts at 382.5, between the nodes at 400 and 380, so the sum has to handle a
    // partial interval at its upper end. The third has its final datum above the start.
    auto t = staticsTable({{60, 60, 400, 0, 120, 150, 0, 0},
                           {110, 80, 395, 12.5, 120, 200, 0, 0},
                           {150, 150, 390, 0, 450, 390 - 210, 0, 0}},
                          false);
    capture([&] { Tools_AANS::computeStatics(m.get(), t, "S", false, 1, 3000); });
    for (size_t n = 0; n < 3; ++n) {
        const double start = value(t, n, "Elevation") - value(t, n, "Depth");
        const double I = value(t, n, "Datum_Intermediate");
        // For the first row the datum step is (120 - 150) * 1000 / 3000 = -10. The path is 250
        // long at a mean slowness of (0.4 + 0.65) / 2 = 0.525, or 131.25 ms, so the static is
        // -141.25.
        const double expected = (value(t, n, "Datum_Final") - I) * 1000 / 3000 - std::fabs(start - I) * (s(start) + s(I)) / 2;
        EXPECT_NEAR(value(t, n, "S"), expected, 1e-3) << n;
    }
}

TEST(AansStatics, BothTablesFillGapsAndTie)
{
    TempDir dir;
    auto m = newAans(dir, aansGrid(8, 8), 10, 500, 20, 400);
    fillArray(m->threeD_Get("Slowness"), [](int, int, int) { return 0.5; });
    // Shots: live rows, one computed far beyond the range (-2500 ms), one off the model.
    m->m_shotTable = staticsTable({{60, 60, 400, 0, 300, 300, 0, 0},
                                   {100, 60, 400, 0, 300, 300, 0, 0},
                                   {140, 60, 400, 0, -24700, 300, 0, 0},
                                   {9000, 60, 400, 0, 300, 300, 0, 0}},
                                  false);
    // The stations have their final datum 100 above the intermediate one, so their static is 10 -
    // 50 = -40.
    m->m_stationTable = staticsTable({{60, 100, 400, 0, 400, 300, 0, 0}, {100, 100, 400, 0, 400, 300, 0, 0}}, false);
    bool ok = false;
    capture([&] { ok = Tools_AANS::computeStatics(m.get(), "AANS_Static", false, 0, false, 1, 10000); });
    EXPECT_TRUE(ok);
    auto& shots = m->m_shotTable;
    EXPECT_NEAR(value(shots, 0, "AANS_Static"), -50, 1e-3);
    // The good values are -50 at the shots and -40 at the stations. A fill by averaging must stay
    // between them, with a small margin for rounding.
    for (size_t n : {2u, 3u}) {
        const double filled = value(shots, n, "AANS_Static");
        EXPECT_GE(filled, -50.001) << n;
        EXPECT_LE(filled, -39.999) << n;
    }

    // With the tie switched on, one shift is applied to both tables.
    capture([&] { ok = Tools_AANS::computeStatics(m.get(), "AANS_Static", true, 0, false, 1, 10000); });
    double sum = 0;
    int count = 0;
    // The mean is taken over all rows of both tables together, so neither table has to average to
    // zero by itself.
    for (const auto& t : {m->m_shotTable, m->m_stationTable})
        for (size_t n = 0; n < t->row_count(); ++n) {
            sum += value(t, n, "AANS_Static");
            ++count;
        }
    EXPECT_NEAR(sum / count, 0, 1e-6);

    // A replacement velocity of 0: one report for both tables, nothing written.
    auto r = capture([&] { ok = Tools_AANS::computeStatics(m.get(), "Other", false, 0, false, 1, 0); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(r.reports, 1);
    EXPECT_FALSE(m->m_shotTable->column_exists("Other"));

    // Every row off the model (no data rows): nothing is filled.
    m->m_shotTable = staticsTable({{9000, 60, 400, 0, 300, 300, 0, 0}}, false);
    m->m_stationTable = staticsTable({{9000, 100, 400, 0, 300, 300, 0, 0}}, false);
    capture([&] { Tools_AANS::computeStatics(m.get(), "AANS_Static", false, 0, false, 1, 10000); });
    EXPECT_EQ(value(m->m_shotTable, 0, "AANS_Static"), -9999);
}

TEST(AansVerticalProfiles, LocationsOnMultiplesOfTheSpacing)
{
    TempDir dir;
    // The grid starts at -3000 with a spacing of 1000, so the origin is not a multiple of the
    // profile spacing of 2000.
    auto grid = aansGrid(15, 15, 1000, 0, {}, -3000, -3000);
    auto m = newAans(dir, grid, 10, 500, 20, 400);
    fillArray(m->threeD_Get("Slowness"), [](int, int, int) { return 0.5; });
    // Storing the node number as the count shows which model node a sample was taken from.
    fillArray(m->threeD_Get("Count"), [](int, int, int k) { return k; });
    std::vector<StaticsRow> rows;
    // Five shots lie on a diagonal from (1000, 9000) to (9000, 1000). The locations expected below
    // reach beyond them on all sides.
    for (double x = 1000; x <= 9000; x += 2000)
        rows.push_back({x, 10000 - x, 400, 0, 0, 0, 0, 0});
    m->m_shotTable = staticsTable(rows, false);
    m->m_stationTable = staticsTable({}, false);
    bool ok = false;
    auto r = capture([&] { ok = Tools_AANS::verticalProfile_Create(m.get(), "H2000", 12, 2000); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(r.reports, 0);
    // The collection is read back from disk, so the checks cover the writing and the reading
    // together.
    VerticalProfile_Collection back((dir / "m1" / "VerticalProfiles" / "H2000").string());
    EXPECT_EQ(back.m_sampleCount, 12);
    EXPECT_EQ(back.m_sampleInterval, 2000);
    // The multiples of 2000 from -2000 to 10000 are seven per axis, which makes 49. The y
    // coordinate runs fastest, so location 7 is the first with x = 0.
    ASSERT_EQ(back.m_locations.size(), 49u);
    EXPECT_EQ(back.m_locations.front()->m_x, -2000);
    EXPECT_EQ(back.m_locations.front()->m_y, -2000);
    EXPECT_EQ(back.m_locations[7]->m_x, 0);
    EXPECT_EQ(back.m_locations.back()->m_x, 10000);
    EXPECT_EQ(back.m_locations.back()->m_y, 10000);
    for (const auto& l : back.m_locations) {
        EXPECT_NEAR(l->m_z, 400, 1e-3);
        auto e = l->array_get("Elevation");
        EXPECT_NEAR(e->get(0), 400, 1e-3);
        // The last sample sits on the lowest model node: 500 - 9 * 20 = 320, where the count is 9.
        EXPECT_FLOAT_EQ(e->get(11), 320);
        EXPECT_FLOAT_EQ(l->array_get("Velocity")->get(5), 2000);
        EXPECT_NEAR(l->array_get("Count")->get(11), 9, 1e-4);
        ASSERT_TRUE(l->m_arrays.count("Weight"));
        EXPECT_EQ(l->array_get("Weight")->get(5), 0.0f);
    }
    // The model had no weights: the profiles read zeros, and the model still has none.
    EXPECT_EQ(m->m_threeD.count("Weight"), 0u);
    EXPECT_FALSE(m->threeD_Exists("Weight"));
}

TEST(AansVerticalProfiles, EmptyModelAndRefusedArguments)
{
    TempDir dir;
    auto m = newAans(dir, aansGrid(4, 4), 10, 500, 20, 400);
    // With no ray coverage anywhere there are no locations, yet the call still succeeds and writes
    // a file with an empty collection.
    m->m_modelGrid->arrayBool2D_get("RayPath_Coverage", false)->clear(false);
    capture([&] { EXPECT_TRUE(Tools_AANS::verticalProfile_Create(m.get(), "H500", 100, 500)); });
    // The first bytes are compared directly, because reading the file back with the same class
    // would not notice a change of layout made on both sides.
    const auto bytes = readBytes((dir / "m1" / "VerticalProfiles" / "H500").string());
    const std::vector<unsigned char> head{0xc7, 0x53, 0x0f, 0x00, 0xe8, 0x03, 0x00, 0x00};
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 8), head);
    VerticalProfile_Collection back((dir / "m1" / "VerticalProfiles" / "H500").string());
    EXPECT_EQ(back.m_name, "H500");
    EXPECT_EQ(back.m_sampleCount, 100);
    EXPECT_EQ(back.m_sampleInterval, 500);
    EXPECT_TRUE(back.m_locations.empty());

    // The first name contains a path separator and the second case has a spacing of zero, which
    // has no multiples to place locations on.
    for (const auto& [name, spacing] : {std::pair<std::string, double>{"a/b", 500}, {"H0", 0}}) {
        // Starting from true makes sure that the false checked below comes from the call.
        bool ok = true;
        auto r = capture([&] { ok = Tools_AANS::verticalProfile_Create(m.get(), name, 100, spacing); });
        EXPECT_FALSE(ok) << name;
        EXPECT_EQ(r.reports, 1) << name;
        EXPECT_FALSE(std::filesystem::exists(dir / "m1" / "VerticalProfiles" / name)) << name;
    }
}
