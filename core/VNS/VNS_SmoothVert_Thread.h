#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Array_Bool_2D;
class TomoVNS;

// The three-dimensional smoothing of one node level of a VNS model array: every covered node of
// the level takes a weighted mean of the source (a copy taken before any level was written) over
// a small window of columns and levels. Writes only its own level of the target, each node from
// the source alone, so the rows of a level may be smoothed in parts, on any threads.
class VNS_SmoothVert_Thread {
public:
    VNS_SmoothVert_Thread(int32_t level, TomoVNS* model, const std::string& name, int32_t radiusV, int32_t radiusH,
                          float strength, float*** source, float*** target);

    void run();
    // Each window value also weighted by the weight array (at least 0.001); the table must be set.
    void run_weight();
    // Only the nodes of rows firstRow … endRow − 1.
    void run(int32_t firstRow, int32_t endRow);
    void run_weight(int32_t firstRow, int32_t endRow);
    // Levels firstLevel … endLevel − 1 (whatever m_level is) of rows firstRow … endRow − 1, a
    // node's levels together: its window's columns are read once for all of them, not once per
    // level. Each value comes out as the one-level run gives it; the source must not be the target.
    void run_levels(int32_t firstLevel, int32_t endLevel, int32_t firstRow, int32_t endRow);
    void run_weight_levels(int32_t firstLevel, int32_t endLevel, int32_t firstRow, int32_t endRow);

    TomoVNS* m_model = nullptr;
    std::string m_name;
    int32_t m_level = 0;
    int32_t m_radiusV = 0;
    int32_t m_radiusH = 0;
    float m_strength = 1;
    float*** m_source = nullptr;
    float*** m_target = nullptr;
    float*** m_weight = nullptr;
    // The coverage mask, when the caller fetched it for all levels; else each run looks it up.
    std::shared_ptr<Array_Bool_2D> m_coverage;

private:
    void smooth(bool weighted, int32_t firstLevel, int32_t endLevel, int32_t firstRow, int32_t endRow);
};

} // namespace Velmora
