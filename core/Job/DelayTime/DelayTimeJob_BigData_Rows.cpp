#include "Job/DelayTime/DelayTimeJob_BigData_Rows.h"

#include "Job/DelayTime/DT_TableWrapper_Dataset.h"
#include "Shared/Base/DT_Strings.h"

#include <algorithm>

namespace Velmora {

void DelayTimeJob_BigData_Rows::fill(const DT_TableWrapper_Dataset& view, bool positions)
{
    m_rowCount = std::max<int32_t>(0, view.m_rowCount);
    m_branchCount = std::max<int32_t>(0, view.m_branchCount);
    m_hasPositions = positions;
    m_source = nullptr;
    const auto rows = static_cast<size_t>(m_rowCount);
    if (positions) {
        m_positions.resize(rows);
        for (size_t r = 0; r < rows; ++r)
            m_positions[r] = {view.m_easting[r], view.m_northing[r]};
    } else {
        m_killed.resize(rows);
        for (size_t r = 0; r < rows; ++r)
            m_killed[r] = view.m_killed[r] != 0 ? 1 : 0;
        // Branch 0 is never read by a sweep; its records stay as they are.
        m_values.resize(static_cast<size_t>(m_branchCount + 1) * rows);
        for (int32_t b = 1; b <= m_branchCount; ++b) {
            const float* delay = view.m_values[DT_Key::DelayTime][b];
            const float* velocity = view.m_values[DT_Key::Velocity][b];
            Values* out = m_values.data() + static_cast<size_t>(b) * rows;
            for (size_t r = 0; r < rows; ++r)
                out[r] = {delay[r], velocity[r], view.m_upholeCorr[r], view.m_waterBottomCorr[r]};
        }
    }
    m_source = view.m_values;
}

bool DelayTimeJob_BigData_Rows::filledFrom(const DT_TableWrapper_Dataset& view, bool positions) const
{
    return m_source && m_source == static_cast<const void*>(view.m_values) && m_hasPositions == positions
        && m_rowCount == view.m_rowCount && m_branchCount == view.m_branchCount;
}

} // namespace Velmora
