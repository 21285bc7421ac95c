#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Gather;

// How the time of a source or receiver below the surface is corrected; the texts shown for the
// values are the key constants UpholeCorrection::Method_*.
enum UpholeCorrectionMethod : int32_t {
    UpholeCorrection_None = 0,
    UpholeCorrection_UpholeTime = 1,
    UpholeCorrection_Raypath = 2,
};

// Writes the uphole correction (ms) of the shots or stations of a gather into the header
// (table, "Correction_Uphole") of every trace.
class Tools_UpholeCorrection {
public:
    static void compute(const std::shared_ptr<Gather>& gather, int32_t method, const std::string& table);
};

} // namespace Velmora
