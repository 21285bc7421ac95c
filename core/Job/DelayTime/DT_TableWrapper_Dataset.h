#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Float_3D;
class DT_TableWrapper_Merge;

// One worker's view of a DT_TableWrapper_Merge: the merge wrapper's values, corrections and
// geometry by address (read only during a sweep) and sums of its own in single precision, which
// the job adds into the merge wrapper after the join. The job keeps the merge wrapper alive
// longer than the view.
class DT_TableWrapper_Dataset {
public:
    explicit DT_TableWrapper_Dataset(DT_TableWrapper_Merge* parent);
    ~DT_TableWrapper_Dataset();

    DT_TableWrapper_Dataset(const DT_TableWrapper_Dataset&) = delete;
    DT_TableWrapper_Dataset& operator=(const DT_TableWrapper_Dataset&) = delete;

    // For each branch 1..n and every row: the parent's double sum of the slot (a DT_Sum) += this
    // view's.
    void addDataToParent(int32_t slot, DT_TableWrapper_Merge* parent);
    // The same for rows first … end − 1 only (within both row counts): threads that add
    // disjoint row ranges, each in the same order of views, give the sums of one add in that order.
    void addDataToParent(int32_t slot, DT_TableWrapper_Merge* parent, int64_t first, int64_t end);
    // One regression sample of value v against abscissa x with weight w and error e.
    void addGrad(int64_t row, int32_t branch, double v, double e, double w, double x);

    // Every slot of branches 1..n ← 0.
    void clearSums();
    // The slots whose bits (1 << slot) are set in `slots`, branches 1..n ← 0.
    void clearSums(uint32_t slots);

    float& sum(int32_t slot, int32_t branch, int64_t row) { return m_sumData[slot][branch][row]; }
    float value(int32_t attribute, int32_t branch, int64_t row) const { return m_values[attribute][branch][row]; }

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
    std::shared_ptr<Array_Float_3D> m_sums;
    float*** m_sumData = nullptr;
};

} // namespace Velmora
