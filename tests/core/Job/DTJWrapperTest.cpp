// The per-table working arrays of the delay-time jobs: construction, corrections, updates and
// copies, checked on small hand-made tables.

#include "Job/DelayTime/DTJ_Wrapper.h"
#include "Shared/Arrays/Array_Double_3D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"
#include "Shared/Base/Tools_System.h"

#include "Capture.h"
#include "ThreadOverride.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace Velmora;
using QuandorTest::capture;

namespace {

std::shared_ptr<Table> table(size_t rows)
{
    auto t = Table::instance("shots", rows);
    t->column_index("Easting", DataType::Float64);
    return t;
}

// column_index makes the column when the table lacks it, so tests can name any input column here.
// Values go in from row 0, and there must not be more of them than the table has rows.
void putColumn(const std::shared_ptr<Table>& t, const std::string& name, const std::vector<double>& values)
{
    const size_t c = static_cast<size_t>(t->column_index(name, DataType::Float64));
    for (size_t r = 0; r < values.size(); ++r)
        t->putDouble(r, c, values[r]);
}

} // namespace

TEST(DTJWrapper, ConstructionFindsOrMakesKilledAndClampsDepths)
{
    auto t = table(3);
    putColumn(t, "Depth", {7000, -3, 12});
    putColumn(t, "Uphole", {4, 0, 2.5});
    // The check uses column_exists because column_index would itself create the column and hide
    // whether the wrapper did.
    ASSERT_FALSE(t->column_exists("Killed"));
    auto w = DTJ_Wrapper::instance(t, 2);
    ASSERT_TRUE(t->column_exists("Killed"));
    EXPECT_EQ(t->column_datatype("Killed"), DataType::Int32);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(t->getInt32(r, w->m_killedColumn), 0);
        EXPECT_FALSE(w->m_killedData[r]);
    }
    // Depths are held to the range 0 to 5000 in the working array: 7000 becomes 5000, -3 becomes 0
    // and 12 passes unchanged.
    EXPECT_EQ(w->m_depthData[0], 5000.0);
    EXPECT_EQ(w->m_depthData[1], 0.0);
    EXPECT_EQ(w->m_depthData[2], 12.0);
    EXPECT_EQ(w->m_upholeCorrData[0], 4.0);
    EXPECT_EQ(w->m_upholeCorrData[2], 2.5);
    EXPECT_EQ(w->m_values->m_length1, 21);
    // The second index is used from 1, so an instance made for 2 has length 3; the third length is
    // the row count.
    EXPECT_EQ(w->m_values->m_length2, 3);
    EXPECT_EQ(w->m_values->m_length3, 3);

    auto killed = table(2);
    const size_t k = static_cast<size_t>(killed->column_index("Killed", DataType::Int32));
    // Any nonzero mark would do for the flag; 3 shows that the wrapper does not compare with 1.
    killed->putInt32(1, k, 3);
    auto wk = DTJ_Wrapper::instance(killed, 1);
    EXPECT_FALSE(wk->m_killedData[0]);
    EXPECT_TRUE(wk->m_killedData[1]);
}

TEST(DTJWrapper, TableWithoutRowsReportsOnceAndLoopsDoNothing)
{
    auto t = table(0);
    std::shared_ptr<DTJ_Wrapper> w;
    // The report comes from making a three-dimensional array with no rows. The wrapper is still
    // returned, and the calls below must cope with it silently.
    auto c = capture([&] { w = DTJ_Wrapper::instance(t, 1); });
    EXPECT_EQ(c.count("length3 < 1"), 1);
    EXPECT_EQ(c.reports, 1);
    c = capture([&] {
        w->clearDT();
        w->upholeCorr_raypath();
        w->waterBottomCorr_raypath(1500);
        w->updateDT(1, 0.5);
        w->updateV(1);
        w->updateGrad(0.5);
        w->updateGeomErr();
        w->copyFromTableToData();
        w->copyFromDataToTable();
        // The average divides by the count plus 1e-5, so no rows give 0 and not a division by
        // zero.
        EXPECT_EQ(w->average(0, 1), 0.0);
    });
    EXPECT_EQ(c.reports, 0);
}

TEST(DTJWrapper, Corrections)
{
    // The last two fields are the expected corrections in milliseconds, water5000 being the one
    // for a water velocity argument of 5000.
    struct Case {
        const char* what;
        double waterDepth, depth, v1;
        double water5000, uphole;
    };
    // The first uphole value is 1000 · 10 · sqrt(2000² - 1000²) / (2000 · 1000) = 8.6603. The
    // water value for 10 is -1000 · 10 · sqrt(6000² - 5000²) / (6000 · 5000) = -1.1055: Velocity_1
    // is only 2000 here, below the 5000 of the water, and the expected figure uses 6000 in its
    // place. The slow refractor, at 150, would put a negative number under the uphole root, and
    // its correction is 0.
    const Case cases[] = {
        {"dry hole", 0, 10, 2000, 0, 8.6603},
        {"water 0.1 is no water", 0.1, 0, 2000, 0, 0},
        {"water 0.5 counts as water", 0.5, 0, 2000, -1000.0 * 0.5 * std::sqrt(36e6 - 25e6) / (6000.0 * 5000), 0},
        {"water 10 over a 0 depth", 10, 0, 2000, -1.1055, 0},
        {"shallow water takes depth", 0.05, 3, 2000, 0, 1000.0 * 3 * std::sqrt(3e6) / 2e6},
        {"slow refractor", 0, 10, 150, 0, 0},
        {"depth 1 or less", 0, 1, 2000, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto t = table(1);
        putColumn(t, "WaterDepth", {k.waterDepth});
        putColumn(t, "Depth", {k.depth});
        putColumn(t, "Velocity_1", {k.v1});
        auto w = DTJ_Wrapper::instance(t, 1);
        // Velocity_1 has to be in the working arrays before the raypath forms run, since they work
        // from the velocity there.
        w->copyFromTableToData();
        w->waterBottomCorr_raypath(5000);
        w->upholeCorr_raypath();
        EXPECT_NEAR(w->m_waterBottomCorrData[0], k.water5000, 1e-4);
        EXPECT_NEAR(w->m_upholeCorrData[0], k.uphole, 1e-4);
    }
    // The vertical and uphole-value forms.
    auto t = table(3);
    putColumn(t, "WaterDepth", {0.1, 0.5, 20});
    putColumn(t, "Depth", {0, 0, 5});
    putColumn(t, "Uphole", {7, 7, 7});
    auto w = DTJ_Wrapper::instance(t, 1);
    w->waterBottomCorr_vertical(1500);
    EXPECT_EQ(w->m_waterBottomCorrData[0], 0.0);
    EXPECT_NEAR(w->m_waterBottomCorrData[1], -1000.0 * 0.5 / 1500, 1e-12);
    // Only the water above the hole's depth counts: 20 - 5 = 15, which gives -10 at 1500.
    EXPECT_NEAR(w->m_waterBottomCorrData[2], -1000.0 * 15 / 1500, 1e-12);
    w->upholeCorr_uphole();
    // Row 0, with water of 0.1, counts as dry and keeps its uphole value of 7; the two rows under
    // water get 0.
    EXPECT_EQ(w->m_upholeCorrData[0], 7.0);
    EXPECT_EQ(w->m_upholeCorrData[1], 0.0);
    EXPECT_EQ(w->m_upholeCorrData[2], 0.0);
}

TEST(DTJWrapper, UpdatesFromSums)
{
    auto t = table(4);
    auto w = DTJ_Wrapper::instance(t, 1);
    // Row 0: fold equal to the minimum; row 1: one below; row 2: would fall below 0.1;
    // row 3: weights too small.
    const float count[] = {3, 2, 3, 3};
    const float sumW[] = {2, 2, 1, 1e-5f};
    const float sumDT[] = {40, 40, -50, 1};
    // In these calls slot 0 is the delay time, 6 the count, 7 the sum of weights, 8 the weighted
    // sum of delay times and 10 the sum of errors. The update leaves its mean error in slot 5.
    for (int r = 0; r < 4; ++r) {
        w->at(0, 1, r) = 10;
        w->at(6, 1, r) = count[r];
        w->at(7, 1, r) = sumW[r];
        w->at(8, 1, r) = sumDT[r];
        w->at(10, 1, r) = 6;
    }
    w->updateDT(3, 0.5);
    // The weighted mean is 40 / 2 = 20, and a factor of 0.5 moves the old 10 halfway to it, giving
    // 15. The error is 6 / 3 = 2.
    EXPECT_FLOAT_EQ(w->at(0, 1, 0), 15.0f);
    EXPECT_FLOAT_EQ(w->at(5, 1, 0), 2.0f);
    EXPECT_EQ(w->at(6, 1, 0), 3.0f);
    // A row short of the minimum fold loses its delay time to the marker -9999, and its error and
    // count are zeroed with it.
    EXPECT_EQ(w->at(0, 1, 1), -9999.0f);
    EXPECT_EQ(w->at(5, 1, 1), 0.0f);
    EXPECT_EQ(w->at(6, 1, 1), 0.0f);
    // The mean is -50, so the step gives 10 + 0.5 · (-60) = -20, which is raised to the floor of
    // 0.1.
    EXPECT_EQ(w->at(0, 1, 2), 0.1f);
    EXPECT_EQ(w->at(0, 1, 3), -9999.0f);

    auto v = DTJ_Wrapper::instance(table(2), 1);
    for (int r = 0; r < 2; ++r) {
        v->at(1, 1, r) = 2000;
        v->at(6, 1, r) = 1;
        v->at(7, 1, r) = 1;
        v->at(10, 1, r) = 4;
    }
    v->at(9, 1, 0) = 3000; // 2000 + 0.4·1000
    // The step gives 2000 + 0.4 · (-7000) = -800, and the result is held at the lowest velocity,
    // 500.
    v->at(9, 1, 1) = -5000;
    v->updateV(1);
    EXPECT_FLOAT_EQ(v->at(1, 1, 0), 2400.0f);
    EXPECT_FLOAT_EQ(v->at(5, 1, 0), 4.0f);
    EXPECT_EQ(v->at(1, 1, 1), 500.0f);
}

TEST(DTJWrapper, GradientUpdate)
{
    auto t = table(5);
    auto w = DTJ_Wrapper::instance(t, 1);
    for (int r = 0; r < 5; ++r)
        w->at(1, 1, r) = 2000;
    // Row 0: no sums; row 1: one sample; row 2: all samples at one abscissa;
    // row 3: a true slope; row 4: a slope with g·V ≥ 1.
    w->addGrad(1, 1, 2100, 1, 1, 1000);
    // Both samples sit at abscissa 500, so the regression has no spread to divide by. Its velocity
    // must stay as it was, while the count and error sums gathered by addGrad remain readable.
    w->addGrad(2, 1, 2100, 1, 1, 500);
    w->addGrad(2, 1, 2300, 1, 2, 500);
    const double g = 1e-5; // V/(1 − gV) at V 2000 is 2040.8
    w->addGrad(3, 1, 2000, 0, 1, 0);
    w->addGrad(3, 1, 2000 + g * 1000, 0, 1, 1000);
    w->addGrad(4, 1, 0, 0, 1, 0);
    // With g · V = 2000 the denominator 1 - g · V is negative, so using this slope would turn the
    // velocity negative; the row is left alone and its stored gradient stays 0.
    w->addGrad(4, 1, 1, 0, 1, 1); // g = 1: g·V = 2000
    w->updateGrad(0.5);
    for (int r : {0, 1, 2, 4}) {
        EXPECT_EQ(w->at(1, 1, r), 2000.0f) << r;
        EXPECT_EQ(w->at(14, 1, r), 0.0f) << r;
    }
    EXPECT_NEAR(w->at(14, 1, 3), g, 1e-7 + 1e-6 * g);
    // The full step leads to 2000 / 0.98 = 2040.8, and the factor 0.5 takes half of the change,
    // about 2020.4.
    EXPECT_NEAR(w->at(1, 1, 3), 2000 + 0.5 * (2000 / (1 - g * 2000) - 2000), 0.05);
    EXPECT_EQ(w->at(6, 1, 2), 2.0f);
    EXPECT_EQ(w->at(10, 1, 2), 2.0f);
}

TEST(DTJWrapper, ForceIncreaseAverageAndGeometryError)
{
    auto one = DTJ_Wrapper::instance(table(1), 1);
    one->at(1, 1, 0) = 3000;
    // With a single velocity there is no later one to raise, so the call changes nothing.
    one->force_increase(1, 10);
    EXPECT_EQ(one->at(1, 1, 0), 3000.0f);

    auto three = DTJ_Wrapper::instance(table(1), 3);
    three->at(1, 1, 0) = 1000;
    three->at(1, 2, 0) = 1050;
    three->at(1, 3, 0) = 1100;
    // Each velocity must exceed the one before it by 10 percent, measured from the value already
    // raised: 1050 becomes 1100, and 1100 is then compared with 1210, not with 1155.
    three->force_increase(1, 10);
    EXPECT_FLOAT_EQ(three->at(1, 2, 0), 1100.0f);
    EXPECT_FLOAT_EQ(three->at(1, 3, 0), static_cast<float>(1100.0f * 1.1));

    auto t = table(3);
    putColumn(t, "MinOffset", {100, 500, 100});
    auto a = DTJ_Wrapper::instance(t, 1);
    a->at(0, 1, 0) = 1;
    a->at(0, 1, 1) = 0.5f;
    // Only values above 1 enter the mean, so 1, 0.5 and 0 leave it empty and the result is 0.
    EXPECT_EQ(a->average(0, 1), 0.0);
    a->at(0, 1, 1) = 20;
    a->at(0, 1, 2) = 10;
    EXPECT_NEAR(a->average(0, 1), 30 / (2 + 1e-5), 1e-9);
    // Row 1 has a MinOffset of 500, beyond the limit of 200, and row 0 still holds 1, so only the
    // 10 of row 2 is averaged.
    EXPECT_NEAR(a->average_useMinOff(0, 1, 200), 10 / (1 + 1e-5), 1e-9);
    a->shift(0, 1, 5);
    EXPECT_EQ(a->at(0, 1, 0), 6.0f);

    auto g = table(2);
    auto gw = DTJ_Wrapper::instance(g, 1);
    gw->at(15, 1, 0) = 3;
    gw->at(16, 1, 0) = 4;
    gw->at(17, 1, 0) = 1;
    gw->updateGeomErr();
    const size_t az = static_cast<size_t>(g->column_index("GeometryError_Azimuth", DataType::Float64));
    const size_t dist = static_cast<size_t>(g->column_index("GeometryError_Distance", DataType::Float64));
    // Slots 15 and 16 hold the two components and 17 the count: the length of (3, 4) is 5, and the
    // distance stored is 1.5 · 5 / 1 = 7.5. The row without a count gets zeros and no division by
    // zero.
    EXPECT_DOUBLE_EQ(g->getDouble(0, dist), 7.5);
    EXPECT_DOUBLE_EQ(g->getDouble(0, az), std::atan2(4.0, 3.0));
    EXPECT_EQ(g->getDouble(1, dist), 0.0);
    EXPECT_EQ(g->getDouble(1, az), 0.0);
}

TEST(DTJWrapper, CopiesBetweenTableAndData)
{
    auto t = table(2);
    putColumn(t, "Velocity_1", {2000, 2500});
    putColumn(t, "SumW_1", {9, 9});
    auto w = DTJ_Wrapper::instance(t, 1);
    // The constructor cleared the existing sum column.
    EXPECT_EQ(t->getDouble(0, static_cast<size_t>(t->column_index("SumW_1", DataType::Float64))), 0.0);
    ASSERT_FALSE(t->column_exists("DelayTime_1"));
    // Gives the array a value the table does not have, so the 0 read after the copy shows that the
    // newly made DelayTime_1 column replaced it.
    w->at(0, 1, 0) = 7;
    w->copyFromTableToData();
    ASSERT_TRUE(t->column_exists("DelayTime_1"));
    EXPECT_EQ(t->column_datatype("DelayTime_1"), DataType::Float64);
    EXPECT_EQ(w->at(0, 1, 0), 0.0f);
    EXPECT_EQ(w->at(1, 1, 1), 2500.0f);

    w->at(0, 1, 0) = 12.5f;
    w->at(5, 1, 1) = 0.25f;
    w->at(6, 1, 1) = 4;
    w->copyFromDataToTable();
    EXPECT_EQ(t->getDouble(0, static_cast<size_t>(t->column_index("DelayTime_1", DataType::Float64))), 12.5);
    EXPECT_EQ(t->getDouble(1, static_cast<size_t>(t->column_index("Error_1", DataType::Float64))), 0.25);
    EXPECT_EQ(t->getDouble(1, static_cast<size_t>(t->column_index("Count_1", DataType::Float64))), 4.0);

    w->clearDT();
    // Clearing sets delay times to 1, not 0, and includes index 0 of the second dimension.
    EXPECT_EQ(w->at(0, 0, 1), 1.0f);
    EXPECT_EQ(w->at(0, 1, 0), 1.0f);
}

TEST(DTJWrapper, WorkersCombineIntoParent)
{
    auto t = table(3);
    auto parent = DTJ_Wrapper::instance(t, 2);
    auto a = DTJ_Wrapper::instance(t, 2);
    auto b = DTJ_Wrapper::instance(t, 2);
    parent->at(1, 2, 1) = 2222;
    a->copyDataFromParent(1, parent);
    EXPECT_EQ(a->at(1, 2, 1), 2222.0f);
    // These values and their sum 3.75 are exact in single precision, so the totals can be compared
    // for equality.
    a->at(8, 1, 0) = 1.5f;
    b->at(8, 1, 0) = 2.25f;
    b->at(8, 2, 2) = 4;
    a->addDataToParent(8, parent);
    b->addDataToParent(8, parent);
    EXPECT_EQ(parent->at(8, 1, 0), 3.75f);
    EXPECT_EQ(parent->at(8, 2, 2), 4.0f);

    auto sums = std::make_shared<Array_Double_3D>(21, 3, 3);
    sums->put(6, 1, 0, 2);
    sums->put(17, 2, 2, 5);
    sums->put(0, 1, 0, 100); // not a sum attribute: not added by the all-sums form
    parent->addSums_MPI(sums);
    EXPECT_EQ(parent->at(6, 1, 0), 2.0f);
    EXPECT_EQ(parent->at(17, 2, 2), 5.0f);
    EXPECT_EQ(parent->at(0, 1, 0), 0.0f);
    // Naming an attribute adds that slot alone, which is how the 100 in slot 0, skipped by the
    // call above, gets in.
    parent->addSums_MPI(sums, 0);
    EXPECT_EQ(parent->at(0, 1, 0), 100.0f);
    parent->saveSqlite("/nonexistent/unused");
    EXPECT_TRUE(t->column_exists("Count_2"));
}

TEST(ToolsSystemOverride, SetAndReset)
{
    const int threads = Tools_System::maxThreads();
    {
        // The override lasts for this scope, and its end must bring back the earlier settings. The
        // last check also relies on no other override being active when the test starts.
        SystemOverride override(0, 64);
        EXPECT_EQ(Tools_System::maxThreads(), 0);
        EXPECT_EQ(Tools_System::megabytes(), 64);
    }
    EXPECT_EQ(Tools_System::maxThreads(), threads);
    EXPECT_EQ(Tools_System::maxThreads(), static_cast<int>(std::thread::hardware_concurrency()));
}
