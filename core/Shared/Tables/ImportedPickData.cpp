/*
 * Gathers picks into equal bins along offset and time. The constructor fixes the bin counts and
 * widths and sizes the four arrays to match; add then indexes them directly, so a limit, count or
 * width changed later would no longer fit the arrays.
 */
#include "Shared/Tables/ImportedPickData.h"

#include "Shared/Arrays/Array_Double_1D.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {

// Width 10 over 7000 gives 702 bins, while width 25 over 30000 is capped at 1000; the constructor
// therefore recomputes the width from the count. NaN or a width under 1 also takes 1000.
int32_t binCount(double limit, double width)
{
    if (!(width >= 1))
        return 1000;
    const double n = std::floor(limit / width) + 2;
    return static_cast<int32_t>(std::clamp(n, 100.0, 1000.0));
}

std::shared_ptr<Array_Double_1D> zeros(int32_t n)
{
    auto a = Array_Double_1D::instance(static_cast<uint64_t>(n));
    a->confirm_length(static_cast<uint64_t>(n));
    return a;
}

} // namespace

ImportedPickData::ImportedPickData(double offsetBinSize, double timeBinSize)
{
    m_offsetBinCount = binCount(m_offsetLimit, offsetBinSize);
    m_timeBinCount = binCount(m_timeLimit, timeBinSize);
    m_offsetBinSize = m_offsetLimit / m_offsetBinCount;
    m_timeBinSize = m_timeLimit / m_timeBinCount;
    m_timeHistogram = zeros(m_timeBinCount);
    m_offsetHistogram = zeros(m_offsetBinCount);
    m_velocityCount = zeros(m_offsetBinCount);
    m_velocitySum = zeros(m_offsetBinCount);
}

void ImportedPickData::add(double offset, double time)
{
    // Written so that NaN fails every test and never reaches the integer conversion.
    if (!(time >= 5) || !(offset >= 5) || offset > m_offsetLimit || time > m_timeLimit)
        return;
    const int64_t i = static_cast<int64_t>(offset / m_offsetBinSize);
    const int64_t j = static_cast<int64_t>(time / m_timeBinSize);
    // An offset at the limit passes the test above, yet with 1000 bins of 30 it gives index 1000,
    // one past the last.
    if (i < 0 || j < 0 || i >= m_offsetBinCount || j >= m_timeBinCount)
        return;
    m_offsetHistogram->m_data[i] += 1;
    m_timeHistogram->m_data[j] += 1;
    m_velocityCount->m_data[i] += 1;
    m_maxOffsetBin = std::max(m_maxOffsetBin, static_cast<int32_t>(i));
    m_maxTimeBin = std::max(m_maxTimeBin, static_cast<int32_t>(j));
    m_velocitySum->m_data[i] += 1000 * offset / time;
}

void ImportedPickData::save(const std::string&) {}

} // namespace Velmora
