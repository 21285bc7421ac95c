#include "Refraction/MoveoutTrendData_Location.h"

#include "AANS/AANS_Profile_Test1D.h"
#include "Shared/Arrays/Array_Double_1D.h"

#include <algorithm>

namespace Velmora {

// Defined beside the layered fit it runs, so the trend data need not include the AANS folder.
void MoveoutTrendData_Location::profile_compute(int nodeCount, double step, double maxOffset)
{
    m_profileValid = false;
    m_profile = Array_Double_1D::instance(static_cast<uint64_t>(std::max(nodeCount, 0)));
    m_profile->clear(0);
    m_profileStep = step;
    // A step that is not positive would never reach the end, and a fit needs two nodes a step apart.
    if (!(step > 0) || nodeCount < 2)
        return;
    AANS_Profile_Test1D fit(nodeCount, step);
    fit.VelocityTop = getVelocity(500, 0) * 1000;
    fit.VelocityBottom = getVelocity(maxOffset, 0) * 1000;
    for (int64_t k = 0;; ++k) {
        const double o = 5 * step + static_cast<double>(k) * step;
        if (o > maxOffset)
            break;
        fit.Observations.emplace_back(o, getTime(o, 0));
    }
    fit.update();
}

} // namespace Velmora
