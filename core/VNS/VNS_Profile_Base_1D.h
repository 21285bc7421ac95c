#pragma once

#include <memory>

namespace Velmora {

class Array_Float_1D;
class VNS_Profile_Base;

// A developer's test bench for the VNS column scheme: a flat-layered test profile, a linear
// starting velocity and a one-dimensional tomography on it (100 iterations on the profile's first
// column, copied to every column), printing the misfit per iteration. The caller fills Picks
// (the observed time for a receiver in each column) before update(); the profile's model
// "Slowness" keeps the result and MaxValidX ends where it started.
class VNS_Profile_Base_1D {
public:
    VNS_Profile_Base_1D(double spacing, int nodeCount, int subSample, double totalDepth, double ratio,
                        double length);

    // Velocity linear in the node index from `topVelocity` at node 0 to `bottomVelocity` at the
    // last node, in every allocated column.
    void setInitialVelocity(double topVelocity, double bottomVelocity);
    void update();

    std::shared_ptr<VNS_Profile_Base> Profile;
    std::shared_ptr<Array_Float_1D> Picks;
};

} // namespace Velmora
