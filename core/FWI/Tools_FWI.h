#pragma once

#include <memory>

namespace Velmora {

class Gather;

// Trace-by-trace comparison of a modelled and a recorded gather around an approximate arrival.
class Tools_FWI {
public:
    // Writes "FWI_MaxCorr", "FWI_CorrShift" (ms, positive when the second trace is later) and
    // "FWI_WindowNoise" into the second gather's traces; windows and the shift are in ms.
    // Nothing happens for null gathers, different trace counts, an empty second gather or one
    // without "ApproximateTime". Each trace's samples are read within its own length.
    static void analysis_basic(const std::shared_ptr<Gather>& first, const std::shared_ptr<Gather>& second,
                               double correlationWindow, double maximumShift, double noiseWindow);
};

} // namespace Velmora
