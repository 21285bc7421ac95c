#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Gather;

// How the time of a source or receiver under water is corrected; the texts shown for the values
// are the key constants WaterBottomCorrection::Method_*.
enum WaterBottomCorrectionMethod : int32_t {
    WaterBottomCorrection_None = 0,
    WaterBottomCorrection_TravelTime = 1,
    WaterBottomCorrection_Raypath = 2,
};

// Writes the water-bottom correction (ms, 0 or negative) of the shots or stations of a gather into
// the header (table, "Correction_WaterBottom") of every trace. A water velocity of 0 or below is
// refused with one report and leaves the corrections at 0.
class Tools_WaterBottomCorrection {
public:
    static void compute(const std::shared_ptr<Gather>& gather, int32_t method, const std::string& table,
                        double waterVelocity);
};

} // namespace Velmora
