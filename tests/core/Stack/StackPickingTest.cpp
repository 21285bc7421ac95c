// Picking of shot/station stacks: cross-correlation, threshold and nearest-time picks, plain and
// grouped through a processing sequence, and outlier removal with smoothing.

#include "Shared/Base/DataTypeTools.h"
#include "Stack/ShotStationStackManager.h"

#include "Stream/StreamItemSequence.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "StackFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;

namespace {

double cell(Table& t, size_t row, const std::string& column)
{
    // The column must exist already: for a missing one the fallback -1 would turn into the largest
    // size_t.
    return t.getDouble(row, static_cast<size_t>(t.column_indexIfValid(column, -1)));
}

// Symmetric pulse of height 1 at centre that crosses zero where 2a² = 1, about 4.7 samples away on
// either side. centre may be fractional; at 212.5 the two samples 212 and 213 share the largest
// value, just below 1.
float wavelet(int k, float centre)
{
    const float a = 0.15f * (static_cast<float>(k) - centre);
    return (1 - 2 * a * a) * std::exp(-a * a);
}

// One shot and one station, n samples at 4 ms from time0, the stacks written directly.
std::shared_ptr<ShotStationStackManager> manager(const std::string& folder, float time0, float maxTime)
{
    return std::make_shared<ShotStationStackManager>(sites("Shot", {{1, 0, 0}}), sites("Station", {{2, 0, 0}}),
                                                     folder, "S", time0, maxTime, 4, 1);
}

} // namespace

TEST(ShotStationStackPicking, CrossCorrelation)
{
    auto m = manager("", 0, 400);
    const int n = m->m_sampleCount;
    auto pilot = Array_Float_1D::instance(static_cast<uint64_t>(n));
    auto stack = Array_Float_1D::instance(static_cast<uint64_t>(n));
    for (int k = 0; k < n; ++k) {
        pilot->m_data[k] = wavelet(k, 40);
        stack->m_data[k] = wavelet(k, 43);
    }
    m->m_correlationWeight = 1000;
    // The stack peaks 3 samples after the pilot, and 3 · 4 ms gives 12. A stack later than its
    // pilot therefore has a positive lag.
    EXPECT_FLOAT_EQ(m->correlate(pilot, stack), 12.0f);
    // A weight of 0 is not used as it stands: correlate replaces it and leaves 0.1 in the member
    // itself.
    m->m_correlationWeight = 0;
    m->correlate(pilot, pilot);
    EXPECT_EQ(m->m_correlationWeight, 0.1);
    // A trace against itself reaches 1, which shows that the correlation is normalised.
    EXPECT_NEAR(m->m_bestCorrelation, 1.0, 1e-6);

    // The arrays passed here are the long ones from above, which gave a correlation of 1 a moment
    // ago. What makes the result 0 is this manager's own sample count, which is under 10.
    auto shortOne = manager("", 0, 30);
    ASSERT_LT(shortOne->m_sampleCount, 10);
    EXPECT_EQ(shortOne->correlate(pilot, pilot), 0.0f);
    EXPECT_EQ(shortOne->m_bestCorrelation, 0.0);

    // A new manager builds its pilots from its stacks: one stack equals its pilot.
    TempDir dir;
    // This manager gets a real folder because the call below also saves its tables, which the last
    // check looks for.
    auto fresh = manager(dir.str(), 0, 400);
    for (int k = 0; k < n; ++k)
        fresh->m_shotStacks->m_data[0][k] = fresh->m_stationStacks->m_data[0][k] = wavelet(k, 50);
    fresh->computeCrossCorrelationPicks(1000);
    // Stack and pilot coincide, so the lag is 0 while the correlation is full. The pick alone
    // could not tell this from a trace that was never correlated, hence the second check.
    EXPECT_EQ(cell(*fresh->m_shotTable, 0, "Pick_CrossCorr"), 0);
    EXPECT_NEAR(cell(*fresh->m_shotTable, 0, "Correlation"), 1.0, 1e-6);
    EXPECT_TRUE(std::filesystem::exists(dir / "S" / "shot.table"));
}

TEST(ShotStationStackPicking, ThresholdAndNearestTimePicks)
{
    // The whole time axis is negative here, so valid picks are negative as well and a negative
    // value cannot simply mean "no pick".
    auto m = manager("", -1100, -900);
    const int n = m->m_sampleCount;
    // Nothing to pick: 0, not -9999 × interval.
    m->computeThresholdPicks(0.5, 0);
    EXPECT_EQ(cell(*m->m_shotTable, 0, "Pick_Threshhold"), 0);

    // Peaks at -1048 ms (shot) and -996 ms (station).
    for (int k = 0; k < n; ++k) {
        // Sample k lies at -1100 + 4k ms, so 13 gives -1048 and 26 gives -996.
        m->m_shotStacks->m_data[0][k] = wavelet(k, 13);
        m->m_stationStacks->m_data[0][k] = wavelet(k, 26);
    }
    m->computeNearestTimePicks(-1040, 0);
    // The peak at -1048 is only 8 ms from the target and still comes back as 0, whereas the
    // station's peak at -996 is kept below. The limit for a usable pick lies between the two.
    EXPECT_EQ(cell(*m->m_shotTable, 0, "Pick_NearestTime"), 0);
    m->computeNearestTimePicks(-996, 0);
    EXPECT_NEAR(cell(*m->m_stationTable, 0, "Pick_NearestTime"), -996, 1e-3);
}

TEST(ShotStationStackPicking, GroupedPicksThroughASequence)
{
    TempDir dir;
    auto m = std::make_shared<ShotStationStackManager>(
        sites("Shot", {{1, 0, 0}, {2, 10, 0}, {3, 20, 0}}), sites("Station", {{5, 0, 0}, {6, 10, 0}}), dir.str(),
        "S", 0, 1000, 4, 1);
    const int n = m->m_sampleCount;
    // Shot 1 peaks at 850 ms, the others at 100 ms.
    for (int k = 0; k < n; ++k) {
        // Time is 4 ms per sample from 0, so centre 212.5 stands for 850 ms, halfway between two
        // samples, and 25 for 100 ms.
        for (int r = 0; r < 3; ++r)
            m->m_shotStacks->m_data[r][k] = wavelet(k, r == 0 ? 212.5f : 25);
        for (int r = 0; r < 2; ++r)
            m->m_stationStacks->m_data[r][k] = wavelet(k, 25);
    }
    // The ungrouped picks serve as the reference for the grouped calls. The plain call keeps the
    // time above 800 ms that the sequence path turns into 0 further down.
    m->computeThresholdPicks(0.5, 0);
    const double plain850 = cell(*m->m_shotTable, 0, "Pick_Threshhold");
    const double plain100 = cell(*m->m_shotTable, 1, "Pick_Threshhold");
    EXPECT_GT(plain850, 800);

    // An empty sequence: the plain picks, tables saved.
    std::filesystem::remove(dir / "S" / "shot.table");
    // Overwriting the column with -1, like deleting the file above, removes what the plain call
    // left behind. Without it the old picks would satisfy the checks even if the grouped call did
    // nothing.
    m->m_shotTable->column_cleardouble("Pick_Threshhold", -1);
    m->computeThresholdPicks_group_by_count(0.5, 0, "ShotID", "ShotID", 2, std::make_shared<StreamItemSequence>());
    EXPECT_EQ(cell(*m->m_shotTable, 0, "Pick_Threshhold"), plain850);
    EXPECT_TRUE(std::filesystem::exists(dir / "S" / "shot.table"));

    // Through a sequence: beyond ±800 ms becomes 0, the others equal the plain picks.
    auto sequence = std::make_shared<StreamItemSequence>();
    // One item is enough to make the sequence count as not empty. Since it leaves the samples
    // alone, the picks must agree with the plain ones.
    sequence->add(std::make_shared<PassItem>());
    m->m_shotTable->column_cleardouble("Pick_Threshhold", -1);
    m->computeThresholdPicks_group_by_count(0.5, 0, "ShotID", "ShotID", 2, sequence);
    // The first shot's peak at 850 ms is outside ±800, unlike the 100 ms peaks checked next.
    EXPECT_EQ(cell(*m->m_shotTable, 0, "Pick_Threshhold"), 0);
    EXPECT_NEAR(cell(*m->m_shotTable, 1, "Pick_Threshhold"), plain100, 1e-3);
    EXPECT_NEAR(cell(*m->m_shotTable, 2, "Pick_Threshhold"), plain100, 1e-3);
    EXPECT_NEAR(cell(*m->m_stationTable, 1, "Pick_Threshhold"), plain100, 1e-3);

    const auto group = static_cast<size_t>(m->m_shotTable->column_index("Line", DataType::Int64));
    m->m_shotTable->putInt64(2, group, 7);
    m->m_shotTable->column_cleardouble("Pick_NearestTime", -1);
    m->computeNearestTimePicks_group_by_column(95, 0, "Line", "Easting", sequence);
    // The target of 95 ms is 5 ms off the peak at sample 25, and the pick moves to the peak at 100
    // instead of staying at the target.
    EXPECT_NEAR(cell(*m->m_shotTable, 1, "Pick_NearestTime"), 100, 1e-3);
    EXPECT_NEAR(cell(*m->m_shotTable, 2, "Pick_NearestTime"), 100, 1e-3);
}

TEST(ShotStationStackPicking, OutliersAndSmoothing)
{
    TempDir dir;
    // One live shot: its own estimate, difference 0.
    auto one = std::make_shared<ShotStationStackManager>(sites("Shot", {{1, 500, 500}}), sites("Station", {}),
                                                         dir.str(), "S", 0, 100, 4, 1);
    const auto pick = static_cast<size_t>(one->m_shotTable->column_index("Pick_Stack", DataType::Float64));
    one->m_shotTable->putDouble(0, pick, 7);
    // The only pick within reach is the shot's own, so the estimate is 7 and the difference 0.
    // That is below even 1e-9, and the row survives.
    one->modPicks_OutlierAndSmooth(100, 100, 1e-9, "Pick_Stack");
    EXPECT_NEAR(cell(*one->m_shotTable, 0, "Pick_Stack"), 7, 1e-9);
    // Threshold 0: the difference 0 is not below it, every row is an outlier.
    one->modPicks_OutlierAndSmooth(100, 100, 0, "Pick_Stack");
    // Once its only pick is rejected there is nothing left to smooth from, and the row ends at
    // -9999.
    EXPECT_EQ(cell(*one->m_shotTable, 0, "Pick_Stack"), -9999);

    // A live row 20·a from all others keeps its own value; a killed row is overwritten too.
    auto m = std::make_shared<ShotStationStackManager>(
        sites("Shot", {{1, 0, 0}, {2, 10, 0}, {3, 2000, 0}}), sites("Station", {{5, 5, 0}}), "", "S", 0, 100, 4, 1);
    const auto shotPick = static_cast<size_t>(m->m_shotTable->column_index("Pick_Stack", DataType::Float64));
    const auto stationPick = static_cast<size_t>(m->m_stationTable->column_index("Pick_Stack", DataType::Float64));
    const auto killed = static_cast<size_t>(m->m_stationTable->column_index("Killed", DataType::Int32));
    m->m_shotTable->putDouble(0, shotPick, 10);
    m->m_shotTable->putDouble(1, shotPick, 10);
    // 50 is 40 away from the other picks, far beyond the threshold of 5. It is kept because its
    // nearest neighbour is 1990 away, almost twenty times the distance of 100, and so has no real
    // say in the estimate.
    m->m_shotTable->putDouble(2, shotPick, 50);
    m->m_stationTable->putDouble(0, stationPick, 500);
    // The killed station stands between the first two shots with a wild 500. Those shots still
    // come out at 10, so a killed row does not feed the estimate, yet it receives the 10 estimated
    // from its neighbours.
    m->m_stationTable->putInt32(0, killed, 1);
    m->modPicks_OutlierAndSmooth(100, 100, 5, "Pick_Stack");
    EXPECT_NEAR(cell(*m->m_shotTable, 2, "Pick_Stack"), 50, 1e-3);
    EXPECT_NEAR(cell(*m->m_shotTable, 0, "Pick_Stack"), 10, 1e-3);
    EXPECT_NEAR(cell(*m->m_stationTable, 0, "Pick_Stack"), 10, 1e-3);

    // No such column in either table: nothing changes.
    m->modPicks_OutlierAndSmooth(100, 100, 5, "Nothing");
    // Looking for the column must not add it to the table as a side effect.
    EXPECT_FALSE(m->m_shotTable->column_exists("Nothing"));
}
