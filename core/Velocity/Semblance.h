#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Float_1D;
class Moveout_Array;

// Semblance of the moved-out traces of a Moveout_Array, per sample of the analysis axis, in a
// window of w + 2 samples: the classical semblance times the centre sample's live fold (0 where
// fewer than 10 traces are live). The result is this object's own array, overwritten by the next
// compute. Single-threaded.
class Semblance {
public:
    Semblance(float t0, float dt, int n);

    void clearSums();
    std::shared_ptr<Array_Float_1D> compute(std::shared_ptr<Moveout_Array> moveout, int window);

    // The window length compute uses for a requested one.
    static int normalisedWindow(int window);

    float m_t0 = 0;
    float m_dt = 0;
    int32_t m_n = 2;
    std::shared_ptr<Array_Float_1D> m_semblance;
    std::shared_ptr<Array_Float_1D> m_amplitude;
    std::shared_ptr<Array_Float_1D> m_amplitudeSquared;
    std::shared_ptr<Array_Float_1D> m_fold;

private:
    bool m_lengthReported = false;
};

} // namespace Velmora
