#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Array_Double_1D;

// Statistics of first-break picks given as (offset, time): picks per offset bin and per time
// bin, and the sum of apparent velocities (1000 × offset / time) per offset bin.
class ImportedPickData {
public:
    // Requested bin widths; each axis gets 100 ... 1000 bins over its limit.
    ImportedPickData(double offsetBinSize, double timeBinSize);

    // Picks below 5, above the limits, outside the bins or not numbers are ignored.
    void add(double offset, double time);
    void save(const std::string& path);

    double m_offsetLimit = 30000;
    double m_timeLimit = 7000;
    int32_t m_offsetBinCount = 100;
    int32_t m_timeBinCount = 100;
    int32_t m_maxOffsetBin = 0;
    int32_t m_maxTimeBin = 0;
    double m_offsetBinSize = 0;
    double m_timeBinSize = 0;
    std::shared_ptr<Array_Double_1D> m_timeHistogram;
    std::shared_ptr<Array_Double_1D> m_offsetHistogram;
    std::shared_ptr<Array_Double_1D> m_velocityCount;
    std::shared_ptr<Array_Double_1D> m_velocitySum;
};

} // namespace Velmora
