#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Velmora {

// SEAM: stands in for AANS_Profile_Test1D until the AANS tomography classes are in the library.
// It holds only what the moveout trend hands the 1-D profile test: the two start velocities, the
// (offset, time) picks and update(). When the real class lands, profile_compute makes it
// directly and this file goes.
class AANS_Profile_Test1D_Seam {
public:
    virtual ~AANS_Profile_Test1D_Seam() = default;
    virtual void update() = 0;

    double m_startVelocity1 = 3000;
    double m_startVelocity2 = 3000;
    std::vector<std::pair<double, double>> m_picks;

    // Makes the test for (nodeCount, nodeSpacing); empty while no test is available.
    using Factory = std::function<std::shared_ptr<AANS_Profile_Test1D_Seam>(int, double)>;
    static Factory& factory()
    {
        static Factory f;
        return f;
    }
};

} // namespace Velmora
