#include "Job/DelayTime/DT_TableWrapper_Dataset.h"

#include "Job/DelayTime/DT_TableWrapper_Merge.h"
#include "Shared/Arrays/Array_Double_3D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/Errors.h"

#include <algorithm>

namespace Velmora {

namespace {
const char* const kSource = "Job/DelayTime/dt_tablewrapper_dataset";
} // namespace

DT_TableWrapper_Dataset::DT_TableWrapper_Dataset(DT_TableWrapper_Merge* parent)
{
    m_sums = std::make_shared<Array_Float_3D>();
    if (!parent) {
        Errors::handle("null parent", __LINE__, kSource);
        m_sums->alloc(DT_TableWrapper_Merge::SumCount, 1, 1);
        m_sumData = m_sums->m_data;
        return;
    }
    m_branchCount = parent->m_branchCount;
    m_rowCount = parent->m_rowCount;
    m_easting = parent->m_easting;
    m_northing = parent->m_northing;
    m_eastingCorr = parent->m_eastingCorr->m_data;
    m_northingCorr = parent->m_northingCorr->m_data;
    m_killed = parent->m_killed;
    m_depth = parent->m_depth;
    m_waterDepth = parent->m_waterDepth;
    m_waterBottomCorr = parent->m_waterBottomCorr->m_data;
    m_uphole = parent->m_uphole;
    m_upholeCorr = parent->m_upholeCorr->m_data;
    m_values = parent->m_valueData;
    // The parent already reported a table without rows; the view is made silently.
    m_sums->alloc(DT_TableWrapper_Merge::SumCount, m_branchCount + 1, m_rowCount);
    m_sums->clear(0.0f);
    m_sumData = m_sums->m_data;
}

DT_TableWrapper_Dataset::~DT_TableWrapper_Dataset() = default;

void DT_TableWrapper_Dataset::clearSums()
{
    for (int32_t s = 0; s < DT_TableWrapper_Merge::SumCount; ++s)
        for (int32_t b = 1; b <= m_branchCount; ++b)
            for (int32_t r = 0; r < m_rowCount; ++r)
                m_sumData[s][b][r] = 0.0f;
}

void DT_TableWrapper_Dataset::clearSums(uint32_t slots)
{
    for (int32_t s = 0; s < DT_TableWrapper_Merge::SumCount; ++s)
        if (slots & (1u << s))
            for (int32_t b = 1; b <= m_branchCount; ++b)
                std::fill(m_sumData[s][b], m_sumData[s][b] + std::max<int32_t>(0, m_rowCount), 0.0f);
}

void DT_TableWrapper_Dataset::addDataToParent(int32_t slot, DT_TableWrapper_Merge* parent)
{
    addDataToParent(slot, parent, 0, m_rowCount);
}

void DT_TableWrapper_Dataset::addDataToParent(int32_t slot, DT_TableWrapper_Merge* parent, int64_t first, int64_t end)
{
    if (!parent || slot < 0 || slot >= DT_TableWrapper_Merge::SumCount) {
        Errors::handle("bad parent or slot", __LINE__, kSource);
        return;
    }
    const int32_t branches = std::min(m_branchCount, parent->m_branchCount);
    const int64_t rows = std::min<int64_t>({m_rowCount, parent->m_rowCount, end});
    for (int32_t b = 1; b <= branches; ++b) {
        const float* mine = m_sumData[slot][b];
        double* theirs = parent->m_sumData[slot][b];
        for (int64_t r = std::max<int64_t>(first, 0); r < rows; ++r)
            theirs[r] += static_cast<double>(mine[r]);
    }
}

void DT_TableWrapper_Dataset::addGrad(int64_t row, int32_t branch, double v, double e, double w, double x)
{
    if (row < 0 || row >= m_rowCount || branch < 0 || branch > m_branchCount) {
        Errors::handle("bad row or branch", __LINE__, kSource);
        return;
    }
    float*** s = m_sumData;
    const float fv = static_cast<float>(v), fe = static_cast<float>(e), fw = static_cast<float>(w),
                fx = static_cast<float>(x);
    const float wx = fw * fx;
    s[3][branch][row] += fw * fv;
    s[5][branch][row] += fv * wx;
    s[6][branch][row] += fx * wx;
    s[7][branch][row] += wx;
    s[1][branch][row] += fw;
    s[4][branch][row] += fe;
    s[0][branch][row] += 1.0f;
}

} // namespace Velmora
