#pragma once

// The per-trace work of the stack correlation analysis on one worker thread: for every trace of
// its rows of a blob it correlates the trace with its eight neighbours at trial shifts, fits the
// local dip per sample to the best shifts, and correlates again along that dip. The six results
// go into the worker's own output volumes, which the job merges after joining the thread. A
// worker is a job only to share the base; the job prepares it as a thread helper, so it never
// sends a status.

#include "Job/Job_Base.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Image_Stack_Manager;
class Partial3D_Float;
class Project_Image;

class StackCorrAnalysis_Thread : public Job_Base {
public:
    explicit StackCorrAnalysis_Thread(bool flag = false);
    ~StackCorrAnalysis_Thread() override;

    void run() override {}
    std::string processDescription() override;

    // The thread body: every column of rows MinThreadAnalysisIndex1 … MaxThreadAnalysisIndex1
    // (lowered to the blob's analysis range) and the crossline analysis range.
    void analysis();
    // The correlation scan of one neighbour at the current offset (m_di, m_dj).
    void compute(const float* centre, const float* neighbour);
    // The dip-steered correlation of the current trace (m_i, m_k) into the DipCorr output.
    void compute_dip_corr();

    int32_t m_radius = 1;
    int32_t m_window = 5;
    int32_t m_maxShift = 1;
    int32_t m_halfWindow = 2;
    int32_t m_worker = 0;
    int32_t m_i = 0;
    int32_t m_k = 0;
    int32_t m_blobFirst1 = 0, m_blobLast1 = 0;
    int32_t m_blobFirst2 = 0, m_blobLast2 = 0;
    int32_t m_analysisFirst1 = 0, m_analysisLast1 = 0;
    int32_t m_analysisFirst2 = 0, m_analysisLast2 = 0;
    int32_t MinThreadAnalysisIndex1 = 0;
    int32_t MaxThreadAnalysisIndex1 = -1;
    int32_t m_di = 0, m_dj = 0;
    int32_t m_ni = 0, m_nc = 0, m_nz = 0;
    int32_t m_blobLength = 200;

    std::shared_ptr<Project_Image> m_project;
    std::shared_ptr<Image_Stack_Manager> m_stack;
    std::shared_ptr<Partial3D_Float> m_input;
    std::shared_ptr<Partial3D_Float> m_maxCorr, m_dipCorr, m_dipR, m_dipAz, m_dipI, m_dipC;

    // Per-sample accumulators and the traces of the current location, m_nz values each.
    std::vector<float> m_sum, m_count, m_centre, m_neighbour, m_inlineDip, m_crosslineDip;
    std::vector<float> m_shiftCurve;
    // Per neighbour offset (R + di, R + dj) and sample: the best shift and its correlation.
    std::vector<float> m_bestShift, m_bestCorr;

private:
    size_t cell(int32_t di, int32_t dj, int32_t s) const;
};

} // namespace Velmora
