// The large-merge job's working arrays: the merge wrapper over a table and the workers' views.

#include "Job/DelayTime/DT_TableWrapper_Dataset.h"
#include "Job/DelayTime/DelayTimeJob_BigData_Records.h"
#include "Job/DelayTime/DTJ_Wrapper.h"
#include "Job/DelayTime/DT_TableWrapper_Merge.h"
#include "Job/DelayTime/DelayTimeJob_Common.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_3D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace Velmora;
using QuandorTest::capture;

namespace {

std::shared_ptr<Table> table(size_t rows)
{
    auto t = Table::instance("stations", rows);
    const size_t e = static_cast<size_t>(t->column_index("Easting", DataType::Float64));
    for (size_t r = 0; r < rows; ++r)
        t->putDouble(r, e, 100.0 * static_cast<double>(r));
    return t;
}

void putColumn(const std::shared_ptr<Table>& t, const std::string& name, const std::vector<double>& values, int32_t type = 6)
{
    const size_t c = static_cast<size_t>(t->column_index(name, type));
    for (size_t r = 0; r < values.size(); ++r)
        t->putDouble(r, c, values[r]);
}

} // namespace

TEST(DTTableWrapperMerge, ConstructionKeepsRawDepthsAndGainsKilled)
{
    auto t = table(2);
    putColumn(t, "Depth", {7000, -3});
    auto w = DT_TableWrapper_Merge::instance(t, 1);
    EXPECT_EQ(w->m_depth[0], 7000.0f);
    EXPECT_EQ(w->m_depth[1], -3.0f);
    ASSERT_TRUE(t->column_exists("Killed"));
    EXPECT_EQ(t->column_datatype("Killed"), DataType::Int32);
    EXPECT_EQ(w->m_killed[1], 0);
    EXPECT_EQ(w->m_easting[1], 100.0);
    EXPECT_EQ(w->m_values->m_length1, 9);
    EXPECT_EQ(w->m_sums->m_length1, 12);

    std::shared_ptr<DT_TableWrapper_Merge> empty;
    auto c = capture([&] { empty = DT_TableWrapper_Merge::instance(table(0), 1); });
    EXPECT_EQ(c.count("length3 < 1"), 1);
    EXPECT_EQ(c.reports, 1);
    c = capture([&] {
        DT_TableWrapper_Dataset view(empty.get());
        empty->clearDT();
        empty->upholeCorr_raypath();
        empty->updateDT(1, 0.5);
        empty->updateGrad(0.5);
        empty->copyFromTableToData();
        empty->copyFromDataToTable();
        EXPECT_EQ(view.m_rowCount, 0);
    });
    EXPECT_EQ(c.reports, 0);
}

TEST(DTTableWrapperMerge, Corrections)
{
    struct Case {
        const char* what;
        double waterDepth, depth, v1;
        double water5000, uphole;
    };
    const Case cases[] = {
        {"dry hole", 0, 10, 2000, 0, 8.6603},
        {"water 0.1 is no water", 0.1, 0, 2000, 0, 0},
        {"water 10 over a 0 depth", 10, 0, 2000, -1.1055, 0},
        {"shallow water takes depth", 0.05, 3, 2000, 0, 1000.0 * 3 * std::sqrt(3e6) / 2e6},
        {"water 0.5 counts as water", 0.5, 3, 2000, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto t = table(1);
        putColumn(t, "WaterDepth", {k.waterDepth});
        putColumn(t, "Depth", {k.depth});
        putColumn(t, "Velocity_1", {k.v1}, 4);
        auto w = DT_TableWrapper_Merge::instance(t, 1);
        w->copyFromTableToData();
        w->waterBottomCorr_raypath(5000);
        w->upholeCorr_raypath();
        EXPECT_NEAR(w->m_waterBottomCorr->m_data[0], k.water5000, 1e-4);
        EXPECT_NEAR(w->m_upholeCorr->m_data[0], k.uphole, 1e-4);
    }
}

TEST(DTTableWrapperMerge, Updates)
{
    auto t = table(4);
    auto w = DT_TableWrapper_Merge::instance(t, 1);
    const double count[] = {3, 2, 3, 3};
    const double sumW[] = {2, 2, 1, 1e-5};
    const double sumDT[] = {40, 40, -50, 1};
    for (int r = 0; r < 4; ++r) {
        w->value(0, 1, r) = 10;
        w->value(1, 1, r) = 2000;
        w->sum(0, 1, r) = count[r];
        w->sum(1, 1, r) = sumW[r];
        w->sum(2, 1, r) = sumDT[r];
        w->sum(3, 1, r) = sumW[r] * (r == 2 ? -5000 : 3000);
        w->sum(4, 1, r) = 6;
    }
    w->updateDT(3, 0.5);
    EXPECT_FLOAT_EQ(w->value(0, 1, 0), 15.0f);
    EXPECT_FLOAT_EQ(w->value(5, 1, 0), 2.0f);
    EXPECT_EQ(w->value(0, 1, 1), -9999.0f);
    EXPECT_EQ(w->value(5, 1, 1), 0.0f);
    EXPECT_EQ(w->sum(0, 1, 1), 0.0);
    EXPECT_EQ(w->value(0, 1, 2), 0.1f);
    EXPECT_EQ(w->value(0, 1, 3), -9999.0f);

    w->sum(0, 1, 1) = 2;
    auto c = capture([&] { w->updateV(3); });
    EXPECT_FLOAT_EQ(w->value(1, 1, 0), 2400.0f);
    EXPECT_EQ(w->value(1, 1, 1), -9999.0f);
    EXPECT_EQ(w->value(1, 1, 2), 500.0f);
    EXPECT_EQ(c.linesStartingWith("DT_TableWrapper_Merge::updateV   stations b 1 abs "), 1) << c.out;
}

TEST(DTTableWrapperMerge, GradientUsesItsFixedStep)
{
    auto make = [] {
        auto t = table(4);
        auto w = DT_TableWrapper_Merge::instance(t, 1);
        for (int r = 0; r < 4; ++r)
            w->value(1, 1, r) = 2000;
        // One regression sample of v against x with weight w and error e, summed in single
        // precision per row as a pass keeps it, then added into the wrapper's double sums.
        float sums[8][4] = {};
        const auto add = [&](int r, double v, double e, double weight, double x) {
            const float fv = static_cast<float>(v), fe = static_cast<float>(e), fw = static_cast<float>(weight),
                        fx = static_cast<float>(x);
            const float wx = fw * fx;
            sums[3][r] += fw * fv;
            sums[5][r] += fv * wx;
            sums[6][r] += fx * wx;
            sums[7][r] += wx;
            sums[1][r] += fw;
            sums[4][r] += fe;
            sums[0][r] += 1.0f;
        };
        // Row 0: one sample; row 1: all at one offset; row 2: a slope; row 3: g·V ≥ 1.
        add(0, 0.001, 1, 1, 1000);
        add(1, 0.001, 1, 1, 500);
        add(1, 0.002, 1, 1, 500);
        add(2, 0, 0, 1, 0);
        add(2, 0.01, 0, 1, 1000); // g = 1e-5
        add(3, 0, 0, 1, 0);
        add(3, 1, 0, 1, 1);
        for (int slot : {0, 1, 3, 4, 5, 6, 7})
            for (int r = 0; r < 4; ++r)
                w->sum(slot, 1, r) += static_cast<double>(sums[slot][r]);
        return std::pair{t, w};
    };
    auto [t1, a] = make();
    auto [t2, b] = make();
    auto c = capture([&] { a->updateGrad(0.8); });
    capture([&] { b->updateGrad(0.2); });
    EXPECT_EQ(std::memcmp(a->m_values->m_data[1][1], b->m_values->m_data[1][1], 4 * sizeof(float)), 0);
    EXPECT_TRUE(c.printed("DT_TableWrapper_Merge::updateGrad   stations numok 1 numbad 3 max 1e-05")) << c.out;
    EXPECT_EQ(a->value(1, 1, 0), 2000.0f);
    EXPECT_EQ(a->value(1, 1, 1), 2000.0f);
    EXPECT_EQ(a->value(1, 1, 3), 2000.0f);
    EXPECT_NEAR(a->value(1, 1, 2), 2000 + 0.75 * (2000 / (1 - 1e-5 * 2000) - 2000), 0.05);
}

TEST(DTTableWrapperMerge, CopiesAndGeometryError)
{
    auto t = table(2);
    auto w = DT_TableWrapper_Merge::instance(t, 1);
    w->value(0, 1, 0) = 5;
    w->copyFromTableToData();
    for (const char* name : {"DelayTime_1", "Velocity_1", "Error_1", "Count_1"}) {
        ASSERT_TRUE(t->column_exists(name)) << name;
        EXPECT_EQ(t->column_datatype(name), DataType::FloatIEEE) << name;
    }
    EXPECT_EQ(w->value(0, 1, 0), 0.0f);

    w->value(2, 1, 0) = 3;
    auto c = capture([&] { w->copyFromDataToTable_Value(2, 1); });
    EXPECT_TRUE(c.printed("DT_TableWrapper_Merge::copyFromDataToTable_Value BAD NAME 2"));
    EXPECT_FALSE(t->column_exists("Anisotropy_Percent_1"));

    w->value(1, 1, 1) = 2500;
    w->sum(0, 1, 1) = 7;
    w->copyFromDataToTable();
    EXPECT_EQ(t->getFloat(1, static_cast<size_t>(t->column_index("Velocity_1", DataType::FloatIEEE))), 2500.0f);
    EXPECT_EQ(t->getFloat(1, static_cast<size_t>(t->column_index("Count_1", DataType::FloatIEEE))), 7.0f);

    w->sum(8, 1, 0) = 3;
    w->sum(9, 1, 0) = 4;
    w->sum(10, 1, 0) = 1;
    w->updateGeomErr();
    EXPECT_DOUBLE_EQ(t->getDouble(0, static_cast<size_t>(t->column_index("GeometryError_Distance", DataType::Float64))), 7.5);
    EXPECT_DOUBLE_EQ(t->getDouble(0, static_cast<size_t>(t->column_index("GeometryError_Azimuth", DataType::Float64))),
                     std::atan2(4.0, 3.0));
    EXPECT_EQ(t->getDouble(1, static_cast<size_t>(t->column_index("GeometryError_Distance", DataType::Float64))), 0.0);
}

// A sweep's records of three slices on two threads: each slice's single-precision sums go into
// its thread's integer sums of the sweep, only for the rows it filled, and the threads' sums into
// the double sums of a wrapper: every float exactly where the step holds it, the same bits in
// either order of the threads, the geometry sums in branch 1 alone, the count across the branches
// where a target asks for it, and a view shows the wrapper's values.
TEST(DTTableWrapperMerge, RecordsAddSlicesInFixedPointWhateverTheOrder)
{
    using Records = DelayTimeJob_BigData_Records;
    auto t = table(3);
    auto w = DT_TableWrapper_Merge::instance(t, 2);
    DT_TableWrapper_Dataset view(w.get());
    EXPECT_EQ(view.m_values, w->m_valueData);
    EXPECT_EQ(view.m_parent, w.get());
    w->value(0, 2, 1) = 12.5f;
    w->value(1, 2, 1) = 2400;
    w->m_upholeCorr->m_data[1] = 3;
    w->m_waterBottomCorr->m_data[1] = -2;
    // Records of 8 floats: Count at float 4, SumDT at 5, GeomX at 6 (branch 1 only); the count
    // also gives GeomN across the branches.
    Records::Layout layout;
    layout.sums = 3;
    layout.from[0] = 4, layout.from[1] = 5, layout.from[2] = 6;
    layout.branchOne[2] = true;
    layout.bound[0] = 0, layout.bound[1] = 2e7, layout.bound[2] = 100;
    layout.scale[0] = 1, layout.scale[1] = 0x1p27, layout.scale[2] = 0x1p20;
    layout.targets = {{0, DT_Sum::Count, false, false}, {1, DT_Sum::SumDT, false, false}, {2, DT_Sum::GeomX, true, false},
                      {0, DT_Sum::GeomN, true, true}};
    const uint64_t generation = Records::newGeneration();
    EXPECT_GT(Records::newGeneration(), generation);
    Records a, b;
    const auto at = [](float* cells, int32_t branch, int64_t row, int32_t k) { return cells + ((branch - 1) * 3 + row) * 8 + k; };
    // Slice 1 on thread a reaches rows 0 and 1.
    float* ra = a.fill(view, 2, 8, 0, 2);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ra) % 64, 0u);
    EXPECT_EQ(a.filledLo(), 0);
    EXPECT_EQ(a.filledHi(), 2);
    // The record of branch 2, row 1 holds its four values, then sums at zero.
    const float* values = a.record(2, 1);
    EXPECT_EQ(std::vector<float>(values, values + 8), (std::vector<float>{12.5f, 2400, 3, -2, 0, 0, 0, 0}));
    *at(ra, 1, 0, 4) = 2, *at(ra, 1, 0, 5) = 0.1f, *at(ra, 1, 0, 6) = -1.5f;
    *at(ra, 2, 1, 4) = 1, *at(ra, 2, 1, 5) = 1e8f, *at(ra, 2, 1, 6) = 7; // GeomX of branch 2: not kept
    ASSERT_TRUE(a.addSlice(layout, generation, 10));
    // Slice 2 on thread b reaches row 0 only; slice 3 on thread a rows 1 and 2, whose row 2 its
    // sums did not hold yet.
    float* rb = b.fill(view, 2, 8, 0, 1);
    *at(rb, 1, 0, 4) = 1, *at(rb, 1, 0, 5) = 0.2f, *at(rb, 1, 0, 6) = 0.25f;
    *at(rb, 2, 0, 4) = 3;
    ASSERT_TRUE(b.addSlice(layout, generation, 10));
    ra = a.fill(view, 2, 8, 1, 3);
    *at(ra, 1, 2, 4) = 4, *at(ra, 1, 2, 5) = 1999.5f;
    *at(ra, 2, 1, 4) = 1, *at(ra, 2, 1, 5) = 1.0f;
    ASSERT_TRUE(a.addSlice(layout, generation, 10));
    EXPECT_EQ(a.sumsLo(), 0);
    EXPECT_EQ(a.sumsHi(), 3);
    EXPECT_EQ(b.sumsHi(), 1);
    auto other = DT_TableWrapper_Merge::instance(table(3), 2);
    Records::addInto(*w, {&a, &b}, 0, 3);
    Records::addInto(*other, {&b, &a}, 0, 3);
    for (int32_t slot = 0; slot < DT_TableWrapper_Merge::SumCount; ++slot)
        for (int32_t branch = 1; branch <= 2; ++branch)
            for (int32_t r = 0; r < 3; ++r)
                EXPECT_EQ(std::memcmp(&w->sum(slot, branch, r), &other->sum(slot, branch, r), sizeof(double)), 0)
                    << slot << " " << branch << " " << r;
    // Each float is a whole number of steps here: the sums are the floats' exact sums.
    EXPECT_EQ(w->sum(DT_Sum::Count, 1, 0), 3.0);
    EXPECT_EQ(w->sum(DT_Sum::SumDT, 1, 0), static_cast<double>(0.1f) + static_cast<double>(0.2f));
    EXPECT_EQ(w->sum(DT_Sum::GeomX, 1, 0), -1.25);
    EXPECT_EQ(w->sum(DT_Sum::SumDT, 2, 1), 1e8 + 1.0);
    EXPECT_EQ(w->sum(DT_Sum::SumDT, 1, 2), 1999.5);
    EXPECT_EQ(w->sum(DT_Sum::GeomX, 2, 1), 0.0);
    EXPECT_EQ(w->sum(DT_Sum::GeomN, 1, 0), 6.0);
    EXPECT_EQ(w->sum(DT_Sum::GeomN, 1, 1), 2.0);
    EXPECT_EQ(w->sum(DT_Sum::GeomN, 1, 2), 4.0);
    EXPECT_EQ(w->sum(DT_Sum::GeomN, 2, 0), 0.0);
    EXPECT_EQ(w->sum(DT_Sum::SumW, 1, 0), 0.0);
    // Adding again adds as much once more, rows 1 and 2 only when asked for those.
    Records::addInto(*w, {&a}, 1, 3);
    EXPECT_EQ(w->sum(DT_Sum::Count, 1, 0), 3.0);
    EXPECT_EQ(w->sum(DT_Sum::SumDT, 1, 2), 3999.0);
    // A part of another layout is reported and left out.
    Records c;
    c.fill(view, 2, 8);
    Records::Layout two = layout;
    two.scale[1] = 0x1p26;
    ASSERT_TRUE(c.addSlice(two, Records::newGeneration(), 10));
    const auto reported = capture([&] { Records::addInto(*other, {&b, &c}, 0, 1); });
    EXPECT_EQ(reported.reports, 1);
    EXPECT_EQ(other->sum(DT_Sum::Count, 1, 0), 3.0 + 1.0);
    // A later slice of the generation under another layout adds nothing.
    EXPECT_FALSE(b.addSlice(two, generation, 10));
}

// A slice's sum is taken to the nearest step; one above its picks × its bound in size is noted
// (its size per pick) and taken at that size, one that is not a number counts as 0.
TEST(DTTableWrapperMerge, RecordsRoundToTheStepAndNoteSumsBeyondTheBound)
{
    using Records = DelayTimeJob_BigData_Records;
    auto t = table(5);
    auto w = DT_TableWrapper_Merge::instance(t, 1);
    DT_TableWrapper_Dataset view(w.get());
    Records::Layout layout;
    layout.sums = 1;
    layout.from[0] = 4;
    layout.bound[0] = 50;
    layout.scale[0] = 0x1p4;
    layout.targets = {{0, DT_Sum::SumErr, false, false}};
    Records a;
    float* cells = a.fill(view, 1, 4);
    const float sums[5] = {0.03125f, -1.21875f, 499.96875f, -600, std::nanf("")};
    for (int r = 0; r < 5; ++r)
        cells[r * 4 + 4] = sums[r];
    ASSERT_TRUE(a.addSlice(layout, Records::newGeneration(), 10));
    EXPECT_EQ(a.beyond(0), 60.0);
    Records::addInto(*w, {&a}, 0, 5);
    // Steps of 1/16, the nearest one, halves away from zero: independent of the code's rounding.
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(w->sum(DT_Sum::SumErr, 1, r), static_cast<double>(std::llround(sums[r] * 16.0)) / 16) << r;
    EXPECT_EQ(w->sum(DT_Sum::SumErr, 1, 3), -500.0);
    EXPECT_EQ(w->sum(DT_Sum::SumErr, 1, 4), 0.0);
}

// The job adds columns to the tables while the wrappers live, and array puts replace the
// table's cached arrays: a wrapper made before still reads its own.
TEST(DTTableWrapperMerge, ViewsOutliveColumnGrowthAndArrayPuts)
{
    auto t = table(3);
    putColumn(t, "Depth", {1, 2, 3});
    const size_t k = static_cast<size_t>(t->column_index("Killed", DataType::Int32));
    t->putInt32(1, k, 1);
    auto w = DT_TableWrapper_Merge::instance(t, 1);
    for (int i = 0; i < 30; ++i)
        t->column_index("Extra_" + std::to_string(i), DataType::Float64);
    auto easting = Array_Double_1D::instance(3);
    easting->clear(-1);
    t->array_float64_put("Easting", easting);
    auto depth = Array_Float_1D::instance(3);
    depth->clear(-1);
    t->array_float32_put("Depth", depth);
    auto killed = Array_I32_1D::instance(3);
    killed->clear(7);
    t->array_int32_put("Killed", killed);
    t->array_float64_get("Easting");
    t->array_float32_get("Depth");
    t->array_int32_get("Killed");
    EXPECT_EQ(w->m_easting[2], 200.0);
    EXPECT_EQ(w->m_depth[2], 3.0f);
    EXPECT_EQ(w->m_killed[0], 0);
    EXPECT_EQ(w->m_killed[1], 1);
}

namespace {

float& valueOf(DT_TableWrapper_Merge& w, int32_t attribute, int32_t b, int64_t r)
{
    return w.value(attribute, b, r);
}

float& valueOf(DTJ_Wrapper& w, int32_t attribute, int32_t b, int64_t r)
{
    return w.at(attribute, b, r);
}

// The balance of shots and stations on both kinds of working arrays: only rows that hold a value
// move, the no-value marker stays exactly what it is, and no delay time ends below the floor.
template <class Wrapper>
void checkBalanceKeepsMarkers(const char* kind)
{
    SCOPED_TRACE(kind);
    struct Case {
        const char* what;
        std::vector<float> shots, stations; // branch 1
        std::vector<float> shotsAfter, stationsAfter;
    };
    const float none = -9999.0f, floor = delayTimeJob_delayTimeFloor;
    // Means of the values above 1: shots 10 and 14 → 12 (+2 and −2).
    const Case cases[] = {
        {"every row solved", {8, 12, 10}, {14, 14, 14}, {10, 14, 12}, {12, 12, 12}},
        {"a row without a value among solved ones", {8, none, 12}, {16, 12, none}, {10, none, 14}, {14, 10, none}},
        // Stations 30 and 1.5 (mean above 1: 15.75), shots 3.5: the mean 9.625 moves the stations
        // by −6.125, which would take 1.5 below zero.
        {"a shift that would leave a delay time below the floor", {3.5f, 3.5f, 3.5f}, {30, 1.5f, none},
         {9.625f, 9.625f, 9.625f}, {23.875f, floor, none}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Branch 2 has no pick at all: every row of it holds the marker on both sides.
        auto shots = Wrapper::instance(table(3), 2);
        auto stations = Wrapper::instance(table(3), 2);
        for (int64_t r = 0; r < 3; ++r) {
            valueOf(*shots, DT_Key::DelayTime, 1, r) = c.shots[size_t(r)];
            valueOf(*stations, DT_Key::DelayTime, 1, r) = c.stations[size_t(r)];
            valueOf(*shots, DT_Key::DelayTime, 2, r) = none;
            valueOf(*stations, DT_Key::DelayTime, 2, r) = r == 0 ? 20.0f : none;
        }
        delayTimeJob_balanceDelayTimes(*shots, *stations, 2);
        for (int64_t r = 0; r < 3; ++r) {
            // The means divide by their count plus 1e-5.
            EXPECT_NEAR(valueOf(*shots, DT_Key::DelayTime, 1, r), c.shotsAfter[size_t(r)], 1e-4) << "shot " << r;
            EXPECT_NEAR(valueOf(*stations, DT_Key::DelayTime, 1, r), c.stationsAfter[size_t(r)], 1e-4) << "station " << r;
            // Exactly the marker, not the marker moved by the other side's mean.
            EXPECT_EQ(valueOf(*shots, DT_Key::DelayTime, 2, r), none) << r;
            for (auto* w : {shots.get(), stations.get()})
                for (int32_t b = 1; b <= 2; ++b) {
                    const float v = valueOf(*w, DT_Key::DelayTime, b, r);
                    EXPECT_TRUE(v == none || v >= floor) << "branch " << b << " row " << r << ": " << v;
                }
        }
        EXPECT_EQ(valueOf(*stations, DT_Key::DelayTime, 2, 1), none);
        EXPECT_EQ(valueOf(*stations, DT_Key::DelayTime, 2, 2), none);
    }
    // A velocity shift moves values only, and takes no delay-time floor.
    auto w = Wrapper::instance(table(3), 1);
    valueOf(*w, DT_Key::Velocity, 1, 0) = 2000;
    valueOf(*w, DT_Key::Velocity, 1, 1) = none;
    valueOf(*w, DT_Key::Velocity, 1, 2) = 0.05f;
    w->shift(DT_Key::Velocity, 1, -0.04);
    EXPECT_FLOAT_EQ(valueOf(*w, DT_Key::Velocity, 1, 0), 1999.96f);
    EXPECT_EQ(valueOf(*w, DT_Key::Velocity, 1, 1), none);
    EXPECT_FLOAT_EQ(valueOf(*w, DT_Key::Velocity, 1, 2), 0.01f);
}

} // namespace

TEST(DTTableWrapperMerge, BalanceShiftsOnlyRowsThatHoldAValue)
{
    checkBalanceKeepsMarkers<DT_TableWrapper_Merge>("large-merge working arrays");
    checkBalanceKeepsMarkers<DTJ_Wrapper>("per-table working arrays");
}
