#pragma once

// The stack correlation and dip analysis: reads a stack volume blob by blob, splits each blob's
// rows among worker threads, merges their results and stores six analysis volumes beside the
// stack, named after the analysis: "_DipCorr", "_MaxCorr", "_DipAz_SS", "_DipR_SS", "_DipI_SS"
// and "_DipC_SS". Nothing is stored unless the whole stack was analysed.

#include "Job/Job_Base.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class StackCorrAnalysis_Thread;

class StackCorrAnalysis : public Job_Base {
public:
    explicit StackCorrAnalysis(bool flag = false);
    ~StackCorrAnalysis() override;

    void run() override;
    std::string processDescription() override;

    // The suffixes of the result volumes, in the order they are stored.
    static const std::vector<std::string>& suffixes();

    int32_t m_radius = 1;
    int32_t m_window = 0;
    int32_t m_maxShift = 0;
    int32_t m_halfWindow = 0;
    int32_t m_ni = 0, m_nc = 0, m_nz = 0;
    int32_t m_blobLength = 200;
    // The workers of the last run: their count and the blobs of each axis (kept for callers
    // that check the division).
    int32_t m_workerCount = 0;
    int32_t m_blobCount1 = 0;
    int32_t m_blobCount2 = 0;
    std::vector<std::unique_ptr<StackCorrAnalysis_Thread>> workers;
};

} // namespace Velmora
