/*
 * Fills a worker's view once with the merge wrapper's counts and raw array addresses, so no row is
 * copied and later changes in those arrays show through the view. The addresses own nothing and
 * hold only while the parent keeps the same arrays.
 */
#include "Job/DelayTime/DT_TableWrapper_Dataset.h"

#include "Job/DelayTime/DT_TableWrapper_Merge.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Errors.h"

namespace Velmora {

namespace {
const char* const kSource = "Job/DelayTime/dt_tablewrapper_dataset";
} // namespace

DT_TableWrapper_Dataset::DT_TableWrapper_Dataset(DT_TableWrapper_Merge* parent)
    : m_parent(parent)
{
    if (!parent) {
        // Returning here leaves both counts at zero and the pointers null, so loops over rows do
        // nothing.
        Errors::handle("null parent", __LINE__, kSource);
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
}

DT_TableWrapper_Dataset::~DT_TableWrapper_Dataset() = default;

} // namespace Velmora
