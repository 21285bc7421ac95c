/*
 * Packs a view's coordinates for the sweeps, remembers their source so a refill can be skipped,
 * and grows the per-thread records.
 */
#include "Job/DelayTime/DelayTimeJob_BigData_Rows.h"

#include "Job/DelayTime/DT_TableWrapper_Dataset.h"

#include <algorithm>

namespace Velmora {

void DelayTimeJob_BigData_Rows::fill(const DT_TableWrapper_Dataset& view)
{
    // A negative count becomes 0, so the size_t cast cannot wrap to a huge size.
    m_rowCount = std::max<int32_t>(0, view.m_rowCount);
    const auto rows = static_cast<size_t>(m_rowCount);
    m_positions.resize(rows);
    for (size_t r = 0; r < rows; ++r)
        m_positions[r] = {view.m_easting[r], view.m_northing[r]};
    m_source = view.m_easting;
}

bool DelayTimeJob_BigData_Rows::filledFrom(const DT_TableWrapper_Dataset& view) const
{
    // Compares the address, not the values: coordinates edited in place still match until forget()
    // is called.
    return m_source && m_source == static_cast<const void*>(view.m_easting) && m_rowCount == view.m_rowCount;
}

void DelayTimeJob_BigData_Rows::prepareThreads(int32_t threads)
{
    // Never shrinks: with 4 records, asking for 2 changes nothing.
    while (static_cast<int32_t>(m_records.size()) < threads)
        m_records.push_back(std::make_unique<DelayTimeJob_BigData_Records>());
}

} // namespace Velmora
