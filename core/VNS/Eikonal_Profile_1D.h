#pragma once

#include <memory>

namespace Velmora {

class Array_Double_1D;
class Eikonal_Profile;

// Inverts picks at regular offsets for a one-dimensional velocity model with the profile solver:
// six iterations of predicted times, per-node time ratios along the ray paths and a slowness
// update. Picks[i] is the observed time at offset (i + 0.01)·spacing, filled by the caller for
// i = 3 .. length − 1; the profile is sized for that many columns from the start, so the
// update never renews the slowness it works on. The result is the solver's "Slowness".
class Eikonal_Profile_1D {
public:
    Eikonal_Profile_1D(int pickCount, int nodeCountZ, double spacing);

    void setInitialVelocity(double topVelocity, double bottomVelocity);
    void update();

    std::shared_ptr<Eikonal_Profile> Profile;
    std::shared_ptr<Array_Double_1D> Picks;
};

} // namespace Velmora
