/*
 * Checks how ImportedPickData sizes its histograms from requested bin widths and which picks it
 * counts. The first test compares bin counts, bin sizes and array lengths. The second feeds one
 * object step by step, so each expectation depends on the picks added before it.
 */
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Tables/ImportedPickData.h"

#include <gtest/gtest.h>

#include <limits>
#include <numeric>

using namespace Velmora;

namespace {

double total(const std::shared_ptr<Array_Double_1D>& a)
{
    return std::accumulate(a->m_data, a->m_data + a->m_length, 0.0);
}

} // namespace

TEST(ImportedPickData, BinLayout)
{
    struct Case {
        double offsetWidth, timeWidth;
        int offsetBins, timeBins;
    };
    // Offsets span 30000, so width 100 gives 300 bins and two more, 302. Counts stay within 100 to
    // 1000: width 1000 gives 100, width 0.5 gives 1000.
    for (const Case& k : {Case{100, 10, 302, 702}, Case{1000, 1000, 100, 100}, Case{0.5, 0.5, 1000, 1000},
                          Case{1, 1, 1000, 1000}}) {
        ImportedPickData p(k.offsetWidth, k.timeWidth);
        EXPECT_EQ(p.m_offsetBinCount, k.offsetBins);
        EXPECT_EQ(p.m_timeBinCount, k.timeBins);
        EXPECT_DOUBLE_EQ(p.m_offsetBinSize, 30000.0 / k.offsetBins);
        EXPECT_DOUBLE_EQ(p.m_timeBinSize, 7000.0 / k.timeBins);
        EXPECT_EQ(p.m_offsetHistogram->m_length, static_cast<uint64_t>(k.offsetBins));
        EXPECT_EQ(p.m_velocitySum->m_length, static_cast<uint64_t>(k.offsetBins));
        EXPECT_EQ(p.m_timeHistogram->m_length, static_cast<uint64_t>(k.timeBins));
    }
}

TEST(ImportedPickData, Picks)
{
    ImportedPickData p(1, 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (auto [offset, time] : std::vector<std::pair<double, double>>{
             {4.9, 100}, {100, 4.9}, {30000, 100}, {100, 7000.5}, {nan, 100}, {100, nan}})
        p.add(offset, time);
    EXPECT_EQ(total(p.m_offsetHistogram), 0);
    EXPECT_EQ(total(p.m_timeHistogram), 0);

    p.add(5, 5);
    EXPECT_EQ(p.m_offsetHistogram->m_data[0], 1);
    EXPECT_EQ(p.m_timeHistogram->m_data[0], 1);
    EXPECT_EQ(p.m_maxOffsetBin, 0);

    // Both axes have 1000 bins here, 30 and 7 wide: 3000 / 30 is bin 100, 1500 / 7 is 214.3, so
    // bin 214, and 3000 / 1500 * 1000 is 2000.
    p.add(3000, 1500);
    EXPECT_EQ(p.m_offsetHistogram->m_data[100], 1);
    EXPECT_EQ(p.m_velocityCount->m_data[100], 1);
    EXPECT_EQ(p.m_timeHistogram->m_data[214], 1);
    EXPECT_DOUBLE_EQ(p.m_velocitySum->m_data[100], 2000);
    EXPECT_EQ(p.m_maxOffsetBin, 100);
    EXPECT_EQ(p.m_maxTimeBin, 214);
    p.save("ignored");
}
