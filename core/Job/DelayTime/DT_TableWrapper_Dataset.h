#pragma once

#include <cstdint>

namespace Velmora {

class DT_TableWrapper_Merge;

// One worker's view of a DT_TableWrapper_Merge: the merge wrapper's values, corrections and
// geometry by address, read only during a sweep, and the wrapper itself, whose double sums the
// sweep adds the threads' sums of its workers into at its end. The view holds no sums of its own:
// a worker's pass keeps them in the records of the thread it runs on
// (DelayTimeJob_BigData_Records). The job keeps the merge wrapper alive longer than the view.
class DT_TableWrapper_Dataset {
public:
    explicit DT_TableWrapper_Dataset(DT_TableWrapper_Merge* parent);
    ~DT_TableWrapper_Dataset();

    DT_TableWrapper_Dataset(const DT_TableWrapper_Dataset&) = delete;
    DT_TableWrapper_Dataset& operator=(const DT_TableWrapper_Dataset&) = delete;

    float value(int32_t attribute, int32_t branch, int64_t row) const { return m_values[attribute][branch][row]; }

    // The wrapper the view shows (nullptr for a view made without one, which has no rows).
    DT_TableWrapper_Merge* m_parent = nullptr;
    int32_t m_branchCount = 0;
    int32_t m_rowCount = 0;
    const double* m_easting = nullptr;
    const double* m_northing = nullptr;
    const float* m_eastingCorr = nullptr;
    const float* m_northingCorr = nullptr;
    const int32_t* m_killed = nullptr;
    const float* m_depth = nullptr;
    const float* m_waterDepth = nullptr;
    const float* m_waterBottomCorr = nullptr;
    const float* m_uphole = nullptr;
    const float* m_upholeCorr = nullptr;
    float*** m_values = nullptr;
};

} // namespace Velmora
