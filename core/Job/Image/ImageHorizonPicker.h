#pragma once

// Preliminary horizon picks on a stack: for every trace, the amplitude peaks that are strong,
// lie where the dip analysis is coherent and are confirmed by the neighbouring traces along the
// local dip. The volumes are read blob by blob; the result replaces "/picks_prelim_peak" of the
// stack folder in one piece, after the whole stack was picked.

#include "Job/Job_Base.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class Array_Float_1D;
class Image_Stack_Manager;
class Image_Trace_Picks;
class Partial3D_Disk;
class Partial3D_Float;
class Project_Image;

class ImageHorizonPicker : public Job_Base {
public:
    explicit ImageHorizonPicker(bool flag = false);
    ~ImageHorizonPicker() override;

    void run() override;
    std::string processDescription() override;

    // The pass over all traces, blob by blob; false, after the refusal, when a part of a volume
    // cannot be read.
    bool preliminary_picks_peak();
    // The peaks of the current trace into m_current, from the four trace buffers and the
    // neighbour buffers.
    void preliminary_picks_peak_trace();
    // Prepares the neighbour offsets and buffers for patch radius p and n samples.
    void prepare(int32_t p, int32_t n);

    int32_t m_patch = 1;
    float m_minRatio = 0.05f;
    float m_minDipCorr = 0.5f;
    bool m_pickPeaks = true; // read from the two pick-type options; peaks are always picked
    int32_t m_neighbourCount = 8;
    int32_t m_minAgree = 6;
    int32_t m_ni = 0, m_nc = 0, m_nz = 0;
    int32_t m_i = 0, m_j = 0, m_s = 0;
    int64_t m_totalPicks = 0;
    std::vector<std::pair<int32_t, int32_t>> m_offsets;
    std::map<std::pair<int32_t, int32_t>, std::vector<float>> m_neighbours;
    std::vector<float> m_stackTrace, m_dipI, m_dipC, m_dipCorr;
    // The stack trace again, for the peak test; allocated once per run.
    std::shared_ptr<Array_Float_1D> m_peakTrace;
    float m_origin = 0;
    float m_interval = 0;

    std::shared_ptr<Project_Image> m_project;
    std::shared_ptr<Image_Stack_Manager> m_stack;
    std::shared_ptr<Partial3D_Disk> m_stackDisk, m_dipCorrDisk, m_dipIDisk, m_dipCDisk;
    std::map<std::pair<int32_t, int32_t>, std::shared_ptr<Image_Trace_Picks>> m_result;
    std::shared_ptr<Image_Trace_Picks> m_current;
};

} // namespace Velmora
