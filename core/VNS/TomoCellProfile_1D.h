#pragma once

#include <memory>

namespace Velmora {

class Array_Double_1D;
class TomoCellProfile;

// A cell profile with a depth-only velocity model and the self-test of a one-dimensional
// update. The caller fills Picks (the observed time of a receiver in each cell column, shot at
// column 0, elevation 0) before update().
class TomoCellProfile_1D {
public:
    TomoCellProfile_1D(int cellCountX, int cellCountZ, double cellSize, int nodesPerEdge);

    // Row k (row 0 the lowest) gets 1000 / (bottom + k·(top − bottom)/(rows − 1)) in every column.
    void setInitialVelocity(double topVelocity, double bottomVelocity);
    void update();

    std::shared_ptr<TomoCellProfile> Profile;
    std::shared_ptr<Array_Double_1D> Picks;
};

} // namespace Velmora
