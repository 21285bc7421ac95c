#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Velmora {

class AANS_Profile;
class Array_Double_1D;
class Array_I32_1D;

// Fits a laterally uniform velocity-depth function to (offset, time) observations of a moveout
// trend by 100 iterations of travel-time inversion on one AANS profile: every column carries the
// same slowness, the shot and the receivers stand just below elevation 0. The owner sets the
// two start velocities and appends the observations (offsets in increasing order), then calls
// update, which prints its progress and the fitted profile.
class AANS_Profile_Test1D {
public:
    AANS_Profile_Test1D(int32_t nodeCount, double spacing);
    ~AANS_Profile_Test1D();

    AANS_Profile_Test1D(const AANS_Profile_Test1D&) = delete;
    AANS_Profile_Test1D& operator=(const AANS_Profile_Test1D&) = delete;

    void update();

    // ---- state (in this order) ----------------------------------------------------------------
    std::shared_ptr<AANS_Profile> Profile;
    double VelocityTop = 3000;
    double VelocityBottom = 3000;
    std::vector<std::pair<double, double>> Observations;
    std::shared_ptr<Array_Double_1D> LayerSlowness;
    std::shared_ptr<Array_Double_1D> SumFrac;
    std::shared_ptr<Array_Double_1D> SumWeight;
    std::shared_ptr<Array_I32_1D> Count;
    std::shared_ptr<Array_Double_1D> AbsErrorSum;
    std::shared_ptr<Array_Double_1D> ErrorSum;
    double AverageError = 0;
};

} // namespace Velmora
