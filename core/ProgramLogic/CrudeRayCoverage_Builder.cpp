/*
 * Hands buffered rays to a coverage in one batch. The four buffers are parallel: the length of
 * m_shotX drives the loop, so the others must be at least as long.
 */
#include "ProgramLogic/CrudeRayCoverage_Builder.h"

#include "Shared/Tables/CrudeRayCoverage.h"

#include <utility>

namespace Velmora {

CrudeRayCoverage_Builder::CrudeRayCoverage_Builder(std::shared_ptr<CrudeRayCoverage> coverage)
    : m_coverage(std::move(coverage))
{
}

CrudeRayCoverage_Builder::~CrudeRayCoverage_Builder() = default;

void CrudeRayCoverage_Builder::update()
{
    if (m_coverage) {
        for (size_t i = 0; i < m_shotX.size(); ++i)
            m_coverage->add(m_shotX[i], m_shotY[i], m_stationX[i], m_stationY[i]);
    }
    // Emptied even without a coverage, so no ray is added twice.
    m_shotX.clear();
    m_shotY.clear();
    m_stationX.clear();
    m_stationY.clear();
}

} // namespace Velmora
