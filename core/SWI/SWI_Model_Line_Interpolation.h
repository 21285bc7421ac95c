#pragma once

#include <memory>

namespace Velmora {

class Array_Bool_2D;
class Array_Float_2D;

// Picked phase velocities of one mode interpolated along a line: rows are positions from the
// line's start to its end, columns frequencies from FrequencyMin. Velocity holds
// VelocitySum / WeightTotal where Mask is set.
struct SWI_Model_Line_Interpolation {
    double FrequencyMin = 0;
    double FrequencyStep = 0;
    double StepX = 0;
    double StepY = 0;
    double StepDistance = 0;
    bool HasData = false;
    std::shared_ptr<Array_Bool_2D> Mask;
    std::shared_ptr<Array_Float_2D> VelocitySum;
    std::shared_ptr<Array_Float_2D> WeightTotal;
    std::shared_ptr<Array_Float_2D> Velocity;
};

} // namespace Velmora
