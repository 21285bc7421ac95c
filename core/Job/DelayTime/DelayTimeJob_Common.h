#pragma once

// Opening steps the three delay-time jobs share.

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Branch;
class DataStore;
class DiskTable;
class Model_DT;
class Program_Merge;

// `pattern` filled with one number, for history and status lines.
std::string delayTimeJob_format(const char* pattern, double value);

// Marks every branch location used, then drops the far ones when the options ask for it.
void delayTimeJob_prepBranchLocations(const std::shared_ptr<DataStore>& options, Branch& branch,
                                      Program_Merge& merge);

// The columns of a worker's pick slice, in the order the workers read them.
void delayTimeJob_addPickColumns(DiskTable& picks);

// Notes the chosen velocity compression in the model's history; method 0 notes nothing.
void delayTimeJob_historyCompression(Model_DT& model, int32_t method, double linearFactor, double nonlinearFactor,
                                     bool afterGradient);

// Uphole and water-bottom corrections of both ends, along the current ray paths.
template <typename Wrapper>
void delayTimeJob_corrections(Wrapper& shots, Wrapper& stations, double waterVelocity)
{
    shots.upholeCorr_raypath();
    stations.upholeCorr_raypath();
    shots.waterBottomCorr_raypath(waterVelocity);
    stations.waterBottomCorr_raypath(waterVelocity);
}

// The picks fix only the sum of a shot's and a station's delay time: each branch's shots and
// stations are shifted to the mean of their two averages.
template <typename Wrapper>
void delayTimeJob_balanceDelayTimes(Wrapper& shots, Wrapper& stations, int32_t branchCount)
{
    for (int32_t b = 1; b <= branchCount; ++b) {
        const double u = shots.average_useMinOff(0, b, 1000);
        const double v = stations.average_useMinOff(0, b, 1000);
        const double m = 0.5 * u + 0.5 * v;
        shots.shift(0, b, m - u);
        stations.shift(0, b, m - v);
    }
}

} // namespace Velmora
